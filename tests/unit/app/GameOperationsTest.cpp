/*
 * Runs import, export and restore against throwaway copies of the game and judges them by two
 * things: the texts said and the files left on disk. A test builds an AppState for the copy, hands
 * it to the operation with a RecordingMessages that plays the player, then compares that log and
 * the folder with what was there before. The table tests share one template game, which has to
 * stay untouched, and make a fresh copy for each case; they arrange the odd file first and take
 * the snapshot after it, so the arrangement itself doesn't count as a change. The helpers that
 * change a game file go through io::GameChanges, since its commit is what makes the backups in
 * CIRCBACK that the Restore tests depend on.
 */
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "model/TrackSetFiles.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "io/CheckWords.h"
#include "io/GamePath.h"
#include "season/Gp2Lap.h"

#include <gtest/gtest.h>
#include <map>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;

namespace {


// The state of a player who has picked the game folder but imported nothing. The order matters:
// the version found in GP2.EXE gives the offsets, and the track file names are read with those
// offsets. NewTrackSet then leaves the slots without track files, so a test that needs the game's
// own values has to call an import itself. What the detection says goes to a recorder that is
// dropped here.
app::AppState StateFor(const SandboxGame& game) {
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    RecordingMessages quiet;
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::NewTrackSet(state);
    return state;
}

// The middle part of Export All's report when the 16 tracks go out and no slot has a picture; the
// test puts the patch line before it and the list of written files after it.
const std::string kReport = "16/16 tracks exported ok\n\rNames patched successfully\n\r0 pictures exported";

} // namespace

// A round trip: import must fill the state with exactly what the game holds, and exporting that
// state must then find nothing to change. Either half going wrong, such as a name padded
// differently, would show as a changed byte in the snapshot.
TEST(ImportAllExportAll, ExportRightAfterImportLeavesEveryGameFileByteIdentical) {
    SandboxGame game;
    const auto before = fixtures::Snapshot(game.Path());
    app::AppState state = StateFor(game);
    // A name the import has to overwrite. Were it to survive, slot 1 would differ from the
    // expected set below, and the export would patch it into the game.
    state.Set.Slot(1).SetCircuit("Left over");
    RecordingMessages messages;
    app::ImportAll(state, messages);
    EXPECT_TRUE(messages.log.empty());

    // The expected set is built from the defaults and not read from the game, so a mistake in
    // reading can't hide by being on both sides of the comparison.
    model::TrackSet expected;
    model::ResetSlots(expected, true);
    model::PrepareSlotsForSave(expected); // the game's own names hold "GB" as a saved season does
    for (int n = 1; n <= 16; ++n) {
        // Slots count from 1 and the list of names from 0, so slot 16 takes entry 15.
        expected.Slot(n).TrackFile.Assign(sandbox::TSandboxOptions::DefaultTrackFileNames()[n - 1]);
    }
    EXPECT_EQ(fixtures::Describe(state.Set), fixtures::Describe(expected));
    model::TGameSettings defaults;
    model::SetGp2Defaults(defaults);
    EXPECT_EQ(state.GameSettings, defaults);

    // The recorder is the one used for the import, which was just shown to be empty, so the single
    // text found below comes from the export.
    app::ExportAll(state, messages);
    // One report: nothing changed, and it says so.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File Patched Successfully!\n\r" + kReport +
                                                          "\n\rWritten:\n\r  no file changed: the game already holds all of it"}));
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before);
}

// Import Data and Import Tracks share the work between them: the first resets the settings (33
// goes back to 12) but leaves the slot's own track file alone, and the second replaces that file
// name with the game's. Running them in this order shows that it is the second step that drops
// mine.dat.
TEST(ImportAllExportAll, ImportDataKeepsTrackFilesAndImportTracksTakesTheGames) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    state.Set.Slot(2).TrackFile.Assign("mine.dat");
    state.GameSettings.FuelPrac = 33;
    RecordingMessages messages;
    app::ImportData(state, messages);
    EXPECT_EQ(state.Set.Slot(2).TrackFile.Str(), "mine.dat");
    EXPECT_EQ(state.GameSettings.FuelPrac, 12); // defaults, not imported
    app::ImportTracks(state);
    EXPECT_EQ(state.Set.Slot(2).TrackFile.Str(), "circuits\\f1ct02.dat");
}

