#pragma once

#include "season/Pack.h"
#include "model/Messages.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::season {

// The season library: the seasons a player installed from packs, one folder each in
// <LibraryDir>/seasons/. A season folder holds season.json, season.set + season.snf (each
// slot's TrackFile relative to the folder, "tracks\X.DAT"), tracks/ and the JAM files under
// their game-relative names. A slot that takes the game's own track gets a copy of it from the
// installing player's game, so the folder holds every track its set names.

// CIRCUITEER_DATA_DIR when set, else $XDG_DATA_HOME/Circuiteer, else
// $HOME/.local/share/Circuiteer, else (on Windows) %APPDATA%\Circuiteer. Raises io::IoError
// when none of them is set.
std::filesystem::path LibraryDir();
// <LibraryDir>/seasons
std::filesystem::path SeasonsDir();

// The folder name of a season: the set's Name (single-byte game text), or the pack's file name
// without its extension when the Name is empty, made safe as a folder name: control
// characters and / \ : * ? " < > | become "_", blanks and dots at either end go, at most 64
// characters; "season" when nothing is left. Never starts with "." (the library's own
// working folders do).
std::string SeasonFolderName(std::string_view setName, const std::filesystem::path& packFile);

struct TInstallResult {
    bool Installed = false; // false: the player declined to replace the season of that name
    bool Replaced = false;
    std::string Name;
    std::filesystem::path Folder;
};

// Installs a checked pack (ReadPack) as one change of the library, under its lock: every file of
// the new season folder is planned and checked first (a slot that takes an original needs
// `game`, and the original found there, in its backups or its folder, by its check words;
// otherwise an io::IoError names the slot and nothing is written). A season of the same folder
// name is replaced only when `messages` confirms it; it stays whole until the new one is
// complete (see Library.cpp for how a kill at any moment leaves the old or the new season).
TInstallResult InstallPack(const TPackContents& pack, const std::filesystem::path& packFile, const TGameTracks* game,
                           model::Messages& messages);

// Whether the pack has a slot that takes one of the game's own tracks (so installing it needs
// the game).
bool NeedsGame(const TPackContents& pack);

// What opening the library does first: under its lock, when no other Circuiteer holds it, a
// season swap that a kill interrupted is completed or undone and stray working files removed.
// Does nothing when there is no library yet.
void RecoverLibrary();

struct TInstalledSeason {
    // The season's name in the library: its folder's name (the set's Name made safe as a folder
    // name, or the pack's file name when the Name was empty). The name commands take.
    std::string Name;
    std::filesystem::path Folder;
    std::string Description; // UTF-8
    std::string Creator;     // UTF-8
    std::array<std::string, 16> Circuits; // UTF-8
    std::string Fingerprint;
    std::string Problem; // why the folder's manifest could not be read; empty when it could
};

// The installed seasons, by folder name.
std::vector<TInstalledSeason> ListSeasons();

// Removes the installed season `name` (its folder name, as ListSeasons gives it) from the
// library, under its lock; the game is not touched. Raises IoError naming the library when no
// season of that name is installed. Returns the folder it was in.
std::filesystem::path RemoveSeason(const std::string& name);

} // namespace circuiteer::season
