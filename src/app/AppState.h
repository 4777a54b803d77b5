#pragma once

#include "app/Config.h"
#include "model/TrackSet.h"
#include "model/GameSettings.h"
#include "gp2exe/Offsets.h"
#include "gamestate/Records.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace circuiteer::app {

// The program-wide data: one instance, owned by the application and passed by reference, so
// that tests can make as many as they like.
struct AppState {
    std::filesystem::path ConfigPath; // where config.ini is read and written
    std::filesystem::path SandboxDir; // where "Try a sandbox game" makes its game folder
    app::TConfigValues Config;             // GameDir and the reserved values
    gp2exe::TGp2Offsets Gp2Offsets;
    gp2exe::Gp2TrackFileList Gp2TrackFiles;
    model::TrackSet Set;
    model::TGameSettings GameSettings;
    gamestate::TRecordsTable Records; // the lap records the Track Records Editor edits
    std::string SeasonYearText; // the season year box's latest text; empty at program start
    model::TTrackSlot InfoSlot; // what the last track info read supplied for a slot
    bool InfoFound = false;     // whether that file had an info block or was a known track
    std::uint8_t HeaderReserved = 0; // the TrackSet header's kept byte, written back as loaded

    const std::string& GameDir() const { return Config.GameDir; }
};

} // namespace circuiteer::app
