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

// The range of a setting as the dialog and the command line take it.
struct TSettingRange {
    int Low;
    int High;
};
// One definition of each setting's range: the game settings dialog's bars and spinners and the
// command line's `settings set` both take these.
inline constexpr TSettingRange kAidMaskRange{0, 127};
inline constexpr TSettingRange kFuelRange{0, 100};            // FuelQual and FuelPrac, percent
inline constexpr TSettingRange kQuickRaceLengthRange{1, 100}; // percent of the full race
inline constexpr TSettingRange kMultiplayerTurnsRange{1, 20};
// With the dialog's "Experimental long QR (max 255%)" box: the bar takes 8 to 255 (see the
// dialog); this is not kept with the settings.
inline constexpr TSettingRange kLongQuickRaceLengthRange{8, 255};

// The masks into the flags: a mask of 128 or more turns all seven aids of its level on.
void DecodeAids(TGameSettings& settings);
// The flags into the masks (0 ... 127).
void EncodeAids(TGameSettings& settings);
// The game's own settings, then DecodeAids.
void SetGp2Defaults(TGameSettings& settings);

} // namespace circuiteer::model
