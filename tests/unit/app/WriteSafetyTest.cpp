// Every writer of Circuiteer under failures and stops at each step of its transaction, each
// writer's dry run, and the refusals that keep a game whole.
#include "app/CcSetupOperations.h"
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "app/PitStrategyOperations.h"
#include "app/RecordsOperations.h"
#include "app/SeasonOperations.h"
#include "app/YearOperations.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "gamestate/Records.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/Transaction.h"
#include "app/Config.h"
#include "model/FileChooser.h"
#include "model/TrackSetFiles.h"
#include "sandbox/Sandbox.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <set>
#include <thread>
#include <sys/stat.h>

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
    // Built on the first call rather than at program start, and kept until the process ends.
    static const SandboxGame game;
    return game;
}


// A season that differs from the game's in names, tables, a track file and the settings.
void ChangeSeason(app::AppState& state) {
    state.Set.Slot(1).SetCircuit("Rio");
    state.Set.Slot(2).Laps = 44;
    state.Set.Slot(3).TyreWear = 1234;
    // Slot 4 now names the file of slot 5, so an export has to replace circuits/f1ct04.dat. It is
    // the one track file this change touches, and the restore count and the dry-run lists depend
    // on that.
    state.Set.Slot(4).TrackFile.Assign("circuits\\f1ct05.dat");
    state.GameSettings.QuickRaceLength = 77;
    // Flag 0 is the lowest bit of the mask: the dry-run cases expect the Ace mask to go from 66 to
    // 67.
    state.GameSettings.AidFlags[4][0] = true;
}

// What one writer works on: a copy of the sandbox game and a folder of the player's own
// outside it (a TrackSet, a records file, config.ini, a track file being edited).
struct Scene {
    // Each scene copies the template anew, so a run that is broken off halfway cannot affect the
    // next one.
    GameCopy game{Template().Path()};
    TempDir own;
    std::string GameDir() const { return game.GameDir(); }
    std::filesystem::path Game(const std::string& name) const { return game / name; }
    std::filesystem::path Own(const std::string& name) const { return own / name; }
};

// Answers every file dialog with one name.
class NameChooser : public model::FileChooser {
public:
    // The name is handed back as it stands for opening and saving alike, so two choosers built
    // with the same name lead to the same file.
    explicit NameChooser(std::string name) : name_(std::move(name)) {}
    std::optional<std::string> ChooseOpen(const model::TFileDialogRequest&) override { return name_; }
    std::optional<std::string> ChooseSave(const model::TFileDialogRequest&) override { return name_; }

private:
    std::string name_;
};

// A writer that raises IoError, as its callers show it: one error, nothing written reported.
bool Shown(RecordingMessages& messages, const std::function<void()>& write) {
    // Only IoError is caught. A SimulatedStop has to pass through to the test, which tells a
    // stopped process from a reported failure by it.
    try {
        write();
        return true;
    } catch (const io::IoError& e) {
        messages.Error(e.what());
        return false;
    }
}

// The state is taken by value, so whatever preparing the slots does to them stays out of the
// caller's copy.
void SaveSeason(const std::filesystem::path& slotFile, app::AppState state) {
    model::PrepareSlotsForSave(state.Set);
    model::SaveTrackSetFiles(slotFile, state.Set, state.GameSettings, state.HeaderReserved);
}

// What opening a TrackSet does; whether it succeeds does not matter here.
void OpenSeason(const std::filesystem::path& slotFile) {
    app::AppState state;
    RecordingMessages quiet;
    // An error is swallowed into a message list nobody reads, because the caller only wants the
    // effect that opening has on files left by an interrupted save.
    Shown(quiet, [&] {
        model::LoadTrackSetFiles(slotFile, state.Set, state.GameSettings, state.HeaderReserved);
    });
}

// A track file carrying an info block of its own with the fields a track editor adds after
// LengthMeters, closed by fresh check words.
void PutInfoBlock(const std::filesystem::path& file) {
    io::Bytes content = io::ReadWholeFile(file);
    const std::string block = "#GP2INFO|Name|Brazil Test|Country|Brasil|Created|" + trackfile::kCreditText +
                              "|Author|Someone|Year|1995|Event|F1|Desc|x|Laps|71|Slot|2|Tyre|9|LengthMeters|4292"
                              "|LapRecord|1:20.000|Split1|30.1|#";
    // The block overwrites the start of the file and the length stays the same, so nothing behind
    // it moves. The file must be longer than the block, as the copy does not check.
    std::copy(block.begin(), block.end(), content.begin());
    // Has to come after the text is in place, since the check words are computed from the content.
    io::SetCheckWords(content);
    WriteBytes(file, content);
}

// A track file of the player's own at `track` whose JAM list names `jam` (11 characters, in
// place of the game's "smrtrk1.jam"), and that JAM at `jamFile`.
void OwnTrackWithJam(const std::filesystem::path& track, const std::string& jam, const std::filesystem::path& jamFile) {
    io::Bytes content = sandbox::BuildTrackFile(3);
    const std::string from = "smrtrk1.jam";
    const auto at = std::search(content.begin(), content.end(), from.begin(), from.end());
    // A failed ASSERT leaves only this helper: the calling test carries on without the track and
    // its JAM.
    ASSERT_NE(at, content.end());
    // The name is overwritten in place, so a longer or shorter one would spoil the bytes around
    // it. PHXJ\t1.jam and px\ja\t.jam both have the required 11 characters.
    ASSERT_EQ(jam.size(), from.size());
    std::copy(jam.begin(), jam.end(), at);
    io::SetCheckWords(content);
    WriteBytes(track, content);
    WriteBytes(jamFile, fixtures::BytesOf("a JAM of the track's own"));
}

// A game run through GP2Lap whose track list makes it load slot 4 from a file of its own
// (CRLF line ends, as GP2Lap ships it).
void PutGp2LapList(Scene& s) {
    std::filesystem::create_directories(s.Game("tracks"));
    // The list needs a file that exists and is not circuits/f1ct04.dat, so that pointing GP2Lap at
    // the season has an entry to change.
    std::filesystem::copy_file(s.Game("circuits/f1ct09.dat"), s.Game("tracks/jerez.dat"));
    WriteBytes(s.Game("gp2lap.cfg"),
               fixtures::BytesOf("; GP2Lap\r\n[Tracks]\r\nf1ct04 = \"tracks\\jerez.dat\"\r\nMode = 2\r\n"));
}

void BreakCheckWords(const std::filesystem::path& file) {
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(file));
    // Overwrites the last four bytes, where the check words sit, and leaves the length alone. The
    // file must have at least four bytes.
    fixtures::Poke(file, size - 4, {0x12, 0x34, 0x56, 0x78});
}

