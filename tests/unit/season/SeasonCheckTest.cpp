/*
 * Runs CheckSeason, IsDos83Path and app::ExportAll on throwaway copies of one sandbox game. A test
 * copies the template, imports an AppState from the copy, spoils the copy or the state, then
 * compares the findings or the export result with what it expects. The larger tests are tables
 * whose rows each get a fresh copy, so damage done by one row can't reach the next. Digest
 * snapshots of the game folder, taken after the damage is done, show whether the call under test
 * wrote anything.
 */
#include "season/SeasonCheck.h"

#include "app/AppState.h"
#include "app/GameOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/CheckWords.h"
#include "sandbox/Sandbox.h"
#include "trackfile/PitStrategy.h"

#include <gtest/gtest.h>

namespace circuiteer::season {

namespace {

using fixtures::GameCopy;
using fixtures::RecordingMessages;
using fixtures::SandboxGame;

// Built on the first call and kept for the rest of the run, as it is a function-local static.
// Tests take only its path and work in a GameCopy; a change made in the template itself would show
// up in later tests.
const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}


// Gives one line per finding for failure messages, for example "error [3] Slot 3: nothere.dat not
// found." Slot 0 stands for a finding that belongs to no single slot, such as one about GP2.EXE.
std::string Joined(const TSeasonCheck& check) {
    std::string text;
    for (const TFinding& f : check.Findings) {
        text += std::string(SeverityWord(f.Level)) + " [" + std::to_string(f.Slot) + "] " + f.Text + "\n";
    }
    return text;
}

} // namespace

// The baseline for the tables below: since an untouched copy yields no findings, whatever a row
// finds comes from that row's own change.
TEST(SeasonCheck, TheSandboxSeasonAsInstalledIsClean) {
    GameCopy game(Template().Path());
    const app::AppState state = fixtures::ImportedState(game.GameDir());
    const TSeasonCheck check = CheckSeason(game.GameDir(), state.Gp2TrackFiles, state.Set);
    EXPECT_TRUE(check.Findings.empty()) << Joined(check);
    EXPECT_EQ(check.ExitCode(), 0);
}

