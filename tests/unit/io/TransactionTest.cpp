#include "fixtures/Fixtures.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "io/Transaction.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {


// Three files of one folder changed together and a fourth removed; the old and new contents
// of each (the removed file has no new content).
struct ThreeFiles {
    TempDir dir;
    std::vector<io::TFileChange> changes;
    std::map<std::string, io::Bytes> before, after;

    ThreeFiles() {
        for (const char* name : {"GP2.EXE", "f1gstate.sav", "circuits/f1ct01.dat"}) {
            WriteBytes(dir / name, BytesOf(std::string("old ") + name));
            io::TFileChange change;
            change.Target = std::filesystem::canonical(dir / name);
            change.Content = BytesOf(std::string("new content of ") + name);
            changes.push_back(change);
            before[name] = BytesOf(std::string("old ") + name);
            after[name] = change.Content;
        }
        WriteBytes(dir / "gamejams/added.jam", BytesOf("a file to remove"));
        io::TFileChange removal;
        removal.Target = std::filesystem::canonical(dir / "gamejams/added.jam");
        removal.Remove = true;
        changes.push_back(removal);
        before["gamejams/added.jam"] = BytesOf("a file to remove");
    }
    std::filesystem::path Home() const { return std::filesystem::canonical(dir.Path()); }
};

// The transaction files of ours (temporary files and journals) anywhere below `dir`.
std::vector<std::string> TransactionFiles(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (io::IsOurTemporaryName(name) || name == io::kJournalName) {
            found.push_back(e.path().lexically_relative(dir).string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A journal as a stopped commit leaves it, naming each (temporary, target) pair.
std::string JournalOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text = "circuiteer-journal 1\n";
    for (const auto& [temp, target] : pairs) {
        text += temp + "\t" + target + "\n";
    }
    return text + "end\n";
}

} // namespace

// At every step of a commit, a failure or a stop leaves each file whole, old or new. A failure
// either undoes everything at once (the files as before, nothing of the transaction left) or,
// past the commit point, says that the change is recorded; the next open then finishes it. A
// stop leaves the next open to make the set whole: as after when the journal was committed, as
// before otherwise. Both sides of the commit point are reached.
TEST(CommitChanges, EveryFailureOrStopLeavesEachFileWholeAndTheNextOpenMakesTheSetWhole) {
    int steps = 0;
    {
        ThreeFiles files;
        io::SetFaultPointForTesting(std::nullopt);
        io::CommitChanges(files.Home(), files.changes);
        steps = io::FaultStepsForTesting();
        EXPECT_EQ(fixtures::RelativeSnapshot(files.dir.Path()), files.after);
    }
    ASSERT_GT(steps, 0);
    int mixedBeforeRecovery = 0;
    int endedBefore = 0;
    int endedAfter = 0;
    for (const io::FaultAction action : {io::FaultAction::Fail, io::FaultAction::Stop}) {
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE((action == io::FaultAction::Stop ? "stop at step " : "failure at step ") +
                         std::to_string(step));
            ThreeFiles files;
            io::SetFaultPointForTesting(io::TFaultPoint{step, action});
            bool stopped = false;
            std::string error;
            try {
                io::CommitChanges(files.Home(), files.changes);
                ADD_FAILURE() << "the commit went through";
            } catch (const io::SimulatedStop&) {
                stopped = true;
            } catch (const io::IoError& e) {
                error = e.what();
            }
            io::SetFaultPointForTesting(std::nullopt);
            EXPECT_EQ(stopped, action == io::FaultAction::Stop);
            // Each file on its own is old or new, never torn.
            for (const auto& [name, content] : files.before) {
                if (!files.after.contains(name) && !std::filesystem::exists(files.dir / name)) {
                    continue; // removed
                }
                const io::Bytes now = io::ReadWholeFile(files.dir / name);
                EXPECT_TRUE(now == content || now == files.after[name]) << name;
            }
            const auto snapshot = fixtures::RelativeSnapshot(files.dir.Path());
            mixedBeforeRecovery += snapshot != files.before && snapshot != files.after;
            const bool committed = std::filesystem::exists(files.dir / io::kJournalName);
            if (action == io::FaultAction::Fail) {
                const bool recorded = error.find("The change is recorded in") != std::string::npos;
                EXPECT_EQ(recorded, committed) << error;
                if (!recorded) {
                    EXPECT_EQ(snapshot, files.before) << error; // undone, nothing left behind
                }
            }
            // The next open completes or forgets the change and leaves nothing of it.
            io::RecoverFolder(files.Home());
            const auto recovered = fixtures::RelativeSnapshot(files.dir.Path());
            EXPECT_EQ(recovered, committed ? files.after : files.before);
            endedBefore += recovered == files.before;
            endedAfter += recovered == files.after;
        }
    }
    EXPECT_GT(mixedBeforeRecovery, 0); // the renames really are interrupted in between
    EXPECT_GT(endedBefore, 0);
    EXPECT_GT(endedAfter, 0);
}