// One entry is run many times, each time on a new Scene, and the results are compared with each
// other. So its functions must keep nothing between calls and give the same files for the same
// start.
struct Writer {
    const char* id;   // the test case's name
    const char* name; // as messages show it
    std::function<void(Scene&)> prepare; // what the writer starts from, besides the sandbox
    std::function<bool(Scene&, RecordingMessages&)> run; // whether it reported success
    // What the program does next with the player's own files, after the next start has
    // recovered the game folder: the TrackSet is opened again, or (`saveAgain`) the file is
    // saved again. Nothing for a writer of game files only.
    std::function<void(Scene&)> reopen = {};
    // Meant for a writer whose file lies in the player's folder, which the recovery of the game
    // folder is not pointed at. Running the writer once more is then what has to clear up.
    bool saveAgain = false;
};

// GoogleTest finds this by argument-dependent lookup and uses it in its messages; without it a
// parameter would be shown as raw bytes.
void PrintTo(const Writer& writer, std::ostream* os) { *os << writer.name; }

const std::vector<Writer>& Writers() {
    // The test suite is generated from this list, so an entry added here is put through every
    // failure point without further code.
    static const std::vector<Writer> writers = {
        {"ExportAll", "Export All", {}, [](Scene& s, RecordingMessages& m) {
             // The state is read from this scene's own game folder, since an export writes to the
             // folder its state came from.
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportAll(state, m).Written;
         }},
        {"ExportData", "Export Data", {}, [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportData(state, m).Written;
         }},
        // gp2lap.cfg goes in the export's one transaction, as every file of it.
        {"ExportAllPointingGp2Lap", "Export All pointing GP2Lap at the season (--gp2lap)", PutGp2LapList,
         [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportAll(state, m, {}, {.Warnings = app::TWarningAnswer::Accept, .Gp2Lap = app::TGp2LapAnswer::Point})
                 .Written;
         }},
        {"ExportTracks", "Export Tracks", {}, [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             // Together with slot 4 this makes two track files change, so a fault can also fall
             // between two replacements of the same transaction.
             state.Set.Slot(9).TrackFile.Assign("circuits\\f1ct01.dat");
             return app::ExportTracks(state, m).Written;
         }},
        {"GameSettingsExport", "game settings export", {}, [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportGameSettings(s.GameDir(), state.GameSettings, m);
         }},
        {"Restore", "restore",
         [](Scene& s) {
             // Restoring needs backups, and those come from an earlier export. For this writer the
             // files before are therefore the changed season, and the files after are the
             // sandbox's own.
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             RecordingMessages quiet;
             app::ExportAll(state, quiet);
         },
         [](Scene& s, RecordingMessages& m) { return app::RestoreGameFiles(s.GameDir(), m) > 0; }},
        {"SeasonYearExport", "season year export", {}, [](Scene& s, RecordingMessages& m) {
             // The sandbox's year is 1994, as the dry-run cases show, so this is a real change.
             return app::ExportSeasonYear(s.GameDir(), "1997", m);
         }},
        {"RecordsExport", "records export into f1gstate.sav", {}, [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             // The records have to be loaded first: the entries changed below are those that the
             // export then writes.
             if (!app::ReadGameRecords(state, m)) {
                 return false;
             }
             gamestate::StoreDriver(state.Records.Entry(3, gamestate::RecordKind::Race), "Somebody Else");
             gamestate::StoreTime(state.Records.Entry(3, gamestate::RecordKind::Race), "1:11.111");
             return app::ExportRecords(state, m);
         }},
        {"RecordsFileSave", "records file save (*.REC, replacing one)",
         [](Scene& s) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             RecordingMessages quiet;
             app::ReadGameRecords(state, quiet);
             // The same name is used here and in the run below, so the run replaces a file that
             // exists instead of creating one.
             NameChooser chooser(s.Own("LEAGUE").string());
             app::SaveRecordsFile(state, quiet, chooser);
         },
         [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             if (!app::ReadGameRecords(state, m)) {
                 return false;
             }
             // Makes the second file differ from the prepared one. With equal records the test
             // would stop at its check that the writer changes something.
             gamestate::StoreTeam(state.Records.Entry(7, gamestate::RecordKind::Qual), "Other Team");
             NameChooser chooser(s.Own("LEAGUE").string());
             return app::SaveRecordsFile(state, m, chooser);
         },
         {},
         true},
        {"TrackSetSaveOwnFolder", "TrackSet save (*.set + *.snf in the player's folder)",
         [](Scene& s) { SaveSeason(s.Own("season.set"), fixtures::ImportedState(s.GameDir())); },
         [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             // Saving a TrackSet raises its errors instead of reporting them, so Shown turns them
             // into the result and message the test looks for.
             return Shown(m, [&] { SaveSeason(s.Own("season.set"), state); });
         },
         [](Scene& s) { OpenSeason(s.Own("season.set")); }},
        {"TrackSetSaveInsideGame", "TrackSet save (*.set + *.snf in a folder inside the game)",
         [](Scene& s) {
             // The folder is made during preparation, so creating it is no part of the save that
             // is being disturbed.
             std::filesystem::create_directory(s.Game("SEASONS"));
             SaveSeason(s.Game("SEASONS/season.set"), fixtures::ImportedState(s.GameDir()));
         },
         [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return Shown(m, [&] { SaveSeason(s.Game("SEASONS/season.set"), state); });
         },
         [](Scene& s) { OpenSeason(s.Game("SEASONS/season.set")); }},
        // The sandbox's track files have no info block: the patch writes the one KnownTracks
        // gives, with the setup and fresh check words.
        {"CcSetupPatchGameTrack", "CC setup patch + new info block (game track file)", {},
         [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             app::TCcSetupCache cache;
             if (!app::ReadCcSetup(state, cache, 1, m)) {
                 return false;
             }
             // A copy, so the cache keeps what was read from the file while the changed setup is
             // passed separately.
             trackfile::TCcSetup setup = cache.Entry(1).Setup;
             // Adding to the value read guarantees a change whatever the sandbox holds. The sum is
             // an int, hence the cast back to one byte.
             setup.BrakeBalance = static_cast<std::uint8_t>(setup.BrakeBalance + 3);
             setup.Gears[2] = static_cast<std::uint8_t>(setup.Gears[2] + 1);
             return app::WriteCcSetup(state, cache, 1, setup, m);
         }},
        {"CcSetupPatchOwnTrack", "CC setup patch (track file outside the game)",
         [](Scene& s) { WriteBytes(s.Own("TRACK.DAT"), sandbox::BuildTrackFile(3)); },
         [](Scene& s, RecordingMessages& m) {
             // No slot and no cache are involved: the file is named directly, and an empty result
             // means it could not be read.
             const std::optional<app::TCcSetupEntry> read = app::ReadCcSetupFile(s.Own("TRACK.DAT"), m);
             if (!read) {
                 return false;
             }
             trackfile::TCcSetup setup = read->Setup;
             setup.FrontWing = static_cast<std::uint8_t>(setup.FrontWing + 2);
             return app::ExportCcSetupFile(s.GameDir(), s.Own("TRACK.DAT"), setup, m).has_value();
         },
         {},
         true},
        // An info block with a track editor's extra fields, read before the patch and written
        // back after it.
        {"PitStrategyPatchGameTrack", "pit strategy patch + info block written back (game track file)",
         [](Scene& s) { PutInfoBlock(s.Game("circuits/f1ct02.dat")); },
         [](Scene& s, RecordingMessages& m) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             app::TPitStrategyCaches caches;
             if (!app::ReadPitStrategy(state, caches, 2, m)) {
                 return false;
             }
             // Slots count from 1 and this array from 0, so slot 2 is at index 1.
             trackfile::TPitStrategy& plan = caches.Cache[1];
             // The three shares are kept at a sum of 100: 30 + 50 + 20.
             plan.OneStopPercent = 30;
             plan.TwoStopPercent = 50;
             plan.ThreeStopPercent = 20;
             plan.TwoStopStart1 = static_cast<std::uint8_t>(plan.TwoStopStart1 + 1);
             return app::WritePitStrategy(state, caches, 2, m);
         }},
        // A read-only track file of the player's: the export makes it writable.
        {"PitStrategyPatchReadOnlyOwnTrack", "pit strategy patch (read-only track file outside the game)",
         [](Scene& s) {
             WriteBytes(s.Own("PIT.DAT"), sandbox::BuildTrackFile(5));
             // Removes the write permission only. The mode is part of the compared state, so a run
             // that ends with the old content but a changed mode is noticed.
             std::filesystem::permissions(s.Own("PIT.DAT"), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         [](Scene& s, RecordingMessages& m) {
             trackfile::TPitStrategy plan;
             std::int64_t block = 0;
             // Reading also fills in the block position, which the write below needs to find the
             // same place again.
             if (!app::ReadPitStrategyFile(s.Own("PIT.DAT"), plan, block, m)) {
                 return false;
             }
             // The shares again add up to 100: 60 + 40 + 0.
             plan.OneStopPercent = 60;
             plan.TwoStopPercent = 40;
             plan.ThreeStopPercent = 0;
             plan.Laps = static_cast<std::uint8_t>(plan.Laps + 1);
             return app::WritePitStrategyFile(s.GameDir(), s.Own("PIT.DAT"), block, plan, m);
         },
         {},
         true},
        {"ChecksumFixGameFile", "checksum --fix (game file)",
         [](Scene& s) { BreakCheckWords(s.Game("f1gstate.sav")); },
         [](Scene& s, RecordingMessages& m) {
             // The preparation has spoilt the last four bytes, so the broken file is the state
             // before and the mended one the state after.
             return app::RewriteCheckWords(s.GameDir(), s.Game("f1gstate.sav"), m);
         }},
        {"ChecksumFixOwnFile", "checksum --fix (file outside the game)",
         [](Scene& s) {
             WriteBytes(s.Own("OLD.DAT"), sandbox::BuildTrackFile(4));
             // Must follow the writing of the file, because it overwrites bytes at the end of what
             // is there.
             BreakCheckWords(s.Own("OLD.DAT"));
         },
         [](Scene& s, RecordingMessages& m) {
             return app::RewriteCheckWords(s.GameDir(), s.Own("OLD.DAT"), m);
         },
         {},
         true},
        {"ConfigIniSave", "config.ini save",
         [](Scene& s) { app::WriteConfig(s.Own("config.ini"), {"/old/game/", 1, 2, 3}, {}); },
         [](Scene& s, RecordingMessages& m) {
             const app::AppState state = fixtures::ImportedState(s.GameDir());
             // The prepared file names another game folder and has other numbers, so the save
             // replaces real content.
             return Shown(m, [&] { app::WriteConfig(s.Own("config.ini"), {"/games/gp2/"}, state.Gp2Offsets); });
         },
         {},
         true},
    };
    return writers;
}

