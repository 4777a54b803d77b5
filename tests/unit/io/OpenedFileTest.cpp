#include "io/OpenedFile.h"
#include "fixtures/Fixtures.h"
#include "io/Errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {

io::Bytes Copy(std::span<const std::uint8_t> bytes) {
    return io::Bytes(bytes.begin(), bytes.end());
}

} // namespace

TEST(OpenedFile, HandsARegionReadOnceToTheReadersAfterAndNothingOutsideTheFile) {
    TempDir dir;
    const std::filesystem::path file = dir / "f.bin";
    WriteBytes(file, BytesOf("0123456789"));
    io::OpenedFile opened = io::OpenedFile::Open(file);
    ASSERT_TRUE(opened.IsOpen());
    ASSERT_TRUE(opened.Status() && opened.Status()->IsFile());
    EXPECT_EQ(opened.Size(), 10);
    EXPECT_EQ(Copy(opened.Region(2, 5)), BytesOf("23456"));

    // The file changes under the open file: bytes inside the region read before come from it,
    // the others are read now.
    WriteBytes(file, BytesOf("abcdefghij"));
    EXPECT_EQ(Copy(opened.Region(3, 2)), BytesOf("34"));
    EXPECT_EQ(Copy(opened.Region(6, 3)), BytesOf("ghi"));
    EXPECT_EQ(Copy(opened.Region(10, 0)), io::Bytes{});

    const std::string beyond = "Read beyond end of file: " + file.string();
    EXPECT_EQ(ErrorOf([&] { opened.Region(8, 3); }), beyond);
    EXPECT_EQ(ErrorOf([&] { opened.Region(-1, 1); }), beyond);
    EXPECT_EQ(ErrorOf([&] { opened.Region(11, 0); }), beyond);
}

TEST(OpenedFile, AFileCutShorterAfterItWasOpenedIsReadBeyondItsEnd) {
    TempDir dir;
    const std::filesystem::path file = dir / "f.bin";
    WriteBytes(file, io::Bytes(100, 7));
    io::OpenedFile opened = io::OpenedFile::Open(file, true);
    std::filesystem::resize_file(file, 50);
    EXPECT_EQ(opened.Size(), 100); // what the look at the open file said
    EXPECT_EQ(ErrorOf([&] { opened.Region(40, 20); }), "Read beyond end of file: " + file.string());
    EXPECT_EQ(Copy(opened.Region(0, 4)), io::Bytes(4, 7));
}

// What cannot be opened is kept with its open's error, said when its bytes are asked for; a
// name that is no regular file is not opened at all, and one that became a pipe after a
// listing saw a file is opened without waiting for a writer.
TEST(OpenedFile, WhatCannotBeOpenedSaysWhyWhenItsBytesAreAsked) {
    TempDir dir;
    WriteBytes(dir / "f.bin", BytesOf("0123456789"));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool listed;
        std::optional<io::sys::TFileStatus::TKind> kind; // nullopt: the name could not be looked at
        const char* says;
    };
    using Kind = io::sys::TFileStatus::TKind;
    const std::vector<Case> cases = {
        {"a missing file", dir / "missing", false, std::nullopt, "File not found: "},
        {"a missing file a listing named", dir / "missing", true, std::nullopt, "File not found: "},
        {"a folder", dir / "folder", false, Kind::Folder, "File access denied: "},
        {"a folder where a listing saw a file", dir / "folder", true, Kind::Folder,
         "File access denied: "},
        {"a pipe", dir / "pipe", false, Kind::Other, "File access denied: "},
        // Put where a listing saw a file: opened without waiting for a writer, then refused.
        {"a pipe where a listing saw a file", dir / "pipe", true, Kind::Other, "File access denied: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::OpenedFile opened = io::OpenedFile::Open(c.path, c.listed);
        EXPECT_FALSE(opened.IsOpen());
        EXPECT_EQ(opened.Status().has_value(), c.kind.has_value());
        if (c.kind && opened.Status()) {
            EXPECT_EQ(opened.Status()->Kind, *c.kind);
        }
        EXPECT_EQ(opened.Size(), 0);
        const std::string error = c.says + c.path.string();
        EXPECT_EQ(ErrorOf([&] { opened.ThrowUnlessOpen(); }), error);
        EXPECT_EQ(ErrorOf([&] { opened.Region(0, 1); }), error);
    }
}