TEST(RecoverFolder, RemovesOurStrayFilesOnlyAndIgnoresAJournalThatLeadsOutside) {
    TempDir outside;
    WriteBytes(outside / "victim.dat", BytesOf("keep me"));
    TempDir game;
    WriteBytes(game / "GP2.EXE", BytesOf("game"));
    WriteBytes(game / ".GP2.EXE.circuiteer-a1B2c3", BytesOf("stray"));           // ours
    WriteBytes(game / "circuits/.f1ct01.dat.circuiteer-XyZ123", BytesOf("stray")); // ours, below
    WriteBytes(game / "CIRCBACK/circuits/.f1ct01.dat.circuiteer-Q1w2E3", BytesOf("stray"));
    WriteBytes(game / "notes.circuiteer-abcdef", BytesOf("a player's file"));     // not hidden
    WriteBytes(game / ".x.circuiteer-abc", BytesOf("too short a suffix"));
    WriteBytes(game / "a/b/c/.deep.dat.circuiteer-abcdef", BytesOf("stray")); // ours, at any depth
    // A link to a folder outside is not followed.
    WriteBytes(outside / "linked/.kept.dat.circuiteer-abcdef", BytesOf("not the game's"));
    std::filesystem::create_directory_symlink(outside / "linked", game / "link");
    // A journal naming a file outside, and one that is not one of our temporary files.
    WriteBytes(outside / ".victim.dat.circuiteer-zzzzzz", BytesOf("attack"));
    const std::string journal = "circuiteer-journal 1\n"
                                "../" + outside.Path().filename().string() + "/.victim.dat.circuiteer-zzzzzz\t../" +
                                outside.Path().filename().string() + "/victim.dat\n"
                                "notes.circuiteer-abcdef\tGP2.EXE\n"
                                "end\n";
    WriteBytes(game / ".circuiteer-journal", BytesOf(journal));
    EXPECT_EQ(io::RecoverFolder(game.Path()), 0);
    EXPECT_EQ(io::ReadWholeFile(outside / "victim.dat"), BytesOf("keep me"));
    EXPECT_EQ(io::ReadWholeFile(game / "GP2.EXE"), BytesOf("game"));
    const auto left = fixtures::RelativeSnapshot(game.Path());
    std::vector<std::string> names;
    for (const auto& [name, content] : left) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{".x.circuiteer-abc", "GP2.EXE", "notes.circuiteer-abcdef"}));
    EXPECT_TRUE(std::filesystem::exists(outside / "linked/.kept.dat.circuiteer-abcdef"));
}

TEST(FolderLock, ASecondWriterWaitsThenIsRefused) {
    TempDir dir;
    const io::GameFolder game(dir.GameDir());
    {
        const io::FolderLock first = game.Lock();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorOf([&] { game.Lock(std::chrono::milliseconds(300)); }),
                  "The game folder " + dir.GameDir() +
                      " is being changed by another Circuiteer. Try again when it has finished.");
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_FALSE(io::FolderLock::TryAcquire(game.Root()).has_value());
    }
    EXPECT_TRUE(io::FolderLock::TryAcquire(game.Root()).has_value()); // released with its holder
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));               // no lock file left behind
}

