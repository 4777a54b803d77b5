/*
 * Locates the 22-byte setup of the computer cars in a track file's bytes and converts it to and
 * from a TCcSetup. The stored pointer passes through CcSetupRegionOffset, which turns it into a
 * bounds-checked offset; the decoder and encoder then index a span of fixed size. Patching works
 * on a copy in a set order: shape checks, setup bytes, info block, check words. The caller's
 * content is replaced at the very end, so a refused patch changes nothing.
 */
#include "trackfile/CcSetup.h"

#include "io/CheckWords.h"

namespace circuiteer::trackfile {

namespace {

// Follows directly on the setup pointer and counts from the same base, 4128.
constexpr std::int64_t kPitPointerOffset = 4120;

// Assembles a little-endian value byte by byte, whatever the host's byte order or alignment. The
// caller must have checked that four bytes exist from `at` on.
std::uint32_t ReadU32(std::span<const std::uint8_t> content, std::int64_t at) {
    const auto i = static_cast<std::size_t>(at);
    return static_cast<std::uint32_t>(content[i]) | (static_cast<std::uint32_t>(content[i + 1]) << 8) |
           (static_cast<std::uint32_t>(content[i + 2]) << 16) | (static_cast<std::uint32_t>(content[i + 3]) << 24);
}

// Index of each interpreted byte in the region.
constexpr std::size_t kCompoundAt = 8;
// Gears fill bytes 2 to 7, just before the compound. Bytes 9, 10, 12, 14 to 18 and 20 have no
// index here, and encoding leaves them alone.
constexpr std::size_t kTrackGripAt = 11;
constexpr std::size_t kBrakeBalanceAt = 13;
constexpr std::size_t kAccelerationAt = 19;
constexpr std::size_t kAirResistanceAt = 21;

} // namespace

// The subtraction is done in int so that low bytes go negative: 52 gives 0, 56 gives 4, while 51
// and 57 both give -1.
int CompoundPosition(std::uint8_t stored) {
    const int position = static_cast<int>(stored) - kFirstCompoundByte;
    return position >= 0 && position < static_cast<int>(kCompoundNames.size()) ? position : -1;
}

// With CompoundPosition this lets an unlisted byte survive an edit: 60 reads as -1, and -1 hands
// 60 back.
std::uint8_t CompoundByte(int position, std::uint8_t current) {
    if (position < 0 || position >= static_cast<int>(kCompoundNames.size())) {
        return current;
    }
    return static_cast<std::uint8_t>(kFirstCompoundByte + position);
}

std::optional<std::int64_t> CcSetupRegionOffset(std::span<const std::uint8_t> content, std::string& problem) {
    const auto size = static_cast<std::int64_t>(content.size());
    if (size < kCcSetupPointerOffset + 4) {
        problem = "The file is too short to hold the computer cars' setup pointer.";
        return std::nullopt;
    }
    // A stored 1000 gives offset 5128. The region may touch the check bytes but not enter them: it
    // ends at 5150, so the file needs at least 5154 bytes.
    const std::int64_t region = static_cast<std::int64_t>(ReadU32(content, kCcSetupPointerOffset)) + kCcSetupPointerBase;
    if (region < kCcSetupPointerBase ||
        region + static_cast<std::int64_t>(kCcSetupRegionSize) > size - static_cast<std::int64_t>(kCcCheckBytes)) {
        problem = "The computer cars' setup at offset " + std::to_string(region) +
                  " does not lie inside the file before its check bytes.";
        return std::nullopt;
    }
    return region;
}

TCcSetup DecodeCcSetup(std::span<const std::uint8_t, kCcSetupRegionSize> region) {
    TCcSetup setup;
    setup.FrontWing = ShownFromStored(region[0]);
    setup.RearWing = ShownFromStored(region[1]);
    // The shift wraps at 256: a stored 151 is shown as 0, and a stored 0 as 105.
    for (std::size_t g = 0; g < setup.Gears.size(); ++g) {
        setup.Gears[g] = ShownFromStored(region[2 + g]);
    }
    setup.Compound = region[kCompoundAt];
    setup.TrackGrip = region[kTrackGripAt];
    setup.BrakeBalance = region[kBrakeBalanceAt];
    setup.Acceleration = region[kAccelerationAt];
    setup.AirResistance = region[kAirResistanceAt];
    return setup;
}

void EncodeCcSetup(const TCcSetup& setup, std::span<std::uint8_t, kCcSetupRegionSize> region) {
    region[0] = StoredFromShown(setup.FrontWing);
    region[1] = StoredFromShown(setup.RearWing);
    for (std::size_t g = 0; g < setup.Gears.size(); ++g) {
        region[2 + g] = StoredFromShown(setup.Gears[g]);
    }
    region[kCompoundAt] = setup.Compound;
    region[kTrackGripAt] = setup.TrackGrip;
    region[kBrakeBalanceAt] = setup.BrakeBalance;
    region[kAccelerationAt] = setup.Acceleration;
    region[kAirResistanceAt] = setup.AirResistance;
}

std::optional<TCcSetup> ReadCcSetupContent(std::span<const std::uint8_t> content, std::string& problem) {
    const std::optional<std::int64_t> at = CcSetupRegionOffset(content, problem);
    if (!at) {
        return std::nullopt;
    }
    return DecodeCcSetup(content.subspan(static_cast<std::size_t>(*at)).first<kCcSetupRegionSize>());
}

std::vector<std::string> TrackFileShapeProblems(std::span<const std::uint8_t> content) {
    std::vector<std::string> problems;
    const auto size = static_cast<std::int64_t>(content.size());
    // With a wrong size the pointers are not looked at; past this point both pointer problems can
    // be reported together.
    if (std::optional<std::string> problem = PatchedTrackFileSizeProblem(size)) {
        problems.push_back(*problem);
        return problems;
    }
    std::string problem;
    if (!CcSetupRegionOffset(content, problem)) {
        problems.push_back(problem);
    }
    // The length test comes first because a file of 4,100 to 4,123 bytes passes the size check yet
    // ends before this pointer does. Just the start of the pit data is checked, not its extent.
    if (size < kPitPointerOffset + 4 ||
        static_cast<std::int64_t>(ReadU32(content, kPitPointerOffset)) + kCcSetupPointerBase >=
            size - static_cast<std::int64_t>(kCcCheckBytes)) {
        problems.push_back("The pit lane data pointer leads outside the file.");
    }
    return problems;
}

std::vector<std::string> PatchCcSetup(io::Bytes& content, const TCcSetup& setup, const TGp2Info* info) {
    std::vector<std::string> problems = TrackFileShapeProblems(content);
    if (!problems.empty()) {
        return problems;
    }
    io::Bytes patched = content;
    std::string problem;
    // Dereferencing without a test relies on TrackFileShapeProblems having resolved the same
    // pointer in the same bytes.
    const std::int64_t at = *CcSetupRegionOffset(patched, problem);
    EncodeCcSetup(setup, std::span(patched).subspan(static_cast<std::size_t>(at)).first<kCcSetupRegionSize>());
    if (info != nullptr) {
        // The info block gets its own copy, and its problems are dropped: a block that cannot be
        // written does not stop the setup patch. It ends by offset 512, so it cannot reach the
        // setup, which starts at 4128 or later.
        io::Bytes withInfo = patched;
        if (PlanTrackInfo(withInfo, *info).empty()) {
            patched = std::move(withInfo);
        }
    }
    // Must follow both writes, or the stored words would belong to the earlier bytes.
    io::SetCheckWords(patched);
    content = std::move(patched);
    return problems;
}

} // namespace circuiteer::trackfile
