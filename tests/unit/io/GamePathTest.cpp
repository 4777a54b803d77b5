#include "fixtures/Fixtures.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/Transaction.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

TEST(ResolveGamePath, MatchesEachComponentRegardlessOfCase) {
    TempDir dir;
    WriteBytes(dir / "CIRCUITS/F1CT01.DAT", BytesOf("x"));
    WriteBytes(dir / "gp2.exe", BytesOf("x"));
    EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "circuits\\f1ct01.dat"), dir / "CIRCUITS/F1CT01.DAT");
    EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "GP2.EXE"), dir / "gp2.exe");
    EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "Circuits/F1ct01.dat"), dir / "CIRCUITS/F1CT01.DAT");
    // The exact name wins; a missing name is kept as given so it can be created or reported.
    WriteBytes(dir / "GP2.EXE", BytesOf("y"));
    EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "GP2.EXE"), dir / "GP2.EXE");
    EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "circuits\\new.dat"), dir / "CIRCUITS/new.dat");
}

TEST(ResolveGamePath, GameRelativeNamesNeverLeaveTheGameDirectory) {
    using namespace std::string_view_literals;
    for (std::string_view name : {"..\\GP2.EXE"sv, "circuits\\..\\..\\x.dat"sv, "/etc/passwd"sv,
                                  "C:\\GP2\\GP2.EXE"sv, "\\GP2.EXE"sv, ""sv, "..\0x"sv, "f1ct01.dat\0junk"sv}) {
        EXPECT_FALSE(io::IsSafeGameRelativeName(name)) << name;
        EXPECT_THROW(io::ResolveGamePath("/game/", name), io::IoError) << name;
    }
    EXPECT_TRUE(io::IsSafeGameRelativeName("circuits\\f1ct01.dat"));
    EXPECT_TRUE(io::IsSafeGameRelativeName("gamejams\\a..b.jam"));
}

TEST(ResolveTrackFilePath, CompleteNamesAreKeptAndOthersGoUnderTheGameDirectory) {
    TempDir dir;
    WriteBytes(dir / "tracks/Zand.dat", BytesOf("x"));
    EXPECT_EQ(io::ResolveTrackFilePath("/game/", "D:\\tracks\\x.dat"), std::filesystem::path("D:\\tracks\\x.dat"));
    EXPECT_EQ(io::ResolveTrackFilePath("/game/", "/home/p/x.dat"), std::filesystem::path("/home/p/x.dat"));
    EXPECT_EQ(io::ResolveTrackFilePath(dir.GameDir(), "TRACKS\\zand.dat"), dir / "tracks/Zand.dat");
}

// The one rule for "does this path lie in that folder", on text: dots and trailing separators
// resolved, links not followed, case counting, the folder itself not inside.
TEST(RelativeInside, TakesPathsAsTextStrictlyInsideTheFolder) {
    struct Case {
        const char* path;
        const char* folder;
        const char* inside; // "" when not inside
    };
    const std::vector<Case> cases = {
        {"/g/circuits/a.dat", "/g", "circuits/a.dat"},
        {"/g/a.dat", "/g/", "a.dat"},
        {"/g/sub/", "/g", "sub"},
        {"/g", "/g", ""},
        {"/g/", "/g", ""},
        {"/g/.", "/g", ""},
        {"/g/./x/../a.dat", "/g", "a.dat"},
        {"/g/../h/a.dat", "/g", ""},
        {"/g/x/../../g/a.dat", "/g", "a.dat"},
        {"/gx/a.dat", "/g", ""},
        {"/G/a.dat", "/g", ""},
        {"/h/a.dat", "/g", ""},
        {"g/a.dat", "/g", ""},
        {"/g/link/a.dat", "/g", "link/a.dat"}, // a link is not followed: pass real paths
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io::RelativeInside(c.path, c.folder), std::filesystem::path(c.inside)) << c.path << " in " << c.folder;
    }
}

