/*
 * Checks how the pit strategy block of a track file is found, read, written back and judged. The
 * scan looks for a marker, follows the entry list behind it to an end word and gives the block's
 * position; a read puts the decoded plan and that position into a cache, and an export writes the
 * cached plan to the file. A slot therefore has to be read before it can be exported. Slots count
 * from 1 and the cache from 0, so slot 3 is Cache[2]. A refused export leaves the file as it was,
 * byte for byte.
 */
#include "app/PitStrategyOperations.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "io/ByteFile.h"
#include "io/Bytes.h"
#include "sandbox/Sandbox.h"
#include "trackfile/PitStrategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace circuiteer;
using circuiteer::fixtures::TempDir;

namespace {

struct PercentCase {
    // Wider than the single byte a percentage takes in a plan, so that sums are true ones: 200 +
    // 100 + 56 is 356, which would pass for 100 if it were cut to eight bits.
    long long one, two, three;
    bool allowed;
};

TEST(PitStrategy, ExportNeedsPercentagesAddingUpToExactly100) {
    const PercentCase cases[] = {{50, 30, 20, true}, {50, 30, 21, false}, {0, 0, 100, true},
                                 {200, 100, 56, false}, {255, 1, 100, false}, {0, 0, 0, false}};
    for (const PercentCase& c : cases) {
        EXPECT_EQ(trackfile::PercentagesAllowExport(c.one, c.two, c.three), c.allowed)
            << c.one << "/" << c.two << "/" << c.three;
    }
}

TEST(PitStrategy, ScanFindsTheSandboxBlock) {
    for (int slot = 1; slot <= 16; ++slot) {
        sandbox::TTrackFileLayout layout;
        const io::Bytes file = sandbox::BuildTrackFile(slot, &layout);
        const auto found = trackfile::FindPitBlock(file);
        ASSERT_TRUE(found) << slot;
        EXPECT_EQ(found->MarkerEnd, layout.PitMarkerEnd) << slot;
        EXPECT_EQ(found->Block, layout.StrategyBlock) << slot;
    }
}

// A made-up file: pointer 0, marker 10 xx xx FF FF at 4128, then `tail`.
io::Bytes MadeUp(const io::Bytes& tail, std::size_t size) {
    // The tail starts at 4133, right after the five marker bytes. std::copy checks no bounds, so
    // size must be at least 4133 plus the tail's length.
    io::Bytes f(size, 0);
    const io::Bytes marker = {0x10, 0x01, 0x02, 0xFF, 0xFF};
    std::copy(marker.begin(), marker.end(), f.begin() + 4128);
    std::copy(tail.begin(), tail.end(), f.begin() + 4133);
    return f;
}

TEST(PitStrategy, ScanCases) {
    struct Case {
        const char* name;
        io::Bytes file;
        std::optional<std::int64_t> block;
    };
    // One entry of 32 bytes, then the end word FF FF. The word stands at 4133 + 32 = 4165 and the
    // block 24 bytes after the word's first byte, at 4189; with an empty list the word is at 4133
    // and the block at 4157.
    io::Bytes oneEntry(34, 0x01);
    oneEntry[32] = 0xFF;
    oneEntry[33] = 0xFF;
    io::Bytes noEnd(4000, 0x01);
    const Case cases[] = {
        {"empty entry list: block 24 bytes after the marker", MadeUp({0xFF, 0xFF}, 4300), 4133 + 24},
        {"one entry", MadeUp(oneEntry, 4300), 4133 + 32 + 24},
        {"list without its end word", MadeUp(noEnd, 8200), std::nullopt},
        {"marker with two bytes after it", MadeUp({}, 4135), std::nullopt},
        {"marker with three bytes after it but no room for the block", MadeUp({0xFF, 0xFF}, 4136), std::nullopt},
        {"no marker", io::Bytes(5000, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = trackfile::FindPitBlock(c.file);
        EXPECT_EQ(found ? std::optional<std::int64_t>(found->Block) : std::nullopt, c.block) << c.name;
    }
}

struct PitGame {
    fixtures::SandboxGame game;
    app::AppState state;
    PitGame() {
        state.Config.GameDir = game.GameDir();
        const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
        for (int s = 1; s <= 16; ++s) {
            state.Set.Slot(s).TrackFile.Assign(names[static_cast<std::size_t>(s - 1)]);
        }
    }
};

TEST(PitStrategyOperations, ExportWritesTheFieldsWithValidCheckWords) {
    PitGame g;
    app::TPitStrategyCaches caches;
    fixtures::RecordingMessages messages;
    ASSERT_TRUE(app::ReadPitStrategy(g.state, caches, 3, messages));
    const auto file = app::PitTrackFile(g.state, 3);
    const io::Bytes before = io::ReadWholeFile(file);
    // Starting from the plan just read keeps the fields not set below at the file's own values. 50
    // + 30 + 20 gives the 100 an export needs.
    trackfile::TPitStrategy plan = caches.Cache[2];
    plan.Laps = 71;
    plan.OneStopPercent = 50;
    plan.TwoStopPercent = 30;
    plan.ThreeStopPercent = 20;
    plan.ThreeStopWithin3 = 9;
    caches.Cache[2] = plan;
    ASSERT_TRUE(app::WritePitStrategy(g.state, caches, 3, messages)) << fixtures::Describe(g.state.Set.Slot(3));
    const io::Bytes after = io::ReadWholeFile(file);
    ASSERT_EQ(after.size(), before.size());
    // The check words depend on the file's content, so an export that changed the block and left
    // them alone would fail here.
    EXPECT_EQ(io::ComputedCheckWords(after), io::StoredCheckWords(after));
    const std::int64_t q = caches.PitBlockPos[2];
    EXPECT_EQ(trackfile::DecodePitStrategy(after, q), plan);
    // The bytes between the fields inside the block keep theirs.
    for (std::size_t k = 0; k < trackfile::kPitBlockSize; ++k) {
        if (std::find(trackfile::kPitFieldOffsets.begin(), trackfile::kPitFieldOffsets.end(), k) ==
            trackfile::kPitFieldOffsets.end()) {
            EXPECT_EQ(after[static_cast<std::size_t>(q) + k], before[static_cast<std::size_t>(q) + k]) << k;
        }
    }
    // A reread gives what was written.
    app::TPitStrategyCaches again;
    ASSERT_TRUE(app::ReadPitStrategy(g.state, again, 3, messages));
    EXPECT_EQ(again.Cache[2], plan);
}

TEST(PitStrategyOperations, RefusedExportsWriteNothing) {
    struct Case {
        const char* name;
        std::uint8_t one, two, three;
        bool damageEndWord;
        bool readFirst;
    };
    // The last two cases have percentages that add up to 100, so their refusal has to come from
    // the damaged file and from the missing read.
    const Case cases[] = {{"50/30/21", 50, 30, 21, false, true},
                          {"200/100/56", 200, 100, 56, false, true},
                          {"list without its end word", 50, 30, 20, true, true},
                          {"never read", 50, 30, 20, false, false}};
    for (const Case& c : cases) {
        PitGame g;
        app::TPitStrategyCaches caches;
        fixtures::RecordingMessages messages;
        const auto file = app::PitTrackFile(g.state, 5);
        if (c.readFirst) {
            ASSERT_TRUE(app::ReadPitStrategy(g.state, caches, 5, messages)) << c.name;
        }
        // The damage is done after the read, so the cache still holds the block's position from
        // the intact file. The export must look at the file again and not rely on that position.
        if (c.damageEndWord) {
            io::Bytes f = io::ReadWholeFile(file);
            // With every FF from 4128 on turned into 01, no end word is left. The loop stops short
            // of the last four bytes, and the check words are set anew so that a wrong sum cannot
            // be the reason for the refusal.
            for (std::size_t k = 4128; k + 4 < f.size(); ++k) {
                if (f[k] == 0xFF) {
                    f[k] = 0x01;
                }
            }
            io::SetCheckWords(f);
            fixtures::WriteBytes(file, f);
        }
        const io::Bytes before = io::ReadWholeFile(file);
        caches.Cache[4].OneStopPercent = c.one;
        caches.Cache[4].TwoStopPercent = c.two;
        caches.Cache[4].ThreeStopPercent = c.three;
        EXPECT_FALSE(app::WritePitStrategy(g.state, caches, 5, messages)) << c.name;
        EXPECT_EQ(io::ReadWholeFile(file), before) << c.name;
        EXPECT_FALSE(messages.log.empty()) << c.name;
        if (c.damageEndWord) {
            app::TPitStrategyCaches fresh;
            EXPECT_FALSE(app::ReadPitStrategy(g.state, fresh, 5, messages));
            EXPECT_EQ(fresh.Cache[4].NotFound, trackfile::kPitNotFound);
        }
    }
}

} // namespace

namespace circuiteer::trackfile {

// One rule for every door: the stops must add up to 100 % and no stop that cars make may start
// after the race's last lap (a plan nobody follows, at 0 %, may say anything).
TEST(PitPlanProblems, PercentagesAndStopsWithinTheRace) {
    // The edges of what is allowed: 40 + 60 + 0 is 100, and a stop starting at lap 65 of 65 is
    // still within the race.
    TPitStrategy plan;
    plan.Laps = 65;
    plan.OneStopPercent = 40;
    plan.OneStopStart = 30;
    plan.TwoStopPercent = 60;
    plan.TwoStopStart1 = 20;
    plan.TwoStopStart2 = 65;
    plan.ThreeStopStart3 = 200; // 0 % three-stoppers
    EXPECT_TRUE(PitPlanProblems(plan).empty());

    TPitStrategy late = plan;
    late.OneStopStart = 200;
    EXPECT_EQ(PitPlanProblems(late),
              std::vector<std::string>{"the one-stop plan's stop starts at lap 200, after the race's 65 laps"});
    TPitStrategy shorter = plan;
    // With 10 laps the starts at 30, 20 and 65 are all too late, which makes three problems; the
    // three-stop start at 200 stays out of the count at 0 %.
    shorter.Laps = 10;
    EXPECT_EQ(PitPlanProblems(shorter).size(), 3u);
    TPitStrategy wrapped = plan;
    wrapped.OneStopPercent = 200;
    wrapped.TwoStopPercent = 100;
    wrapped.ThreeStopPercent = 56; // 100 in eight bits, not in truth
    // Only the first entry is compared: at 56 % the three-stop plan now counts as well, and its
    // start at lap 200 is a problem of its own. The sum has to be reported first.
    EXPECT_EQ(PitPlanProblems(wrapped).front(), "the stops add up to 356 %: they must add up to 100 %");
}

} // namespace circuiteer::trackfile
