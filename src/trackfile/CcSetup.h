#pragma once

#include "io/ByteFile.h"
#include "trackfile/InfoBlock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::trackfile {

// The setup the computer-controlled cars use on a track, as shown: wings and gears decoded,
// the compound the stored byte as read.
struct TCcSetup {
    std::uint8_t FrontWing = 0;
    std::uint8_t RearWing = 0;
    std::uint8_t TrackGrip = 0;
    std::uint8_t BrakeBalance = 0;
    std::uint8_t Acceleration = 0;
    std::uint8_t AirResistance = 0;
    std::uint8_t Compound = 0;
    std::array<std::uint8_t, 6> Gears{};

    bool operator==(const TCcSetup&) const = default;
};

// The pointer at 4116 counts from 4128; the setup's interpreted part is its first 22 bytes.
constexpr std::int64_t kCcSetupPointerOffset = 4116;
constexpr std::int64_t kCcSetupPointerBase = 4128;
constexpr std::size_t kCcSetupRegionSize = 22;
constexpr std::size_t kCcCheckBytes = 4;

// Wings and gears are stored 105 below what is shown, modulo 256.
constexpr std::uint8_t ShownFromStored(std::uint8_t stored) { return static_cast<std::uint8_t>(stored + 105); }
constexpr std::uint8_t StoredFromShown(std::uint8_t shown) { return static_cast<std::uint8_t>(shown - 105); }

// The compound list: byte 52 + position.
inline constexpr std::array<std::string_view, 5> kCompoundNames = {"A", "B", "C", "D", "[unk]"};
constexpr std::uint8_t kFirstCompoundByte = 52;
// The list position a stored compound byte selects, or -1 (no selection).
int CompoundPosition(std::uint8_t stored);
// The stored byte for a list position; -1 (no selection) keeps `current`.
std::uint8_t CompoundByte(int position, std::uint8_t current);

// Where the setup region of a track file's content starts, or nullopt with `problem` set when
// the pointer is missing or the 22 bytes would not lie after the offsets table and before the
// four check bytes. Offsets are computed in 64 bits.
std::optional<std::int64_t> CcSetupRegionOffset(std::span<const std::uint8_t> content, std::string& problem);

// The setup held by a track file's content, or nullopt with `problem` set.
std::optional<TCcSetup> ReadCcSetupContent(std::span<const std::uint8_t> content, std::string& problem);

// Decodes the 22 region bytes / writes the interpreted bytes of `setup` into them (the bytes
// not interpreted keep their contents).
TCcSetup DecodeCcSetup(std::span<const std::uint8_t, kCcSetupRegionSize> region);
void EncodeCcSetup(const TCcSetup& setup, std::span<std::uint8_t, kCcSetupRegionSize> region);

// The problems that keep a content from being patched as a track file: its size (4,100 to
// 62,000 bytes) and the setup and pit pointers leading inside it.
std::vector<std::string> TrackFileShapeProblems(std::span<const std::uint8_t> content);

// The patch sequence on a track file's content held in memory: `info` was read from the file
// before the change (nullptr when its block did not read cleanly); the setup region is written,
// the info block written from `info` where that succeeds (a block that does not read cleanly or
// would not fit is left as it is), the check words recomputed. Returns the problems found; with
// any, `content` is left as it was.
std::vector<std::string> PatchCcSetup(io::Bytes& content, const TCcSetup& setup, const TGp2Info* info);

} // namespace circuiteer::trackfile
