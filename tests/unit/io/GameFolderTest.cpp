#include "app/GameOperations.h"
#include "fixtures/Fixtures.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "sandbox/Sandbox.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {

// Two game folders side by side (one with its executable in lower case, one nested in a
// folder of the player's), and a folder of the player's own outside both.
struct Tree {
    TempDir root;
    std::filesystem::path a = root / "games/a";
    std::filesystem::path b = root / "mine/b";
    std::filesystem::path own = root / "mine/tracks";

    Tree() {
        WriteBytes(a / "GP2.EXE", BytesOf("exe"));
        WriteBytes(a / "circuits/f1ct01.dat", BytesOf("track"));
        WriteBytes(b / "gp2.exe", BytesOf("exe"));
        WriteBytes(b / "circuits/f1ct02.dat", BytesOf("track"));
        WriteBytes(own / "x.dat", BytesOf("mine"));
        WriteBytes(a / "CIRCBACK/GP2.EXE", BytesOf("exe, kept")); // the backup folder after a first change
        WriteBytes(a / "CIRCBACK/circuits/f1ct09.dat", BytesOf("track, kept"));
        std::filesystem::create_symlink(own / "x.dat", a / "circuits/out.dat");     // game -> outside
        std::filesystem::create_symlink(a / "circuits/f1ct01.dat", own / "in.dat"); // outside -> game
        std::filesystem::create_symlink(a, root / "alias");                          // the game by another name
    }
    std::string Real(const std::filesystem::path& p) const { return std::filesystem::canonical(p).string(); }
};

} // namespace

TEST(LocateWriteTarget, FindsTheGameFolderAFileLiesInWhicheverWayItIsNamed) {
    const Tree t;
    struct Case {
        const char* name;
        std::string configured;
        std::filesystem::path file;
        std::string game; // expected; empty: the player's own file
    };
    const std::vector<Case> cases = {
        {"configured game", t.a.string(), t.a / "circuits/f1ct01.dat", t.Real(t.a)},
        {"no game configured: nearest GP2.EXE", "", t.a / "circuits/f1ct01.dat", t.Real(t.a)},
        {"another game than the configured one", t.a.string(), t.b / "circuits/f1ct02.dat", t.Real(t.b)},
        {"gp2.exe in lower case", "", t.b / "circuits/new.dat", t.Real(t.b)},
        {"the game through a linked folder", "", t.root / "alias/circuits/f1ct01.dat", t.Real(t.a)},
        {"configured by its link", (t.root / "alias").string(), t.a / "circuits/f1ct01.dat", t.Real(t.a)},
        {"a link outside leading into the game", "", t.own / "in.dat", t.Real(t.a)},
        {"the player's own file", t.a.string(), t.own / "x.dat", ""},
        {"relative dots", "", t.own / "../b/circuits/f1ct02.dat", t.Real(t.b)},
        // Its kept GP2.EXE makes the backup folder no game of its own: a file there is the
        // game's, and the game's changes refuse to write it.
        {"a backup, named without --game", "", t.a / "CIRCBACK/circuits/f1ct09.dat", t.Real(t.a)},
    };
    for (const Case& c : cases) {
        const io::TWriteTarget target = io::LocateWriteTarget(c.configured, c.file);
        EXPECT_EQ(target.GameDir, c.game) << c.name;
        EXPECT_EQ(target.Real, std::filesystem::weakly_canonical(c.file)) << c.name;
    }
}

TEST(LocateWriteTarget, ALinkFromAGameFolderToOutsideIsRefusedNamingIt) {
    const Tree t;
    for (const std::string& configured : {t.a.string(), std::string()}) {
        const std::string error = ErrorOf([&] { io::LocateWriteTarget(configured, t.a / "circuits/out.dat"); });
        EXPECT_NE(error.find((t.a / "circuits/out.dat").string() + " lies in the game folder"), std::string::npos)
            << error;
        EXPECT_NE(error.find("is a link that leads outside it"), std::string::npos) << error;
    }
}

// Every writer of a file the player names goes through one function: a game's file under the
// game's lock and transaction (with its first backup), a link out of a game refused, the
// player's own file written where named.
TEST(WritePlayerFile, WritesAGamesFileAsAGameFileWhicheverDoorItCameBy) {
    const Tree t;
    RecordingMessages messages;
    // No game configured: the game is found above the file, and the first change backs it up.
    ASSERT_TRUE(app::WritePlayerFile("", t.a / "circuits/f1ct01.dat", BytesOf("new"), false, messages, {}));
    EXPECT_EQ(io::ReadWholeFile(t.a / "circuits/f1ct01.dat"), BytesOf("new"));
    EXPECT_EQ(io::ReadWholeFile(t.a / "CIRCBACK/circuits/f1ct01.dat"), BytesOf("track"));

    // A link out of the game: refused, the file outside untouched.
    EXPECT_FALSE(app::WritePlayerFile("", t.a / "circuits/out.dat", BytesOf("evil"), false, messages, {}));
    EXPECT_EQ(io::ReadWholeFile(t.own / "x.dat"), BytesOf("mine"));
    EXPECT_NE(messages.Texts().back().find("is a link that leads outside it"), std::string::npos);

    // The player's own file: written where named, no backup anywhere.
    ASSERT_TRUE(app::WritePlayerFile(t.a.string(), t.own / "x.dat", BytesOf("own"), false, messages, {}));
    EXPECT_EQ(io::ReadWholeFile(t.own / "x.dat"), BytesOf("own"));
    EXPECT_FALSE(std::filesystem::exists(t.own / "CIRCBACK"));
}

TEST(WritePlayerFile, WaitsForTheGamesLockThenRefuses) {
    const Tree t;
    const io::GameFolder game(t.a.string());
    const io::FolderLock held = game.Lock();
    RecordingMessages messages;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(app::WritePlayerFile("", t.a / "circuits/f1ct01.dat", BytesOf("new"), false, messages, {}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_NE(messages.Texts().front().find("is being changed by another Circuiteer"), std::string::npos);
    EXPECT_EQ(io::ReadWholeFile(t.a / "circuits/f1ct01.dat"), BytesOf("track"));
}