TEST(ImportAllExportAll, WithoutTheGameEveryStepReportsAndNothingIsWritten) {
    fixtures::TempDir empty;
    app::AppState state;
    state.Config.GameDir = empty.GameDir();
    // There is no GP2.EXE here to recognise, so the offsets of a known size are set by hand. This
    // lets the operations get as far as looking for the files instead of stopping at an unknown
    // version.
    state.Gp2Offsets = *gp2exe::OffsetsForSize(5707881);
    app::NewTrackSet(state);
    RecordingMessages messages;
    // The settings import needs GP2.EXE too and stops Import All with the standard error.
    EXPECT_THROW(app::ImportAll(state, messages), io::IoError);
    // The one text was said before the exception left ImportAll. The exception's own text isn't in
    // the log, because nothing here catches it and passes it on as a message.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"GP2.EXE not found!"});

    // Every problem in one message, and no report.
    messages.log.clear();
    EXPECT_FALSE(app::ExportAll(state, messages).Written);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "GP2.EXE not found!\n\rF1GSTATE.SAV not found!\n\rNothing was written."});
    // The folder has to be empty, not just free of game files: a backup folder or a half-written
    // file left by the refused export would fail here.
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));

    messages.log.clear();
    // Unlike Export All, which gathers its problems in one text, Export Data says one text for
    // each of its two steps, and the second comes although the first was refused.
    app::ExportData(state, messages);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"GP2.EXE not found!\n\rNothing was written.",
                                                          "Names NOT patched successfully"}));
}

TEST(ImportAllExportAll, ExportTracksReportsTheCount) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    app::ExportTracks(state, messages); // New cleared every track file
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"0/16 tracks exported ok\n\rSkipped: slots 1-16 (no track file)\n\r"
                                                         "Written:\n\r  no file changed: the game already holds all of it"});
}

namespace {

// GP2Lap's track list as players keep it: CRLF line ends, comments, sections and keys of other
// kinds; slot 3 raced from a file of GP2Lap's own, and slot 5 (its key in capitals, no blanks).
const std::string kGp2LapCfg = "; GP2Lap configuration\r\n"
                               "[General]\r\n"
                               "CatchTrackInfos = 1\r\n"
                               "\r\n"
                               "[Tracks]\r\n"
                               "# the league's own\r\n"
                               "f1ct01 = \"circuits\\f1ct01.dat\"\r\n"
                               "f1ct03 = \"tracks\\phx.dat\"   ; Phoenix\r\n"
                               "F1CT05=\"tracks\\jerez.dat\"\r\n"
                               "[Screen]\r\n"
                               "Mode = 2\r\n";

// kGp2LapCfg once slot 3 is pointed at the game's file of the slot: that value alone changed.
std::string PointedGp2LapCfg() {
    // The path goes from 14 characters to 19, so what follows it moves by five bytes, while the
    // quotes, the blanks and the comment after it stay. If kGp2LapCfg is edited and no longer
    // holds the old path, find gives npos and replace throws, so the test can't pass by comparing
    // two unchanged texts.
    std::string text = kGp2LapCfg;
    const std::string from = "tracks\\phx.dat";
    return text.replace(text.find(from), from.size(), "circuits\\f1ct03.dat");
}

// A game run through GP2Lap with kGp2LapCfg and the files it names, and a season to export
// there: another name for slot 1, slot 5 exporting no track file (so GP2Lap's key for it is
// not the export's to change).
app::AppState Gp2LapSeason(const std::string& gameDir) {
    // The two files under tracks are copies of real tracks of the game, so GP2Lap's list names
    // files that exist and can be read as tracks. Call this once for a game copy: copy_file throws
    // when its target is already there.
    const std::filesystem::path game = gameDir;
    std::filesystem::create_directories(game / "tracks");
    std::filesystem::copy_file(game / "circuits/f1ct06.dat", game / "tracks/phx.dat");
    std::filesystem::copy_file(game / "circuits/f1ct07.dat", game / "tracks/jerez.dat");
    app::AppState state = fixtures::ImportedState(gameDir);
    state.Set.Slot(1).SetCircuit("Rio");
    state.Set.Slot(5).TrackFile.Assign("");
    return state;
}

std::string TextOf(const io::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The newline after each text keeps a fragment without line breaks from matching across two
// messages. No messages give an empty string, as after the window's Cancel.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) {
        all += text + "\n";
    }
    return all;
}

} // namespace

