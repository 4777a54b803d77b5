#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace circuiteer::model {

// A track file the program recognises by the two check words that end it.
struct TKnownTrack {
    std::uint16_t SumWord;
    std::uint16_t RotatingWord;
    std::string_view Circuit;
    std::string_view Country;
    std::string_view Adjective;
    std::uint8_t Laps;
    std::uint16_t TyreWear;
    std::uint16_t LengthMeters;
    std::string_view Author;
    std::string_view Year;
};

// The row count is kept with the table and bounds every loop over it.
constexpr int kKnownTrackCount = 32;

// The game's sixteen tracks (rows 1-16, which are also the slots' defaults, row k for slot k)
// and those of the "Perfect Grand Prix Track Pack" (rows 17-32). Rows 22, 25, 27 and 31 are
// empty and still take part in every comparison.
extern const std::array<TKnownTrack, kKnownTrackCount> KnownTracks;

// Row numbers run from 1 and carry meaning.
inline const TKnownTrack& KnownTrackRow(int row) {
    return KnownTracks.at(static_cast<std::size_t>(row - 1));
}

} // namespace circuiteer::model
