#pragma once

#include "app/Config.h"
#include "app/TrackSet.h"
#include "gamestate/GameSettings.h"
#include "gp2exe/Offsets.h"

#include <filesystem>
#include <string>

namespace circuiteer::app {

// The program-wide data: one instance, owned by the application and passed by reference, so
// that tests can make as many as they like.
struct AppState {
    std::filesystem::path ConfigPath; // where config.ini is read and written
    TConfigValues Config;             // GameDir and the reserved values
    gp2exe::TGp2Offsets Gp2Offsets;
    gp2exe::Gp2TrackFileList Gp2TrackFiles;
    TrackSet Set;
    gamestate::TGameSettings GameSettings;

    const std::string& GameDir() const { return Config.GameDir; }
};

} // namespace circuiteer::app
