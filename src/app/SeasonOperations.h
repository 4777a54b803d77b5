#pragma once

#include "app/AppState.h"
#include "app/GameOperations.h"
#include "model/Messages.h"
#include "season/SeasonCheck.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace circuiteer::app {

// The name of a season's TrackSet inside its folder of the season library (with its companion
// season.snf).
inline constexpr const char* kSeasonSetName = "season.set";

// A season folder's TrackSet, ready to export: each slot's track file name, relative to the
// season folder there, made the complete path of that file. Raises IoError naming the file or
// the slot when the set cannot be read or a name leads outside the folder.
struct TSeasonFolderSet {
    model::TrackSet Set;
    model::TGameSettings Settings;
    std::uint8_t HeaderReserved = 0;
};
TSeasonFolderSet LoadSeasonFolder(const std::filesystem::path& seasonFolder);

// The JAM files the season's tracks name that the season folder holds (under their
// game-relative names), as files brought into the game: those the game lacks are added;
// those it has with the same content are left out; those it has with other content are
// replaced once the player confirms (the finding says so).
std::vector<TBroughtFile> SeasonJams(const std::string& gameDir, const std::filesystem::path& seasonFolder,
                                     const model::TrackSet& set);

// The JAM files that the slots' own track files (complete paths, outside the game) name and
// the game lacks, found beside each track file: under the game-relative name in the track's
// folder or the folder above it (a season's or an unpacked download's layout), else by the file
// name alone in the track's folder (the flat layout). Export All brings them along.
std::vector<TBroughtFile> JamsBesideTracks(const std::string& gameDir, const model::TrackSet& set);

// "Switch to this season": the season folder's TrackSet becomes the window's, then Export All
// runs with the JAMs the season brings, all as one transaction under the game's lock; the
// season check counts the JAMs brought as present. A season that cannot be read changes
// nothing, the window's TrackSet included.
TExportResult SwitchToSeason(AppState& state, const std::filesystem::path& seasonFolder, model::Messages& messages,
                             const ShowSettings& show = {}, const TWriteOptions& options = {});

// Export Season Pack, for the window and the command line alike: the TrackSet saved in
// The season check of the season in `seasonFolder` against the game of `state`, the JAMs the
// season brings counted as present as a switch to it counts them: the Seasons window's
// verdict. Raises io::IoError when the season cannot be read.
season::TSeasonCheck CheckSeasonFolder(const AppState& state, const std::filesystem::path& seasonFolder);

// The season check of the window's TrackSet against its game, as Export All runs it: the JAMs
// a track from elsewhere or of the track library brings along count as present. Raises
// io::IoError when a JAM cannot be read.
season::TSeasonCheck CheckGameSeason(const AppState& state);

// The verdict a season check gives in few words: "OK", "1 error, 2 warnings".
std::string VerdictText(const season::TSeasonCheck& check);

// What a switch of the game of `state` to the season in `seasonFolder` would refuse, found by
// the switch's own dry run (the plan it would commit); nullopt when it would run. The season
// check of a pack just installed against the game it is for.
std::optional<std::string> SwitchRefusal(const AppState& state, const std::filesystem::path& seasonFolder);

// Why a season pack of `set` is not made: the season check against the game of `state` (the
// JAMs beside a track from elsewhere counted, as they travel with it) finds errors, which no
// player could race. nullopt when it may be made.
std::optional<std::string> PackRefusal(const AppState& state, const model::TrackSet& set);

// `setFile` (with its companion) is checked by the season check against the game of `state`
// (its errors refuse the pack: no player could race it), then packed with the tracks and JAM
// files that are not the game's own and the fingerprint the game shows once it runs the
// season, and written to `out` (".gp2season" added to a name without an extension). Raises
// IoError naming what is wrong, nothing written; returns
// the report ("Season pack written: OUT (5 files; of the 16 slots 1 takes a track of the pack,
// 15 the game's own track)").
std::string MakeSeasonPack(const AppState& state, const std::filesystem::path& setFile, const std::string& out);

} // namespace circuiteer::app
