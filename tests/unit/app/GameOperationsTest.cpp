/*
 * Runs import, export, restore and backup operations on throwaway sandbox games and judges them by
 * the messages recorded and the bytes left on disk. The import and export tests mostly take a
 * ready state from StateFor and compare snapshots of the folder or whole message texts. The
 * restore and backup tests go through ChangeGameFile or io::GameChanges, which fill CIRCBACK,
 * after a case has put links, stray files or damaged copies in the way. A refusal has to leave
 * both the game folder and the folder the links lead to exactly as they were. Sandboxes shared
 * between cases are copied for each case and not written to afterwards.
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

#include <gtest/gtest.h>
#include <map>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;

namespace {


// Detection has to run before the track files are read, since it fills the offsets that read
// takes. NewTrackSet comes last and leaves the slots without track files, so a test starts from an
// empty set. Messages go to `quiet` and are dropped: a failed detection shows only in the test's
// later expectations.
app::AppState StateFor(const SandboxGame& game) {
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    RecordingMessages quiet;
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::NewTrackSet(state);
    return state;
}

// Compared as part of a whole message, so the wording and the unusual line break, "\n\r" and not
// "\r\n", have to match exactly.
const std::string kReport = "16/16 tracks exported ok\n\rNames patched successfully\n\r0 pictures exported";

} // namespace

// The expected state is built without reading the game, so the import is checked against something
// independent of it. The export then runs on that same state, and the snapshot taken before the
// import proves that the round trip changed no file.
TEST(ImportAllExportAll, ExportRightAfterImportLeavesEveryGameFileByteIdentical) {
    SandboxGame game;
    const auto before = fixtures::Snapshot(game.Path());
    app::AppState state = StateFor(game);
    // A stale name the import has to clear: the expected set below never held it, so leaving it in
    // would break the comparison.
    state.Set.Slot(1).SetCircuit("Left over");
    RecordingMessages messages;
    app::ImportAll(state, messages);
    EXPECT_TRUE(messages.log.empty());

    // A reset set, prepared as for saving, with the sandbox's track file names put in afterwards.
    model::TrackSet expected;
    model::ResetSlots(expected, true);
    model::PrepareSlotsForSave(expected); // the game's own names hold "GB" as a saved season does
    // Slots count from 1 and the name list from 0: slot 16 takes element 15.
    for (int n = 1; n <= 16; ++n) {
        expected.Slot(n).TrackFile.Assign(sandbox::TSandboxOptions::DefaultTrackFileNames()[n - 1]);
    }
    EXPECT_EQ(fixtures::Describe(state.Set), fixtures::Describe(expected));
    model::TGameSettings defaults;
    model::SetGp2Defaults(defaults);
    EXPECT_EQ(state.GameSettings, defaults);

    // The import left `messages` empty, so the texts below come from the export alone.
    app::ExportAll(state, messages);
    // One report: nothing changed, and it says so.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File Patched Successfully!\n\r" + kReport +
                                                          "\n\rWritten:\n\r  no file changed: the game already holds all of it"}));
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before);
}

// Slot 2 and the fuel setting both start with values of the player's, to show how far each import
// reaches. ImportData keeps "mine.dat" but puts the fuel back from 33 to 12; only ImportTracks
// then replaces the file name.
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

// An empty folder stands in for the game, and each operation fails in its own way: ImportAll
// throws after its message, ExportAll collects every missing file in one message, and ExportData
// gives two.
TEST(ImportAllExportAll, WithoutTheGameEveryStepReportsAndNothingIsWritten) {
    fixtures::TempDir empty;
    app::AppState state;
    state.Config.GameDir = empty.GameDir();
    // Set by hand, as there is no GP2.EXE here to detect. The result is dereferenced without a
    // check, so the size has to be that of a known build.
    state.Gp2Offsets = *gp2exe::OffsetsForSize(5707881);
    app::NewTrackSet(state);
    RecordingMessages messages;
    // The settings import needs GP2.EXE too and stops Import All with the standard error.
    EXPECT_THROW(app::ImportAll(state, messages), io::IoError);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"GP2.EXE not found!"});

    // Every problem in one message, and no report.
    messages.log.clear();
    // The log was cleared just before: Texts returns everything recorded so far, and the import's
    // message would otherwise be compared too.
    EXPECT_FALSE(app::ExportAll(state, messages).Written);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "GP2.EXE not found!\n\rF1GSTATE.SAV not found!\n\rNothing was written."});
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));

    messages.log.clear();
    // ExportData does not need F1GSTATE.SAV, so only GP2.EXE is missing here; the names report
    // their failure in a message of their own.
    app::ExportData(state, messages);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"GP2.EXE not found!\n\rNothing was written.",
                                                          "Names NOT patched successfully"}));
}

// Sixteen skipped slots are reported as the one range "1-16", and an export with nothing to write
// still succeeds with a report.
TEST(ImportAllExportAll, ExportTracksReportsTheCount) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    app::ExportTracks(state, messages); // New cleared every track file
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"0/16 tracks exported ok\n\rSkipped: slots 1-16 (no track file)\n\r"
                                                         "Written:\n\r  no file changed: the game already holds all of it"});
}

TEST(TrackSetFiles, ASavedSetLoadsBackByteForByte) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    app::ImportAll(state, messages);
    // Nonzero, so that a byte lost on the way cannot pass for one that came back.
    state.Set.Slot(3).Padding367 = 0x5A;
    state.Set.Name.Assign("League 96");
    const std::uint8_t reserved = 9;
    fixtures::TempDir dir;
    model::SaveTrackSetFiles(dir / "season.set", state.Set, state.GameSettings, reserved);
    // Both sizes are exact: a field added to or dropped from either file shows here even if saving
    // and loading still agree with each other.
    EXPECT_EQ(std::filesystem::file_size(dir / "season.set"), 14336u);
    EXPECT_EQ(std::filesystem::file_size(dir / "season.snf"), 210u);

    model::TrackSet loaded;
    model::TGameSettings settings;
    // Starts at 0, so the 9 expected below can only have come from the file.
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
    // Keyed by the path relative to `dir`, in a sorted map, so two listings compare equal whatever
    // order the file system gives the entries in.
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        // Asked before is_directory, which follows links and would call a link to a folder a
        // folder. The iterator does not descend into such links by default, so what lies behind
        // one is not listed.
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
    // GameFolder is given the folder with a trailing slash, in the same form as the state's
    // GameDir.
    const io::GameFolder folder(game.string() + "/");
    const std::filesystem::path real = folder.ResolveForWrite(name);
    io::Bytes content = io::ReadWholeFile(real);
    // Flipping a bit makes the content differ whatever the byte was. It also means that a second
    // call on the same file undoes the first.
    content[100] ^= 0x01;
    // GP2.EXE carries no check words, so setting them would overwrite bytes of the program. For
    // the other files they are computed after the flip, or they would not fit the new content.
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
    // Built on the first call and shared by every later one, so callers have to copy it before
    // they change anything.
    static const SandboxGame game;
    // Exists only for its initialiser, which runs once. Without that, a second call would flip the
    // same bits back and the game files would match their backups again.
    static const bool changed = [] {
        for (const char* name : {"GP2.EXE", "f1gstate.sav", "circuits/f1ct03.dat"}) {
            ChangeGameFile(game.Path(), name);
        }
        return true;
    }();
    (void)changed;
    return game;
}

// Changes a byte of content without renewing the check words, so the stored ones no longer fit. It
// writes straight to the file, past io::GameChanges, and the file has to be longer than 200 bytes.
void BreakCheckWords(const std::filesystem::path& file) {
    io::Bytes content = io::ReadWholeFile(file);
    content[200] ^= 0x01;
    fixtures::WriteBytes(file, content);
}

} // namespace

// Each case spoils the CIRCBACK of a fresh copy, and the restore has to refuse as a whole: it
// returns 0, gives one error and changes nothing, even when other backups are still good.
TEST(Restore, ABackupThatCannotBeTrustedRefusesTheWholeRestoreNamingEveryOne) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& game, const std::filesystem::path& outside)> arrange;
        std::vector<std::string> said; // each named in the one message ($ is the game folder)
    };
    // Where a case lists two texts, both are looked for in the same message, which proves that the
    // check goes on after the first bad backup.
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
             // No backup of LEAGUE.REC exists yet, so the case makes the pair: a game file with
             // right check words, and a backup one bit off under those same words.
             io::Bytes rec(2852, 0x11);
             io::SetCheckWords(rec);
             fixtures::WriteBytes(g / "LEAGUE.REC", rec);
             rec[7] ^= 0x01;
             fixtures::WriteBytes(g / "CIRCBACK/LEAGUE.REC", rec);
         },
         {"The backup $/CIRCBACK/LEAGUE.REC has wrong check words"}},
        {"CIRCBACK a link",
         [](const auto& g, const auto& out) {
             // The true backups are moved out and stay readable through the link, so the link
             // itself is the only ground for refusing.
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
             // A second fault of another kind: 3 bytes are too few to hold check words, which is
             // told apart from holding wrong ones.
             std::filesystem::resize_file(g / "CIRCBACK/f1gstate.sav", 3);
         },
         {"$/CIRCBACK/GP2.EXE is a link, not a backup kept in the backup folder $/CIRCBACK",
          "The backup $/CIRCBACK/f1gstate.sav (3 bytes) is too short to hold check words"}},
        {"CIRCBACK a file",
         [](const auto& g, const auto&) {
             // The folder has to go first, as a file cannot be written where a folder stands.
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
        // Taken after `arrange`, so the damage belongs to the starting state and only what the
        // restore does can make a difference.
        const auto before = Entries(game.Path());
        const auto outsideBefore = Entries(outside.Path());
        RecordingMessages messages;
        EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0) << c.name;
        // Stops the test when it fails, because the next lines read log[0].
        ASSERT_EQ(messages.log.size(), 1u) << c.name; // no question: refused first
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        const std::string& text = messages.log[0].text;
        for (std::string said : c.said) {
            // The copy's path differs from run to run, so every $ is replaced here. The loop ends
            // because the path put in holds no $ itself; one that did would be found again for
            // ever.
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

// The first change to a game file has to put the untouched one into CIRCBACK. Each case puts a
// link or a file in the way of that, and the change must then fail before the game file is
// touched.
TEST(Backups, AWriterRefusesALinkOrAFileWhereTheBackupFolderShouldBe) {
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
             // A writer that followed the link would find this file and could take it for a backup
             // made earlier.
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
    // Nothing is changed in this sandbox, so its copies come without a CIRCBACK and each case can
    // create its own.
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
        // rfind with position 0 tries only the start of the text, so the message has to begin with
        // the expected words, not merely contain them.
        EXPECT_EQ(text.rfind(said, 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find("nothing was written."), std::string::npos) << text;
        EXPECT_TRUE(Entries(game.Path()) == before) << c.name;
        // Shows that no backup was written through the link.
        EXPECT_TRUE(Entries(outside.Path()) == outsideBefore) << c.name;
    }
}

// One commit with two files: the first needs a new folder in CIRCBACK, the second is refused
// because its backup is a link. The listing has to match the one from before, so the new folder
// must be gone again.
TEST(Backups, ABackupRefusedOnTheWayTakesBackTheFoldersMadeForEarlierOnes) {
    SandboxGame game;
    TempDir outside;
    std::filesystem::create_directory(game / "CIRCBACK");
    fixtures::WriteBytes(outside / "GP2.EXE", fixtures::BytesOf("not the game's"));
    std::filesystem::create_symlink(outside / "GP2.EXE", game / "CIRCBACK/GP2.EXE");
    const auto before = Entries(game.Path());
    const io::GameFolder folder(game.GameDir());
    io::GameChanges changes(folder);
    // The order matters: with GP2.EXE first, the refusal could come before any folder was made and
    // there would be nothing to take back.
    for (const char* name : {"circuits/f1ct03.dat", "GP2.EXE"}) { // the track's backup makes CIRCBACK/circuits
        const std::filesystem::path real = folder.ResolveForWrite(name);
        io::Bytes content = io::ReadWholeFile(real);
        content[100] ^= 0x01;
        changes.Replace(real, std::move(content));
    }
    const std::string text = fixtures::ErrorOf([&] { changes.Commit(folder.Lock()); });
    EXPECT_EQ(text.rfind((game / "CIRCBACK/GP2.EXE").string() + " is a link", 0), 0u) << text;
    EXPECT_TRUE(Entries(game.Path()) == before);
}

// A track the game came with wrong check words, fixed by checksum --fix: its backup keeps the
// wrong words, and restore takes it back, since only the check bytes differ.
TEST(Restore, ABackupWithWrongWordsIsTakenBackWhenOnlyTheCheckBytesWereFixed) {
    SandboxGame game;
    const std::filesystem::path track = game / "circuits/f1ct08.dat";
    io::Bytes broken = io::ReadWholeFile(track);
    // The last byte is one of the check bytes, so the track's own content stays whole.
    broken[broken.size() - 1] ^= 0x5A;
    fixtures::WriteBytes(track, broken);
    RecordingMessages messages;
    ASSERT_TRUE(app::RewriteCheckWords(game.GameDir(), track, messages));
    // Without a real change here, the restore below could pass without doing anything.
    ASSERT_NE(io::ReadWholeFile(track), broken);

    RecordingMessages yes; // answers Yes
    // One file is taken back. If the count is wrong, the first message is printed as the reason.
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), yes), 1) << (yes.log.empty() ? "" : yes.log.front().text);
    EXPECT_EQ(io::ReadWholeFile(track), broken);
}
