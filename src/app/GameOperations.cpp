#include "app/GameOperations.h"

#include "app/MainOperations.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "trackfile/TrackCopy.h"

namespace circuiteer::app {

void ImportAll(AppState& state, Messages& messages, const ShowSettings& show) {
    ResetTrackSet(state, true);
    const bool imported = gp2exe::ImportGp2Data(state.GameDir(), state.Gp2Offsets, state.Set, messages);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    if (imported) {
        ImportTracks(state);
    }
    gamestate::ImportGameSettings(state.GameDir(), state.GameSettings);
    if (show) {
        show();
    }
}

void ImportData(AppState& state, Messages& messages) {
    ResetTrackSet(state, false);
    gp2exe::ImportGp2Data(state.GameDir(), state.Gp2Offsets, state.Set, messages);
}

void ImportTracks(AppState& state) {
    for (int n = 1; n <= kSlotCount; ++n) {
        state.Set.Slot(n).TrackFile.Assign(state.Gp2TrackFiles.at(static_cast<std::size_t>(n - 1)));
    }
}

TExportResult ExportData(AppState& state, Messages& messages) {
    const bool patched = gp2exe::ExportGp2Data(state.GameDir(), state.Gp2Offsets, state.Set, messages);
    messages.Information(patched ? kNamesPatched : kNamesNotPatched);
    return {0, patched};
}

TExportResult ExportTracks(AppState& state, Messages& messages) {
    const int count = trackfile::ExportTrackFiles(state.GameDir(), state.Gp2TrackFiles, state.Set, messages);
    messages.Information(trackfile::TracksExportedText(count));
    return {count, false};
}

TExportResult ExportAll(AppState& state, Messages& messages, const ShowSettings& show) {
    const int count = trackfile::ExportTrackFiles(state.GameDir(), state.Gp2TrackFiles, state.Set, messages);
    const bool patched = gp2exe::ExportGp2Data(state.GameDir(), state.Gp2Offsets, state.Set, messages);
    const std::string report = trackfile::TracksExportedText(count) + kLineBreak +
                               (patched ? kNamesPatched : kNamesNotPatched) + kLineBreak +
                               "0 pictures exported"; // Export All exports no track images
    gamestate::ExportGameSettings(state.GameDir(), state.GameSettings, messages, show);
    messages.Information(report);
    return {count, patched};
}

} // namespace circuiteer::app