// Every finding the check makes, each on a sandbox game: its severity, the slot it names and
// a part of its text.
TEST(SeasonCheck, EachFindingNamesItsSlotAndFile) {
    // One row: arrange does the damage, and level, slot and text describe the finding it must
    // cause. An empty text means that no finding at all is expected, and level and slot are then
    // not looked at.
    struct Case {
        std::string name;
        std::function<void(const GameCopy&, app::AppState&)> arrange;
        Severity level;
        int slot;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"missing track", [](const GameCopy&, app::AppState& s) { s.Set.Slot(3).TrackFile.Assign("nothere.dat"); },
         Severity::Error, 3, "Slot 3: nothere.dat not found."},
        {"a folder",
         [](const GameCopy& g, app::AppState& s) {
             // The name exists but is a directory, so this must be told apart from a file that is
             // not found.
             std::filesystem::create_directory(g / "folder.dat");
             s.Set.Slot(4).TrackFile.Assign("folder.dat");
         },
         Severity::Error, 4, "folder.dat is not a regular file."},
        {"over the game's limit",
         [](const GameCopy& g, app::AppState& s) {
             // Starts from a well-formed track and pads it to 62001 bytes, one more than the limit
             // of 62000. The checksum is written after the padding, so that length is the only
             // thing wrong with the file.
             io::Bytes track = sandbox::BuildTrackFile(5);
             track.resize(62001, 0);
             fixtures::WriteBytes(g / "big.dat", track);
             fixtures::WriteGp2Checksum(g / "big.dat");
             s.Set.Slot(5).TrackFile.Assign("big.dat");
         },
         Severity::Error, 5, "big.dat is 62001 bytes long; the game loads a track file of 4100 to 62000 bytes."},
        {"no track file",
         [](const GameCopy& g, app::AppState& s) {
             // 30000 bytes lies inside the accepted range of 4100 to 62000, so it is the content
             // that has to be refused here, not the length.
             io::Bytes noise(30000, 0x11);
             std::fill(noise.begin() + 4096, noise.begin() + 4128, 0xFF);
             fixtures::WriteBytes(g / "noise.dat", noise);
             s.Set.Slot(6).TrackFile.Assign("noise.dat");
         },
         Severity::Error, 6, "noise.dat does not read as a track file"},
        {"game name no 8.3 name",
         [](const GameCopy&, app::AppState& s) { s.Gp2TrackFiles[6] = "circuits\\longer-than-8.dat"; },
         Severity::Error, 7, "circuits\\longer-than-8.dat, is no DOS 8.3 name"},
        {"names do not fit",
         [](const GameCopy&, app::AppState& s) {
             // Sixteen names of 25 characters come to 400 characters. It is the sum that is too
             // much for GP2.EXE, so the finding carries slot 0 instead of blaming one slot.
             for (int n = 1; n <= 16; ++n) {
                 s.Set.Slot(n).SetCountry("Twenty-five characters ok");
             }
         },
         Severity::Error, 0, "The names do not fit into GP2.EXE"},
        {"unknown build",
         [](const GameCopy& g, app::AppState&) { std::filesystem::resize_file(g / "GP2.EXE", 5707882); },
         Severity::Error, 0, "GP2.EXE (5707882 bytes) is not a version Circuiteer knows"},
        {"state file unreadable",
         [](const GameCopy& g, app::AppState&) { std::filesystem::resize_file(g / "f1gstate.sav", 100); },
         Severity::Error, 0, "F1GSTATE.SAV is 100 bytes long"},
        {"check words",
         [](const GameCopy& g, app::AppState&) { fixtures::Poke(g / "circuits" / "f1ct08.dat", 2000, {0x42}); },
         Severity::Warning, 8, "f1ct08.dat stores the check words"},
        {"state file check words",
         [](const GameCopy& g, app::AppState&) { fixtures::Poke(g / "f1gstate.sav", 100, {0x42}); },
         Severity::Warning, 0, "f1gstate.sav stores the check words"},
        {"missing JAM",
         [](const GameCopy& g, app::AppState&) { std::filesystem::remove(g / "gamejams" / "huntrk1.jam"); },
         Severity::Warning, 10, "needs the JAM file gamejams\\huntrk1.jam, which the game folder lacks."},
        {"JAM of another case is found",
         [](const GameCopy& g, app::AppState&) {
             std::filesystem::rename(g / "gamejams" / "huntrk1.jam", g / "gamejams" / "HUNTRK1.JAM");
         },
         Severity::Note, 0, ""},
        {"JAM that is a folder",
         [](const GameCopy& g, app::AppState&) {
             // A directory under the JAM's name must count as a missing file; the expected text is
             // the same as for a JAM that was removed.
             std::filesystem::remove(g / "gamejams" / "belbgnd.jam");
             std::filesystem::create_directory(g / "gamejams" / "belbgnd.jam");
         },
         Severity::Warning, 11, "gamejams\\belbgnd.jam, which the game folder lacks."},
        {"a JAM folder the game lacks, in one finding",
         [](const GameCopy& g, app::AppState& s) {
             // Moves two JAM names of a valid track into a folder the game does not have. Both
             // must be reported together in one finding, with the folder named once and the files
             // in brackets.
             io::Bytes track = sandbox::BuildTrackFile(5);
             for (const char* from : {"espbgnd.jam", "esptrk1.jam"}) {
                 const std::string name(from);
                 const std::string to = "PX\\" + name.substr(3); // gamejams\PX\bgnd.jam: as long
                 // Overwrites the name where it stands. Because old and new are both 11 characters
                 // for espbgnd.jam, nothing after it shifts and the rest of the track stays
                 // readable.
                 std::copy(to.begin(), to.end(), std::search(track.begin(), track.end(), name.begin(), name.end()));
             }
             // Has to follow the edits above, or the track would also draw the warning about its
             // stored check words.
             io::SetCheckWords(track);
             fixtures::WriteBytes(g / "own.dat", track);
             s.Set.Slot(5).TrackFile.Assign("own.dat");
         },
         Severity::Warning, 5, "own.dat: 2 JAM files missing in gamejams\\PX\\ (trk1.jam, bgnd.jam)."},
        {"a pit stop after the race's last lap",
         [](const GameCopy& g, app::AppState&) {
             // FindPitBlock gives a position within the track's bytes, which serves directly as
             // the file offset for Poke. The checksum is then renewed, unlike in the "check words"
             // row, where leaving it stale is the point.
             const io::Bytes track = io::ReadWholeFile(g / "circuits/f1ct06.dat");
             const auto pit = trackfile::FindPitBlock(track);
             fixtures::Poke(g / "circuits/f1ct06.dat", pit->Block, {5}); // a race of 5 laps
             fixtures::WriteGp2Checksum(g / "circuits/f1ct06.dat");
         },
         Severity::Warning, 6, "in the computer cars' pit strategy, the one-stop plan's stop starts at lap"},
        {"0 laps", [](const GameCopy&, app::AppState& s) { s.Set.Slot(11).Laps = 0; }, Severity::Warning, 11,
         "Slot 11: the race has 0 laps."},
        {"no track named keeps the game's",
         [](const GameCopy&, app::AppState& s) { s.Set.Slot(12).TrackFile.Assign(""); }, Severity::Note, 12,
         "Slot 12: no track file is named; the game keeps its own, circuits\\f1ct12.dat."},
        {"no track named and the game's is missing",
         [](const GameCopy& g, app::AppState& s) {
             // With no track named the check falls back on the game's own file for the slot. Once
             // that file is gone too, the note of the row above becomes an error, and it names the
             // fallback file.
             s.Set.Slot(13).TrackFile.Assign("");
             std::filesystem::remove(g / "circuits" / "f1ct13.dat");
         },
         Severity::Error, 13, "Slot 13: circuits\\f1ct13.dat not found."},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        // The import comes before arrange, while GP2.EXE and the state file are still whole. Rows
        // that cut those files short therefore test the check and not the import.
        app::AppState state = fixtures::ImportedState(game.GameDir());
        c.arrange(game, state);
        const std::map<std::string, std::string> before = fixtures::DigestSnapshot(game.Path());
        const TSeasonCheck check = CheckSeason(game.GameDir(), state.Gp2TrackFiles, state.Set);
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before) << c.name << ": the check wrote";
        if (c.text.empty()) {
            EXPECT_TRUE(check.Findings.empty()) << c.name << "\n" << Joined(check);
            continue;
        }
        // Looks for the text anywhere in the list, so a row tolerates further findings beside its
        // own.
        const auto it = std::find_if(check.Findings.begin(), check.Findings.end(), [&](const TFinding& f) {
            return f.Text.find(c.text) != std::string::npos;
        });
        // An ASSERT leaves the whole test, so later rows don't run after a miss; it must stop here
        // because the iterator is dereferenced next.
        ASSERT_NE(it, check.Findings.end()) << c.name << "\n" << Joined(check);
        EXPECT_EQ(it->Level, c.level) << c.name;
        EXPECT_EQ(it->Slot, c.slot) << c.name;
        // An error gives 1, a warning 3, a note 0. A row must not cause anything that outranks its
        // own level, or the exit code would no longer match.
        EXPECT_EQ(check.ExitCode(), c.level == Severity::Error ? 1 : c.level == Severity::Warning ? 3 : 0) << c.name;
    }
}

