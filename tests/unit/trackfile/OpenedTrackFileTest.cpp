// The command line's info reads a track file's preview and its layout through one opened file
// (io::OpenedFile): the head is read once, with the offsets table after it, and handed to the
// layout. These tests hold that reading to what each reader gives on its own.
#include "fixtures/Fixtures.h"
#include "io/Errors.h"
#include "io/OpenedFile.h"
#include "sandbox/Sandbox.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace circuiteer::trackfile {
namespace {

using fixtures::TempDir;
using fixtures::WriteBytes;

// What a preview and a measured layout say of a file.
struct TRead {
    TGp2Info Preview;
    std::vector<std::string> Messages;
    double LengthMeters = 0;
    std::string LayoutError;
};

// The preview and the layout's length of `file`: a path (each reader opens it on its own) or
// an io::OpenedFile (one open for both).
template <typename File> TRead ReadBoth(File& file) {
    TRead read;
    fixtures::RecordingMessages messages;
    ReadPreviewInfo(file, read.Preview, messages);
    read.Messages = messages.Texts();
    read.LayoutError = fixtures::ErrorOf(
        [&] { read.LengthMeters = ReadTrackLayoutFile(file, LayoutDetail::Measure).LengthMeters; });
    return read;
}
TRead ReadOnItsOwn(const std::filesystem::path& file) { return ReadBoth(file); }
TRead ReadThroughOneOpen(io::OpenedFile& file) { return ReadBoth(file); }

void PutByte(io::Bytes& file, std::size_t at, char value) {
    file[at] = static_cast<std::uint8_t>(value);
}

} // namespace

TEST(OpenedTrackFile, OneOpenGivesWhatThePreviewAndTheLayoutGiveOnTheirOwn) {
    const io::Bytes imola = sandbox::BuildTrackFile(3);
    io::Bytes withBlock = imola;
    const std::string block = "#GP2INFO|Name|Le Mans|Country|France|Laps|24|#";
    std::copy(block.begin(), block.end(), withBlock.begin());
    // A name that runs to the offsets table, where a byte is "|": keys and values stop at 4096,
    // although the head read takes the table with it.
    io::Bytes intoTable = imola;
    const std::string open = "#GP2INFO|Name|";
    std::copy(open.begin(), open.end(), intoTable.begin());
    std::fill(intoTable.begin() + static_cast<std::ptrdiff_t>(open.size()),
              intoTable.begin() + 4096, 'N');
    PutByte(intoTable, 4097, '|');
    struct Case {
        const char* what;
        io::Bytes bytes;
        const char* name;       // the preview's
        const char* layoutSays; // "" for a layout that reads
    };
    const std::vector<Case> cases = {
        {"a known track", imola, "Imola", ""},
        {"an info block", withBlock, "Le Mans", ""},
        {"a name running into the offsets table", intoTable, "", ""},
        {"a file cut inside its offsets table", io::Bytes(imola.begin(), imola.begin() + 4120), "",
         "too short for a track's offsets table (4120 bytes)"},
        {"a file cut just after its offsets table", io::Bytes(imola.begin(), imola.begin() + 4130),
         "", "too short for a track's offsets table (4130 bytes)"},
        {"a file of five bytes", io::Bytes(imola.begin(), imola.begin() + 5), "", "too short"},
        {"a file of 62,001 bytes", io::Bytes(62001, 0), "", "too large for a track file"},
    };
    TempDir dir;
    const std::filesystem::path file = dir / "t.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file, c.bytes);
        const TRead alone = ReadOnItsOwn(file);
        io::OpenedFile opened = io::OpenedFile::Open(file, true);
        const TRead shared = ReadThroughOneOpen(opened);
        EXPECT_EQ(shared.Preview, alone.Preview);
        EXPECT_EQ(shared.Messages, alone.Messages);
        EXPECT_EQ(shared.LengthMeters, alone.LengthMeters);
        EXPECT_EQ(shared.LayoutError, alone.LayoutError);
        EXPECT_EQ(shared.Preview.Name, c.name);
        if (*c.layoutSays == '\0') {
            EXPECT_EQ(shared.LayoutError, "");
            EXPECT_GT(shared.LengthMeters, 1000);
        } else {
            EXPECT_NE(shared.LayoutError.find(c.layoutSays), std::string::npos)
                << shared.LayoutError;
        }
    }
    EXPECT_EQ(ReadOnItsOwn(dir / "missing.dat").Preview, TGp2Info{});

    // The offsets table comes from the preview's head read: the layout does not read it again.
    WriteBytes(file, imola);
    io::OpenedFile opened = io::OpenedFile::Open(file, true);
    TGp2Info preview;
    fixtures::RecordingMessages quiet;
    ReadPreviewInfo(opened, preview, quiet);
    io::Bytes moved = imola;
    std::fill(moved.begin() + 4112, moved.begin() + 4116,
              0xFF); // a track data pointer out of the file
    WriteBytes(file, moved);
    EXPECT_DOUBLE_EQ(ReadTrackLayoutFile(opened, LayoutDetail::Measure).LengthMeters,
                     ReadTrackLayout(imola, LayoutDetail::Measure).LengthMeters);
}

// The size is what the look at the open file said; a file cut shorter before its reading is
// read beyond its end, said by the preview and raised by the layout, as ByteFile's reads do.
TEST(OpenedTrackFile, AFileCutShorterAfterItsOpeningIsReadBeyondItsEnd) {
    TempDir dir;
    const std::filesystem::path file = dir / "t.dat";
    for (const std::uintmax_t cutTo : {std::uintmax_t{4120}, std::uintmax_t{100}}) {
        SCOPED_TRACE(cutTo);
        WriteBytes(file, sandbox::BuildTrackFile(3));
        io::OpenedFile opened = io::OpenedFile::Open(file, true);
        std::filesystem::resize_file(file, cutTo);
        const TRead read = ReadThroughOneOpen(opened);
        const std::string beyond = "Read beyond end of file: " + file.string();
        EXPECT_EQ(read.Preview, TGp2Info{});
        EXPECT_EQ(read.Messages, std::vector<std::string>{beyond});
        EXPECT_EQ(read.LayoutError, beyond);
    }
}

} // namespace circuiteer::trackfile
