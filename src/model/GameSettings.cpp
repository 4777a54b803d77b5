#include "model/GameSettings.h"

namespace circuiteer::model {

void DecodeAids(TGameSettings& settings) {
    for (int level = 0; level < kAidLevels; ++level) {
        unsigned v = settings.AidMasks[static_cast<std::size_t>(level)];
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

void SetGp2Defaults(TGameSettings& settings) {
    settings.AidMasks = {127, 126, 126, 114, 66};
    settings.FuelLoadPatch = 0x74;
    settings.RecordsPatchA = {0x72, 0x38};
    settings.RecordsPatchB = {0x72, 0x5C};
    settings.FuelQual = 7;
    settings.FuelPrac = 12;
    settings.QuickRaceLength = 30;
    settings.MultiplayerTurns = 2;
    DecodeAids(settings);
}

} // namespace circuiteer::model