// The slots are chosen so that slot order and severity order disagree: slot 2 gets a warning, 9 a
// note and 14 an error. Sorting by slot would give 2, 9, 14; the test wants 14 first, then the
// warning, then the note.
TEST(SeasonCheck, FindingsComeWorstFirst) {
    GameCopy game(Template().Path());
    app::AppState state = fixtures::ImportedState(game.GameDir());
    state.Set.Slot(2).Laps = 0;
    state.Set.Slot(9).TrackFile.Assign("");
    state.Set.Slot(14).TrackFile.Assign("gone.dat");
    const TSeasonCheck check = CheckSeason(game.GameDir(), state.Gp2TrackFiles, state.Set);
    ASSERT_EQ(check.Findings.size(), 3u) << Joined(check);
    EXPECT_EQ(check.Findings[0].Level, Severity::Error);
    EXPECT_EQ(check.Findings[0].Slot, 14);
    EXPECT_EQ(check.Findings[1].Level, Severity::Warning);
    EXPECT_EQ(check.Findings[2].Level, Severity::Note);
}

TEST(SeasonCheck, Dos83Names) {
    // Covers the upper bounds (8 characters, a dot, 3 more), a name without an extension, both
    // kinds of slash, and the signs - and ~.
    for (const char* good : {"circuits\\f1ct01.dat", "A.B", "12345678.123", "x", "DIR/NAME.DA", "F1-CT~1.DAT"}) {
        EXPECT_TRUE(IsDos83Path(good)) << good;
    }
    // Each breaks one rule: empty path, base of 9, extension of 4, a space, no base, a dot with
    // nothing after it, an empty folder name, two dots, a plus sign, and a path that ends in a
    // separator.
    for (const char* bad : {"", "circuits\\123456789.dat", "a.dat4", "a b.dat", ".dat", "a.", "circuits\\\\a.dat",
                            "a.b.c", "a+b.dat", "a\\"}) {
        EXPECT_FALSE(IsDos83Path(bad)) << bad;
    }
}