TEST(FolderListings, AnOperationListsEachFolderOnceAndACommitForgetsTheListings) {
    TempDir dir;
    WriteBytes(dir / "CIRCUITS/F1CT01.DAT", BytesOf("x"));
    WriteBytes(dir / "GP2.EXE", BytesOf("x"));
    {
        io::TFolderListings listings;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "circuits\\f1ct01.dat"), dir / "CIRCUITS/F1CT01.DAT");
            EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "gp2.exe"), dir / "GP2.EXE");
        }
        EXPECT_EQ(listings.Listed(), 2); // the game folder and CIRCUITS
        // A name the transaction adds in another case is seen at once, not the listing's.
        io::TFileChange change;
        change.Target = dir / "CIRCUITS/f1ct02.dat";
        change.Content = BytesOf("y");
        io::CommitChanges(dir / "CIRCUITS", std::vector<io::TFileChange>{change});
        EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "CIRCUITS\\F1CT02.DAT"), dir / "CIRCUITS/f1ct02.dat");
    }
    // Within an operation two names differing only in case are still both seen: the first
    // in name order is taken and a writer is told of the other.
    WriteBytes(dir / "gp2.exe", BytesOf("y"));
    {
        io::TFolderListings listings;
        EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "Gp2.Exe"), dir / "GP2.EXE");
        const auto conflict = io::FindCaseConflict(dir.GameDir(), "gp2.EXE");
        ASSERT_TRUE(conflict.has_value());
        EXPECT_EQ(conflict->second, dir / "gp2.exe");
        EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "circuits\\missing.dat"), dir / "CIRCUITS/missing.dat");
    }
    std::filesystem::remove(dir / "gp2.exe");
    // Without listings in force every resolve looks again.
    std::filesystem::remove(dir / "GP2.EXE");
    WriteBytes(dir / "gp2.exe", BytesOf("x"));
    EXPECT_EQ(io::ResolveGamePath(dir.GameDir(), "GP2.EXE"), dir / "gp2.exe");
}

// Real paths within an operation (folders worked out once) are the ones the library gives.
TEST(RealPath, AgreesWithWeaklyCanonicalWithinAnOperationAndWithout) {
    TempDir dir;
    WriteBytes(dir / "game/circuits/a.dat", BytesOf("x"));
    WriteBytes(dir / "elsewhere/b.dat", BytesOf("x"));
    std::filesystem::create_symlink(dir / "elsewhere/b.dat", dir / "game/circuits/link.dat");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "game/jams");
    std::filesystem::create_symlink("../circuits/a.dat", dir / "game/circuits/rel.dat");
    const std::vector<std::filesystem::path> paths = {
        dir / "game/circuits/a.dat",       dir / "game/circuits/link.dat",  dir / "game/circuits/rel.dat",
        dir / "game/jams/b.dat",           dir / "game/jams/missing.dat",   dir / "game/circuits/",
        dir / "game/./circuits/../circuits/a.dat", dir / "game/missing/deeper/x.dat", dir / "game",
        dir / "game/circuits/a.dat/..",
    };
    io::TFolderListings operation;
    for (int round = 0; round < 2; ++round) { // the second round answers from what the first worked out
        for (const auto& path : paths) {
            std::error_code expectedError;
            const auto expected = std::filesystem::weakly_canonical(path, expectedError);
            std::error_code ec;
            EXPECT_EQ(io::RealPath(path, ec), expected) << path;
            EXPECT_EQ(static_cast<bool>(ec), static_cast<bool>(expectedError)) << path;
        }
    }
    // A link put in the place of a file in the same operation is followed.
    std::filesystem::remove(dir / "game/circuits/a.dat");
    std::filesystem::create_symlink(dir / "elsewhere/b.dat", dir / "game/circuits/a.dat");
    std::error_code ec;
    EXPECT_EQ(io::RealPath(dir / "game/circuits/a.dat", ec), std::filesystem::weakly_canonical(dir / "elsewhere/b.dat"));
}