// Every file of the scene with its size, digest and permissions: content and mode are both
// part of a file being as before or as after.
Digests StateOf(const Scene& scene) {
    Digests all;
    // The prefixes keep the two folders apart in one map: a file PIT.DAT of the player's is listed
    // as own/PIT.DAT and cannot hide one of the same name in the game.
    for (const auto& [root, prefix] : {std::pair{scene.game.Path(), std::string("game/")},
                                       std::pair{scene.own.Path(), std::string("own/")}}) {
        for (const auto& [name, digest] : fixtures::DigestSnapshot(root)) {
            // Zeroed first, so a file that cannot be examined gets mode 0 instead of whatever was
            // in memory.
            struct stat st {};
            ::stat((root / name).c_str(), &st);
            // The mask keeps the permission bits together with set-user, set-group and sticky. The
            // number is printed in decimal, so mode 0644 reads as 420; it only serves for
            // comparison.
            all[prefix + name] = digest + " mode " + std::to_string(st.st_mode & 07777);
        }
    }
    return all;
}

bool IsTransactionFile(const std::string& name) {
    // Only the last part of the path counts, so a temporary file or journal is recognised in any
    // folder of the scene.
    const std::string file = std::filesystem::path(name).filename().string();
    return io::IsOurTemporaryName(file) || file == io::kJournalName;
}

std::vector<std::string> TransactionFiles(const Digests& files) {
    std::vector<std::string> found;
    for (const auto& [name, digest] : files) {
        if (IsTransactionFile(name)) {
            found.push_back(name);
        }
    }
    return found;
}

// The files (the transaction's own aside) that differ between `a` and `b` in content or mode,
// or that only one of them holds.
std::vector<std::string> Differing(const Digests& a, const Digests& b) {
    // The names of both maps are gathered first, so a file that was added and one that disappeared
    // both get compared.
    std::set<std::string> names;
    for (const Digests* d : {&a, &b}) {
        for (const auto& [name, digest] : *d) {
            if (!IsTransactionFile(name)) {
                names.insert(name);
            }
        }
    }
    std::vector<std::string> differing;
    for (const std::string& name : names) {
        const auto x = a.find(name);
        const auto y = b.find(name);
        // The checks for a missing name come first: the iterators may be read only when both maps
        // hold it.
        if (x == a.end() || y == b.end() || x->second != y->second) {
            differing.push_back(name);
        }
    }
    return differing;
}

// The files that are neither as before nor as after, each on its own.
std::vector<std::string> MixedFiles(const Digests& now, const Digests& before, const Digests& after) {
    // Suppose a stopped run has replaced GP2.EXE but not yet f1gstate.sav. Then only GP2.EXE
    // differs from before and only f1gstate.sav differs from after; the two lists share nothing,
    // so no file counts as mixed.
    const std::vector<std::string> notBefore = Differing(now, before);
    const std::vector<std::string> notAfter = Differing(now, after);
    std::vector<std::string> mixed;
    // Needs both lists sorted, which they are because Differing fills them from a std::set.
    std::set_intersection(notBefore.begin(), notBefore.end(), notAfter.begin(), notAfter.end(),
                          std::back_inserter(mixed));
    return mixed;
}

