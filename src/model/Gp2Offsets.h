#pragma once

#include <cstdint>

namespace circuiteer::model {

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

} // namespace circuiteer::model
