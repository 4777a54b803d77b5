#pragma once

#include "io/ByteFile.h"
#include "trackfile/InfoBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::trackfile {

// The computer cars' pit stop plan of one track file: race laps and, for one, two and three
// stops, the share of the field and each stop's window (first lap, laps open). Every value is
// an unsigned byte, stored and shown as it is.
struct TPitStrategy {
    std::uint8_t Laps = 0;
    std::uint8_t OneStopPercent = 0;
    std::uint8_t OneStopStart = 0;
    std::uint8_t OneStopWithin = 0;
    std::uint8_t TwoStopPercent = 0;
    std::uint8_t TwoStopStart1 = 0;
    std::uint8_t TwoStopWithin1 = 0;
    std::uint8_t TwoStopStart2 = 0;
    std::uint8_t TwoStopWithin2 = 0;
    std::uint8_t ThreeStopPercent = 0;
    std::uint8_t ThreeStopStart1 = 0;
    std::uint8_t ThreeStopWithin1 = 0;
    std::uint8_t ThreeStopStart2 = 0;
    std::uint8_t ThreeStopWithin2 = 0;
    std::uint8_t ThreeStopStart3 = 0;
    std::uint8_t ThreeStopWithin3 = 0;
    std::uint8_t NotFound = 0; // 0 = clear, 2 = the last scan ran into the end of the file

    bool operator==(const TPitStrategy&) const = default;
};

constexpr std::size_t kPitFieldCount = 16;
constexpr std::uint8_t kPitNotFound = 2;

// The sixteen fields in their order, and the offset of each inside the block.
std::array<std::uint8_t, kPitFieldCount> PitFields(const TPitStrategy& plan);
void SetPitFields(TPitStrategy& plan, const std::array<std::uint8_t, kPitFieldCount>& fields);
constexpr std::array<std::size_t, kPitFieldCount> kPitFieldOffsets = {0,  6,  8,  10, 22, 24, 26, 28,
                                                                      30, 38, 40, 42, 44, 46, 48, 50};
constexpr std::size_t kPitBlockSize = 51;

constexpr std::int64_t kPitPointerAt = 4120;     // 16-bit pointer to the pit lane data
constexpr std::int64_t kPitPointerBase = 4128;   // the pointer counts from here
constexpr std::int64_t kPitBlockAfterEndWord = 24;
constexpr std::int64_t kPitEntrySize = 32;

// Where the scan found things in a track file's content.
struct TPitLocation {
    std::int64_t MarkerEnd = 0; // the second 0xFF of the marker
    std::int64_t EndWord = 0;   // the word 0xFFFF that ends the entry list
    std::int64_t Block = 0;     // EndWord + 24
};

// Scans `file` for the strategy block: the marker from the pointer at 4120 (+4128), then the
// 32-byte entries up to the word 0xFFFF, then 24 bytes on. Everything stays inside the file
// and before its four check bytes; nullopt when the marker has fewer than three bytes after
// it, the entry list runs out of the file, or the block would not fit before the check bytes.
std::optional<TPitLocation> FindPitBlock(std::span<const std::uint8_t> file);

// The sixteen fields of the block at `block` (which must lie inside `file`); NotFound clear.
TPitStrategy DecodePitStrategy(std::span<const std::uint8_t> file, std::int64_t block);

// The problems of writing a block at `block` of `file` (empty when none): the file must look
// like a track file (4,100 to 62,000 bytes, its pit pointer inside) and the block must lie
// after the offsets table and end before the four check bytes.
std::vector<std::string> PitBlockProblems(std::span<const std::uint8_t> file, std::int64_t block);

// Writes the sixteen fields at their offsets from `block`; the bytes between keep theirs.
// Call only when PitBlockProblems is empty.
void EncodePitStrategy(io::Bytes& file, std::int64_t block, const TPitStrategy& plan);

// Export is allowed only while the three percentages add up to exactly 100 (no 8-bit wrap).
bool PercentagesAllowExport(long long oneStop, long long twoStop, long long threeStop);

// What keeps a plan from being written, each a sentence without a final full stop (empty when
// nothing): the three percentages must add up to exactly 100, and no stop of a plan that some
// cars follow (its percentage above 0) may start after the race's last lap. The window, the
// command line and the season check all ask this one rule.
std::vector<std::string> PitPlanProblems(const TPitStrategy& plan);

} // namespace circuiteer::trackfile
