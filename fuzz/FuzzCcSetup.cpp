// Any track file: the computer cars' setup region is found inside the file, after the offsets
// table and before the check bytes, or refused with a reason; a patch of a region found writes
// the setup so that it reads back, keeps the length, the region's other bytes and everything
// after the info block outside the region, and leaves valid check words. All in memory.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/CheckWords.h"
#include "trackfile/CcSetup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzCcSetup";
}

int FuzzCcSetup(const std::uint8_t* data, std::size_t size) {
    const io::Bytes content(data, data + size);
    const auto length = static_cast<std::int64_t>(size);
    std::string problem;
    const std::optional<std::int64_t> region = trackfile::CcSetupRegionOffset(content, problem);
    FUZZ_CHECK(region.has_value() == problem.empty(), kTarget, "a region with a problem, or none without");
    std::string readProblem;
    const std::optional<trackfile::TCcSetup> setup = trackfile::ReadCcSetupContent(content, readProblem);
    FUZZ_CHECK(setup.has_value() == region.has_value(), kTarget, "reading and locating disagree");

    const std::vector<std::string> shape = trackfile::TrackFileShapeProblems(content);
    if (!region) {
        FUZZ_CHECK(!shape.empty(), kTarget, "a file without a region has the shape of a track file");
        return 0;
    }
    FUZZ_CHECK(*region >= trackfile::kCcSetupPointerBase &&
                   *region + static_cast<std::int64_t>(trackfile::kCcSetupRegionSize) <= length - 4,
               kTarget, "the region lies outside the file's middle");

    trackfile::TCcSetup changed = *setup;
    changed.FrontWing = static_cast<std::uint8_t>(changed.FrontWing + 1);
    changed.Compound = static_cast<std::uint8_t>(changed.Compound ^ 0x3C);
    changed.Gears[5] = static_cast<std::uint8_t>(changed.Gears[5] + 7);
    io::Bytes patched = content;
    const std::vector<std::string> problems = trackfile::PatchCcSetup(patched, changed, nullptr);
    FUZZ_CHECK(patched.size() == content.size(), kTarget, "a patch changed the length");
    if (!problems.empty()) {
        FUZZ_CHECK(patched == content, kTarget, "a refused patch changed the content");
        return 0;
    }
    FUZZ_CHECK(shape.empty(), kTarget, "a file of the wrong shape was patched");
    std::string again;
    const std::optional<trackfile::TCcSetup> back = trackfile::ReadCcSetupContent(patched, again);
    FUZZ_CHECK(back && *back == changed, kTarget, "the patched setup reads back changed");
    FUZZ_CHECK(io::ComputedCheckWords(patched) == io::StoredCheckWords(patched), kTarget,
               "the patch left stale check words");
    const auto r = static_cast<std::size_t>(*region);
    for (std::size_t i = trackfile::kInfoBlockLimit; i + 4 < size; ++i) {
        if (i < r || i >= r + trackfile::kCcSetupRegionSize) {
            FUZZ_CHECK(patched[i] == content[i], kTarget, "the patch changed a byte outside the region");
        }
    }
    for (const std::size_t kept : {9, 10, 12, 14, 15, 16, 17, 18, 20}) {
        FUZZ_CHECK(patched[r + kept] == content[r + kept], kTarget, "the patch changed an uninterpreted byte");
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzCcSetup)