// Each answer to GP2Lap loading an exported slot from a file of its own, through the window's
// question and the command line's flags alike (one rule, two doors). Pointing GP2Lap changes
// only the value of the exported slot's key, every other byte of the file stays; the file is
// kept in CIRCBACK by the same change and Restore gives it back byte for byte. Without an
// answer the command line refuses, naming the slot and the file GP2Lap loads; a dry run names
// the change and writes nothing.
TEST(ExportAllGp2Lap, EachAnswerPointsLeavesOrRefusesAndPointingChangesOnlyTheExportedSlotsKey) {
    // One way of answering and what must come of it. `choices` holds button positions counted from
    // 0, and an empty list in an Ask case stands for Cancel. `pointed` implies `written`, since
    // gp2lap.cfg is changed by the same commit as the export. An empty `said` checks no text.
    struct Case {
        const char* name;
        app::TGp2LapAnswer answer;
        std::vector<std::size_t> choices; // the window's buttons pressed
        bool dryRun;
        bool written;
        bool pointed;
        std::vector<std::string> said; // each in the messages
    };
    const std::vector<Case> cases = {
        {"window: Point GP2Lap Here", app::TGp2LapAnswer::Ask, {0}, false, true, true,
         {"GP2Lap loads slot 3 from other files than the ones this export writes",
          "  slot 3: tracks\\phx.dat, not circuits\\f1ct03.dat", "Point GP2Lap at the season you export?",
          "\n\r  gp2lap.cfg: slot 3 (GP2Lap's track list)"}},
        {"window: Leave GP2Lap As It Is", app::TGp2LapAnswer::Ask, {1}, false, true, false,
         {"gp2lap.cfg is left as it is: under GP2Lap the game races\n\r  slot 3: tracks\\phx.dat, not circuits\\f1ct03.dat"}},
        {"window: Cancel", app::TGp2LapAnswer::Ask, {}, false, false, false, {}},
        {"--gp2lap", app::TGp2LapAnswer::Point, {}, false, true, true, {"\n\r  gp2lap.cfg: slot 3 (GP2Lap's track list)"}},
        {"--no-gp2lap", app::TGp2LapAnswer::Leave, {}, false, true, false,
         {"gp2lap.cfg is left as it is: under GP2Lap the game races\n\r  slot 3: tracks\\phx.dat"}},
        {"neither flag", app::TGp2LapAnswer::Refuse, {}, false, false, false,
         {"GP2Lap loads slot 3 from other files", "  slot 3: tracks\\phx.dat, not circuits\\f1ct03.dat",
          "Nothing was written."}},
        {"--dry-run --gp2lap", app::TGp2LapAnswer::Point, {}, true, false, false,
         {"\n\r  gp2lap.cfg\n\r", "\n\rgp2lap.cfg:\n\r  f1ct03: tracks\\phx.dat -> circuits\\f1ct03.dat"}},
        {"--dry-run", app::TGp2LapAnswer::Refuse, {}, true, false, false,
         {"GP2Lap loads slot 3 from other files; pointing it at the season would change gp2lap.cfg:\n\r"
          "  f1ct03: tracks\\phx.dat -> circuits\\f1ct03.dat"}},
    };
    const SandboxGame templateGame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::GameCopy game(templateGame.Path());
        // The list is in place before the season is imported and the snapshot taken, so a case
        // that writes nothing must leave this very text behind.
        fixtures::WriteBytes(game / "gp2lap.cfg", fixtures::BytesOf(kGp2LapCfg));
        app::AppState state = Gp2LapSeason(game.GameDir());
        const auto before = fixtures::DigestSnapshot(game.Path());
        RecordingMessages messages;
        messages.choices = c.choices;
        // Slot 5's warning (GP2Lap races its own file there) answered as --force does.
        const app::TExportResult result = app::ExportAll(
            state, messages, {}, {.DryRun = c.dryRun, .Warnings = app::TWarningAnswer::Accept, .Gp2Lap = c.answer});
        const std::string said = Joined(messages.Texts());
        EXPECT_EQ(result.Written, c.written) << said;
        // Both Refuse cases report the open question, the dry run too. The difference is in the
        // next check: a dry run just tells of it, while the real export turns it into an error.
        EXPECT_EQ(result.Gp2LapUnanswered, c.answer == app::TGp2LapAnswer::Refuse) << said;
        // The std::string on the right makes this a comparison of text; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(messages.Errors().size(), c.name == std::string("neither flag") ? 1u : 0u) << said;
        for (const std::string& text : c.said) {
            EXPECT_NE(said.find(text), std::string::npos) << text << " in\n" << said;
        }
        // The question may be put once, and with an answer given beforehand it may not come up at
        // all, or the command line would have to wait for a button.
        if (c.answer == app::TGp2LapAnswer::Ask) {
            ASSERT_EQ(messages.choiceButtons.size(), 1u);
            EXPECT_EQ(messages.choiceButtons[0],
                      (std::vector<std::string>{"Point GP2Lap Here", "Leave GP2Lap As It Is", "Cancel"}));
        } else {
            EXPECT_TRUE(messages.choiceButtons.empty()) << said;
        }
        const std::string cfg = TextOf(io::ReadWholeFile(game / "gp2lap.cfg"));
        // The whole file is compared, not just the key of slot 3. That way the CRLF line ends, the
        // comments, the other sections and the key of slot 5 in capitals are checked along with
        // it.
        EXPECT_EQ(cfg, c.pointed ? PointedGp2LapCfg() : kGp2LapCfg);
        if (!c.written) {
            EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before);
        }
        if (c.pointed) {
            EXPECT_EQ(TextOf(io::ReadWholeFile(game / "CIRCBACK/gp2lap.cfg")), kGp2LapCfg);
            RecordingMessages restoring;
            // The number of files isn't fixed here, since the export may have changed others
            // besides gp2lap.cfg; the line after it proves that this one came back.
            EXPECT_GT(app::RestoreGameFiles(game.GameDir(), restoring), 0) << Joined(restoring.Texts());
            EXPECT_EQ(TextOf(io::ReadWholeFile(game / "gp2lap.cfg")), kGp2LapCfg);
        }
    }
}