TEST(CommitChanges, AFolderThatTakesNoNewFileIsRefusedNotWrittenInPlace) {
    // sysfs takes no new file, not even from root (CI runs as root, where permissions would not
    // stop us).
    if (!std::filesystem::is_directory("/sys/kernel")) {
        GTEST_SKIP() << "no sysfs here";
    }
    const std::string error = ErrorOf([] { io::ReplaceFileContent("/sys/kernel/circuiteer-test.dat", BytesOf("x")); });
    EXPECT_EQ(error.rfind("The folder /sys/kernel takes no new file", 0), 0u) << error;
}

TEST(GameFolder, TakesTheGameDirectoryLiterallyAndConfinesWrites) {
    TempDir base;
    // A backslash in a folder name on this host is a character of that name.
    const std::filesystem::path folder = base / "my\\game";
    WriteBytes(folder / "GP2.EXE", BytesOf("x"));
    const io::GameFolder game(folder.string() + "/");
    EXPECT_EQ(game.ResolveForWrite("GP2.EXE"), std::filesystem::canonical(folder / "GP2.EXE"));
    EXPECT_EQ(game.ResolveForWrite("circuits\\f1ct01.dat"), std::filesystem::canonical(folder) / "circuits/f1ct01.dat");
    EXPECT_FALSE(std::filesystem::exists(base / "my"));

    WriteBytes(folder / "gp2.exe", BytesOf("y"));
    EXPECT_NE(ErrorOf([&] { game.ResolveForWrite("gp2.exe"); }).find("is ambiguous: both"), std::string::npos);
    EXPECT_EQ(game.Resolve("gp2.exe"), game.Resolve("GP2.EXE")); // readers agree on one of them
    EXPECT_NE(ErrorOf([&] { game.ResolveForWrite("..\\x.dat"); }).find("not a file name inside"), std::string::npos);
    std::filesystem::create_symlink(base.Path(), folder / "out");
    EXPECT_NE(ErrorOf([&] { game.ResolveForWrite("out\\x.dat"); }).find("leads outside the game folder"),
              std::string::npos);
}

TEST(ReplaceFilesTogether, ClearsItsOwnLeftoversAndLeavesOtherChangesStagedInItsFolder) {
    TempDir dir;
    // A file staged by a change of the whole game (made under the game's lock, not this
    // folder's), and leftovers of an earlier save of the pair that a crash stopped.
    const std::filesystem::path staged = dir / ".f1ct01.dat.circuiteer-AbC123";
    const std::filesystem::path oldSet = dir / ".s.set.circuiteer-Xy1234";
    const std::filesystem::path oldJournal = dir / "..circuiteer-journal.circuiteer-Qw9876";
    for (const auto& file : {staged, oldSet, oldJournal}) {
        WriteBytes(file, BytesOf("staged"));
    }
    io::ReplaceFilesTogether({{dir / "s.set", BytesOf("slots")}, {dir / "s.snf", BytesOf("header")}});
    EXPECT_EQ(io::ReadWholeFile(dir / "s.set"), BytesOf("slots"));
    EXPECT_TRUE(std::filesystem::exists(staged));
    EXPECT_FALSE(std::filesystem::exists(oldSet));
    EXPECT_FALSE(std::filesystem::exists(oldJournal));

    WriteBytes(oldSet, BytesOf("staged"));
    io::RecoverFilesTogether({dir / "s.set", dir / "s.snf"});
    EXPECT_TRUE(std::filesystem::exists(staged));
    EXPECT_FALSE(std::filesystem::exists(oldSet));
}

