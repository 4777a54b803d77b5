/*
 * Checks how a GP2.EXE is recognised by its size and how the track file names are then read from
 * it. MakeExe writes a sandbox executable of a chosen size into an empty folder, DetectGp2Version
 * turns that size into offsets, and ReadGp2TrackFiles uses the offsets to fill a list of sixteen
 * names. Offsets and lists are often preset to marker values, so a test can tell "left alone" from
 * "cleared": failed detection must leave the offsets alone, a failed read must clear the list.
 */
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "sandbox/Sandbox.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::TempDir;

namespace {

// The defaults give the 'U' variant and the usual names, so a test states only what it varies. The
// variant matters for the 5702937 build, whose names offset depends on it.
void MakeExe(const TempDir& dir, std::int64_t size, bool variantU = true,
             std::array<std::string, 16> names = sandbox::TSandboxOptions::DefaultTrackFileNames()) {
    sandbox::TSandboxOptions options;
    options.ExeSize = size;
    options.VariantByteU = variantU;
    options.TrackFileNames = std::move(names);
    sandbox::WriteGp2Exe(dir / "GP2.EXE", options);
}


} // namespace

TEST(DetectGp2Version, RecognisesEveryKnownBuildBySize) {
    // Offsets are listed in the field order of TGp2Offsets, starting with names, laps and lengths.
    // In each row the lengths table lies 1989 bytes after the laps table, for instance 1953921 -
    // 1951932, which the loop checks as well.
    const struct {
        std::int64_t size;
        gp2exe::TGp2Offsets offsets;
    } builds[] = {
        {5707881, {5687337, 1951932, 1953921, 5661879, 5455040}},
        {5707113, {5686490, 1951960, 1953949, 5661502, 5455056}},
        {5705385, {5684786, 1951896, 1953885, 5661381, 5454992}},
        {5707369, {5686683, 1951896, 1953885, 5661834, 5454992}},
        {5706553, {5685991, 1951900, 1953889, 5661631, 5455008}},
        {5702937, {5682445, 1951848, 1953837, 5661256, 5454944}}, // variant byte 'U'
    };
    for (const auto& build : builds) {
        TempDir dir;
        MakeExe(dir, build.size);
        gp2exe::TGp2Offsets offsets;
        RecordingMessages messages;
        const gp2exe::TDetectResult result = gp2exe::DetectGp2Version(dir.GameDir(), offsets, messages);
        EXPECT_TRUE(result.Opened && result.Recognised) << build.size;
        EXPECT_EQ(offsets, build.offsets) << build.size;
        EXPECT_EQ(offsets.LengthsOffset - offsets.LapsOffset, 1989);
        EXPECT_TRUE(messages.log.empty());

        // Reading the first and last names through the detected offsets shows that they fit the
        // file, beyond matching the table above.
        gp2exe::Gp2TrackFileList list;
        gp2exe::ReadGp2TrackFiles(dir.GameDir(), offsets, list);
        EXPECT_EQ(list[0], "circuits\\f1ct01.dat") << build.size;
        EXPECT_EQ(list[15], "circuits\\f1ct16.dat") << build.size;
    }
}

// Size alone is not enough for this build: without the 'U' the names start one byte earlier, while
// the laps table stays where it is.
TEST(DetectGp2Version, TheVariantByteDecidesTheNamesOffsetOfThe5702937Build) {
    for (const bool u : {true, false}) {
        TempDir dir;
        MakeExe(dir, 5702937, u);
        gp2exe::TGp2Offsets offsets;
        RecordingMessages messages;
        gp2exe::DetectGp2Version(dir.GameDir(), offsets, messages);
        EXPECT_EQ(offsets.NamesOffset, u ? 5682445 : 5682444);
        EXPECT_EQ(offsets.LapsOffset, 1951848);
    }
}

