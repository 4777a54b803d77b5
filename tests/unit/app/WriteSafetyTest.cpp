// Every writer of the game under failures and stops at each step of its transaction, and the
// refusals that keep a game whole.
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"
#include "io/Transaction.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::GameCopy;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;
using Snapshot = std::map<std::string, io::Bytes>;
using Digests = std::map<std::string, std::string>;

namespace {

// One sandbox for the whole file; each case works on a copy of it.
const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}

app::AppState StateFor(const std::string& gameDir) {
    app::AppState state;
    state.Config.GameDir = gameDir;
    RecordingMessages quiet;
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::ImportAll(state, quiet);
    return state;
}

// A season that differs from the game's in names, tables, a track file and the settings.
void ChangeSeason(app::AppState& state) {
    state.Set.Slot(1).SetCircuit("Rio");
    state.Set.Slot(2).Laps = 44;
    state.Set.Slot(3).TyreWear = 1234;
    state.Set.Slot(4).TrackFile.Assign("circuits\\f1ct05.dat");
    state.GameSettings.QuickRaceLength = 77;
    state.GameSettings.AidFlags[4][0] = true;
}

struct Writer {
    const char* name;
    std::function<void(const std::string& gameDir)> prepare; // the game it starts from
    std::function<bool(const std::string& gameDir, RecordingMessages& messages)> run;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"Export All", {}, [](const std::string& dir, RecordingMessages& m) {
             app::AppState state = StateFor(dir);
             ChangeSeason(state);
             return app::ExportAll(state, m).Written;
         }},
        {"Export Data", {}, [](const std::string& dir, RecordingMessages& m) {
             app::AppState state = StateFor(dir);
             ChangeSeason(state);
             return app::ExportData(state, m).Written;
         }},
        {"Export Tracks", {}, [](const std::string& dir, RecordingMessages& m) {
             app::AppState state = StateFor(dir);
             ChangeSeason(state);
             state.Set.Slot(9).TrackFile.Assign("circuits\\f1ct01.dat");
             return app::ExportTracks(state, m).Written;
         }},
        {"game settings export", {}, [](const std::string& dir, RecordingMessages& m) {
             app::AppState state = StateFor(dir);
             ChangeSeason(state);
             return app::ExportGameSettings(dir, state.GameSettings, m);
         }},
        {"restore",
         [](const std::string& dir) {
             app::AppState state = StateFor(dir);
             ChangeSeason(state);
             RecordingMessages quiet;
             app::ExportAll(state, quiet);
         },
         [](const std::string& dir, RecordingMessages& m) { return app::RestoreGameFiles(dir, m) > 0; }},
    };
    return writers;
}