// The files that differ from the nearer of before and after: none when the files as a whole
// are one of the two.
std::vector<std::string> FilesOffBoth(const Digests& now, const Digests& before, const Digests& after) {
    const std::vector<std::string> notBefore = Differing(now, before);
    const std::vector<std::string> notAfter = Differing(now, after);
    // Stricter than MixedFiles: with GP2.EXE as after and f1gstate.sav as before, each list has
    // one name and that name is returned. With equal lengths the difference from before is
    // reported.
    return notBefore.size() <= notAfter.size() ? notBefore : notAfter;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

// A writer runs once undisturbed, then once for every step of its transactions that the test
// hook can make fail or stop, until a run ends without reaching the hook. After each run every
// file on its own is as before or as after; the writer reported the failure (a stop ends the
// process); a failure leaves no file of the transaction behind. After the next start's
// recovery of the game folder, and what the program does next with the player's own files,
// the files as a whole are as before or as after, with no transaction file left.
// One case per writer: EveryWriter/FailurePoints.LeaveTheFilesBeforeOrAfter/<writer>.
class FailurePoints : public ::testing::TestWithParam<Writer> {
protected:
    // The runs repeat every writer once per step, so writes are not forced to the disk here. The
    // setting is global and is switched back in TearDown.
    void SetUp() override { io::SetDiskSyncForTesting(false); }
    void TearDown() override {
        // GoogleTest calls TearDown even when an ASSERT has left the test early, so a fault point
        // still set cannot strike in the next test.
        io::SetFaultPointForTesting(std::nullopt);
        io::SetDiskSyncForTesting(true);
    }
};

TEST_P(FailurePoints, LeaveTheFilesBeforeOrAfter) {
    const Writer& writer = GetParam();
    // These counters feed the summary line at the end. The problems they count are also reported
    // at the step where they occur.
    int runs = 0;
    int damaged = 0;
    int silent = 0;
    int leftover = 0;
    int failurePoints = 0;
    // The files before and after an undisturbed run.
    Scene clean;
    // Calling an empty std::function would throw, so a writer that needs no preparation is skipped
    // here.
    if (writer.prepare) {
        writer.prepare(clean);
    }
    const Digests before = StateOf(clean);
    // Setting the point, even to none, starts the step count again, so the steps taken by the
    // preparation are left out.
    io::SetFaultPointForTesting(std::nullopt);
    RecordingMessages messages;
    // Fatal on purpose: the state after this run is the yardstick for everything below.
    ASSERT_TRUE(writer.run(clean, messages)) << Joined(messages.Texts());
    const int steps = io::FaultStepsForTesting();
    const Digests after = StateOf(clean);
    // If before and after were equal, comparing a damaged run with the nearer of the two would
    // tell little.
    ASSERT_NE(before, after) << "the writer changes nothing";
    ASSERT_GT(steps, 0) << "the writer does not go through the transaction facility";
    ASSERT_TRUE(TransactionFiles(after).empty()) << Joined(TransactionFiles(after));

    for (const io::FaultAction action : {io::FaultAction::Fail, io::FaultAction::Stop}) {
        // There is no upper bound in the loop; it ends when a run finishes without reaching its
        // step. A writer with 5 steps is hit at 1 to 5 and breaks at 6, which gives 5 failure
        // points and, with both actions, 10 counted runs.
        for (int step = 1;; ++step) {
            // Every step starts from a new copy, prepared in the same way as the clean run, or the
            // states could not be compared.
            Scene scene;
            if (writer.prepare) {
                writer.prepare(scene);
            }
            // Set only after the preparation, which would otherwise use up steps or be hit itself.
            io::SetFaultPointForTesting(io::TFaultPoint{step, action});
            RecordingMessages seen;
            bool succeeded = false;
            bool stopped = false;
            try {
                succeeded = writer.run(scene, seen);
            } catch (const io::SimulatedStop&) {
                // The result stays false and no message is demanded, as a process that has ended
                // reports nothing.
                stopped = true; // the process ended there
            }
            // Has to be read before the point is cleared, because clearing restarts the count.
            const bool hookFired = io::FaultStepsForTesting() >= step;
            // Cleared at once, so the recovery and the second save below run undisturbed.
            io::SetFaultPointForTesting(std::nullopt);
            const std::string where = std::string("step ") + std::to_string(step) +
                                      (action == io::FaultAction::Stop ? " (stop)" : " (failure)");
            if (!hookFired) {
                // Past the last step: an undisturbed run, which must match the first.
                EXPECT_EQ(step, steps + 1) << where;
                EXPECT_TRUE(succeeded && !stopped) << where;
                const std::vector<std::string> off = Differing(StateOf(scene), after);
                EXPECT_TRUE(off.empty()) << where << ": not as after the first run: " << Joined(off);
                break;
            }
            ++runs;
            // The comparison adds 1 for a failure and 0 for a stop, so each point is counted once
            // although it is run twice.
            failurePoints += action == io::FaultAction::Fail;
            EXPECT_EQ(stopped, action == io::FaultAction::Stop) << where;
            const bool error = std::any_of(seen.log.begin(), seen.log.end(), [](const auto& e) {
                return e.kind == RecordingMessages::Kind::Error;
            });
            // Both signs are required: the writer returns false and has shown an error. This holds
            // for a failure at any step, including one after the commit point.
            if (action == io::FaultAction::Fail && (succeeded || !error)) {
                ++silent;
                ADD_FAILURE() << where << ": the failure was reported as success: " << Joined(seen.Texts());
            }
            // Every file on its own is before or after, whole.
            const Digests now = StateOf(scene);
            // Taken before recovery, so the files may still be a mixture of old and new as a
            // whole. At this point only a file that matches neither state is damage.
            const std::vector<std::string> mixed = MixedFiles(now, before, after);
            damaged += static_cast<int>(mixed.size());
            EXPECT_TRUE(mixed.empty()) << where << ": neither before nor after: " << Joined(mixed);
            // A failure before the commit point cleans up after itself; after it, only the
            // journal and the files it names stay for the next start.
            if (action == io::FaultAction::Fail) {
                // Checked for failures only, since a stopped process has no chance to clear up.
                std::vector<std::string> files = TransactionFiles(now);
                const bool journal = std::any_of(files.begin(), files.end(), [](const std::string& f) {
                    return std::filesystem::path(f).filename() == io::kJournalName;
                });
                // A journal explains the other files, which recovery still needs. Without one
                // nothing would refer to them any more, so none may be left.
                if (!journal && !files.empty()) {
                    leftover += static_cast<int>(files.size());
                    ADD_FAILURE() << where << ": the failure left " << Joined(files);
                }
            }
            // The next start, then what the program does next with the player's files.
            io::RecoverGameFolder(scene.GameDir());
            // Recovery was given the game folder only. A TrackSet that was being saved is put in
            // order when it is opened, so this has to come before the final comparison.
            if (writer.reopen) {
                writer.reopen(scene);
            }
            if (writer.saveAgain) {
                RecordingMessages again;
                // The save must succeed in spite of anything the interrupted one left beside the
                // file; the check for stray files below then covers those leftovers too.
                EXPECT_TRUE(writer.run(scene, again)) << where << ": saving again: " << Joined(again.Texts());
            }
            const Digests recovered = StateOf(scene);
            // From here a mixture counts as damage as well: all files together must equal one of
            // the two states.
            const std::vector<std::string> off = FilesOffBoth(recovered, before, after);
            const std::vector<std::string> stray = TransactionFiles(recovered);
            damaged += static_cast<int>(off.size());
            leftover += static_cast<int>(stray.size());
            EXPECT_TRUE(off.empty()) << where << ": after recovery neither before nor after: " << Joined(off);
            EXPECT_TRUE(stray.empty()) << where << ": left after recovery: " << Joined(stray);
        }
    }
    // Printed on success too, so the log shows how many points each writer was tested at.
    std::cout << "fault injection: " << writer.name << ": " << failurePoints << " failure points, each run as a "
              << "failure and as a stop = " << runs << " runs, mixed or damaged files: " << damaged
              << ", failures reported as success: " << silent << ", transaction files left: " << leftover << "\n";
    EXPECT_GT(failurePoints, 0);
    EXPECT_EQ(damaged, 0);
}

// The id becomes the last part of the test's name. GoogleTest allows only letters, digits and
// underscores there and wants each one unique, which the readable name would not satisfy.
INSTANTIATE_TEST_SUITE_P(EveryWriter, FailurePoints, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.id); });

