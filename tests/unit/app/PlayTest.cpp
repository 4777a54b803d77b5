#include "app/Config.h"
#include "app/Play.h"
#include "fixtures/Fixtures.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A program file that a search may find (or, not runnable, must pass over).
fs::path MakeProgram(const fs::path& file, bool runnable = true) {
    WriteBytes(file, BytesOf("#!/bin/sh\n"));
    // The conditional binds looser than the bitwise or, so a program that is not runnable gets
    // owner read and write, and no execute bit for anyone.
    fs::permissions(file, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return file;
}

// A game folder named `name` holding GP2.EXE and the other files given, and a folder `bin`
// with a dosbox in it.
struct PlayWorld {
    // Must stay the first member: the three paths below are initialised from it, and members are
    // initialised in the order of declaration.
    TempDir root;
    fs::path game;
    fs::path bin = root / "bin";
    fs::path data = root / "data";

    explicit PlayWorld(const std::string& name = "game", const std::vector<std::string>& files = {})
        : game(root / name) {
        WriteBytes(game / "GP2.EXE", BytesOf("exe"));
        for (const std::string& file : files) {
            // A name may hold a slash: gp2lap.exe/readme.txt makes gp2lap.exe a folder, since
            // WriteBytes is relied on to create missing parents.
            WriteBytes(game / file, BytesOf("more"));
        }
        MakeProgram(bin / "dosbox");
    }
    app::TPlayPlan Plan(const std::string& emulator = {}) const {
        // The search path is just the bin folder, so a dosbox installed on the machine running the
        // tests cannot change the result.
        return app::PlanPlay(game.string(), emulator, data, bin.string());
    }
};

} // namespace

