/*
 * Checks how the setup bytes of a track file are decoded, edited and written back, from
 * single-byte conversions up to whole files and a game folder. The pointer at offset 4116 plus
 * 4128 gives the place of the setup region, and the last four bytes of the file hold its check
 * words. The file tests build a sandbox track, read its setup through the app functions, change
 * some fields, export it and then inspect the raw bytes. An export must leave unrelated bytes
 * alone and the check words matching, and a refused one must leave the file as it was.
 */
#include "app/CcSetupOperations.h"
#include "app/PitStrategyOperations.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "io/GameFolder.h"
#include "model/KnownTracks.h"
#include "sandbox/Sandbox.h"
#include "trackfile/CcSetup.h"
#include "trackfile/InfoBlock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace circuiteer::trackfile {
namespace {

struct TConversionCase {
    int stored;
    int shown;
};

// The conversion adds 105 modulo 256 and its inverse subtracts it: 200 + 105 = 305 is shown as 49,
// and a shown 0 goes back to 151. The rows 151 and 255 are the two ends of the range that wraps.
TEST(CcSetupTest, WingAndGearBytesAreShown105Higher) {
    for (const TConversionCase c : {TConversionCase{0, 105}, {151, 0}, {200, 49}, {255, 104}}) {
        EXPECT_EQ(ShownFromStored(static_cast<std::uint8_t>(c.stored)), c.shown) << c.stored;
        EXPECT_EQ(StoredFromShown(static_cast<std::uint8_t>(c.shown)), c.stored) << c.shown;
    }
}

// The position is the byte minus 52 for 52 to 56; the neighbours 51 and 57 already give -1. That
// -1 is also what tells CompoundByte to return its second argument, so a byte outside the list
// survives a round trip.
TEST(CcSetupTest, CompoundBytesSelectListPositions) {
    const std::vector<std::pair<int, int>> cases = {{52, 0}, {53, 1}, {54, 2}, {55, 3}, {56, 4},
                                                    {51, -1}, {57, -1}, {0, -1}, {255, -1}};
    for (const auto& [stored, position] : cases) {
        EXPECT_EQ(CompoundPosition(static_cast<std::uint8_t>(stored)), position) << stored;
        if (position >= 0) {
            EXPECT_EQ(CompoundByte(position, 0), stored);
        }
    }
    EXPECT_EQ(CompoundByte(-1, 77), 77); // no selection keeps the byte read
}

TEST(CcSetupTest, RegionBytesDecodeAndEncodeOnlyInterpretedBytes) {
    std::array<std::uint8_t, kCcSetupRegionSize> region{};
    for (std::size_t i = 0; i < region.size(); ++i) {
        // Each byte carries its own offset, so a field taken from the wrong place shows: a
        // compound of 208 comes from offset 8, an air resistance of 221 from offset 21.
        region[i] = static_cast<std::uint8_t>(200 + i);
    }
    const TCcSetup setup = DecodeCcSetup(region);
    EXPECT_EQ(setup.FrontWing, 49);
    EXPECT_EQ(setup.RearWing, 50);
    // The gears start at offset 2, so the sixth is byte 207; 207 + 105 = 312, and the cast brings
    // the expected value down to the 56 that fits a byte.
    EXPECT_EQ(setup.Gears[5], static_cast<std::uint8_t>(207 + 105));
    EXPECT_EQ(setup.Compound, 208);
    EXPECT_EQ(setup.TrackGrip, 211);
    EXPECT_EQ(setup.BrakeBalance, 213);
    EXPECT_EQ(setup.Acceleration, 219);
    EXPECT_EQ(setup.AirResistance, 221);
    std::array<std::uint8_t, kCcSetupRegionSize> again = region;
    TCcSetup changed = setup;
    changed.FrontWing = 0;
    EncodeCcSetup(changed, again);
    EXPECT_EQ(again[0], 151);
    // With the one intended change undone, the whole region must match again, which catches an
    // encoder that clears or shifts bytes no field stands for.
    again[0] = region[0];
    EXPECT_EQ(again, region);
}

// Reads the four pointer bytes at offset 4116, lowest byte first.
std::uint32_t PointerOf(const io::Bytes& file) {
    return static_cast<std::uint32_t>(file[4116] | (file[4117] << 8) | (file[4118] << 16) | (file[4119] << 24));
}

// Stores the low 32 bits of the value, lowest byte first; the upper half is dropped, so 0xFFFFFFFF
// becomes four bytes of 0xFF.
void SetPointer(io::Bytes& file, std::int64_t value) {
    for (int i = 0; i < 4; ++i) {
        file[static_cast<std::size_t>(4116 + i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
}

TEST(CcSetupTest, ExportWithoutChangesKeepsRegionAndWritesBlockAndCheckWords) {
    sandbox::TTrackFileLayout layout;
    const io::Bytes original = sandbox::BuildTrackFile(3, &layout);
    ASSERT_EQ(PointerOf(original) + 4128u, static_cast<std::uint32_t>(layout.SetupRegion));
    fixtures::TempDir dir;
    const auto file = dir / "TRACK.DAT";
    fixtures::WriteBytes(file, original);
    fixtures::RecordingMessages messages;
    const auto read = app::ReadCcSetupFile(file, messages);
    ASSERT_TRUE(read);
    ASSERT_TRUE(app::ExportCcSetupFile("", file, read->Setup, messages));
    const io::Bytes written = io::ReadBoundedFile(file, io::kMaxWholeFileSize, "written");
    ASSERT_EQ(written.size(), original.size());
    const auto at = static_cast<std::size_t>(layout.SetupRegion);
    // The comparison stops four bytes before the end, because the info block added at the front
    // changes the check words.
    EXPECT_TRUE(std::equal(original.begin() + static_cast<std::ptrdiff_t>(at), original.end() - 4,
                           written.begin() + static_cast<std::ptrdiff_t>(at)));
    EXPECT_EQ(io::StoredCheckWords(written), io::ComputedCheckWords(written));
    // The known track without a block receives its KnownTracks block.
    TGp2Info info;
    model::TTrackSlot slot;
    EXPECT_TRUE(ReadTrackInfo(file, info, slot));
    EXPECT_EQ(std::string(written.begin(), written.begin() + 8), "#GP2INFO");
    EXPECT_EQ(info.Name, std::string(model::KnownTrackRow(3).Circuit));
}

TEST(CcSetupTest, ChangedSetupIsStoredEncoded) {
    sandbox::TTrackFileLayout layout;
    fixtures::TempDir dir;
    const auto file = dir / "TRACK.DAT";
    fixtures::WriteBytes(file, sandbox::BuildTrackFile(1, &layout));
    fixtures::RecordingMessages messages;
    TCcSetup setup = app::ReadCcSetupFile(file, messages)->Setup;
    setup.FrontWing = 0;
    setup.Gears[0] = 100;
    setup.Acceleration = 42;
    ASSERT_TRUE(app::ExportCcSetupFile("", file, setup, messages));
    const io::Bytes written = io::ReadBoundedFile(file, io::kMaxWholeFileSize, "written");
    const auto at = static_cast<std::size_t>(layout.SetupRegion);
    // Wings and gears are stored 105 lower, modulo 256: 0 becomes 151, and 100 becomes -5, that is
    // 251. The acceleration at offset 19 is stored as it is.
    EXPECT_EQ(written[at], 151);
    EXPECT_EQ(written[at + 2], 251);
    EXPECT_EQ(written[at + 19], 42);
    EXPECT_EQ(app::ReadCcSetupFile(file, messages)->Setup, setup);
}

// A block that does not read cleanly (it runs past offset 511, or a number field holds no
// number) is left byte for byte as it is; the setup region and the check words are written.
TEST(CcSetupTest, AnUnparsedInfoBlockIsLeftAsItIsAndTheSetupWritten) {
    const std::vector<std::pair<const char*, std::string>> blocks = {
        {"past 511", "#GP2INFO|Name|Monza|Desc|" + std::string(600, 'd') + "|Laps|53|#"},
        {"laps no number", "#GP2INFO|Name|Monza|Laps|5x3|Slot|11|#"},
    };
    for (const auto& [name, block] : blocks) {
        sandbox::TTrackFileLayout layout;
        io::Bytes original = sandbox::BuildTrackFile(7, &layout);
        std::copy(block.begin(), block.end(), original.begin());
        // Copying the block in makes the sandbox's check words stale, so they are set anew and the
        // file is consistent before the export.
        io::SetCheckWords(original);
        fixtures::TempDir dir;
        const auto file = dir / "TRACK.DAT";
        fixtures::WriteBytes(file, original);
        fixtures::RecordingMessages messages;
        TCcSetup setup = app::ReadCcSetupFile(file, messages)->Setup;
        setup.FrontWing = 5;
        // The streamed text is evaluated only when the assertion fails, so front() is not reached
        // on an empty log after a successful export.
        ASSERT_TRUE(app::ExportCcSetupFile("", file, setup, messages)) << name << ": " << messages.Texts().front();
        const io::Bytes written = io::ReadWholeFile(file);
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + 4096, written.begin())) << name;
        EXPECT_EQ(app::ReadCcSetupFile(file, messages)->Setup, setup) << name;
        EXPECT_EQ(io::StoredCheckWords(written), io::ComputedCheckWords(written)) << name;

        // The pit strategy patch does the same.
        trackfile::TPitStrategy plan;
        // The read fills in this position and the write takes it back, so the two calls belong
        // together in this order.
        std::int64_t block_at = 0;
        ASSERT_TRUE(app::ReadPitStrategyFile(file, plan, block_at, messages)) << name;
        plan.Laps = static_cast<std::uint8_t>(plan.Laps + 1);
        ASSERT_TRUE(app::WritePitStrategyFile("", file, block_at, plan, messages)) << name;
        const io::Bytes pitted = io::ReadWholeFile(file);
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + 4096, pitted.begin())) << name;
        EXPECT_EQ(io::StoredCheckWords(pitted), io::ComputedCheckWords(pitted)) << name;
    }
}

