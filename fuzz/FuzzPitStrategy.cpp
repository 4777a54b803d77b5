// Any track file, held in memory: the pit strategy scan stays inside the file and before its
// check bytes; a block it finds passes the write checks, takes a plan written into it back
// unchanged with no other byte touched, and is found again in the same place.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "trackfile/PitStrategy.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzPitStrategy";
}

int FuzzPitStrategy(const std::uint8_t* data, std::size_t size) {
    const io::Bytes content(data, data + size);
    const auto length = static_cast<std::int64_t>(size);
    const std::optional<trackfile::TPitLocation> found = trackfile::FindPitBlock(content);

    if (!found) {
        return 0;
    }
    const trackfile::TPitLocation at = *found;
    FUZZ_CHECK(at.MarkerEnd < at.EndWord && at.EndWord + 24 == at.Block, kTarget, "the places are out of order");
    FUZZ_CHECK(at.Block + static_cast<std::int64_t>(trackfile::kPitBlockSize) <= length - 4, kTarget,
               "the block reaches the check bytes");
    const trackfile::TPitStrategy plan = trackfile::DecodePitStrategy(content, at.Block);
    FUZZ_CHECK(plan.NotFound == 0, kTarget, "a found block is NotFound");

    if (length >= trackfile::kMinTrackFileSize && length <= trackfile::kMaxPatchedTrackFileSize) {
        FUZZ_CHECK(trackfile::PitBlockProblems(content, at.Block).empty(), kTarget,
                   "a block the scan found fails the write checks");
    }
    // Writing another plan: only the sixteen field bytes change, and the scan finds it again.
    std::array<std::uint8_t, trackfile::kPitFieldCount> fields = trackfile::PitFields(plan);
    for (std::uint8_t& f : fields) {
        f = static_cast<std::uint8_t>(f ^ 0xA5);
    }
    trackfile::TPitStrategy other;
    trackfile::SetPitFields(other, fields);
    io::Bytes written = content;
    trackfile::EncodePitStrategy(written, at.Block, other);
    FUZZ_CHECK(trackfile::DecodePitStrategy(written, at.Block) == other, kTarget, "a written plan reads back changed");
    std::size_t changed = 0;
    for (std::size_t i = 0; i < size; ++i) {
        changed += written[i] != content[i] ? 1 : 0;
    }
    FUZZ_CHECK(changed == trackfile::kPitFieldCount, kTarget, "writing a plan changed other bytes");
    const std::optional<trackfile::TPitLocation> again = trackfile::FindPitBlock(written);
    FUZZ_CHECK(again && again->MarkerEnd == at.MarkerEnd && again->EndWord == at.EndWord && again->Block == at.Block,
               kTarget, "a written plan moved the block");
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzPitStrategy)