TEST(DetectGp2Version, AnUnknownSizeChangesNothingAndSaysNothing) {
    // One byte above and one below a known size, and one far off, so only an exact match may
    // count. The file still opens, which keeps "unknown" apart from "missing".
    for (const std::int64_t size : {5707882, 5707880, 1000}) {
        TempDir dir;
        MakeExe(dir, size);
        gp2exe::TGp2Offsets offsets{1, 2, 3, 4, 5};
        RecordingMessages messages;
        const gp2exe::TDetectResult result = gp2exe::DetectGp2Version(dir.GameDir(), offsets, messages);
        EXPECT_TRUE(result.Opened);
        EXPECT_FALSE(result.Recognised);
        EXPECT_EQ(offsets, (gp2exe::TGp2Offsets{1, 2, 3, 4, 5}));
        EXPECT_TRUE(messages.log.empty());
    }
}

TEST(DetectGp2Version, AMissingExecutableIsReportedAsNotFound) {
    TempDir dir;
    gp2exe::TGp2Offsets offsets{1, 2, 3, 4, 5};
    RecordingMessages messages;
    EXPECT_FALSE(gp2exe::DetectGp2Version(dir.GameDir(), offsets, messages).Opened);
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error);
    EXPECT_EQ(messages.log[0].text, "GP2.EXE not found!");
    EXPECT_EQ(offsets, (gp2exe::TGp2Offsets{1, 2, 3, 4, 5}));
}

// On a case-sensitive file system, joining the folder and "GP2.EXE" would miss this file, so the
// lookup has to ignore case.
TEST(DetectGp2Version, FindsTheExecutableWhateverItsCase) {
    TempDir dir;
    sandbox::WriteGp2Exe(dir / "gp2.exe", sandbox::TSandboxOptions{});
    gp2exe::TGp2Offsets offsets;
    RecordingMessages messages;
    EXPECT_TRUE(gp2exe::DetectGp2Version(dir.GameDir(), offsets, messages).Recognised);
}

TEST(ReadGp2TrackFiles, ANonZeroGuardByteLeavesTheListEmpty) {
    TempDir dir;
    MakeExe(dir, 5707881);
    const gp2exe::TGp2Offsets offsets = *gp2exe::OffsetsForSize(5707881);
    // The byte two past TrackFilesOffset must be zero for the names to be read. Presetting the
    // list to "stale" shows that it is emptied and not just skipped.
    fixtures::Poke(dir / "GP2.EXE", offsets.TrackFilesOffset + 2, {0x01});
    gp2exe::Gp2TrackFileList list;
    list.fill("stale");
    gp2exe::ReadGp2TrackFiles(dir.GameDir(), offsets, list);
    for (const std::string& name : list) {
        EXPECT_TRUE(name.empty());
    }
}

TEST(ReadGp2TrackFiles, LongNamesAreCutToTwentyAndTheReadingStaysInStep) {
    TempDir dir;
    auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
    names[2] = "circuits\\longname12345.dat"; // 26 characters
    names[3] = "";
    MakeExe(dir, 5707881, true, names);
    gp2exe::Gp2TrackFileList list;
    gp2exe::ReadGp2TrackFiles(dir.GameDir(), *gp2exe::OffsetsForSize(5707881), list);
    // The cut keeps "circuits\" (9) and "longname123" (11). The six characters left over must
    // still be consumed, and the empty fourth name must still take its place, or the fifth would
    // not be f1ct05.dat.
    EXPECT_EQ(list[2], "circuits\\longname123");
    EXPECT_EQ(list[3], "");
    EXPECT_EQ(list[4], "circuits\\f1ct05.dat");
    EXPECT_EQ(list[15], "circuits\\f1ct16.dat");
}

TEST(ReadGp2TrackFiles, NothingIsReadWithoutAFileOrAnOffset) {
    TempDir dir;
    gp2exe::Gp2TrackFileList list;
    list.fill("stale");
    gp2exe::ReadGp2TrackFiles(dir.GameDir(), *gp2exe::OffsetsForSize(5707881), list);
    EXPECT_EQ(list[0], "");

    MakeExe(dir, 5707881);
    list.fill("stale");
    // The executable exists this time, so the unset offsets alone must stop the read. The list is
    // made stale again because the first call had already cleared it.
    gp2exe::ReadGp2TrackFiles(dir.GameDir(), gp2exe::TGp2Offsets{}, list); // unset offsets
    EXPECT_EQ(list[0], "");
}