bool HasTemporaryFile(const Digests& files) {
    for (const auto& [name, content] : files) {
        if (io::IsOurTemporaryName(std::filesystem::path(name).filename().string())) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(WriteSafety, EveryFailurePointOfEveryWriterLeavesTheGameBeforeOrAfter) {
    io::SetDiskSyncForTesting(false);
    int runs = 0;
    int damaged = 0;
    for (const Writer& writer : Writers()) {
        // The game before and after an undisturbed run, and the steps that run takes.
        GameCopy clean(Template().Path());
        if (writer.prepare) {
            writer.prepare(clean.GameDir());
        }
        const Digests before = fixtures::DigestSnapshot(clean.Path());
        io::SetFaultPointForTesting(std::nullopt);
        RecordingMessages messages;
        ASSERT_TRUE(writer.run(clean.GameDir(), messages)) << writer.name;
        const int steps = io::FaultStepsForTesting();
        const Digests after = fixtures::DigestSnapshot(clean.Path());
        ASSERT_NE(before, after) << writer.name;
        ASSERT_GT(steps, 0) << writer.name;

        for (const io::FaultAction action : {io::FaultAction::Fail, io::FaultAction::Stop}) {
            for (int step = 1; step <= steps; ++step) {
                ++runs;
                GameCopy game(Template().Path());
                if (writer.prepare) {
                    writer.prepare(game.GameDir());
                }
                io::SetFaultPointForTesting(io::FaultPoint{step, action});
                RecordingMessages seen;
                bool reported = false;
                try {
                    reported = !writer.run(game.GameDir(), seen);
                } catch (const io::SimulatedStop&) {
                    reported = true; // the process ended there
                }
                io::SetFaultPointForTesting(std::nullopt);
                const std::string where = std::string(writer.name) + " step " + std::to_string(step) +
                                          (action == io::FaultAction::Stop ? " (stop)" : " (failure)");
                EXPECT_TRUE(reported) << where;
                if (action == io::FaultAction::Fail) {
                    const bool error = std::any_of(seen.log.begin(), seen.log.end(), [](const auto& e) {
                        return e.kind == RecordingMessages::Kind::Error;
                    });
                    EXPECT_TRUE(error) << where;
                }
                // Every file on its own is before or after, whole.
                for (const auto& [name, content] : fixtures::DigestSnapshot(game.Path())) {
                    const std::string file = std::filesystem::path(name).filename().string();
                    if (io::IsOurTemporaryName(file) || file == io::kJournalName) {
                        continue; // the transaction's own files, which the next start removes
                    }
                    const bool asBefore = before.count(name) != 0 && before.at(name) == content;
                    const bool asAfter = after.count(name) != 0 && after.at(name) == content;
                    damaged += !(asBefore || asAfter);
                    EXPECT_TRUE(asBefore || asAfter) << where << ": " << name;
                }
                // The next start makes the game one of the two, as a whole, with no stray file.
                io::RecoverGameFolder(game.GameDir());
                const Digests recovered = fixtures::DigestSnapshot(game.Path());
                const bool whole = recovered == before || recovered == after;
                damaged += !whole;
                EXPECT_TRUE(whole) << where;
                EXPECT_FALSE(HasTemporaryFile(recovered)) << where;
            }
        }
    }
    std::cout << "[ fault points ] " << runs << " runs (writers x steps x failure/stop), " << damaged
              << " mixed or damaged games\n";
    EXPECT_EQ(damaged, 0);
    io::SetDiskSyncForTesting(true);
}

TEST(WriteSafety, BackupsAreMadeOnceAndRestorePutsTheGameBack) {
    GameCopy game(Template().Path());
    const Snapshot original = fixtures::RelativeSnapshot(game.Path());
    app::AppState state = StateFor(game.GameDir());
    ChangeSeason(state);
    RecordingMessages messages;
    ASSERT_TRUE(app::ExportAll(state, messages).Written);
    for (const char* name : {"GP2.EXE", "f1gstate.sav", "circuits/f1ct04.dat"}) {
        EXPECT_TRUE(io::ReadWholeFile(game / ("CIRCBACK/" + std::string(name))) == original.at(name)) << name;
    }
    // A second change keeps the first backup.
    state.Set.Slot(5).SetCircuit("Jerez");
    ASSERT_TRUE(app::ExportAll(state, messages).Written);
    EXPECT_TRUE(io::ReadWholeFile(game / "CIRCBACK/GP2.EXE") == original.at("GP2.EXE"));

    // No is no.
    messages.answer = false;
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0);
    EXPECT_FALSE(io::ReadWholeFile(game / "GP2.EXE") == original.at("GP2.EXE"));

    messages.answer = true;
    messages.log.clear();
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 3);
    ASSERT_EQ(messages.log.size(), 2u);
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Confirmation);
    EXPECT_NE(messages.log[0].text.find("circuits/f1ct04.dat"), std::string::npos);
    EXPECT_EQ(messages.log[1].text.rfind("3 game files restored from ", 0), 0u);
    Snapshot now = fixtures::RelativeSnapshot(game.Path());
    for (const auto& [name, content] : original) {
        EXPECT_TRUE(now.at(name) == content) << name;
    }
    messages.log.clear();
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Every game file is as it was before Circuiteer "
                                                         "first changed it: there is nothing to restore."});
}

