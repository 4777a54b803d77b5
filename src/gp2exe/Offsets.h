#pragma once

#include "model/Gp2Offsets.h"

#include <array>
#include <cstdint>
#include <string>

namespace circuiteer::gp2exe {

// The tyre wear table lies at the same offset in every build.
constexpr std::int32_t kTyreWearOffset = 1280584;

// The length records start this far after the end of the sixteen-byte laps table.
constexpr std::int32_t kLengthRecordsGap = 1973;
constexpr std::int32_t kLengthRecordSize = 7;

// The game's own sixteen track file names, slot 1 first, each at most 20 characters.
using Gp2TrackFileList = std::array<std::string, 16>;
constexpr std::size_t kTrackFileNameMax = 20;

} // namespace circuiteer::gp2exe
