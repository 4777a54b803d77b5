#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <string>

namespace circuiteer::app {

// The slot's track button after the player chose `chosenPath` in the track selection dialog:
// the file's info (or its KnownTracks row) goes into slot n with its track file name (made
// relative to GameDir when the file lies inside it).
void TakeTrackForSlot(AppState& state, int n, const std::string& chosenPath, model::Messages& messages);

} // namespace circuiteer::app
