#pragma once

#include <array>
#include <cstdint>

namespace circuiteer::model {

constexpr int kAidLevels = 5; // Rookie, Amateur, Semi-Pro, Pro, Ace
constexpr int kAids = 7;

// The game settings Circuiteer edits: fourteen stored bytes, in the order the TrackSet files
// keep them, and the aid flags the dialog shows, derived from the masks.
struct TGameSettings {
    std::array<std::uint8_t, kAidLevels> AidMasks{};
    std::uint8_t FuelLoadPatch = 0;
    std::array<std::uint8_t, 2> RecordsPatchA{};
    std::array<std::uint8_t, 2> RecordsPatchB{};
    std::uint8_t FuelQual = 0;
    std::uint8_t FuelPrac = 0;
    std::uint8_t QuickRaceLength = 0;
    std::uint8_t MultiplayerTurns = 0;
    // AidFlags[level][aid], both from 0.
    std::array<std::array<bool, kAids>, kAidLevels> AidFlags{};

    bool operator==(const TGameSettings&) const = default;
};

// The masks into the flags: a mask of 128 or more turns all seven aids of its level on.
void DecodeAids(TGameSettings& settings);
// The flags into the masks (0 ... 127).
void EncodeAids(TGameSettings& settings);
// The game's own settings, then DecodeAids.
void SetGp2Defaults(TGameSettings& settings);

} // namespace circuiteer::model