// A journal is complete only up to its closing line: one cut short anywhere (a torn write)
// is not finished; the change it began is forgotten, its temporary files go, the files stay
// as before.
TEST(RecoverFolder, ATornJournalIsForgottenAndTheFilesStayAsBefore) {
    const std::string whole = JournalOf({{".GP2.EXE.circuiteer-Aa1111", "GP2.EXE"},
                                         {"circuits/.f1ct01.dat.circuiteer-Bb2222", "circuits/f1ct01.dat"}});
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no closing line", whole.substr(0, whole.size() - 4)},
        {"closing line cut", whole.substr(0, whole.size() - 2)},
        {"cut inside an entry", whole.substr(0, whole.find("circuits/f1ct01") + 5)},
        {"cut inside the header", whole.substr(0, 10)},
        {"empty", ""},
    };
    for (const auto& [what, journal] : cases) {
        SCOPED_TRACE(what);
        TempDir game;
        WriteBytes(game / "GP2.EXE", BytesOf("old exe"));
        WriteBytes(game / "circuits/f1ct01.dat", BytesOf("old track"));
        const auto before = fixtures::RelativeSnapshot(game.Path());
        WriteBytes(game / ".GP2.EXE.circuiteer-Aa1111", BytesOf("new exe"));
        WriteBytes(game / "circuits/.f1ct01.dat.circuiteer-Bb2222", BytesOf("new track"));
        WriteBytes(game / io::kJournalName, BytesOf(journal));
        EXPECT_EQ(io::RecoverFolder(game.Path()), 0);
        EXPECT_EQ(fixtures::RelativeSnapshot(game.Path()), before);
    }
}

// A journal larger than recovery reads is forgotten like a torn one. So a commit never
// writes one: a change whose journal would not fit is refused before anything is written,
// and a commit stopped anywhere ends, after the next open, as before or as after.
TEST(RecoverFolder, AJournalOverItsSizeBoundIsForgottenAndNeverWritten) {
    {
        TempDir game;
        WriteBytes(game / "GP2.EXE", BytesOf("old exe"));
        const auto before = fixtures::RelativeSnapshot(game.Path());
        WriteBytes(game / ".GP2.EXE.circuiteer-Aa1111", BytesOf("new exe"));
        std::string journal = JournalOf({{".GP2.EXE.circuiteer-Aa1111", "GP2.EXE"}});
        const std::string filler = ".x.circuiteer-Zz9999\tx\n";
        std::string padding;
        while (padding.size() <= (1u << 20)) {
            padding += filler;
        }
        journal.insert(journal.find("end\n"), padding);
        WriteBytes(game / io::kJournalName, BytesOf(journal));
        EXPECT_EQ(io::RecoverFolder(game.Path()), 0);
        EXPECT_EQ(fixtures::RelativeSnapshot(game.Path()), before);
    }

    // Files deep in folders with long names: their journal runs past the bound.
    io::SetDiskSyncForTesting(false);
    struct ManyFiles {
        TempDir dir;
        std::filesystem::path folder;
        std::vector<io::TFileChange> changes;
        std::map<std::string, io::Bytes> before, after;
        ManyFiles() {
            folder = dir.Path();
            for (int level = 0; level < 12; ++level) {
                folder /= std::string(200, static_cast<char>('a' + level));
            }
            std::filesystem::create_directories(folder);
            folder = std::filesystem::canonical(folder);
            for (int n = 0; n < 300; ++n) {
                const std::string name = std::string(150, 'f') + std::to_string(n) + ".dat";
                WriteBytes(folder / name, BytesOf("old " + std::to_string(n)));
                io::TFileChange change;
                change.Target = folder / name;
                change.Content = BytesOf("new " + std::to_string(n));
                changes.push_back(change);
            }
            before = fixtures::RelativeSnapshot(dir.Path());
            for (const io::TFileChange& change : changes) {
                after[change.Target.lexically_relative(dir.Path()).string()] = change.Content;
            }
        }
    };
    int steps = 0;
    {
        ManyFiles files;
        io::SetFaultPointForTesting(std::nullopt);
        const std::string error = ErrorOf([&] { io::CommitChanges(files.dir.Path(), files.changes); });
        steps = io::FaultStepsForTesting();
        const auto now = fixtures::RelativeSnapshot(files.dir.Path());
        if (!error.empty()) {
            EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
            EXPECT_EQ(now, files.before) << error;
        } else {
            EXPECT_EQ(now, files.after);
        }
    }
    for (int part = 1; part < 8; ++part) {
        const int step = steps * part / 8;
        SCOPED_TRACE("stop at step " + std::to_string(step) + " of " + std::to_string(steps));
        ManyFiles files;
        io::SetFaultPointForTesting(io::TFaultPoint{step, io::FaultAction::Stop});
        try {
            io::CommitChanges(files.dir.Path(), files.changes);
        } catch (const io::SimulatedStop&) {
        } catch (const io::IoError&) {
        }
        io::SetFaultPointForTesting(std::nullopt);
        io::RecoverFolder(files.dir.Path());
        const auto recovered = fixtures::RelativeSnapshot(files.dir.Path());
        EXPECT_TRUE(recovered == files.before || recovered == files.after);
    }
    io::SetDiskSyncForTesting(true);
}

