#include "app/MainOperations.h"

#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "io/GameFolder.h"

#include <algorithm>

namespace circuiteer::app {

void ResetTrackSet(AppState& state, bool clearTrackFiles) {
    model::ResetSlots(state.Set, clearTrackFiles);
    model::ResetHeader(state.Set);
    model::SetGp2Defaults(state.GameSettings);
}

void NewTrackSet(AppState& state) { ResetTrackSet(state, true); }

void LoadStartupState(AppState& state, model::Messages& messages) {
    model::ReadConfig(state.ConfigPath, state.Config, state.Gp2Offsets, messages);
    // A change that a crash left unfinished is completed before anything is read; when that
    // fails the player is told, and the start goes on.
    try {
        io::RecoverGameFolder(state.GameDir());
    } catch (const io::IoError& e) {
        messages.Error(e.what());
    }
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, messages);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    NewTrackSet(state);
}

std::string GameDirFromExePath(std::string_view path) {
    std::string upper(path);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    const std::size_t at = upper.find("GP2.EXE");
    return at == std::string::npos ? std::string() : std::string(path.substr(0, at));
}

void UseChosenGp2Exe(AppState& state, std::string_view chosenPath, model::Messages& messages) {
    state.Config.GameDir = GameDirFromExePath(chosenPath);
    io::RecoverGameFolder(state.GameDir());
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, messages);
    model::WriteConfig(state.ConfigPath, state.Config, state.Gp2Offsets);
}

} // namespace circuiteer::app
