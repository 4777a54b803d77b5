/*
 * Exercises file access in temporary folders: reading and writing regions of an open ByteFile, the
 * error texts, the read-only rule, replacing a whole file, and reuse of content already read. A
 * replacement ends in a rename over the old file, so the tests look at what such a step could
 * lose: the mode, a link, or the old content after a failure. The fault point is state that
 * outlives the call and has to be cleared after use.
 */
#include "fixtures/Fixtures.h"
#include "io/AtomicFile.h"
#include "io/Transaction.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {


// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. When stat
// fails, the zeroed struct makes the result 0.
mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(ByteFile, ReadsAndWritesRegionsInsideTheFileOnly) {
    TempDir dir;
    WriteBytes(dir / "f.bin", BytesOf("0123456789"));
    io::ByteFile f = io::ByteFile::Open(dir / "f.bin", io::OpenMode::ReadWrite);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Read(2, 3), BytesOf("234"));
    // An empty read exactly at the end still counts as inside the file: 10 + 0 does not pass the
    // size of 10.
    EXPECT_EQ(f.Read(10, 0), io::Bytes{});
    f.Write(8, BytesOf("ab"));
    EXPECT_EQ(f.ReadAll(), BytesOf("01234567ab"));

    const std::string beyond = "Read beyond end of file: " + (dir / "f.bin").string();
    // 8 + 3 = 11 passes the size of 10, as does 9 + 2 for the write below, which is refused with
    // the same text.
    EXPECT_EQ(ErrorOf([&] { f.Read(8, 3); }), beyond);
    EXPECT_EQ(ErrorOf([&] { f.Read(-1, 1); }), beyond);
    EXPECT_EQ(ErrorOf([&] { f.Write(9, BytesOf("xy")); }), beyond);
    EXPECT_EQ(f.Size(), 10); // nothing was appended
}

TEST(ByteFile, OpenFailuresGiveTheStandardTextsAndTheFile) {
    TempDir dir;
    EXPECT_EQ(ErrorOf([&] { io::ByteFile::Open(dir / "missing", io::OpenMode::Read); }),
              "File not found: " + (dir / "missing").string());
    EXPECT_EQ(ErrorOf([&] { io::ByteFile::Open(dir.Path(), io::OpenMode::Read); }),
              "File access denied: " + dir.Path().string());
}

// Runs as root in CI: the refusal must come from our own rule, not from the system.
TEST(ByteFile, ReadOnlyFileCannotBeOpenedForWritingEvenByRoot) {
    TempDir dir;
    WriteBytes(dir / "ro.dat", BytesOf("data"));
    io::SetReadOnly(dir / "ro.dat");
    EXPECT_TRUE(io::IsReadOnly(dir / "ro.dat"));
    EXPECT_EQ(ErrorOf([&] { io::ByteFile::Open(dir / "ro.dat", io::OpenMode::ReadWrite); }),
              "File access denied: " + (dir / "ro.dat").string());
    EXPECT_EQ(io::ByteFile::Open(dir / "ro.dat", io::OpenMode::Read).ReadAll(), BytesOf("data"));
    // A rename needs write permission on the folder, not on the file, so the replacement has to
    // check the read-only mark itself.
    EXPECT_EQ(ErrorOf([&] { io::ReplaceFileContent(dir / "ro.dat", BytesOf("new")); }),
              "File access denied: " + (dir / "ro.dat").string());

    io::ClearReadOnly(dir / "ro.dat");
    EXPECT_FALSE(io::IsReadOnly(dir / "ro.dat"));
    EXPECT_NO_THROW(io::ByteFile::Open(dir / "ro.dat", io::OpenMode::ReadWrite));
}

TEST(ReplaceFileContent, ReplacesWholeContentAndKeepsPermissions) {
    TempDir dir;
    WriteBytes(dir / "GP2.EXE", BytesOf("old content"));
    ::chmod((dir / "GP2.EXE").c_str(), 0640);
    io::ReplaceFileContent(dir / "GP2.EXE", BytesOf("new"));
    EXPECT_EQ(io::ReadWholeFile(dir / "GP2.EXE"), BytesOf("new"));
    // The content arrives in a new file with a mode of its own, so 0640 has to be carried over to
    // it.
    EXPECT_EQ(ModeOf(dir / "GP2.EXE"), 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ReplaceFileContent, ReplacesTheTargetOfALink) {
    TempDir dir;
    WriteBytes(dir / "real.sav", BytesOf("old"));
    std::filesystem::create_symlink(dir / "real.sav", dir / "link.sav");
    io::ReplaceFileContent(dir / "link.sav", BytesOf("new"));
    // Renaming over the link's own name would turn it into a plain file and leave real.sav with
    // the old content.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.sav"));
    EXPECT_EQ(io::ReadWholeFile(dir / "real.sav"), BytesOf("new"));
}

TEST(ReplaceFileContent, AFailureBeforeTheCommitLeavesTheOldFile) {
    TempDir dir;
    WriteBytes(dir / "f1gstate.sav", BytesOf("precious"));
    for (int step = 1; step <= 3; ++step) { // the write, the flush, the rename
        io::SetFaultPointForTesting(io::TFaultPoint{step, io::FaultAction::Fail});
        EXPECT_EQ(ErrorOf([&] { io::ReplaceFileContent(dir / "f1gstate.sav", BytesOf("garbage")); }),
                  step == 3 ? "I/O error 5" : "I/O error 5: " + (dir / "f1gstate.sav").string());
    }
    // Left armed, the fault could hit the file operations of a later test.
    io::SetFaultPointForTesting(std::nullopt);
    EXPECT_EQ(io::ReadWholeFile(dir / "f1gstate.sav"), BytesOf("precious"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Inside an operation a settled file is read once; every change after that read is seen, and a
// file written in the last moments is never taken from memory (its times may not move again).
TEST(ReadWholeFile, AnOperationReadsASettledFileOnceAndSeesEveryChange) {
    TempDir dir;
    const auto rewrite = [](const std::filesystem::path& file, const char* text) {
        // Opening with both in and out does not truncate, so the file keeps its identity and size
        // and only its times can reveal the change.
        std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out << text; // in place: same file, same size
    };
    WriteBytes(dir / "settled.dat", BytesOf("aaaa"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    // Has to be written after the sleep: settled.dat is then over three seconds old while this
    // file is new.
    WriteBytes(dir / "fresh.dat", BytesOf("cccc"));
    io::TFolderListings operation;
    EXPECT_EQ(io::ReadWholeFile(dir / "settled.dat"), BytesOf("aaaa"));
    EXPECT_EQ(io::ReadWholeFile(dir / "settled.dat"), BytesOf("aaaa"));
    EXPECT_EQ(operation.Reused(), 1);
    rewrite(dir / "settled.dat", "bbbb");
    EXPECT_EQ(io::ReadWholeFile(dir / "settled.dat"), BytesOf("bbbb"));

    EXPECT_EQ(io::ReadWholeFile(dir / "fresh.dat"), BytesOf("cccc"));
    rewrite(dir / "fresh.dat", "dddd");
    EXPECT_EQ(io::ReadWholeFile(dir / "fresh.dat"), BytesOf("dddd"));
    // Still 1: the only reuse was the second read of the unchanged settled.dat.
    EXPECT_EQ(operation.Reused(), 1);
}