TEST(CcSetupTest, PointerOutsideTheUsableAreaWritesNothing) {
    // The region starts at pointer + 4128. A pointer of size - 4128 - 22 starts it 22 bytes before
    // the end, so the field at offset 21 would lie in the last check byte; 0xFFFFFFFF wraps round
    // to 4127.
    const io::Bytes original = sandbox::BuildTrackFile(2);
    const auto size = static_cast<std::int64_t>(original.size());
    // Pointers: past the end, into the check bytes, wrapping below 4128 in 32 bits.
    for (const std::int64_t pointer : {size, size - 4128 - 22, size - 4128 - 4, std::int64_t{0xFFFFFFFF}}) {
        io::Bytes damaged = original;
        SetPointer(damaged, pointer);
        // The check words are made to match the damaged content, which leaves the pointer as the
        // reason for the refusal.
        io::SetCheckWords(damaged);
        fixtures::TempDir dir;
        const auto file = dir / "TRACK.DAT";
        fixtures::WriteBytes(file, damaged);
        fixtures::RecordingMessages messages;
        std::string problem;
        EXPECT_FALSE(ReadCcSetupContent(damaged, problem)) << pointer;
        EXPECT_FALSE(app::ExportCcSetupFile("", file, TCcSetup{}, messages)) << pointer;
        EXPECT_FALSE(messages.log.empty());
        EXPECT_EQ(io::ReadBoundedFile(file, io::kMaxWholeFileSize, "kept"), damaged) << pointer;
    }
}

