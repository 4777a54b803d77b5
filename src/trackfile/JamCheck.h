#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::trackfile {

// The JAM check: a track file names, near its end, the JAM texture files the game needs to
// draw the track. The list follows the last pair of adjacent zero bytes that lies wholly
// before the file's final five bytes (the zero padding, a 32-bit value and a 16-bit count
// precede it); two bytes after that pair (the count, which is not always right) the names
// follow, each ending with a zero byte, up to the four check bytes at the end. The names are
// walked, the count is not used.

// How far back from the end of a track file the list is looked for. The game refuses track
// files over 62,000 bytes (and so does the check), so every track file's list lies inside this
// tail, which is read in one block.
constexpr std::int64_t kJamTailWindow = 64 * 1024;

// The JAM names of a file's tail (the last bytes of the file, up to its end). A name that
// reaches the check bytes without its zero byte ends there. nullopt when there are no two
// adjacent zero bytes before the final five bytes (no list; also any tail shorter than 7 bytes).
std::optional<std::vector<std::string>> FindJamNames(std::span<const std::uint8_t> tail);

// What looking for one JAM name under the game directory finds.
enum class JamLookup { Found, Missing, OutsideGame, Reserved };

// Looks for one JAM name under the game directory: found only when the name is game-relative
// (not absolute, no ".."), leads to a path whose real path (links followed) lies inside the
// game folder, and that path is a regular file. Matching ignores case as the game's DOS does.
// A name in Circuiteer's backup folder or over one of its own files (io::ReservedNameProblem)
// is Reserved, never Found: no track takes its JAMs from the backups.
JamLookup LookUpJam(std::string_view gameDir, std::string_view name);

// The file a track from outside the game has beside it for the JAM `name` it names: under the
// game-relative name in the track's folder or the folder above it (a season's or an unpacked
// download's layout), else by the file name alone in the track's folder (the flat layout);
// only a regular file inside those folders. nullopt when there is none.
std::optional<std::filesystem::path> FindJamBesideTrack(const std::filesystem::path& trackFolder,
                                                         const std::string& name);

struct TJamCheckResult {
    std::vector<std::string> Lines; // the window's lines, top first
    bool Passed = false;            // no JAM missing
};

// The whole check of a track file (a host path) against the game directory: the lines
//   "JAM Check passed" or "JAM Check failed!", "", "Looking for the JAMs in <GameDir> ...",
//   " ", then for each name "<n> - <name> OK" or "!! <n> - <name> NOT FOUND!" (with the reason
//   when the name leads outside the game folder; n counts in one byte, as the game's tools do).
// Raises io::IoError, saying why, when the check cannot run: an empty GameDir, a game folder
// that does not exist, a track file that does not exist or cannot be read, one larger than the
// game loads (refused before any of it is read, see TrackFileTooLarge), a file with no list.
TJamCheckResult RunJamCheck(std::string_view gameDir, const std::filesystem::path& trackFile);

// The check's reading of a track file's tail held in memory (its last kJamTailWindow bytes at
// most, up to its end) and the lookups of the names it holds; `trackFile` only names the file
// in the error. RunJamCheck reads the tail and hands it over after its own checks of the game
// folder and the file, which this does not repeat. Raises io::IoError for a tail without a list.
TJamCheckResult RunJamCheckOfTail(std::string_view gameDir, std::span<const std::uint8_t> tail,
                                  const std::filesystem::path& trackFile);

} // namespace circuiteer::trackfile
