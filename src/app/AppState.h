#pragma once

#include "model/Config.h"
#include "model/TrackSet.h"
#include "model/GameSettings.h"
#include "gp2exe/Offsets.h"

#include <filesystem>
#include <string>

namespace circuiteer::app {

// The program-wide data: one instance, owned by the application and passed by reference, so
// that tests can make as many as they like.
struct AppState {
    std::filesystem::path ConfigPath; // where config.ini is read and written
    std::filesystem::path SandboxDir; // where "Try a sandbox game" makes its game folder
    model::TConfigValues Config;             // GameDir and the reserved values
    model::TGp2Offsets Gp2Offsets;
    gp2exe::Gp2TrackFileList Gp2TrackFiles;
    model::TrackSet Set;
    model::TGameSettings GameSettings;

    const std::string& GameDir() const { return Config.GameDir; }
};

} // namespace circuiteer::app