TEST(WriteSafety, BackupsAreMadeOnceAndRestorePutsTheGameBack) {
    GameCopy game(Template().Path());
    // Taken before anything is written; both the backups and the restored files are measured
    // against it.
    const Snapshot original = fixtures::RelativeSnapshot(game.Path());
    app::AppState state = fixtures::ImportedState(game.GameDir());
    ChangeSeason(state);
    RecordingMessages messages;
    ASSERT_TRUE(app::ExportAll(state, messages).Written);
    for (const char* name : {"GP2.EXE", "f1gstate.sav", "circuits/f1ct04.dat"}) {
        EXPECT_TRUE(io::ReadWholeFile(game / ("CIRCBACK/" + std::string(name))) == original.at(name)) << name;
    }
    // A second change keeps the first backup.
    state.Set.Slot(5).SetCircuit("Jerez");
    ASSERT_TRUE(app::ExportAll(state, messages).Written);
    // Compared with the first state of all: a backup made again by the second export would hold
    // the circuit Rio already.
    EXPECT_TRUE(io::ReadWholeFile(game / "CIRCBACK/GP2.EXE") == original.at("GP2.EXE"));

    // No is no.
    messages.answer = false;
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0);
    // Declining has to leave the exported file in place, and the result 0 alone would not show
    // that.
    EXPECT_FALSE(io::ReadWholeFile(game / "GP2.EXE") == original.at("GP2.EXE"));

    messages.answer = true;
    // Emptied so that the two messages expected next, the question and the result, are at index 0
    // and 1.
    messages.log.clear();
    // The three are GP2.EXE, f1gstate.sav and circuits/f1ct04.dat, the files the exports above
    // have changed.
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 3);
    ASSERT_EQ(messages.log.size(), 2u);
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Confirmation);
    EXPECT_NE(messages.log[0].text.find("circuits/f1ct04.dat"), std::string::npos);
    EXPECT_EQ(messages.log[1].text.rfind("3 game files restored from ", 0), 0u);
    Snapshot now = fixtures::RelativeSnapshot(game.Path());
    // Goes through the original files only, so the backup folder, which is still there, does not
    // count as a difference. A missing file makes at() throw and fails the test.
    for (const auto& [name, content] : original) {
        EXPECT_TRUE(now.at(name) == content) << name;
    }
    messages.log.clear();
    // With every file back in its first state there is nothing to ask: one message, and no
    // confirmation before it.
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Every game file is as it was before Circuiteer "
                                                         "first changed it: there is nothing to restore."});
}

TEST(WriteSafety, ExportAllChecksEverythingFirstAndRefusesWithEveryProblem) {
    // Shared by all the cases, whose functions capture it by reference, so it has to outlive the
    // list below.
    TempDir outside;
    WriteBytes(outside / "victim.dat", BytesOf("keep me"));
    // The arrange function runs after the state has been imported, so it can make the folder
    // disagree with what the state remembers.
    struct Case {
        const char* name;
        std::function<void(const GameCopy&, app::AppState&)> arrange;
        std::vector<std::string> problems; // each must be named in the one message
    };
    const std::vector<Case> cases = {
        {"unknown build with stale offsets",
         [](const GameCopy& g, app::AppState& s) {
             // One byte longer than the size the state was imported from, which is enough to make
             // the build unknown.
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
             // Sixteen names of 25 characters make 400 in all. Together with the short state file
             // this gives two unrelated problems, and both must be in the same message.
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
             // The name must be free before the link is created, because create_symlink fails on
             // one that exists.
             std::filesystem::remove(g / "GP2.EXE");
             std::filesystem::create_symlink(outside / "GP2.EXE", g / "GP2.EXE");
         },
         {"GP2.EXE leads outside the game folder"}},
        {"100 GB track file",
         [&](const GameCopy& g, app::AppState& s) {
             WriteBytes(g / "huge.dat", {});
             // 100 shifted left by 30 is 107374182400, the figure expected in the message. The LL
             // suffix matters, as the value does not fit a 32-bit int.
             std::filesystem::resize_file(g / "huge.dat", 100LL << 30);
             s.Set.Slot(7).TrackFile.Assign("huge.dat");
         },
         {"Slot 7: ", "huge.dat is 107374182400 bytes long; the game loads a track file of 4100 to 62000 bytes."}},
        // A season is written whole or not at all: every slot that names a track file must
        // name one the game can load, and the refusal names each slot and why.
        {"track files the game cannot load",
         [&](const GameCopy& g, app::AppState& s) {
             io::Bytes track = sandbox::BuildTrackFile(1);
             // One byte over the 62000 the game loads, so this tests the very edge of the limit.
             track.resize(62001, 0);
             WriteBytes(g / "big.dat", track);
             track.resize(100000, 0);
             WriteBytes(g / "bigger.dat", track);
             // The length lies between 4100 and 62000, so this file passes the size check and has
             // to be refused for its content.
             io::Bytes noise(30000);
             // A fixed start value gives the same bytes on each run, so a failure can be repeated.
             std::uint32_t x = 12345;
             for (std::uint8_t& b : noise) {
                 x = x * 1103515245u + 12345u;
                 // Uses the top byte, because the low bits of such a generator repeat after a
                 // short period.
                 b = static_cast<std::uint8_t>(x >> 24);
             }
             // Offsets that lead far outside the file.
             std::fill(noise.begin() + 4096, noise.begin() + 4128, 0xFF);
             WriteBytes(g / "noise.dat", noise);
             // The name exists but is a folder, so finding the name is not enough for a track
             // file.
             std::filesystem::create_directories(g / "folder.dat");
             s.Set.Slot(1).TrackFile.Assign("missing.dat");
             s.Set.Slot(2).TrackFile.Assign("big.dat");
             s.Set.Slot(3).TrackFile.Assign("bigger.dat");
             s.Set.Slot(4).TrackFile.Assign("noise.dat");
             s.Set.Slot(5).TrackFile.Assign("folder.dat");
             s.Set.Slot(6).TrackFile.Assign("..\\outside.dat");
             // An empty name means the slot brings no track file, so slot 7 is not among the
             // expected problems.
             s.Set.Slot(7).TrackFile.Assign("");
         },
         {"Slot 1: missing.dat not found.", "Slot 2: ", "big.dat is 62001 bytes long",
          "Slot 3: ", "bigger.dat is 100000 bytes long", "Slot 4: ", "noise.dat does not read as a track file",
          "Slot 5: ", "folder.dat is not a regular file", "Slot 6: '..\\outside.dat' climbs out of the game directory"}},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        app::AppState state = fixtures::ImportedState(game.GameDir());
        ChangeSeason(state);
        // Comes after the import: a folder already spoilt might not be readable by it.
        c.arrange(game, state);
        // Taken after the arrangement, so the comparison shows what the export did and not what
        // the case did.
        const Snapshot before = fixtures::RelativeSnapshot(game.Path());
        const io::Bytes victim = io::ReadWholeFile(outside / "victim.dat");
        RecordingMessages messages;
        const app::TExportResult result = app::ExportAll(state, messages);
        EXPECT_FALSE(result.Written) << c.name;
        // All the problems belong in one message. Fatal, because the lines below read its first
        // entry.
        ASSERT_EQ(messages.log.size(), 1u) << c.name;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        for (const std::string& problem : c.problems) {
            EXPECT_NE(messages.log[0].text.find(problem), std::string::npos)
                << c.name << " lacks '" << problem << "' in: " << messages.log[0].text;
        }
        EXPECT_NE(messages.log[0].text.find("Nothing was written."), std::string::npos) << c.name;
        EXPECT_TRUE(fixtures::RelativeSnapshot(game.Path()) == before) << c.name;
        // Covers the folder outside as well, which some of the cases lead to by a link.
        EXPECT_TRUE(io::ReadWholeFile(outside / "victim.dat") == victim) << c.name;
    }
}

