#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <optional>
#include <string>
#include <vector>

namespace circuiteer::app {

// The name a slot keeps for a chosen track file: relative to the game folder, with "\"
// between folders ("circuits\f1ct03.dat"), when the file lies inside GameDir (the game
// folder's real path is a whole-folder prefix of the file's real path); the complete path
// otherwise, and always when GameDir is empty.
std::string TrackFileNameFor(const std::string& gameDir, const std::string& chosenPath);

// What a slot took from a chosen track file, for the window to tell the player.
struct TTakenTrack {
    enum class From {
        InfoBlock,  // the file's info block (the values it names; slot defaults for the rest)
        KnownTrack, // no info block, but the file is a track the game knows (KnownTracks)
        Defaults,   // neither: the slot's default circuit, laps, length and tyre wear
    };
    From Source = From::Defaults;
    // The values the file gave, each as a player reads it: circuit "Monza", country "Italy",
    // 53 laps, length 5800 m, tyre wear 30000. Empty for Defaults.
    std::vector<std::string> Taken;
    // The slot's defaults that stood in for values the info block does not name: "laps", ...
    std::vector<std::string> Defaulted;
    // One line saying all of it, naming the slot and the file ("Slot 2 took ... from ...").
    std::string Text;
};

// The slot's track button after the player chose `chosenPath` in the track selection dialog:
// the file's info (or its KnownTracks row) goes into slot n with its track file name (made
// relative to GameDir when the file lies inside it). A file neither identified by an info block
// nor by KnownTracks gives slot n its default circuit, laps, tyre wear and length with no
// country. A name longer than the slot's field, or a file that cannot be read, is reported
// (naming the file) and leaves the slot unchanged. Returns whether the slot was changed; when
// it was and `taken` is given, `taken` says what the slot took and from where.
bool TakeTrackForSlot(AppState& state, int n, const std::string& chosenPath,
                      model::Messages& messages, TTakenTrack* taken = nullptr);

} // namespace circuiteer::app