TEST(Play, TheConfigurationMountsTheGameFolderQuotedAndStartsGp2LapWhenTheFolderHasIt) {
    const struct {
        const char* name;
        std::string folder;
        std::vector<std::string> files;
        std::string program;
    } cases[] = {
        {"no GP2Lap: GP2.EXE", "game", {}, "GP2.EXE"},
        {"GP2Lap in lower case", "game", {"gp2lap.exe"}, "GP2LAP.EXE"},
        {"GP2Lap in mixed case", "game", {"Gp2Lap.Exe"}, "GP2LAP.EXE"},
        {"a folder, not a program, named gp2lap.exe", "game", {"gp2lap.exe/readme.txt"}, "GP2.EXE"},
        {"a blank in the folder's path", "Grand Prix 2", {"GP2LAP.EXE"}, "GP2LAP.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayWorld world(c.folder, c.files);
        const app::TPlayPlan plan = world.Plan();
        // The plan is expected to carry the resolved path, which differs from world.game when the
        // temporary folder is reached through a symbolic link.
        const std::string root = fs::canonical(world.game).string();
        EXPECT_EQ(plan.Program, c.program);
        // Only the end of the configuration is pinned. For the last case it mounts the path ending
        // in Grand Prix 2 inside quotes, then runs GP2LAP.EXE and exit.
        EXPECT_TRUE(plan.Configuration.ends_with("[autoexec]\nmount c \"" + root + "\"\nc:\n" + c.program + "\nexit\n"))
            << plan.Configuration;
        EXPECT_EQ(plan.Emulator, world.bin / "dosbox");
        EXPECT_EQ(plan.Name, "DOSBox");
        EXPECT_EQ(plan.ConfFile, world.data / "dosbox-gp2.conf");
        EXPECT_EQ(plan.Arguments, (std::vector<std::string>{"-conf", plan.ConfFile.string()}));
        EXPECT_FALSE(fs::exists(plan.ConfFile)) << "a plan writes nothing";
    }
}

TEST(Play, TheConfiguredEmulatorWinsAndAMissingOneIsSaid) {
    const TempDir dir;
    const fs::path first = dir / "first";
    const fs::path second = dir / "second";
    MakeProgram(first / "dosbox", false); // not runnable: passed over
    MakeProgram(second / "dosbox");
    MakeProgram(second / "dosbox-x");
    const fs::path staging = MakeProgram(dir / "staging/dosbox-staging");
    // Three entries, two of them useless: the first folder's dosbox is not runnable and the middle
    // entry is relative, so a search has to reach the third.
    const std::string path = (first.string() + ":relative:" + second.string());

    EXPECT_EQ(app::FindEmulator("", path), second / "dosbox");
    EXPECT_EQ(app::FindEmulator(staging.string(), path), staging);
    EXPECT_EQ(app::FindEmulator("dosbox-x", path), second / "dosbox-x");
    // With no emulator set, a fruitless search gives an empty result. A set one that cannot be
    // found raises an error naming it, as the checks further down expect.
    EXPECT_EQ(app::FindEmulator("", first.string()), std::nullopt);
    EXPECT_EQ(app::FindEmulator("", ""), std::nullopt);
    // An empty or relative entry of PATH never runs what the current folder holds.
    EXPECT_EQ(app::FindEmulator("", ":."), std::nullopt);
    EXPECT_TRUE(Contains(ErrorOf([&] { app::FindEmulator((dir / "none/dosbox").string(), path); }),
                         (dir / "none/dosbox").string() + " set in the settings"));
    EXPECT_TRUE(Contains(ErrorOf([&] { app::FindEmulator("dosbox-nowhere", path); }), "dosbox-nowhere"));
    EXPECT_EQ(app::EmulatorName(staging), "dosbox-staging");

    const PlayWorld world;
    EXPECT_EQ(world.Plan(staging.string()).Emulator, staging);
    // PlanPlay turns the empty search result into an error with a fixed text.
    EXPECT_EQ(ErrorOf([&] { app::PlanPlay(world.game.string(), "", world.data, first.string()); }),
              app::kEmulatorMissingMessage);
}

TEST(Play, AGameFolderDosBoxCannotMountIsRefusedNamingIt) {
    // The path stands between double quotes on one line of the configuration: a quote would end it
    // early and a line break would split the line.
    for (const std::string name : {"quote\"d", "line\nbreak", "100%"}) {
        SCOPED_TRACE(name);
        const PlayWorld world(name);
        const std::string error = ErrorOf([&] { world.Plan(); });
        EXPECT_TRUE(Contains(error, "DOSBox cannot mount the game folder " + fs::canonical(world.game).string()))
            << error;
    }
    EXPECT_EQ(app::DosPathProblem("/home/me/Grand Prix 2 (1996)/gp2"), std::nullopt);

    const TempDir dir;
    WriteBytes(dir / "game/readme.txt", BytesOf("no game here"));
    // The search path is empty too, yet the error is about GP2.EXE: the missing game is what gets
    // reported.
    EXPECT_TRUE(Contains(ErrorOf([&] { app::PlanPlay((dir / "game").string(), "", dir / "data", ""); }),
                         "GP2.EXE not found"));
}

// While the game runs every change is refused in the holder's words, in this process at once
// and in another (which cannot ask this one) from the note the holder leaves in the folder.
TEST(Play, WhileTheGameRunsChangesAreRefusedNamingTheRunningGame) {
    const PlayWorld world;
    const io::GameFolder game(world.game.string());
    const fs::path note = game.Root() / io::kHolderNoteName;
    {
        // The hold lasts as long as this object, so the enclosing braces decide when the game
        // counts as finished.
        const app::TPlayRun run = app::PrepareRun(world.Plan(), std::time(nullptr));
        EXPECT_TRUE(run.Refusal.starts_with("The game is running in DOSBox (started by Circuiteer at ")) << run.Refusal;
        EXPECT_EQ(io::ReadWholeFile(run.Plan.ConfFile), BytesOf(run.Plan.Configuration));
        EXPECT_EQ(ErrorOf([&] { game.Lock(); }), run.Refusal);
        EXPECT_EQ(io::ReadWholeFile(note), BytesOf(run.Refusal));
    }
    EXPECT_FALSE(fs::exists(note)) << "the note goes with the hold";
    // The lock returned here is dropped at the end of the statement, so it does not block the
    // steps that follow.
    EXPECT_NO_THROW(game.Lock());

    // Another process's hold: its lock, its note.
    WriteBytes(note, BytesOf("The game is running in dosbox-x (started by Circuiteer at 20:15): ..."));
    {
        // Taken directly on the folder, without PrepareRun, so the only words about this holder
        // are those in the note written above.
        const std::optional<io::FolderLock> other = io::FolderLock::TryAcquire(game.Root());
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(ErrorOf([&] { game.Lock(std::chrono::milliseconds(100)); }),
                  "The game is running in dosbox-x (started by Circuiteer at 20:15): ...");
    }
    // A note whose holder is gone is left over: the next taker of the lock removes it.
    EXPECT_NO_THROW(game.Lock());
    EXPECT_FALSE(fs::exists(note));
    // Without a note, another holder is an ordinary change.
    {
        const std::optional<io::FolderLock> other = io::FolderLock::TryAcquire(game.Root());
        EXPECT_TRUE(Contains(ErrorOf([&] { game.Lock(std::chrono::milliseconds(100)); }),
                             "is being changed by another Circuiteer"));
    }
}

TEST(Play, TheEmulatorSettingIsATenthLineOfConfigIniOnlyWhenSet) {
    const TempDir dir;
    const gp2exe::TGp2Offsets offsets{1, 2, 3, 0, 4};
    // Nine lines with CRLF ends: the heading, the game folder, three zeros from the default
    // values, then the offsets 1, 2, 3 and 4.
    const std::string nine = "// Don't change this file !!\r\n/gp2/\r\n0\r\n0\r\n0\r\n1\r\n2\r\n3\r\n4\r\n";
    app::TConfigValues values;
    values.GameDir = "/gp2/";
    app::WriteConfig(dir / "config.ini", values, offsets);
    EXPECT_EQ(io::ReadWholeFile(dir / "config.ini"), BytesOf(nine));

    values.Emulator = "/opt/dosbox staging/dosbox";
    app::WriteConfig(dir / "config.ini", values, offsets);
    EXPECT_EQ(io::ReadWholeFile(dir / "config.ini"), BytesOf(nine + "Emulator=/opt/dosbox staging/dosbox\r\n"));
    app::TConfigValues read;
    gp2exe::TGp2Offsets readOffsets;
    RecordingMessages messages;
    app::ReadConfig(dir / "config.ini", read, readOffsets, messages);
    EXPECT_EQ(read, values);

    WriteBytes(dir / "config.ini", BytesOf(nine + "something else\r\n"));
    app::ReadConfig(dir / "config.ini", read, readOffsets, messages);
    // The same object still held the emulator from the earlier read, so this also shows that
    // reading clears the setting when the tenth line is something else.
    EXPECT_EQ(read.Emulator, "");
}
