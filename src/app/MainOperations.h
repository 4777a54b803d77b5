#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace circuiteer::app {

// The sixteen default slots (every track file emptied when clearTrackFiles, kept otherwise),
// an empty header and the game settings at their GP2 defaults: the common first step of New,
// Import All and Import Data.
void ResetTrackSet(AppState& state, bool clearTrackFiles);

// The TrackSet part of New: the sixteen default slots with their track files cleared, an
// empty header and the game settings at their GP2 defaults. The window refreshes itself and
// disables the TrackSet actions afterwards.
void NewTrackSet(AppState& state);

// The start-up reading of the main window's creation: config.ini, the recognition of
// GP2.EXE, the game's track file list, then New. A bad config.ini raises ConversionError and
// stops there. Without a game folder nothing is said here: the window then offers its
// choices in one box.
void LoadStartupState(AppState& state, model::Messages& messages);

// Why a GP2.EXE of `size` bytes at `exePath` is refused: its size is that of no known build
// (the known builds' sizes listed), so the places of its tables are unknown.
std::string UnknownGp2ExeReason(const std::string& exePath, std::int64_t size);

// Browse after the player picked `chosenPath`, or a path typed into the game folder box: a
// GP2.EXE (any case) or a folder holding one. The build is recognised there and then: a file
// that cannot be read or whose size is no known build's is refused with the reason (its size,
// the known builds), like anything that is no GP2.EXE, naming the path; GameDir, the offsets
// and config.ini then stay as they were. Otherwise GameDir becomes its folder, the offsets are
// the build's and config.ini is rewritten. Returns whether GameDir was taken.
bool UseChosenGp2Exe(AppState& state, std::string_view chosenPath, model::Messages& messages);

} // namespace circuiteer::app
