#pragma once

#include "app/AppState.h"
#include "app/Messages.h"

#include <functional>
#include <string>

namespace circuiteer::app {

// The game settings dialog's own refresh, which the settings import and export run as their
// last step when there is a dialog (its rules may adjust a setting, see the dialog).
using ShowSettings = std::function<void()>;

// Import All without the window's part: the defaults, then names, laps, lengths and tyre wear
// from GP2.EXE, the game's track file list (taken over when GP2.EXE was read) and the game
// settings. Returns normally when every step ran; the window then refreshes and enables the
// TrackSet actions. A standard I/O error of the settings import propagates.
void ImportAll(AppState& state, Messages& messages, const ShowSettings& show = {});

// Import Data: the defaults keeping every track file, then the GP2.EXE tables.
void ImportData(AppState& state, Messages& messages);

// Import Tracks: the game's track file names into the slots.
void ImportTracks(AppState& state);

// What an export did, beyond what it reported.
struct TExportResult {
    int TracksExported = 0;
    bool NamesPatched = false;
};

// Export Data: the GP2.EXE tables, reported as patched or not.
TExportResult ExportData(AppState& state, Messages& messages);

// Export Tracks: copies the track files and reports how many.
TExportResult ExportTracks(AppState& state, Messages& messages);

// Export All: track files, GP2.EXE tables, game settings, then one report of three lines.
TExportResult ExportAll(AppState& state, Messages& messages, const ShowSettings& show = {});

inline const std::string kNamesPatched = "Names patched succesfully";
inline const std::string kNamesNotPatched = "Names NOT patched succesfully";

} // namespace circuiteer::app
