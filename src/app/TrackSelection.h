#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <optional>
#include <string>

namespace circuiteer::app {

// The name a slot keeps for a chosen track file: relative to the game folder, with "\"
// between folders ("circuits\f1ct03.dat"), when the file lies inside GameDir (the game
// folder's real path is a whole-folder prefix of the file's real path); the complete path
// otherwise, and always when GameDir is empty.
std::string TrackFileNameFor(const std::string& gameDir, const std::string& chosenPath);

// The slot's track button after the player chose `chosenPath` in the track selection dialog:
// the file's info (or its KnownTracks row) goes into slot n with its track file name (made
// relative to GameDir when the file lies inside it). A file neither identified by an info block
// nor by KnownTracks gives slot n its default circuit, laps, tyre wear and length with no
// country. A name longer than the slot's field, or a file that cannot be read, is reported
// (naming the file) and leaves the slot unchanged. Returns whether the slot was changed.
bool TakeTrackForSlot(AppState& state, int n, const std::string& chosenPath,
                      model::Messages& messages);

} // namespace circuiteer::app