// A gp2lap.cfg Circuiteer would not write is never written, nor written through (a link's
// target stays as it was): one the season check cannot read refuses every export; one it reads
// but Circuiteer does not change (a zero byte in it, two of them in two cases) refuses pointing
// GP2Lap at the export, is offered to be left in the window and needs --no-gp2lap at the
// command line.
TEST(ExportAllGp2Lap, AGp2LapCfgThatCannotBeWrittenIsRefusedAndNeverWrittenThrough) {
    // `unreadable` splits the cases in two. When it is set, all four answers end in an error; when
    // it isn't, Leave still exports and Ask still puts its question, with one button fewer.
    struct Case {
        const char* name;
        std::function<void(const fixtures::GameCopy&, const TempDir&)> arrange;
        bool unreadable; // the season check cannot read it
    };
    const std::vector<Case> cases = {
        {"a link to a file outside the game",
         [](const fixtures::GameCopy& g, const TempDir& out) {
             fixtures::WriteBytes(out / "gp2lap.cfg", fixtures::BytesOf(kGp2LapCfg));
             std::filesystem::create_symlink(out / "gp2lap.cfg", g / "gp2lap.cfg");
         },
         true},
        {"a link to a file of the game",
         [](const fixtures::GameCopy& g, const TempDir&) {
             fixtures::WriteBytes(g / "league.cfg", fixtures::BytesOf(kGp2LapCfg));
             std::filesystem::create_symlink("league.cfg", g / "GP2LAP.CFG");
         },
         true},
        {"100 MB",
         [](const fixtures::GameCopy& g, const TempDir&) {
             fixtures::WriteBytes(g / "gp2lap.cfg", fixtures::BytesOf(kGp2LapCfg));
             // The file is stretched to 104857600 bytes, a hundred times the 1048576 that GP2Lap's
             // limit allows. Its beginning is still a valid list, so it is the size that has to
             // stop the export, not the content.
             std::filesystem::resize_file(g / "gp2lap.cfg", 100LL << 20);
         },
         true},
        {"a folder",
         [](const fixtures::GameCopy& g, const TempDir&) { std::filesystem::create_directory(g / "gp2lap.cfg"); }, true},
        {"a binary file",
         [](const fixtures::GameCopy& g, const TempDir&) {
             io::Bytes bytes = fixtures::BytesOf(kGp2LapCfg);
             // Offset 30 lies inside the word General: the first line takes 24 bytes with its line
             // end, and the section name starts after the bracket. The [Tracks] section is left
             // whole, so the season check can still read the list and the zero bytes matter just
             // for writing it.
             bytes.insert(bytes.begin() + 30, {0x00, 0xFF, 0x00});
             fixtures::WriteBytes(g / "gp2lap.cfg", bytes);
         },
         false},
        {"two cases",
         [](const fixtures::GameCopy& g, const TempDir&) {
             fixtures::WriteBytes(g / "gp2lap.cfg", fixtures::BytesOf(kGp2LapCfg));
             // This needs a file system that tells capitals from small letters; on another one the
             // second write would replace the first and leave a single, ordinary file.
             fixtures::WriteBytes(g / "GP2LAP.CFG", fixtures::BytesOf(kGp2LapCfg));
         },
         false},
    };
    const SandboxGame templateGame;
    for (const Case& c : cases) {
        // Four answers for six cases make 24 exports. Each gets its own game copy and outside
        // folder, because an export that does write would spoil the start of the next.
        for (const app::TGp2LapAnswer answer : {app::TGp2LapAnswer::Point, app::TGp2LapAnswer::Refuse,
                                                app::TGp2LapAnswer::Ask, app::TGp2LapAnswer::Leave}) {
            SCOPED_TRACE(std::string(c.name) + ", answer " + std::to_string(static_cast<int>(answer)));
            const fixtures::GameCopy game(templateGame.Path());
            TempDir outside;
            c.arrange(game, outside);
            app::AppState state = Gp2LapSeason(game.GameDir());
            const auto before = fixtures::DigestSnapshot(game.Path());
            const auto outsideBefore = fixtures::DigestSnapshot(outside.Path());
            RecordingMessages messages; // the window's Cancel
            const app::TExportResult result =
                app::ExportAll(state, messages, {}, {.Warnings = app::TWarningAnswer::Accept, .Gp2Lap = answer});
            const std::string said = Joined(messages.Texts());
            EXPECT_EQ(fixtures::DigestSnapshot(outside.Path()), outsideBefore);
            // The one combination that may write: the file can be read and the player chose to
            // leave it. The checks further down are for refusals, hence the continue. The outside
            // folder was compared before this, so it is covered here as well.
            if (answer == app::TGp2LapAnswer::Leave && !c.unreadable) {
                EXPECT_TRUE(result.Written) << said;
                EXPECT_TRUE(messages.Errors().empty()) << said;
                continue;
            }
            EXPECT_FALSE(result.Written) << said;
            EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before);
            // Compared in small letters because two of the cases name the file GP2LAP.CFG, and the
            // message may use the name found on disk.
            EXPECT_NE(io::AsciiLower(said).find("gp2lap.cfg"), std::string::npos) << said;
            // With a file that can be read but not changed, pointing isn't offered, so two buttons
            // are left out of the usual three. Pressing Cancel there is no error, which is why the
            // error is expected in the other branch alone.
            if (answer == app::TGp2LapAnswer::Ask && !c.unreadable) {
                ASSERT_EQ(messages.choiceButtons.size(), 1u) << said;
                EXPECT_EQ(messages.choiceButtons[0], (std::vector<std::string>{"Leave GP2Lap As It Is", "Cancel"}));
            } else {
                ASSERT_EQ(messages.Errors().size(), 1u) << said;
                EXPECT_NE(said.find("Nothing was written."), std::string::npos) << said;
            }
        }
    }
}