// A journal entry whose rename fails (here its target has become a folder) stops the
// recovery: the journal stays, with what it could not finish, and the lock refuses naming the
// file. The lock itself is free again at once, and once the obstacle is gone the next lock
// finishes the change; every lock after that works.
TEST(GameFolder, ARenameThatFailsWhileFinishingAJournalLeavesLaterLocksWorking) {
    TempDir dir;
    WriteBytes(dir / "GP2.EXE", BytesOf("old exe"));
    WriteBytes(dir / "f1gstate.sav", BytesOf("old sav"));
    WriteBytes(dir / ".GP2.EXE.circuiteer-Aa1111", BytesOf("new exe"));
    WriteBytes(dir / ".f1gstate.sav.circuiteer-Bb2222", BytesOf("new sav"));
    WriteBytes(dir / io::kJournalName, BytesOf(JournalOf({{".GP2.EXE.circuiteer-Aa1111", "GP2.EXE"},
                                                          {".f1gstate.sav.circuiteer-Bb2222", "f1gstate.sav"}})));
    std::filesystem::remove(dir / "f1gstate.sav");
    WriteBytes(dir / "f1gstate.sav/in the way", BytesOf("x"));
    const io::GameFolder game(dir.GameDir());

    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string error = ErrorOf([&] { game.Lock(std::chrono::milliseconds(0)); });
        EXPECT_EQ(error.rfind("Circuiteer could not finish an earlier change of " +
                                  (game.Root() / "f1gstate.sav").string() + ": ",
                              0),
                  0u)
            << error;
        EXPECT_TRUE(io::FolderLock::TryAcquire(game.Root()).has_value()); // not held by anyone
        EXPECT_EQ(io::ReadWholeFile(dir / "GP2.EXE"), BytesOf("new exe"));
        EXPECT_TRUE(std::filesystem::exists(dir / io::kJournalName));
        EXPECT_TRUE(std::filesystem::exists(dir / ".f1gstate.sav.circuiteer-Bb2222"));
    }

    std::filesystem::remove_all(dir / "f1gstate.sav");
    { const io::FolderLock lock = game.Lock(std::chrono::milliseconds(0)); }
    EXPECT_EQ(io::ReadWholeFile(dir / "GP2.EXE"), BytesOf("new exe"));
    EXPECT_EQ(io::ReadWholeFile(dir / "f1gstate.sav"), BytesOf("new sav"));
    EXPECT_TRUE(TransactionFiles(dir.Path()).empty());
    { const io::FolderLock lock = game.Lock(std::chrono::milliseconds(0)); }
    EXPECT_NO_THROW(io::RecoverGameFolder(dir.GameDir()));
}

// A journal holds one entry a line, its two names split by a tab: a change that would need a
// journal naming a file or folder with a tab or a line break in its name is refused before
// anything is written.
TEST(CommitChanges, ANameHoldingATabOrALineBreakIsRefusedBeforeAnythingIsWritten) {
    for (const char* name : {"tab\tin the name.dat", "line\nbreak.dat", "folder\nname/f1ct02.dat"}) {
        SCOPED_TRACE(name);
        ThreeFiles files;
        WriteBytes(files.dir / name, BytesOf("old odd"));
        io::TFileChange odd;
        odd.Target = std::filesystem::canonical(files.dir / name);
        odd.Content = BytesOf("new odd");
        files.changes.push_back(odd);
        const auto before = fixtures::RelativeSnapshot(files.dir.Path());
        const std::string error = ErrorOf([&] { io::CommitChanges(files.Home(), files.changes); });
        EXPECT_NE(error.find(" holds a tab or a line break "), std::string::npos) << error;
        EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
        EXPECT_EQ(fixtures::RelativeSnapshot(files.dir.Path()), before);
    }
}

