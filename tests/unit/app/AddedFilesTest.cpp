#include "app/GameOperations.h"
#include "fixtures/Fixtures.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using fixtures::BytesOf;
using fixtures::GameCopy;
using fixtures::RecordingMessages;
using fixtures::SandboxGame;

namespace {

const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}


// One change of the game, as an operation plans it: `content` for each name.
void Change(const std::filesystem::path& root, const std::map<std::string, io::Bytes>& files) {
    io::GameFolder game(root.string() + "/");
    io::FolderLock lock = game.Lock();
    io::GameChanges changes(game);
    for (const auto& [name, content] : files) {
        changes.Replace(game.ResolveForWrite(name), content);
    }
    changes.Commit(lock);
}

} // namespace

// A file Circuiteer adds is listed, never backed up, and goes again with a restore, which
// leaves the game as it was before the first change, file by file; a file it replaced comes
// back from its backup.
TEST(AddedFiles, RestoreRemovesWhatWasAddedAndPutsBackWhatWasReplaced) {
    GameCopy game(Template().Path());
    const auto before = fixtures::GameFilesWithoutBackups(game.Path());
    Change(game.Path(), {{"gamejams\\newtrk1.jam", BytesOf("a JAM the game lacked")},
                         {"gamejams\\brabgnd.jam", BytesOf("another JAM of the same name")}});
    // A second change of the added file keeps it an added file: no backup of it appears.
    Change(game.Path(), {{"gamejams\\newtrk1.jam", BytesOf("the JAM changed again")},
                         {"circuits\\newer.dat", BytesOf("a second file added")}});
    EXPECT_FALSE(std::filesystem::exists(game / "CIRCBACK/gamejams/newtrk1.jam"));
    EXPECT_TRUE(std::filesystem::exists(game / "CIRCBACK/gamejams/brabgnd.jam"));
    const io::TAddedList added = io::ReadAddedList(io::GameFolder(game.GameDir()));
    EXPECT_EQ(added.Names, (std::vector<std::string>{"gamejams/newtrk1.jam", "circuits/newer.dat"}));
    EXPECT_TRUE(added.Problems.empty());

    RecordingMessages messages;
    EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 3);
    EXPECT_EQ(fixtures::GameFilesWithoutBackups(game.Path()), before);
    EXPECT_FALSE(std::filesystem::exists(game / "CIRCBACK" / io::kAddedListName));
    ASSERT_EQ(messages.log.size(), 2u);
    // The files, then the question naming how many and where.
    EXPECT_NE(messages.log[0].text.find("Remove, as Circuiteer added them to the game:\n\r  gamejams/newtrk1.jam\n\r  "
                                        "circuits/newer.dat\n\rRestore 3 files in " +
                                        std::filesystem::canonical(game.Path()).string() + "?"),
              std::string::npos)
        << messages.log[0].text;
    EXPECT_EQ(messages.log[1].text, "1 game file restored from " + (game.Path() / "CIRCBACK").string() +
                                        "\n\r2 added files removed");
}

// The list is trusted no more than a backup: a link where it should be, or a name in it that
// leads out of the game, refuses the restore (and any change that would add to the list).
TEST(AddedFiles, AListThatCannotBeTrustedRefusesTheRestoreAndNothingIsRemoved) {
    fixtures::TempDir outside;
    fixtures::WriteBytes(outside / "keep.txt", BytesOf("not the game's"));
    struct Case {
        std::string name;
        std::function<void(const GameCopy&)> arrange;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"name outside",
         [&](const GameCopy& g) { fixtures::WriteBytes(g / "CIRCBACK" / io::kAddedListName, BytesOf("../keep.txt\n")); },
         "names ../keep.txt, which is no file of the game"},
        {"list is a link",
         [&](const GameCopy& g) {
             fixtures::WriteBytes(outside / "list", BytesOf("GP2.EXE\n"));
             std::filesystem::create_directories(g / "CIRCBACK");
             std::filesystem::create_symlink(outside / "list", g / "CIRCBACK" / io::kAddedListName);
         },
         "is a link"},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        Change(game.Path(), {{"gamejams\\newtrk1.jam", BytesOf("added")}});
        std::filesystem::remove(game / "CIRCBACK" / io::kAddedListName);
        c.arrange(game);
        const auto before = fixtures::DigestSnapshot(game.Path());
        RecordingMessages messages;
        EXPECT_EQ(app::RestoreGameFiles(game.GameDir(), messages), 0) << c.name;
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before) << c.name;
        ASSERT_EQ(messages.Errors().size(), 1u) << c.name;
        EXPECT_NE(messages.Errors()[0].find(c.problem), std::string::npos) << c.name << ": " << messages.Errors()[0];
        const std::string refused =
            fixtures::ErrorOf([&] { Change(game.Path(), {{"gamejams\\other.jam", BytesOf("added")}}); });
        EXPECT_NE(refused.find("nothing was written"), std::string::npos) << c.name << ": " << refused;
        EXPECT_FALSE(std::filesystem::exists(game / "gamejams/other.jam")) << c.name;
    }
}