// Saving writes two files from the one path given, the set itself and a .snf of the same base name
// beside it, and loading the .set path must bring back the contents of both.
TEST(TrackSetFiles, ASavedSetLoadsBackByteForByte) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    app::ImportAll(state, messages);
    // A byte of padding gets a value of its own, so that a load which skips or clears the padding
    // would fail the comparison of the sets.
    state.Set.Slot(3).Padding367 = 0x5A;
    state.Set.Name.Assign("League 96");
    const std::uint8_t reserved = 9;
    fixtures::TempDir dir;
    model::SaveTrackSetFiles(dir / "season.set", state.Set, state.GameSettings, reserved);
    // Both sizes are fixed numbers: a field added to the set or to the settings, or one that
    // changes its width, shows up here even when saving and loading still agree with each other.
    EXPECT_EQ(std::filesystem::file_size(dir / "season.set"), 14336u);
    EXPECT_EQ(std::filesystem::file_size(dir / "season.snf"), 210u);

    model::TrackSet loaded;
    model::TGameSettings settings;
    // Starts at a value other than the one saved, so the 9 checked at the end can come from
    // nowhere but the file.
    std::uint8_t loadedReserved = 0;
    model::LoadTrackSetFiles(dir / "season.set", loaded, settings, loadedReserved);
    EXPECT_EQ(loaded, state.Set);
    EXPECT_EQ(settings, state.GameSettings);
    EXPECT_EQ(loadedReserved, 9);
}

// ---- Restore and backups: only real files in the real backup folder ---------------------

namespace {

// Every entry below `dir` as it is, links not followed: a folder, a link and where it leads,
// or a file and its content.
std::map<std::string, std::string> Entries(const std::filesystem::path& dir) {
    // Names are kept relative to `dir` and sorted by the map, so the order in which the file
    // system lists them makes no difference. Folders have entries too, which lets a test notice an
    // empty folder left behind.
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        // The link has to be asked about first, because is_directory and reading the file both
        // follow it: a link to a folder would be noted as a plain folder, and replacing one with
        // the other would go unseen.
        if (e.is_symlink()) {
            entries[name] = "link to " + std::filesystem::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            entries[name] = "folder";
        } else {
            const io::Bytes content = io::ReadWholeFile(e.path());
            entries[name] = std::string(content.begin(), content.end());
        }
    }
    return entries;
}

// The game file `name` changed by one byte (fresh check words where it has them), through
// the transaction that keeps the untouched file in CIRCBACK.
void ChangeGameFile(const std::filesystem::path& game, const std::string& name) {
    // The file must be longer than 100 bytes. As the change flips one bit, a second call on the
    // same file puts that byte back. GP2.EXE gets no check words, and the test for it compares the
    // name as written, so callers have to pass it in capitals.
    const io::GameFolder folder(game.string() + "/");
    const std::filesystem::path real = folder.ResolveForWrite(name);
    io::Bytes content = io::ReadWholeFile(real);
    content[100] ^= 0x01;
    if (name != "GP2.EXE") {
        io::SetCheckWords(content);
    }
    io::GameChanges changes(folder);
    changes.Replace(real, std::move(content));
    changes.Commit(folder.Lock());
}

// A sandbox whose GP2.EXE, f1gstate.sav and circuits/f1ct03.dat Circuiteer has changed, their
// untouched copies in CIRCBACK.
const SandboxGame& BackedUpGame() {
    // Built once, on first use, and shared by the cases, as the three changes run inside the
    // initialiser of a static. Tests work on a GameCopy of it; changing this one would alter the
    // start of later cases.
    static const SandboxGame game;
    static const bool changed = [] {
        for (const char* name : {"GP2.EXE", "f1gstate.sav", "circuits/f1ct03.dat"}) {
            ChangeGameFile(game.Path(), name);
        }
        return true;
    }();
    (void)changed;
    return game;
}