// Export All runs the check first: errors write nothing; warnings are asked once in the
// window and refused on the command line unless it is told to go on.
TEST(SeasonCheck, ExportAllAnswersTheChecksWarnings) {
    struct Case {
        std::string name;
        app::TWarningAnswer answer;
        // Button indexes the recorded message box answers with: 0 is "Export anyway", 1 is
        // "Cancel". The rows that must not ask leave it empty.
        std::vector<std::size_t> choices;
        bool written;
    };
    const std::vector<Case> cases = {
        {"asked, exported anyway", app::TWarningAnswer::Ask, {0}, true},
        {"asked, cancelled", app::TWarningAnswer::Ask, {1}, false},
        {"refused", app::TWarningAnswer::Refuse, {}, false},
        {"forced", app::TWarningAnswer::Accept, {}, true},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        app::AppState state = fixtures::ImportedState(game.GameDir());
        // Zero laps is only a warning, so the outcome depends on the answer alone; an error would
        // stop the export whatever the answer.
        state.Set.Slot(11).Laps = 0;
        const std::map<std::string, std::string> before = fixtures::DigestSnapshot(game.Path());
        RecordingMessages messages;
        messages.choices = c.choices;
        app::TWriteOptions options;
        options.Warnings = c.answer;
        const app::TExportResult result = app::ExportAll(state, messages, {}, options);
        EXPECT_EQ(result.Written, c.written) << c.name;
        // Set for a cancelled question as well as for an outright refusal, so it is the exact
        // opposite of Written in this table.
        EXPECT_EQ(result.RefusedForWarnings, !c.written) << c.name;
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()) == before, !c.written) << c.name;
        const std::string all = [&] {
            std::string t;
            for (const auto& e : messages.log) {
                t += e.text + "\n";
            }
            return t;
        }();
        if (c.answer != app::TWarningAnswer::Accept) {
            EXPECT_NE(all.find("Slot 11: the race has 0 laps."), std::string::npos) << c.name << all;
        }
        if (c.answer == app::TWarningAnswer::Ask) {
            ASSERT_EQ(messages.choiceButtons.size(), 1u) << c.name;
            EXPECT_EQ(messages.choiceButtons[0], (std::vector<std::string>{"Export anyway", "Cancel"}));
        }
    }
}

