#include "model/KnownTracks.h"
#include "model/TrackSet.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "gamestate/LapRecord.h"
#include "gamestate/StateFile.h"
#include "gp2exe/NamesRegion.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Bytes.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "sandbox/Sandbox.h"

#include "model/TrackSetFiles.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;

namespace {

// The pit lane marker as the strategy scan finds it: the first n >= 4 with b[n-4] in
// {0x10, 0x20, 0x30} and b[n-1] == b[n] == 0xFF, scanning from the pit pointer.
std::size_t FindPitMarkerEnd(const io::Bytes& f) {
    const std::size_t start = io::GetU16(f, 4120) + 4128;
    for (std::size_t n = start + 4; n < f.size(); ++n) {
        const std::uint8_t k = f[n - 4];
        if ((k == 0x10 || k == 0x20 || k == 0x30) && f[n - 1] == 0xFF && f[n] == 0xFF) {
            return n;
        }
    }
    return 0;
}

// The JAM list as the JAM check finds it: the last pair of adjacent zero bytes before the
// final five bytes, walking back from S-6; names start three bytes after the later zero.
std::vector<std::string> JamNames(const io::Bytes& f) {
    std::size_t p = f.size() - 6;
    while (!(f[p] == 0 && f[p - 1] == 0)) {
        --p;
    }
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = p + 3; i < f.size() - 4; ++i) {
        if (f[i] == 0) {
            names.push_back(name);
            name.clear();
        } else {
            name.push_back(static_cast<char>(f[i]));
        }
    }
    return names;
}

} // namespace

TEST(Sandbox, TrackFilesAreLaidOutLikeTheGamesOwn) {
    SandboxGame game;
    for (int slot = 1; slot <= 16; ++slot) {
        const std::string name = sandbox::TSandboxOptions::DefaultTrackFileNames()[slot - 1];
        const io::Bytes f = io::ReadWholeFile(io::ResolveGamePath(game.GameDir(), name));
        sandbox::TTrackFileLayout layout;
        EXPECT_EQ(sandbox::BuildTrackFile(slot, &layout), f);
        SCOPED_TRACE(slot);

        EXPECT_GE(f.size(), 31u * 1024);
        EXPECT_LE(f.size(), 62000u);
        EXPECT_NE(f[0], '#'); // no info block

        // Identified by their check words, which are valid.
        const model::TKnownTrack& row = model::KnownTrackRow(slot);
        const io::TCheckWords words = io::StoredCheckWords(f);
        EXPECT_EQ(words.Sum, row.SumWord);
        EXPECT_EQ(words.Rotating, row.RotatingWord);
        EXPECT_EQ(io::ComputedCheckWords(f), words);

        // Setup region from the pointer at 4116; the pit lane data follows its 38 bytes.
        const std::size_t setup = io::GetU32(f, 4116) + 4128;
        EXPECT_EQ(static_cast<std::int64_t>(setup), layout.SetupRegion);
        EXPECT_EQ(io::GetU32(f, 4120) + 4128, setup + 38);
        EXPECT_GE(f[setup + 8], 52);
        EXPECT_LE(f[setup + 8], 55);

        // Pit marker, camera entries, strategy block 24 bytes after their end word.
        const std::size_t marker = FindPitMarkerEnd(f);
        EXPECT_EQ(static_cast<std::int64_t>(marker), layout.PitMarkerEnd);
        std::size_t p = marker + 1;
        while (!(f[p] == 0xFF && f[p + 1] == 0xFF)) {
            p += 32;
        }
        const std::size_t q = p + 24;
        EXPECT_EQ(static_cast<std::int64_t>(q), layout.StrategyBlock);
        EXPECT_EQ(f[q], row.Laps);
        EXPECT_EQ(f[q + 6] + f[q + 22] + f[q + 38], 100);

        // JAM names, each present under the game directory.
        const std::vector<std::string> jams = JamNames(f);
        EXPECT_EQ(jams, layout.JamFiles);
        for (const std::string& jam : jams) {
            EXPECT_TRUE(io::FileExists(io::ResolveGamePath(game.GameDir(), jam))) << jam;
        }
    }
}