// Flips a bit and leaves the stored check words as they were, so the two no longer agree. It
// writes straight to the file, past GameChanges, and so makes no backup. The file must be longer
// than 200 bytes.
void BreakCheckWords(const std::filesystem::path& file) {
    io::Bytes content = io::ReadWholeFile(file);
    content[200] ^= 0x01;
    fixtures::WriteBytes(file, content);
}

} // namespace

TEST(Restore, ABackupThatCannotBeTrustedRefusesTheWholeRestoreNamingEveryOne) {
    // `arrange` spoils the backups of a fresh copy, and may move parts of them to the folder
    // outside. Where a case spoils two backups, `said` has an entry for each, which shows that the
    // restore doesn't stop at the first one.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& game, const std::filesystem::path& outside)> arrange;
        std::vector<std::string> said; // each named in the one message ($ is the game folder)
    };
    const std::vector<Case> cases = {
        {"GP2.EXE backup truncated",
         [](const auto& g, const auto&) { std::filesystem::resize_file(g / "CIRCBACK/GP2.EXE", 1000); },
         {"The backup $/CIRCBACK/GP2.EXE (1000 bytes) is no GP2.EXE of a version Circuiteer knows"}},
        {"track and state file backups with wrong check words",
         [](const auto& g, const auto&) {
             BreakCheckWords(g / "CIRCBACK/circuits/f1ct03.dat");
             BreakCheckWords(g / "CIRCBACK/f1gstate.sav");
         },
         {"The backup $/CIRCBACK/circuits/f1ct03.dat has wrong check words",
          "The backup $/CIRCBACK/f1gstate.sav has wrong check words"}},
        {"records file backup with wrong check words",
         [](const auto& g, const auto&) {
             io::Bytes rec(2852, 0x11);
             io::SetCheckWords(rec);
             fixtures::WriteBytes(g / "LEAGUE.REC", rec);
             // The game's file keeps the good content, and the backup differs from it in byte 7
             // under the same check words. That is a difference in the data itself, so the
             // exception for fixed check words, tested at the end of the file, doesn't apply.
             rec[7] ^= 0x01;
             fixtures::WriteBytes(g / "CIRCBACK/LEAGUE.REC", rec);
         },
         {"The backup $/CIRCBACK/LEAGUE.REC has wrong check words"}},
        // Export All keeps only a text file of GP2Lap's size: anything else there is no
        // gp2lap.cfg it kept.
        {"gp2lap.cfg backup holding zero bytes",
         [](const auto& g, const auto&) {
             fixtures::WriteBytes(g / "gp2lap.cfg", fixtures::BytesOf("f1ct01 = \"circuits\\f1ct01.dat\"\r\n"));
             fixtures::WriteBytes(g / "CIRCBACK/gp2lap.cfg", io::Bytes{'f', '1', 0, 'c', 't'});
         },
         {"The backup $/CIRCBACK/gp2lap.cfg (5 bytes) is no gp2lap.cfg Circuiteer kept"}},
        {"gp2lap.cfg backup over GP2Lap's size",
         [](const auto& g, const auto&) {
             fixtures::WriteBytes(g / "GP2LAP.CFG", fixtures::BytesOf("; GP2Lap\r\n"));
             // One byte over the limit: 1048576 + 1 = 1048577, the number the message has to name.
             // The content is plain text, so the size is the sole reason to refuse it.
             fixtures::WriteBytes(g / "CIRCBACK/GP2LAP.CFG",
                                  io::Bytes(static_cast<std::size_t>(season::kGp2LapMaxConfigSize) + 1, ';'));
         },
         {"The backup $/CIRCBACK/GP2LAP.CFG (1048577 bytes) is no gp2lap.cfg Circuiteer kept"}},
        {"CIRCBACK a link",
         [](const auto& g, const auto& out) {
             // The backups are moved out whole and stay valid, so the link alone is what gets the
             // restore refused. The rename needs the outside folder on the same file system as the
             // game copy.
             std::filesystem::rename(g / "CIRCBACK", out / "kept");
             std::filesystem::create_directory_symlink(out / "kept", g / "CIRCBACK");
         },
         {"$/CIRCBACK is a link, not the backup folder of the game in $"}},
        {"a folder of CIRCBACK a link",
         [](const auto& g, const auto& out) {
             std::filesystem::rename(g / "CIRCBACK/circuits", out / "circuits");
             std::filesystem::create_directory_symlink(out / "circuits", g / "CIRCBACK/circuits");
         },
         {"$/CIRCBACK/circuits is a link, not a folder of the backup folder $/CIRCBACK"}},
        {"a backup a link, and one truncated",
         [](const auto& g, const auto& out) {
             std::filesystem::rename(g / "CIRCBACK/GP2.EXE", out / "GP2.EXE");
             std::filesystem::create_symlink(out / "GP2.EXE", g / "CIRCBACK/GP2.EXE");
             std::filesystem::resize_file(g / "CIRCBACK/f1gstate.sav", 3);
         },
         {"$/CIRCBACK/GP2.EXE is a link, not a backup kept in the backup folder $/CIRCBACK",
          "The backup $/CIRCBACK/f1gstate.sav (3 bytes) is too short to hold check words"}},
        {"CIRCBACK a file",
         [](const auto& g, const auto&) {
             std::filesystem::remove_all(g / "CIRCBACK");
             fixtures::WriteBytes(g / "CIRCBACK", fixtures::BytesOf("x"));
         },
         {"$/CIRCBACK is a file where the backup folder of the game in $ should be"}},
        {"a file where a folder of CIRCBACK should be",
         [](const auto& g, const auto&) {
             std::filesystem::remove_all(g / "CIRCBACK/circuits");
             fixtures::WriteBytes(g / "CIRCBACK/circuits", fixtures::BytesOf("x"));
         },
         {"$/CIRCBACK/circuits is a file where a folder of the backup folder $/CIRCBACK should be"}},
    };
    for (const Case& c : cases) {
        fixtures::GameCopy game(BackedUpGame().Path());
        fixtures::TempDir outside;
        c.arrange(game.Path(), outside.Path());
        const auto before = Entries(game.Path());
        const auto outsideBefore = Entries(outside.Path());
        RecordingMessages messages;
        EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0) << c.name;
        ASSERT_EQ(messages.log.size(), 1u) << c.name; // no question: refused first
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        const std::string& text = messages.log[0].text;
        // Taken by value because the placeholders are filled in below. A text such as "$/CIRCBACK
        // is a link, not the backup folder of the game in $" takes two rounds, and the third
        // search ends the loop. This relies on the path of the game copy holding no $ itself.
        for (std::string said : c.said) {
            for (std::size_t at; (at = said.find('$')) != std::string::npos;) {
                said.replace(at, 1, game.Path().string());
            }
            EXPECT_NE(text.find(said), std::string::npos) << c.name << ": " << text;
        }
        EXPECT_NE(text.find("Nothing was written."), std::string::npos) << text;
        EXPECT_TRUE(Entries(game.Path()) == before) << c.name;
        EXPECT_TRUE(Entries(outside.Path()) == outsideBefore) << c.name;
    }
}

