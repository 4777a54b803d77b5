#include "fixtures/Fixtures.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/Transaction.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {


// Three files of one folder changed together; the old and new contents of each.
struct ThreeFiles {
    TempDir dir;
    std::vector<io::FileChange> changes;
    std::map<std::string, io::Bytes> before, after;

    ThreeFiles() {
        for (const char* name : {"GP2.EXE", "f1gstate.sav", "circuits/f1ct01.dat"}) {
            WriteBytes(dir / name, BytesOf(std::string("old ") + name));
            io::FileChange change;
            change.Target = std::filesystem::canonical(dir / name);
            change.Content = BytesOf(std::string("new content of ") + name);
            changes.push_back(change);
            before[name] = BytesOf(std::string("old ") + name);
            after[name] = change.Content;
        }
    }
    std::filesystem::path Home() const { return std::filesystem::canonical(dir.Path()); }
};

} // namespace

TEST(CommitChanges, EveryFailureOrStopLeavesEachFileWholeAndTheNextOpenMakesTheSetWhole) {
    int steps = 0;
    {
        ThreeFiles files;
        io::SetFaultPointForTesting(std::nullopt);
        io::CommitChanges(files.Home(), files.changes);
        steps = io::FaultStepsForTesting();
        EXPECT_EQ(fixtures::RelativeSnapshot(files.dir.Path()), files.after);
    }
    // Three writes and flushes, the journal's write, flush and rename, three renames, the
    // journal's removal.
    EXPECT_EQ(steps, 13);
    int mixedBeforeRecovery = 0;
    for (const io::FaultAction action : {io::FaultAction::Fail, io::FaultAction::Stop}) {
        for (int step = 1; step <= steps; ++step) {
            ThreeFiles files;
            io::SetFaultPointForTesting(io::FaultPoint{step, action});
            bool stopped = false;
            try {
                io::CommitChanges(files.Home(), files.changes);
                ADD_FAILURE() << "step " << step << " did not fail";
            } catch (const io::SimulatedStop&) {
                stopped = true;
            } catch (const io::IoError&) {
            }
            io::SetFaultPointForTesting(std::nullopt);
            EXPECT_EQ(stopped, action == io::FaultAction::Stop);
            // Each file on its own is old or new, never torn.
            for (const auto& [name, content] : files.before) {
                const io::Bytes now = io::ReadWholeFile(files.dir / name);
                EXPECT_TRUE(now == content || now == files.after[name]) << name << " at step " << step;
            }
            const auto snapshot = fixtures::RelativeSnapshot(files.dir.Path());
            mixedBeforeRecovery += snapshot != files.before && snapshot != files.after;
            // The next open completes or forgets the change and leaves no temporary file.
            io::RecoverFolder(files.Home());
            const auto recovered = fixtures::RelativeSnapshot(files.dir.Path());
            EXPECT_TRUE(recovered == files.before || recovered == files.after) << "step " << step;
            // A failure before the commit point (the journal's rename, step 9) keeps the old set.
            if (step <= 9) {
                EXPECT_TRUE(recovered == files.before) << "step " << step;
            } else {
                EXPECT_TRUE(recovered == files.after) << "step " << step;
            }
        }
    }
    EXPECT_GT(mixedBeforeRecovery, 0); // the renames really are interrupted in between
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
    WriteBytes(game / "a/b/c/.deep.circuiteer-abcdef", BytesOf("too deep to be ours"));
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
    EXPECT_EQ(names, (std::vector<std::string>{".x.circuiteer-abc", "GP2.EXE", "a/b/c/.deep.circuiteer-abcdef",
                                               "notes.circuiteer-abcdef"}));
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
