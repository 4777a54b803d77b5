/*
 * Translates the stored settings into what a dialog shows and back: aid masks to flags, patch
 * bytes to on, off or neither. The flags are a second copy of the masks, so after changing one
 * side DecodeAids or EncodeAids must run before the other is used. PassThroughControls ties the
 * parts together, writing back only where a control changed.
 */
#include "model/GameSettings.h"

#include <algorithm>

namespace circuiteer::model {

void DecodeAids(TGameSettings& settings) {
    for (int level = 0; level < kAidLevels; ++level) {
        unsigned v = settings.AidMasks[static_cast<std::size_t>(level)];
        // Goes from the highest weight down, because each weight found is subtracted before the
        // next test. Mask 66: 66 / 64 is 1, so flag 6 is on and 2 is left; 32 to 4 give 0; weight
        // 2 sets flag 1.
        for (int n = kAids - 1; n >= 0; --n) {
            const unsigned weight = 1u << n;
            const bool on = v / weight != 0;
            if (on) {
                v -= weight;
            }
            settings.AidFlags[static_cast<std::size_t>(level)][static_cast<std::size_t>(n)] = on;
        }
    }
}

// Not an exact inverse of DecodeAids: a mask of 200 turns on all seven flags and comes back as
// 127.
void EncodeAids(TGameSettings& settings) {
    for (int level = 0; level < kAidLevels; ++level) {
        unsigned mask = 0;
        for (int n = 0; n < kAids; ++n) {
            if (settings.AidFlags[static_cast<std::size_t>(level)][static_cast<std::size_t>(n)]) {
                mask += 1u << n;
            }
        }
        settings.AidMasks[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(mask);
    }
}

namespace {
// The patches' bytes: the fuel load display's jump, the records' two compares.
constexpr std::uint8_t kFuelLoadOn = 0xEB;
constexpr std::uint8_t kFuelLoadOff = 0x74;
constexpr std::array<std::uint8_t, 2> kRecordsAlways{0x90, 0x90};
constexpr std::array<std::uint8_t, 2> kRecordsNormalA{0x72, 0x38};
constexpr std::array<std::uint8_t, 2> kRecordsNormalB{0x72, 0x5C};

// A bar shown the value `stored`: it moves to the value, or to the end nearest it; returns
// whether it moved.
bool MoveBar(int& position, TSettingRange range, int stored) {
    // With range 1 to 20 and 0 stored, a bar at 5 moves to 1 and the caller stores 1; a bar
    // already at 1 reports no move and the 0 stays.
    const int shown = std::clamp(stored, range.Low, range.High);
    if (shown == position) {
        return false;
    }
    position = shown;
    return true;
}
} // namespace

TSwitch FuelLoadShown(const TGameSettings& settings) {
    return settings.FuelLoadPatch == kFuelLoadOn    ? TSwitch::On
           : settings.FuelLoadPatch == kFuelLoadOff ? TSwitch::Off
                                                    : TSwitch::Neither;
}

// The first byte of patch A alone decides; its second byte and patch B are not compared.
TSwitch TrackRecordsAlways(const TGameSettings& settings) {
    return settings.RecordsPatchA[0] == kRecordsAlways[0]    ? TSwitch::On
           : settings.RecordsPatchA[0] == kRecordsNormalA[0] ? TSwitch::Off
                                                              : TSwitch::Neither;
}

void SetFuelLoadShown(TGameSettings& settings, bool on) { settings.FuelLoadPatch = on ? kFuelLoadOn : kFuelLoadOff; }

void SetTrackRecordsAlways(TGameSettings& settings, bool on) {
    settings.RecordsPatchA = on ? kRecordsAlways : kRecordsNormalA;
    settings.RecordsPatchB = on ? kRecordsAlways : kRecordsNormalB;
}

TSettingsControls FreshSettingsControls() {
    TSettingsControls controls;
    controls.QuickRaceBar = kQuickRaceLengthRange;
    controls.QuickRacePosition = kQuickRaceLengthRange.Low;
    controls.TurnsPosition = kMultiplayerTurnsRange.Low;
    return controls;
}

void PassThroughControls(TGameSettings& settings, TSettingsControls& controls) {
    if (const TSwitch fuel = FuelLoadShown(settings); fuel != TSwitch::Neither && controls.FuelLoadBox != (fuel == TSwitch::On)) {
        controls.FuelLoadBox = fuel == TSwitch::On;
        SetFuelLoadShown(settings, controls.FuelLoadBox);
    }
    if (const TSwitch records = TrackRecordsAlways(settings);
        records != TSwitch::Neither && controls.TrackRecordsBox != (records == TSwitch::On)) {
        controls.TrackRecordsBox = records == TSwitch::On;
        SetTrackRecordsAlways(settings, controls.TrackRecordsBox);
    }
    if (MoveBar(controls.TurnsPosition, kMultiplayerTurnsRange, settings.MultiplayerTurns)) {
        settings.MultiplayerTurns = static_cast<std::uint8_t>(controls.TurnsPosition);
    }
    // Clamps to the bar's current range, which may be the long one: a stored 5 then shows as 8.
    if (MoveBar(controls.QuickRacePosition, controls.QuickRaceBar, settings.QuickRaceLength)) {
        settings.QuickRaceLength = static_cast<std::uint8_t>(controls.QuickRacePosition);
    }
}

void SetGp2Defaults(TGameSettings& settings) {
    settings.AidMasks = {127, 126, 126, 114, 66};
    SetFuelLoadShown(settings, false);
    SetTrackRecordsAlways(settings, false);
    settings.FuelQual = 7;
    settings.FuelPrac = 12;
    settings.QuickRaceLength = 30;
    settings.MultiplayerTurns = 2;
    // Must follow the masks, from which it fills the flags: 114 is 64 + 32 + 16 + 2, so flags 1,
    // 4, 5 and 6.
    DecodeAids(settings);
}

} // namespace circuiteer::model
