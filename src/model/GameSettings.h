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

// The two patches of GP2.EXE the settings switch, as their first bytes say: on, off, or
// neither (bytes of another patch, which are kept as they are).
enum class TSwitch { On, Off, Neither };
TSwitch FuelLoadShown(const TGameSettings& settings);
TSwitch TrackRecordsAlways(const TGameSettings& settings);
// Writes a patch's bytes in full for the state given.
void SetFuelLoadShown(TGameSettings& settings, bool on);
void SetTrackRecordsAlways(TGameSettings& settings, bool on);

// What the game settings dialog's controls hold between two showings: the two patch boxes,
// the bars' positions and the quick race bar's range (its long-race box changes it). The
// settings pass through them on every showing, whether or not the dialog is open.
struct TSettingsControls {
    bool FuelLoadBox = false;
    bool TrackRecordsBox = false;
    TSettingRange QuickRaceBar{1, 100};
    int QuickRacePosition = 1;
    int TurnsPosition = 1;
};
// The controls of a dialog just built: boxes clear, each bar at its lowest.
TSettingsControls FreshSettingsControls();
// Shows `settings` on `controls` and takes back what that changes: a patch whose box changes
// state is written in full for its new state (a patch of neither state leaves its box as it
// is); a bar whose range cannot hold the stored value moves to the nearest end, and only when
// it moves does that end become the setting. Import All does this on every import, the
// window's and the command line's alike.
void PassThroughControls(TGameSettings& settings, TSettingsControls& controls);

// The masks into the flags: a mask of 128 or more turns all seven aids of its level on.
void DecodeAids(TGameSettings& settings);
// The flags into the masks (0 ... 127).
void EncodeAids(TGameSettings& settings);
// The game's own settings, then DecodeAids.
void SetGp2Defaults(TGameSettings& settings);

} // namespace circuiteer::model