// A target that is a folder is refused, whether it is changed alone or with other files, and
// whatever was staged for the others goes again.
TEST(CommitChanges, ATargetThatIsAFolderIsRefusedAndNothingIsWritten) {
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "with three files");
        ThreeFiles files;
        std::filesystem::create_directories(files.dir / "a folder.dat/inside");
        io::TFileChange folder;
        folder.Target = std::filesystem::canonical(files.dir / "a folder.dat");
        folder.Content = BytesOf("new content");
        if (alone) {
            files.changes.clear();
        }
        files.changes.push_back(folder);
        const auto before = fixtures::RelativeSnapshot(files.dir.Path());
        const std::string error = ErrorOf([&] { io::CommitChanges(files.Home(), files.changes); });
        EXPECT_EQ(error, folder.Target.string() + " is not a file");
        EXPECT_EQ(fixtures::RelativeSnapshot(files.dir.Path()), before);
        EXPECT_TRUE(std::filesystem::is_directory(files.dir / "a folder.dat/inside"));
    }
}

// Backups mirror the game's folders, and a player may patch a track file at any depth of the
// game folder: a change stopped anywhere leaves its temporary files beside each file, backups
// one level deeper than the file. The next lock of the game reaches them all: at every step
// of such a change the game ends as before or as after, with nothing of ours left.
TEST(GameFolder, TheNextLockClearsAStoppedChangeAtEveryDepth) {
    const std::vector<std::string> targets = {"GP2.EXE", "circuits/extra/f1ct17.dat",
                                              "tracks/league/2024/round/one/f1ct18.dat"};
    struct Game {
        TempDir dir;
        std::map<std::string, io::Bytes> before;
        explicit Game(const std::vector<std::string>& names) {
            for (const std::string& name : names) {
                WriteBytes(dir / name, BytesOf("old " + name));
            }
            before = fixtures::RelativeSnapshot(dir.Path());
        }
        void Change(const std::vector<std::string>& names) const {
            const io::GameFolder game(dir.GameDir());
            const io::FolderLock lock = game.Lock(std::chrono::milliseconds(0));
            io::GameChanges changes(game);
            for (const std::string& name : names) {
                changes.Replace(game.ResolveForWrite(name), BytesOf("new " + name));
            }
            changes.Commit(lock);
        }
    };
    io::SetDiskSyncForTesting(false);
    std::map<std::string, io::Bytes> after;
    int steps = 0;
    {
        Game game(targets);
        io::SetFaultPointForTesting(std::nullopt);
        game.Change(targets);
        steps = io::FaultStepsForTesting();
        after = fixtures::RelativeSnapshot(game.dir.Path());
        ASSERT_TRUE(after.contains("CIRCBACK/tracks/league/2024/round/one/f1ct18.dat"));
    }
    int stoppedWithDeepLeftovers = 0;
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("stop at step " + std::to_string(step));
        Game game(targets);
        io::SetFaultPointForTesting(io::TFaultPoint{step, io::FaultAction::Stop});
        EXPECT_THROW(game.Change(targets), io::SimulatedStop);
        io::SetFaultPointForTesting(std::nullopt);
        for (const std::string& left : TransactionFiles(game.dir.Path())) {
            stoppedWithDeepLeftovers += left.rfind("CIRCBACK/circuits/extra/", 0) == 0;
        }
        { const io::FolderLock lock = io::GameFolder(game.dir.GameDir()).Lock(std::chrono::milliseconds(0)); }
        EXPECT_TRUE(TransactionFiles(game.dir.Path()).empty()) << [&] {
            std::string all;
            for (const std::string& f : TransactionFiles(game.dir.Path())) {
                all += f + " ";
            }
            return all;
        }();
        const auto now = fixtures::RelativeSnapshot(game.dir.Path());
        EXPECT_TRUE(now == game.before || now == after);
    }
    io::SetDiskSyncForTesting(true);
    EXPECT_GT(stoppedWithDeepLeftovers, 0); // the stops did leave files three folders deep
}
