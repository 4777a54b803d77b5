#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace circuiteer::gp2exe {

// File offsets of the slot regions of the recognised GP2.EXE build. Zero means unset: the
// build was not recognised and config.ini held nothing better.
struct TGp2Offsets {
    std::int32_t NamesOffset = 0;
    std::int32_t LapsOffset = 0;
    std::int32_t LengthsOffset = 0;
    std::int32_t YearOffset = 0;
    std::int32_t TrackFilesOffset = 0;

    bool operator==(const TGp2Offsets&) const = default;
};

// The tyre wear table lies at the same offset in every build.
constexpr std::int32_t kTyreWearOffset = 1280584;

// The length records start this far after the end of the sixteen-byte laps table.
constexpr std::int32_t kLengthRecordsGap = 1973;
constexpr std::int32_t kLengthRecordSize = 7;

// The game's own sixteen track file names, slot 1 first, each at most 20 characters.
using Gp2TrackFileList = std::array<std::string, 16>;
constexpr std::size_t kTrackFileNameMax = 20;

} // namespace circuiteer::gp2exe