TEST(WriteSafety, ARecognisedBuildIsWrittenAtItsOwnOffsetsWhateverTheKeptOnesSay) {
    sandbox::TSandboxOptions options;
    // A second build that Circuiteer recognises, with another size than the one whose offsets are
    // put into the state below.
    options.ExeSize = 5702937;
    const SandboxGame game(options);
    app::AppState state = fixtures::ImportedState(game.GameDir());
    state.Gp2Offsets = *gp2exe::OffsetsForSize(5707881); // stale: another build's
    state.Set.Slot(2).Laps = 9;
    RecordingMessages messages;
    ASSERT_TRUE(app::ExportData(state, messages).Written);
    const gp2exe::TGp2Offsets own = *gp2exe::OffsetsForSize(5702937, gp2exe::kVariantByteU);
    // The laps are one byte per slot starting with slot 1, so slot 2 is at offset + 1. Written at
    // the stale offsets, the 9 would have landed elsewhere.
    EXPECT_EQ(io::ReadWholeFile(game / "GP2.EXE")[static_cast<std::size_t>(own.LapsOffset + 1)], 9);
}

namespace {

// What a writer's dry run must say, and the writer run with or without one.
struct DryRunCase {
    const char* id;
    std::function<void(Scene&)> prepare; // what the writer starts from, besides the sandbox
    // The same function serves the dry run and the real run; only the options differ. It must pass
    // them on to the writer, or the dry run would write.
    std::function<bool(Scene&, RecordingMessages&, const app::TWriteOptions&)> run; // whether it wrote
    // Searched for as plain text. File names are given with the two blanks that indent the
    // report's lists, so a mention elsewhere in a sentence is less likely to match.
    std::vector<std::string> lines;  // each in the report
    std::vector<std::string> absent; // none in the report
};

void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.id; }

