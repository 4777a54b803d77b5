#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace circuiteer::io {

// A name the game or a track file uses for one of its own files is relative to the game
// directory and uses "\" between folders ("circuits\f1ct01.dat", "gamejams\brazil.jam").
// Such a name is safe when it is not absolute (no leading separator, no drive colon) and has
// no ".." component, so it cannot lead outside the game directory.
bool IsSafeGameRelativeName(std::string_view name);

// A slot's track file name is complete when it contains a colon (a drive letter) or is
// absolute on this host; any other name is relative to the game directory.
bool IsCompletePath(std::string_view name);

// GameDir followed by a game-relative name, as a host path. "\" separates folders like "/";
// where a component does not exist in exactly that case, the folder is searched for one that
// matches regardless of case (DOS games keep any case on Linux). Components that match
// nothing are kept as given, so the path can still be created or reported as missing.
// An unsafe name raises IoError: it never leads outside the game directory.
std::filesystem::path ResolveGamePath(std::string_view gameDir, std::string_view name);

// The host path of a slot's track file (a name the player chose): a complete name unchanged,
// any other one joined to the game directory and resolved as above.
std::filesystem::path ResolveTrackFilePath(std::string_view gameDir, std::string_view trackFile);

} // namespace circuiteer::io