TEST(Backups, AWriterRefusesALinkOrAFileWhereTheBackupFolderShouldBe) {
    // `file` has no backup yet in the copy, so changing it makes the writer go to CIRCBACK. It is
    // chosen to lead through the spot that `arrange` spoiled: circuits/f1ct03.dat for a folder of
    // CIRCBACK, GP2.EXE for the backup itself.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& game, const std::filesystem::path& outside)> arrange;
        std::string file; // the game file changed for the first time
        std::string said; // $ is the game folder
    };
    const std::vector<Case> cases = {
        {"CIRCBACK a link to an empty folder",
         [](const auto& g, const auto& out) {
             std::filesystem::create_directory(out / "kept");
             std::filesystem::create_directory_symlink(out / "kept", g / "CIRCBACK");
         },
         "GP2.EXE", "$/CIRCBACK is a link, not the backup folder of the game in $"},
        {"CIRCBACK a link to a folder holding a GP2.EXE",
         [](const auto& g, const auto& out) {
             std::filesystem::create_directory(out / "kept");
             // Seen through the link, a backup of GP2.EXE seems to be there already. The writer
             // must still refuse instead of taking it as kept, and this file must come through
             // unchanged.
             fixtures::WriteBytes(out / "kept/GP2.EXE", fixtures::BytesOf("not the game's"));
             std::filesystem::create_directory_symlink(out / "kept", g / "CIRCBACK");
         },
         "GP2.EXE", "$/CIRCBACK is a link, not the backup folder of the game in $"},
        {"CIRCBACK a file",
         [](const auto& g, const auto&) { fixtures::WriteBytes(g / "CIRCBACK", fixtures::BytesOf("x")); },
         "f1gstate.sav", "$/CIRCBACK is a file where the backup folder of the game in $ should be"},
        {"a folder of CIRCBACK a link",
         [](const auto& g, const auto& out) {
             std::filesystem::create_directory(g / "CIRCBACK");
             std::filesystem::create_directory(out / "circuits");
             std::filesystem::create_directory_symlink(out / "circuits", g / "CIRCBACK/circuits");
         },
         "circuits/f1ct03.dat", "$/CIRCBACK/circuits is a link, not a folder of the backup folder $/CIRCBACK"},
        {"a file where a folder of CIRCBACK should be",
         [](const auto& g, const auto&) {
             std::filesystem::create_directory(g / "CIRCBACK");
             fixtures::WriteBytes(g / "CIRCBACK/circuits", fixtures::BytesOf("x"));
         },
         "circuits/f1ct03.dat",
         "$/CIRCBACK/circuits is a file where a folder of the backup folder $/CIRCBACK should be"},
        {"the backup a link",
         [](const auto& g, const auto& out) {
             std::filesystem::create_directory(g / "CIRCBACK");
             fixtures::WriteBytes(out / "GP2.EXE", fixtures::BytesOf("not the game's"));
             std::filesystem::create_symlink(out / "GP2.EXE", g / "CIRCBACK/GP2.EXE");
         },
         "GP2.EXE", "$/CIRCBACK/GP2.EXE is a link, not a backup kept in the backup folder $/CIRCBACK"},
    };
    // An unchanged game, unlike BackedUpGame: it has no CIRCBACK, so the cases can put their own
    // link, file or folder in that place.
    static const SandboxGame fresh;
    for (const Case& c : cases) {
        fixtures::GameCopy game(fresh.Path());
        fixtures::TempDir outside;
        c.arrange(game.Path(), outside.Path());
        const auto before = Entries(game.Path());
        const auto outsideBefore = Entries(outside.Path());
        const std::string text = fixtures::ErrorOf([&] { ChangeGameFile(game.Path(), c.file); });
        std::string said = c.said;
        for (std::size_t at; (at = said.find('$')) != std::string::npos;) {
            said.replace(at, 1, game.Path().string());
        }
        // rfind with position 0 tries a match at the very start and nowhere else, so the message
        // has to begin with the path and the reason.
        EXPECT_EQ(text.rfind(said, 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find("nothing was written."), std::string::npos) << text;
        EXPECT_TRUE(Entries(game.Path()) == before) << c.name;
        EXPECT_TRUE(Entries(outside.Path()) == outsideBefore) << c.name;
    }
}