const std::vector<DryRunCase>& DryRunCases() {
    static const std::vector<DryRunCase> cases = {
        {"ExportAll", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportAll(state, m, {}, o).Written;
         },
         {"Files that would change:", "  GP2.EXE", "  f1gstate.sav", "  circuits/f1ct04.dat",
          "  Slot 1 Circuit: Interlagos -> Rio", "  Slot 2 Laps: 83 -> 44", "  QuickRaceLength: 30 -> 77",
          "  AidMasks Ace: 66 -> 67", "16/16 tracks would be exported"},
         {"Names patched"}}, // nothing was patched
        {"ExportAllPointingGp2Lap", PutGp2LapList,
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             // A copy of the options received, so the dry-run choice is kept and only the answer
             // about GP2Lap is added.
             app::TWriteOptions options = o;
             options.Gp2Lap = app::TGp2LapAnswer::Point;
             return app::ExportAll(state, m, {}, options).Written;
         },
         {"  gp2lap.cfg", "  circuits/f1ct04.dat", "gp2lap.cfg:" + std::string(model::kLineBreak) +
                                                       "  f1ct04: tracks\\jerez.dat -> circuits\\f1ct04.dat"},
         {"GP2Lap loads"}},
        {"ExportData", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportData(state, m, o).Written;
         },
         {"Files that would change:", "  GP2.EXE", "  Slot 1 Circuit: Interlagos -> Rio", "  Slot 2 Laps: 83 -> 44"},
         {"  f1gstate.sav", "  circuits/", "Names patched"}},
        {"ExportTracks", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportTracks(state, m, o).Written;
         },
         {"Files that would change:", "  circuits/f1ct04.dat"},
         {"  GP2.EXE", "  f1gstate.sav"}},
        {"GameSettingsExport", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             return app::ExportGameSettings(s.GameDir(), state.GameSettings, m, {}, o);
         },
         {"Files that would change:", "  QuickRaceLength: 30 -> 77", "  AidMasks Ace: 66 -> 67"},
         {"  circuits/"}},
        {"RecordsExport", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             if (!app::ImportRecords(state, m)) {
                 return false;
             }
             // Importing leaves messages of its own, and the test demands exactly one from the dry
             // run.
             m.log.clear();
             gamestate::StoreTime(state.Records.Entry(2, gamestate::RecordKind::Qual), "3:00.000");
             return app::ExportRecords(state, m, o);
         },
         {"  f1gstate.sav", "Slot 2 Qual time: ", " -> 3:00.000"},
         {"  GP2.EXE"}},
        {"SeasonYear", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             return app::ExportSeasonYear(s.GameDir(), "1996", m, o);
         },
         {"  GP2.EXE", "GP2.EXE: year 1994 -> 1996"},
         {}},
        {"SeasonYearUnchanged", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             // The sandbox already has this year. The report must then say that no file would
             // change, and the real run may return false.
             return app::ExportSeasonYear(s.GameDir(), "1994", m, o);
         },
         {"No file would change.", "GP2.EXE: year 1994, unchanged"},
         {}},
        {"CcSetupSlot", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             app::TCcSetupCache cache;
             if (!app::ReadCcSetup(state, cache, 1, m)) {
                 return false;
             }
             trackfile::TCcSetup setup = cache.Entry(1).Setup;
             // A fixed value will do here, as the report is only searched for the file name and
             // not for the old and new setting.
             setup.BrakeBalance = 9;
             return app::WriteCcSetup(state, cache, 1, setup, m, o);
         },
         {"  circuits/f1ct01.dat"},
         {"  GP2.EXE"}},
        {"PitStrategySlot", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             app::TPitStrategyCaches caches;
             if (!app::ReadPitStrategy(state, caches, 2, m)) {
                 return false;
             }
             trackfile::TPitStrategy& plan = caches.Cache[1];
             // The shares have to add up to 100 here as well: 30 + 50 + 20.
             plan.OneStopPercent = 30;
             plan.TwoStopPercent = 50;
             plan.ThreeStopPercent = 20;
             return app::WritePitStrategy(state, caches, 2, m, o);
         },
         {"  circuits/f1ct02.dat"},
         {"  GP2.EXE"}},
        {"PitStrategyFile", {},
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             trackfile::TPitStrategy written;
             return app::ChangePitStrategyFile(
                 s.GameDir(), s.Game("circuits/f1ct02.dat"),
                 [](std::int64_t, trackfile::TPitStrategy& plan) -> std::vector<std::string> {
                     plan.Laps = 70;
                     // An empty list means that the change has nothing to object to, and the
                     // writing goes ahead.
                     return {};
                 },
                 written, m, o);
         },
         {"  circuits/f1ct02.dat"},
         {"  GP2.EXE"}},
        {"ExportAllBringingAJamFolder",
         [](Scene& s) { OwnTrackWithJam(s.Own("phx/phx.dat"), "PHXJ\\t1.jam", s.Own("phx/gamejams/PHXJ/t1.jam")); },
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             // An absolute path outside the game: the export has to bring in the track as
             // circuits/f1ct03.dat, and the JAM it names into gamejams.
             state.Set.Slot(3).TrackFile.Assign(s.Own("phx/phx.dat").string());
             app::TWriteOptions options = o;
             options.Warnings = app::TWarningAnswer::Accept;
             return app::ExportAll(state, m, {}, options).Written;
         },
         {"  circuits/f1ct03.dat", "  gamejams/PHXJ/t1.jam", "Folders that would be created:" + std::string(model::kLineBreak) + "  gamejams/PHXJ"},
         {}},
        {"SeasonSwitchBringingJamFolders",
         [](Scene& s) {
             // The JAM lies two folders deep, so the report has to list gamejams/px and
             // gamejams/px/ja, the outer one first.
             OwnTrackWithJam(s.Own("League/tracks/NEW.DAT"), "px\\ja\\t.jam", s.Own("League/gamejams/px/ja/t.jam"));
             app::AppState state = fixtures::ImportedState(s.GameDir());
             for (int n = 1; n <= 16; ++n) {
                 // Only slot 3 names a track, so the switch has one track file and its JAM to
                 // bring.
                 state.Set.Slot(n).TrackFile.Assign(n == 3 ? "tracks\\NEW.DAT" : "");
             }
             // Saved inside the League folder, so the name tracks\NEW.DAT can be found relative to
             // the season.
             model::SaveTrackSetFiles(s.Own("League") / app::kSeasonSetName, state.Set, state.GameSettings, 0);
         },
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             app::TWriteOptions options = o;
             options.Warnings = app::TWarningAnswer::Accept;
             return app::SwitchToSeason(state, s.Own("League"), m, {}, options).Written;
         },
         {"  circuits/f1ct03.dat", "  gamejams/px/ja/t.jam", "  gamejams/px" + std::string(model::kLineBreak) + "  gamejams/px/ja"},
         {}},
        {"ChecksumFix", [](Scene& s) { BreakCheckWords(s.Game("f1gstate.sav")); },
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             return app::RewriteCheckWords(s.GameDir(), s.Game("f1gstate.sav"), m, o);
         },
         {"  f1gstate.sav"},
         {"  GP2.EXE"}},
        {"Restore",
         [](Scene& s) {
             app::AppState state = fixtures::ImportedState(s.GameDir());
             ChangeSeason(state);
             RecordingMessages quiet;
             app::ExportAll(state, quiet);
         },
         [](Scene& s, RecordingMessages& m, const app::TWriteOptions& o) {
             // The writer returns the number of files restored; the case needs to know only
             // whether there were any.
             return app::RestoreGameFiles(s.GameDir(), m, o) > 0;
         },
         {"  GP2.EXE", "  f1gstate.sav", "  circuits/f1ct04.dat"},
         {}},
    };
    return cases;
}

// The game files (backups aside) that differ between two states of a scene.
std::set<std::string> ChangedGameFiles(const Digests& a, const Digests& b) {
    std::set<std::string> changed;
    for (const std::string& name : Differing(a, b)) {
        // rfind with position 0 tests for a prefix. The player's own files and the backups are
        // left out, because the dry run's list does not name them.
        if (name.rfind("game/", 0) == 0 && name.rfind("game/CIRCBACK/", 0) != 0) {
            // Cuts off the five characters of game/, so game/GP2.EXE becomes GP2.EXE, as the
            // report writes it.
            changed.insert(name.substr(5));
        }
    }
    return changed;
}

// The game's folders, the backup folder aside, relative to the game.
std::set<std::string> GameFolders(const Scene& scene) {
    std::set<std::string> folders;
    for (auto it = std::filesystem::recursive_directory_iterator(scene.game.Path());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(scene.game.Path()).generic_string();
        // A prefix test, so the folders inside the backup folder are left out along with it.
        if (it->is_directory() && name.rfind("CIRCBACK", 0) != 0) {
            folders.insert(name);
        }
    }
    return folders;
}

std::set<std::string> NewFolders(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::set<std::string> added;
    // Both sets are sorted, as set_difference requires. Only additions are found; a folder that
    // disappeared would not show here.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
    return added;
}