// Two errors in different slots must arrive in a single message, so the player sees both at once.
// Gp2TrackFiles counts from 0 while slots count from 1, which is why index 2 is reported as slot
// 3.
TEST(SeasonCheck, ExportAllRefusesACheckErrorAndWritesNothing) {
    GameCopy game(Template().Path());
    app::AppState state = fixtures::ImportedState(game.GameDir());
    state.Gp2TrackFiles[2] = "circuits\\a name too long.dat";
    state.Set.Slot(5).TrackFile.Assign("gone.dat");
    const std::map<std::string, std::string> before = fixtures::DigestSnapshot(game.Path());
    RecordingMessages messages;
    const app::TExportResult result = app::ExportAll(state, messages);
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before);
    ASSERT_EQ(messages.Errors().size(), 1u);
    EXPECT_NE(messages.Errors()[0].find("Slot 3: the game's name"), std::string::npos) << messages.Errors()[0];
    EXPECT_NE(messages.Errors()[0].find("Slot 5: gone.dat not found."), std::string::npos) << messages.Errors()[0];
}

// Under GP2Lap: what its gp2lap.cfg makes the game load, against what the season exports.
TEST(SeasonCheck, UnderGp2LapSaysWhatGp2LapLoads) {
    // Here findings is the complete list in order, not a sample: an empty one means the check must
    // stay silent. An empty arrange is allowed and skipped.
    struct Case {
        std::string name;
        std::string cfg;
        std::function<void(const GameCopy&, app::AppState&)> arrange;
        std::vector<std::string> findings; // "severity [slot] text", in order
    };
    const std::string redirect = "Slot 4: GP2Lap loads tracks\\phx.dat, not circuits\\f1ct04.dat: a season exported "
                                 "here is not what GP2Lap races.";
    // Puts a valid track where the redirect points, so that only the redirect itself is left to
    // report. Rows without it, or with a bad file there, get an error ahead of the same warning.
    const auto phx = [](const GameCopy& g, app::AppState&) {
        std::filesystem::create_directory(g / "tracks");
        std::filesystem::copy_file(g / "circuits" / "f1ct05.dat", g / "tracks" / "phx.dat");
    };
    const std::vector<Case> cases = {
        {"the game's own files, comments and sections", "; GP2Lap\r\n[x]\r\nF1CT04 = \"Circuits/F1CT04.DAT\"\r\n",
         {}, {}},
        {"a redirect", "f1ct04=\"tracks\\phx.dat\"\r\n", phx, {"warning [4] " + redirect}},
        {"a redirect to the slot's own file",
         "f1ct04=\"tracks\\phx.dat\"\r\n",
         [&](const GameCopy& g, app::AppState& s) {
             // The slot's name differs from the one in gp2lap.cfg only in case and must still
             // count as the same file, which lowers the warning to a note.
             phx(g, s);
             s.Set.Slot(4).TrackFile.Assign("TRACKS\\PHX.DAT");
         },
         {"note [4] Slot 4: GP2Lap loads tracks\\phx.dat, the slot's own track file, in place of circuits\\f1ct04.dat."}},
        {"a missing file", "f1ct04=\"tracks\\phx.dat\"\r\n", {},
         {"error [4] Slot 4: GP2Lap's file for the slot (f1ct04 in gp2lap.cfg): tracks\\phx.dat not found.",
          "warning [4] " + redirect}},
        {"no track file", "f1ct04=\"tracks\\phx.dat\"\r\n",
         [](const GameCopy& g, app::AppState&) {
             std::filesystem::create_directory(g / "tracks");
             // 5000 bytes passes the length limits, so the file is refused for its content.
             fixtures::WriteBytes(g / "tracks" / "phx.dat", io::Bytes(5000, 0x11));
         },
         {"error [4] Slot 4: GP2Lap's file for the slot (f1ct04 in gp2lap.cfg): /...tracks/phx.dat does not read as a "
          "track file: ...",
          "warning [4] " + redirect}},
        {"no DOS 8.3 name", "f1ct04=\"tracks\\phoenix2024.dat\"\r\n", {},
         {"error [4] Slot 4: GP2Lap's file for the slot (f1ct04 in gp2lap.cfg), tracks\\phoenix2024.dat, is no DOS "
          "8.3 name; the game cannot open it.",
          "warning [4] Slot 4: GP2Lap loads tracks\\phoenix2024.dat, not circuits\\f1ct04.dat: a season exported here is "
          "not what GP2Lap races."}},
        {"a name out of the game", "f1ct07=\"..\\x.dat\"\r\n", {},
         {"warning [7] Slot 7: gp2lap.cfg: f1ct07 names ..\\x.dat, which is not a file inside the game folder; "
          "Circuiteer takes GP2Lap's default for the slot, circuits\\f1ct07.dat."}},
        {"a link", "",
         [](const GameCopy& g, app::AppState&) {
             // The file written for the row has to go first, as create_symlink fails on an
             // existing name. The link's target names a file that does not exist; were it read,
             // slot 4 would draw findings too, so the single expected finding also shows that the
             // link is not followed.
             std::filesystem::remove(g / "gp2lap.cfg");
             fixtures::WriteBytes(g / "other.cfg", fixtures::BytesOf("f1ct04=\"x.dat\""));
             std::filesystem::create_symlink(g / "other.cfg", g / "gp2lap.cfg");
         },
         {"error [0] /...gp2lap.cfg is a link; Circuiteer reads GP2Lap's track list only from a file of the game "
          "folder, never through a link. What GP2Lap makes the game load was not checked."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameCopy game(Template().Path());
        fixtures::WriteBytes(game / "gp2lap.cfg", fixtures::BytesOf(c.cfg));
        app::AppState state = fixtures::ImportedState(game.GameDir());
        if (c.arrange) {
            c.arrange(game, state);
        }
        const auto before = fixtures::DigestSnapshot(game.Path());
        const TSeasonCheck check = CheckSeason(game.GameDir(), state.Gp2TrackFiles, state.Set);
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before) << "the check wrote";
        ASSERT_EQ(check.Findings.size(), c.findings.size()) << Joined(check);
        for (std::size_t k = 0; k < c.findings.size(); ++k) {
            const TFinding& f = check.Findings[k];
            const std::string line = std::string(SeverityWord(f.Level)) + " [" + std::to_string(f.Slot) + "] " + f.Text;
            // "..." stands for what differs by machine (a full path, a reason given elsewhere).
            std::size_t at = 0;
            bool matches = true;
            std::string_view expected = c.findings[k];
            // Matches the pieces between the "..." marks from left to right, each searched for
            // from the end of the one before. For "error [0] /...gp2lap.cfg is a link", the first
            // piece must stand at position 0 and moves at to 11; the next may begin anywhere from
            // there on.
            while (matches && !expected.empty()) {
                const std::size_t gap = expected.find("...");
                const std::string_view part = expected.substr(0, gap);
                const std::size_t found = line.find(part, at);
                matches = found != std::string::npos && (at != 0 || found == 0 || part.empty());
                // After a miss, found is npos and this sum wraps around, but matches is already
                // false and the loop ends before at is used again.
                at = found + part.size();
                expected = gap == std::string_view::npos ? std::string_view() : expected.substr(gap + 3);
                // The last piece must reach the end of the line, so extra text fails. A pattern
                // that ends in "..." never comes here with its final piece, and the line may then
                // go on freely.
                if (gap == std::string_view::npos) {
                    matches = matches && at == line.size();
                }
            }
            EXPECT_TRUE(matches) << line << "\n  expected: " << c.findings[k];
        }
    }
}

} // namespace circuiteer::season
