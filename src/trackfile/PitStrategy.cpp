/*
 * Locates, reads, checks and writes a sixteen-byte-field pit stop plan inside a track file held in
 * memory. FindPitBlock follows a pointer, a marker and an entry list to the block's offset, which
 * the decode, check and encode functions take as a plain number. One ordered list of field
 * pointers pairs with kPitFieldOffsets, so reading and writing share a single layout. The plan's
 * own rules, on percentages and laps, are judged apart from the file's bytes. Nothing here touches
 * the disk.
 */
#include "trackfile/PitStrategy.h"

namespace circuiteer::trackfile {

namespace {

// Pointers to the sixteen fields, in their order.
template <typename Plan> auto FieldPointers(Plan& p) {
    // The order must match kPitFieldOffsets entry by entry, since index i selects from both.
    // NotFound is left out, being no part of the stored block. A const plan yields pointers to
    // const, so one template serves both reading and writing.
    return std::array{&p.Laps,          &p.OneStopPercent,   &p.OneStopStart,     &p.OneStopWithin,
                      &p.TwoStopPercent, &p.TwoStopStart1,   &p.TwoStopWithin1,   &p.TwoStopStart2,
                      &p.TwoStopWithin2, &p.ThreeStopPercent, &p.ThreeStopStart1, &p.ThreeStopWithin1,
                      &p.ThreeStopStart2, &p.ThreeStopWithin2, &p.ThreeStopStart3, &p.ThreeStopWithin3};
}

constexpr std::int64_t kCheckBytes = 4;

} // namespace

std::array<std::uint8_t, kPitFieldCount> PitFields(const TPitStrategy& plan) {
    std::array<std::uint8_t, kPitFieldCount> out{};
    const auto fields = FieldPointers(plan);
    for (std::size_t i = 0; i < kPitFieldCount; ++i) {
        out[i] = *fields[i];
    }
    return out;
}

// NotFound keeps whatever value the plan had.
void SetPitFields(TPitStrategy& plan, const std::array<std::uint8_t, kPitFieldCount>& values) {
    const auto fields = FieldPointers(plan);
    for (std::size_t i = 0; i < kPitFieldCount; ++i) {
        *fields[i] = values[i];
    }
}

std::optional<TPitLocation> FindPitBlock(std::span<const std::uint8_t> file) {
    const auto size = static_cast<std::int64_t>(file.size());
    if (size < kPitPointerAt + 2) {
        return std::nullopt;
    }
    // Low byte first: the bytes 0x34 0x12 give 0x1234 = 4660, and the scan then starts at 4660 +
    // 4128 = 8788.
    const std::int64_t pointer = static_cast<std::int64_t>(file[static_cast<std::size_t>(kPitPointerAt)]) |
                                 (static_cast<std::int64_t>(file[static_cast<std::size_t>(kPitPointerAt + 1)]) << 8);
    const std::int64_t start = pointer + kPitPointerBase;
    auto at = [&](std::int64_t pos) -> std::uint8_t {
        // The scan's window starts as zeros: bytes before the start read as 0.
        return pos < start ? 0 : file[static_cast<std::size_t>(pos)];
    };
    // b[n] lies at start + n; the marker ends at the first n >= 4 (window of zeros before).
    std::optional<std::int64_t> markerEnd;
    // A marker is a byte 0x10, 0x20 or 0x30, two bytes of any value, then 0xFF 0xFF. Because
    // positions before start read as 0, which is no marker byte, the earliest marker can end at
    // start + 4.
    for (std::int64_t pos = start + 1; pos < size; ++pos) {
        // The last position accepted is size - 4, which also keeps at() inside the file.
        const bool lastBytes = pos + 1 + 3 > size; // fewer than three bytes after b[n]
        const std::uint8_t k = at(pos - 4);
        const bool marker = (k == 0x10 || k == 0x20 || k == 0x30) && at(pos - 1) == 0xFF && at(pos) == 0xFF;
        if (lastBytes) {
            break;
        }
        if (marker) {
            markerEnd = pos;
            break;
        }
    }
    if (!markerEnd) {
        return std::nullopt;
    }
    // The entry walk stays before the four check bytes.
    const std::int64_t limit = size - kCheckBytes;
    // With a pointer of 0 and the earliest marker, ending at 4132, the entries begin at 4133.
    // After one entry the end word lies at 4165 and the block at 4189, so the file needs at least
    // 4189 + 51 + 4 = 4244 bytes.
    std::int64_t p = *markerEnd + 1;
    while (true) {
        if (p + 2 > limit) {
            return std::nullopt;
        }
        // Only the first two bytes of an entry are tested; 0xFFFF further inside one does not end
        // the list.
        if (file[static_cast<std::size_t>(p)] == 0xFF && file[static_cast<std::size_t>(p + 1)] == 0xFF) {
            break;
        }
        p += kPitEntrySize;
    }
    const std::int64_t block = p + kPitBlockAfterEndWord;
    // A block that ends exactly where the check bytes begin still fits.
    if (block + static_cast<std::int64_t>(kPitBlockSize) > limit) {
        return std::nullopt;
    }
    return TPitLocation{*markerEnd, p, block};
}

TPitStrategy DecodePitStrategy(std::span<const std::uint8_t> file, std::int64_t block) {
    std::array<std::uint8_t, kPitFieldCount> values{};
    for (std::size_t i = 0; i < kPitFieldCount; ++i) {
        values[i] = file[static_cast<std::size_t>(block) + kPitFieldOffsets[i]];
    }
    // A fresh plan, so NotFound stays 0.
    TPitStrategy plan;
    SetPitFields(plan, values);
    return plan;
}

std::vector<std::string> PitBlockProblems(std::span<const std::uint8_t> file, std::int64_t block) {
    std::vector<std::string> problems;
    const auto size = static_cast<std::int64_t>(file.size());
    // A size problem is reported alone; the two checks further down can both add theirs.
    if (std::optional<std::string> problem = PatchedTrackFileSizeProblem(size)) {
        problems.push_back(*problem);
        return problems;
    }
    const std::int64_t pointer = static_cast<std::int64_t>(file[static_cast<std::size_t>(kPitPointerAt)]) |
                                 (static_cast<std::int64_t>(file[static_cast<std::size_t>(kPitPointerAt + 1)]) << 8);
    if (pointer + kPitPointerBase >= size - kCheckBytes) {
        problems.push_back("The pit lane pointer of the file leads past its end: it is no track file.");
    }
    if (block < kPitPointerBase || block + static_cast<std::int64_t>(kPitBlockSize) > size - kCheckBytes) {
        problems.push_back("The pit strategy block at " + std::to_string(block) +
                           " does not lie between the offsets table and the check bytes.");
    }
    return problems;
}

// The mirror of DecodePitStrategy, through the same offsets. The four check bytes are not
// recomputed here.
void EncodePitStrategy(io::Bytes& file, std::int64_t block, const TPitStrategy& plan) {
    const auto values = PitFields(plan);
    for (std::size_t i = 0; i < kPitFieldCount; ++i) {
        file[static_cast<std::size_t>(block) + kPitFieldOffsets[i]] = values[i];
    }
}

bool PercentagesAllowExport(long long oneStop, long long twoStop, long long threeStop) {
    // The sign tests matter: 150, -50 and 0 also add up to 100.
    return oneStop >= 0 && twoStop >= 0 && threeStop >= 0 && oneStop + twoStop + threeStop == 100;
}

std::vector<std::string> PitPlanProblems(const TPitStrategy& plan) {
    std::vector<std::string> problems;
    // The bytes are added as int, so 200 + 100 + 56 gives 356 and is refused; in one byte it would
    // wrap to 100.
    const int sum = plan.OneStopPercent + plan.TwoStopPercent + plan.ThreeStopPercent;
    if (sum != 100) {
        problems.push_back("the stops add up to " + std::to_string(sum) + " %: they must add up to 100 %");
    }
    struct TStart {
        std::uint8_t Percent;
        std::uint8_t Start;
        const char* Name;
    };
    const TStart starts[] = {
        {plan.OneStopPercent, plan.OneStopStart, "the one-stop plan's stop"},
        {plan.TwoStopPercent, plan.TwoStopStart1, "the two-stop plan's first stop"},
        {plan.TwoStopPercent, plan.TwoStopStart2, "the two-stop plan's second stop"},
        {plan.ThreeStopPercent, plan.ThreeStopStart1, "the three-stop plan's first stop"},
        {plan.ThreeStopPercent, plan.ThreeStopStart2, "the three-stop plan's second stop"},
        {plan.ThreeStopPercent, plan.ThreeStopStart3, "the three-stop plan's third stop"},
    };
    for (const TStart& start : starts) {
        // A stop on the last lap itself is allowed. A plan with 0 percent may hold any start laps.
        if (start.Percent > 0 && start.Start > plan.Laps) {
            problems.push_back(std::string(start.Name) + " starts at lap " + std::to_string(start.Start) +
                               ", after the race's " + std::to_string(plan.Laps) + " laps");
        }
    }
    return problems;
}

} // namespace circuiteer::trackfile