// The files (or folders) a dry run's report lists under `heading`.
std::set<std::string> ListedFiles(const std::string& report, const std::string& heading = "Files that would change:") {
    std::set<std::string> files;
    // Without the heading the result is empty, which is also the right answer for a report that
    // lists no folders to be created.
    std::size_t at = report.find(heading);
    if (at == std::string::npos) {
        return files;
    }
    at += heading.size();
    const std::string lineBreak = model::kLineBreak;
    // An entry is a line break, two blanks and a name. Anything else ends the list, including the
    // end of the text, where the comparison simply fails.
    while (report.compare(at, lineBreak.size() + 2, lineBreak + "  ") == 0) {
        at += lineBreak.size() + 2;
        const std::size_t end = report.find(lineBreak, at);
        const std::string name = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Detail lines are indented in the same way. A line such as QuickRaceLength: 30 -> 77 is
        // told from a file name by its colon and blank, so it ends the list.
        if (name.find(": ") != std::string::npos) {
            break; // the details begin
        }
        files.insert(name);
        // Stays on the line break instead of going past it, since the next round expects to find
        // one there.
        at = end == std::string::npos ? report.size() : end;
    }
    return files;
}

} // namespace

// A dry run makes every check, reports in one message what would change, and writes nothing:
// no file, no backup, no mode changed. The files it names are exactly those a real run of
// the same writer changes.
class DryRun : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(DryRun, ChecksListsTheChangesAndWritesNothing) {
    const DryRunCase& c = GetParam();
    // The dry run and the real run share this scene, which also shows that the first left nothing
    // behind that hinders the second.
    Scene scene;
    if (c.prepare) {
        c.prepare(scene);
    }
    const Digests before = StateOf(scene);
    // StateOf lists files only, so an empty folder created by the dry run would be missed without
    // this.
    const std::set<std::string> foldersBefore = GameFolders(scene);
    RecordingMessages messages;
    // The first option is the dry run. The result must be false, because nothing was written even
    // though all the checks passed.
    EXPECT_FALSE(c.run(scene, messages, {true}));
    ASSERT_EQ(messages.log.size(), 1u) << Joined(messages.Texts());
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Information);
    const std::string& text = messages.log[0].text;
    EXPECT_EQ(text.rfind("Dry run: nothing was written.", 0), 0u) << text;
    for (const std::string& line : c.lines) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    }
    for (const std::string& line : c.absent) {
        EXPECT_EQ(text.find(line), std::string::npos) << line << " in " << text;
    }
    EXPECT_EQ(StateOf(scene), before);
    EXPECT_EQ(GameFolders(scene), foldersBefore);
    // Ties the two together in both directions: an empty list goes with the sentence, and the
    // sentence with an empty list.
    EXPECT_EQ(ListedFiles(text).empty(), text.find("No file would change.") != std::string::npos) << text;

    // Then the same writer for real on the same folder: it succeeds and changes exactly the
    // files, and creates exactly the folders, that its dry run listed.
    RecordingMessages written;
    // Default options make this the real run. The scene still equals the state before, as checked
    // above, so that state serves as the baseline again.
    const bool wrote = c.run(scene, written, {});
    const std::set<std::string> changed = ChangedGameFiles(before, StateOf(scene));
    EXPECT_EQ(ListedFiles(text), changed) << text << "\n" << Joined(written.Texts());
    EXPECT_EQ(ListedFiles(text, "Folders that would be created:"), NewFolders(foldersBefore, GameFolders(scene))) << text;
    // A writer may return false only if it had nothing to change, as in the case of the unchanged
    // year.
    EXPECT_TRUE(wrote || changed.empty()) << Joined(written.Texts());
    EXPECT_TRUE(written.Errors().empty()) << Joined(written.Texts());
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, DryRun, ::testing::ValuesIn(DryRunCases()),
                         [](const ::testing::TestParamInfo<DryRunCase>& info) { return std::string(info.param.id); });

// A change that reads the file it rewrites reads it once it holds the game's lock: one that
// waited while another Circuiteer put another track there (an export, a switch) changes that
// track, and never writes the old one back over it.
TEST(ReadUnderTheLock, AChangeThatWaitedBuildsOnWhatTheFileHoldsThen) {
    using Change = std::function<bool(const Scene&, const std::filesystem::path&, RecordingMessages&)>;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"pit strategy (window)",
         [](const Scene& s, const std::filesystem::path& f, RecordingMessages& m) {
             trackfile::TPitStrategy plan;
             std::int64_t block = 0;
             // This read happens before the lock is asked for, so it sees the old track. The write
             // that follows must not put back those bytes.
             if (!app::ReadPitStrategyFile(f, plan, block, m)) {
                 return false;
             }
             plan.Laps = 70;
             return app::WritePitStrategyFile(s.GameDir(), f, block, plan, m);
         }},
        {"setup (command line)",
         [](const Scene& s, const std::filesystem::path& f, RecordingMessages& m) {
             return app::ChangeCcSetupFile(s.GameDir(), f,
                                           [](const io::Bytes&, trackfile::TCcSetup& setup) -> std::vector<std::string> {
                                               // Run by the writer on the setup it has read, so the
                                               // change can be applied to what the file holds at
                                               // that time.
                                               setup.FrontWing = 7;
                                               return {};
                                           },
                                           m)
                 .has_value();
         }},
        {"checksum --fix", [](const Scene& s, const std::filesystem::path& f,
                              RecordingMessages& m) { return app::RewriteCheckWords(s.GameDir(), f, m); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        Scene scene;
        const std::filesystem::path file = scene.Game("circuits/f1ct03.dat");
        // Starts from the real file and alters only a stretch of it, so the result still reads as
        // a track.
        io::Bytes other = io::ReadWholeFile(file);
        std::fill(other.begin() + 600, other.begin() + 900, 0x42); // another track, where no reader looks
        // The altered bytes are covered by the check words, so these are renewed to keep the file
        // valid.
        io::SetCheckWords(other);

        const io::GameFolder game(scene.GameDir());
        // Kept in an optional so that it can be given up in the middle of the test and not only at
        // the end of the scope.
        std::optional<io::FolderLock> held = game.Lock(); // another Circuiteer, about to export
        RecordingMessages messages;
        bool wrote = false;
        std::thread waiting([&] { wrote = change(scene, file, messages); });
        // Gives the thread time to reach the lock and wait. If it started later, it would read the
        // new track straight away: the test would still pass, but show less.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Written directly and not through a Circuiteer writer, which would have to wait for the
        // lock held here.
        WriteBytes(file, other); // what the export puts there
        // Must come before the join: the thread is waiting for this lock, and joining first would
        // leave each waiting for the other.
        held.reset();
        // After the join the thread's result and messages can be read without further locking.
        waiting.join();

        EXPECT_TRUE(wrote) << Joined(messages.Texts());
        const io::Bytes now = io::ReadWholeFile(file);
        // Compares just the 300 marked bytes, because the change itself rightly alters others,
        // among them the check words.
        EXPECT_TRUE(std::equal(now.begin() + 600, now.begin() + 900, other.begin() + 600)) << "the old track came back";
    }
}