TEST(Backups, ABackupRefusedOnTheWayTakesBackTheFoldersMadeForEarlierOnes) {
    SandboxGame game;
    TempDir outside;
    // CIRCBACK is a real folder here and just the backup in it is a link. The commit can therefore
    // get past the folder and make the track's backup before it meets the link.
    std::filesystem::create_directory(game / "CIRCBACK");
    fixtures::WriteBytes(outside / "GP2.EXE", fixtures::BytesOf("not the game's"));
    std::filesystem::create_symlink(outside / "GP2.EXE", game / "CIRCBACK/GP2.EXE");
    const auto before = Entries(game.Path());
    const io::GameFolder folder(game.GameDir());
    io::GameChanges changes(folder);
    // The order is the point of the test: with GP2.EXE first, the refusal could come before any
    // folder was made, and there would be nothing to take back.
    for (const char* name : {"circuits/f1ct03.dat", "GP2.EXE"}) { // the track's backup makes CIRCBACK/circuits
        const std::filesystem::path real = folder.ResolveForWrite(name);
        io::Bytes content = io::ReadWholeFile(real);
        content[100] ^= 0x01;
        changes.Replace(real, std::move(content));
    }
    const std::string text = fixtures::ErrorOf([&] { changes.Commit(folder.Lock()); });
    EXPECT_EQ(text.rfind((game / "CIRCBACK/GP2.EXE").string() + " is a link", 0), 0u) << text;
    // CIRCBACK and the link in it were there before and must stay, while CIRCBACK/circuits must be
    // gone again. Entries lists folders, so even an empty one left over would fail this.
    EXPECT_TRUE(Entries(game.Path()) == before);
}

// A track the game came with wrong check words, fixed by checksum --fix: its backup keeps the
// wrong words, and restore takes it back, since only the check bytes differ.
TEST(Restore, ABackupWithWrongWordsIsTakenBackWhenOnlyTheCheckBytesWereFixed) {
    SandboxGame game;
    const std::filesystem::path track = game / "circuits/f1ct08.dat";
    io::Bytes broken = io::ReadWholeFile(track);
    // The last byte belongs to the check words, so the track's data is as it was and just the
    // stored words are wrong. Writing it directly makes no backup, which leaves the first one to
    // RewriteCheckWords, and that one holds the broken file.
    broken[broken.size() - 1] ^= 0x5A;
    fixtures::WriteBytes(track, broken);
    RecordingMessages messages;
    ASSERT_TRUE(app::RewriteCheckWords(game.GameDir(), track, messages));
    // Makes sure the fix did change the file; otherwise the comparison after the restore would
    // hold without anything having been put back.
    ASSERT_NE(io::ReadWholeFile(track), broken);

    RecordingMessages yes; // answers Yes
    // On a failure the first message is printed, which would be the reason for a refusal. The log
    // is checked for being empty first, since front() on an empty vector is undefined.
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), yes), 1) << (yes.log.empty() ? "" : yes.log.front().text);
    EXPECT_EQ(io::ReadWholeFile(track), broken);
}