TEST(WriteSafety, ExportAllChecksEverythingFirstAndRefusesWithEveryProblem) {
    TempDir outside;
    WriteBytes(outside / "victim.dat", BytesOf("keep me"));
    struct Case {
        const char* name;
        std::function<void(const GameCopy&, app::AppState&)> arrange;
        std::vector<std::string> problems; // each must be named in the one message
    };
    const std::vector<Case> cases = {
        {"unknown build with stale offsets",
         [](const GameCopy& g, app::AppState& s) {
             std::filesystem::resize_file(g / "GP2.EXE", 5707882); // offsets stay those of 5707881
             (void)s;
         },
         {"GP2.EXE (5707882 bytes) is not a version Circuiteer knows"}},
        {"100 GB executable",
         [](const GameCopy& g, app::AppState&) { std::filesystem::resize_file(g / "GP2.EXE", 100LL << 30); },
         {"GP2.EXE (107374182400 bytes) is not a version"}},
        {"short state file and long names",
         [](const GameCopy& g, app::AppState& s) {
             std::filesystem::resize_file(g / "f1gstate.sav", 6468);
             for (int n = 1; n <= 16; ++n) {
                 s.Set.Slot(n).SetCountry("Twenty-five characters ok");
             }
         },
         {"F1GSTATE.SAV is 6468 bytes long", "The names do not fit into GP2.EXE"}},
        {"GP2.EXE and gp2.exe",
         [](const GameCopy& g, app::AppState&) { std::filesystem::copy_file(g / "GP2.EXE", g / "gp2.exe"); },
         {"GP2.EXE is ambiguous: both", "/gp2.exe exist, differing only in case"}},
        {"GP2.EXE linked outside",
         [&](const GameCopy& g, app::AppState&) {
             std::filesystem::copy_file(g / "GP2.EXE", outside / "GP2.EXE", std::filesystem::copy_options::overwrite_existing);
             std::filesystem::remove(g / "GP2.EXE");
             std::filesystem::create_symlink(outside / "GP2.EXE", g / "GP2.EXE");
         },
         {"GP2.EXE leads outside the game folder"}},
        {"100 GB track file",
         [&](const GameCopy& g, app::AppState& s) {
             WriteBytes(g / "huge.dat", {});
             std::filesystem::resize_file(g / "huge.dat", 100LL << 30);
             s.Set.Slot(7).TrackFile.Assign("huge.dat");
         },
         {"Slot 7: ", "huge.dat is 107374182400 bytes long, far too large for a track file."}},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        app::AppState state = StateFor(game.GameDir());
        ChangeSeason(state);
        c.arrange(game, state);
        const Snapshot before = fixtures::RelativeSnapshot(game.Path());
        const io::Bytes victim = io::ReadWholeFile(outside / "victim.dat");
        RecordingMessages messages;
        const app::TExportResult result = app::ExportAll(state, messages);
        EXPECT_FALSE(result.Written) << c.name;
        ASSERT_EQ(messages.log.size(), 1u) << c.name;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        for (const std::string& problem : c.problems) {
            EXPECT_NE(messages.log[0].text.find(problem), std::string::npos)
                << c.name << " lacks '" << problem << "' in: " << messages.log[0].text;
        }
        EXPECT_NE(messages.log[0].text.find("Nothing was written."), std::string::npos) << c.name;
        EXPECT_TRUE(fixtures::RelativeSnapshot(game.Path()) == before) << c.name;
        EXPECT_TRUE(io::ReadWholeFile(outside / "victim.dat") == victim) << c.name;
    }
}

TEST(WriteSafety, ARecognisedBuildIsWrittenAtItsOwnOffsetsWhateverTheKeptOnesSay) {
    sandbox::TSandboxOptions options;
    options.ExeSize = 5702937;
    const SandboxGame game(options);
    app::AppState state = StateFor(game.GameDir());
    state.Gp2Offsets = *gp2exe::OffsetsForSize(5707881); // stale: another build's
    state.Set.Slot(2).Laps = 9;
    RecordingMessages messages;
    ASSERT_TRUE(app::ExportData(state, messages).Written);
    const model::TGp2Offsets own = *gp2exe::OffsetsForSize(5702937, gp2exe::kVariantByteU);
    EXPECT_EQ(io::ReadWholeFile(game / "GP2.EXE")[static_cast<std::size_t>(own.LapsOffset + 1)], 9);
}

TEST(WriteSafety, ADryRunChecksListsTheChangesAndWritesNothing) {
    GameCopy game(Template().Path());
    app::AppState state = StateFor(game.GameDir());
    ChangeSeason(state);
    const Snapshot before = fixtures::RelativeSnapshot(game.Path());
    RecordingMessages messages;
    EXPECT_FALSE(app::ExportAll(state, messages, {}, {true}).Written);
    ASSERT_EQ(messages.log.size(), 1u);
    const std::string& text = messages.log[0].text;
    for (const char* line : {"Dry run: nothing was written.", "Files that would change:", "  GP2.EXE",
                             "  f1gstate.sav", "  circuits/f1ct04.dat", "  Slot 1 Circuit: Interlagos -> Rio",
                             "  Slot 2 Laps: 83 -> 44", "  QuickRaceLength: 30 -> 77", "  AidMasks Ace: 66 -> 67",
                             "16/16 tracks would be exported"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    }
    EXPECT_EQ(text.find("Names patched"), std::string::npos); // nothing was patched
    EXPECT_TRUE(fixtures::RelativeSnapshot(game.Path()) == before);
}