TEST(Sandbox, ExecutableHoldsTheDefaultTablesAtTheBuildsOffsets) {
    SandboxGame game;
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    const gp2exe::TGp2Offsets o = *gp2exe::OffsetsForSize(5707881);
    ASSERT_EQ(exe.size(), 5707881u);

    model::TrackSet defaults;
    model::ResetSlots(defaults, true);
    model::PrepareSlotsForSave(defaults); // the game's own names hold "GB" as a saved season does
    const io::Bytes names = gp2exe::EncodeNamesRegion(defaults);
    EXPECT_TRUE(std::equal(names.begin(), names.end(), exe.begin() + o.NamesOffset));
    EXPECT_NE(exe[o.NamesOffset + names.size()], 0); // other data follows the region

    for (int k = 0; k < 16; ++k) {
        const model::TTrackSlot& slot = defaults.Slots[k];
        EXPECT_EQ(exe[o.LapsOffset + k], slot.Laps);
        const std::size_t rec = o.LapsOffset + 16 + 1973 + 7 * k;
        EXPECT_EQ(io::GetU16(exe, rec), slot.Length);
        EXPECT_EQ(exe[rec + 2], slot.Laps);
        EXPECT_EQ(io::GetU16(exe, 1280584 + 2 * k), slot.TyreWear);
    }
    EXPECT_EQ(io::TextOf(std::span(exe).subspan(o.YearOffset, 4)), "1994");
    EXPECT_EQ(io::Bytes(exe.begin() + 1224468, exe.begin() + 1224473), (io::Bytes{127, 126, 126, 114, 66}));
    EXPECT_EQ(exe[937730], 0x74);
    EXPECT_EQ(exe[1029530], 0x72);
    EXPECT_EQ(exe[1029531], 0x38);
    EXPECT_EQ(exe[1078955], 0x5C);
    EXPECT_EQ(exe[704464], 6); // FuelQual 7 is stored one lower
    EXPECT_EQ(exe[673688], 12);
}

TEST(Sandbox, StateFileHoldsTheSettingsAndRecords) {
    SandboxGame game;
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    EXPECT_GE(sav.size(), static_cast<std::size_t>(gamestate::StateFile::MinimumSize));
    EXPECT_EQ(sav[647], 30);
    EXPECT_EQ(sav[6464], 2);
    EXPECT_EQ(io::StoredCheckWords(sav), io::ComputedCheckWords(sav));
    for (int k = 0; k < 16; ++k) {
        const auto records = gamestate::TTrackRecords::Decode(
            std::span<const std::uint8_t, 88>(sav.data() + 649 + 88 * k, 88));
        EXPECT_GT(records.Qual.TimeMs, 40000u);
        EXPECT_GT(records.Race.TimeMs, records.Qual.TimeMs);
        EXPECT_NE(records.Qual.Driver[0], 0);
    }
}

TEST(Sandbox, RefusesAFolderThatIsNotEmpty) {
    TempDir dir;
    fixtures::WriteBytes(dir / "keep.txt", fixtures::BytesOf("mine"));
    EXPECT_THROW(sandbox::CreateSandbox(dir.Path()), io::IoError);
    EXPECT_EQ(io::ReadWholeFile(dir / "keep.txt"), fixtures::BytesOf("mine"));
}

TEST(ForceCheckWords, ReachesAnyPairOfWords) {
    for (const auto& [sum, rot] : {std::pair{0x0000, 0x0000}, {0xFFFF, 0x1234}, {0x0930, 0x0D44}}) {
        io::Bytes f(6000, 0xEF);
        sandbox::ForceCheckWords(f, 4088, 256, 4080, static_cast<std::uint16_t>(sum),
                                 static_cast<std::uint16_t>(rot));
        EXPECT_EQ(io::ComputedCheckWords(f), (io::TCheckWords{static_cast<std::uint16_t>(sum), static_cast<std::uint16_t>(rot)}));
        EXPECT_EQ(io::StoredCheckWords(f), io::ComputedCheckWords(f));
    }
}