TEST(CcSetupTest, SlotExportInGameFolderNeedsAReadAndUpdatesCache) {
    fixtures::SandboxGame game;
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    model::TrackSet& set = state.Set;
    set.Slot(1).TrackFile.Assign(sandbox::TSandboxOptions::DefaultTrackFileNames()[0]);
    app::TCcSetupCache cache;
    fixtures::RecordingMessages messages;
    // Nothing has been read into the cache for slot 1 yet, so the write is refused with a single
    // message.
    EXPECT_FALSE(app::WriteCcSetup(state, cache, 1, TCcSetup{}, messages));
    ASSERT_EQ(messages.log.size(), 1u);
    ASSERT_TRUE(app::ReadCcSetup(state, cache, 1, messages));
    TCcSetup setup = cache.Entry(1).Setup;
    setup.BrakeBalance = 9;
    ASSERT_TRUE(app::WriteCcSetup(state, cache, 1, setup, messages));
    // A successful write also updates the cache entry, which is what lets the last export below go
    // through without another read. The fresh cache in between proves that the setup reached the
    // disk and not just memory.
    EXPECT_EQ(cache.Entry(1).Setup, setup);
    app::TCcSetupCache fresh;
    ASSERT_TRUE(app::ReadCcSetup(state, fresh, 1, messages));
    EXPECT_EQ(fresh.Entry(1).Setup, setup);
    // Exported again from the cache of the present file.
    EXPECT_TRUE(app::WriteCcSetup(state, cache, 1, setup, messages));
}

} // namespace
} // namespace circuiteer::trackfile
