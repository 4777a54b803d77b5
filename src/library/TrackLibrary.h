#pragma once

#include "library/Download.h"
#include "model/Messages.h"
#include "trackfile/InfoBlock.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace circuiteer::library {

// The track library: the tracks a player added from downloads, one folder each in
// <LibraryDir>/tracks/ (season::LibraryDir: CIRCUITEER_DATA_DIR, else XDG_DATA_HOME/Circuiteer):
//
//   tracks/phx/phx.dat                       the track file, its name kept
//   tracks/phx/gamejams/phxjams/horphx.jam   its JAMs at the game-relative paths it names
//   tracks/phx/gp2form.txt                   the download's readmes
//   tracks/phx/track.json                    the manifest (below)
//
// A slot that names the library's track file races it: Export All brings the JAMs of its
// folder into the game with it (app::JamsBesideTracks).
//
// track.json: { "format": 1, "name": "phx", "file": "phx.dat", "source": "/…/phx.zip",
//   "sourceEntry": "Phoenix/circuits/phx.dat",
//   "info": { "circuit": …, "country": …, "author": …, "year": …, "event": …, "description": …,
//             "laps": …, "slot": …, "tyre": …, "lengthMeters": … },
//   "readme": "gp2form.txt" or null,
//   "jams": [ { "name": "gamejams\\phxjams\\horphx.jam", "stored": true } ],
//   "files": [ { "path": "phx.dat", "size": 41234, "sha256": "…" }, … ] }

constexpr const char* kTrackManifestName = "track.json";
constexpr int kTrackManifestFormat = 1;

// <LibraryDir>/tracks
std::filesystem::path TracksDir();

// Whether `path` (a track file's path as a slot names it) lies in the track library; its
// track's folder then.
std::optional<std::filesystem::path> LibraryTrackFolder(const std::filesystem::path& path);

struct TLibraryJam {
    std::string Name;    // as the track names it
    bool Stored = false; // the library folder holds it
};

struct TLibraryTrack {
    std::string Name; // the folder's name: the name commands take
    std::filesystem::path Folder;
    std::filesystem::path File; // the installed track file
    std::string Source;         // the download it came from
    std::string SourceEntry;
    trackfile::TGp2Info Info;
    std::string Readme; // the readme's file name in the folder, or empty
    std::vector<TLibraryJam> Jams;
    std::string Sha256; // of the track file
    std::map<std::string, std::string> Files; // every file of the folder but the manifest: path -> SHA-256
    std::string Problem; // why the manifest could not be read; empty when it could
};

// The installed tracks, by name.
std::vector<TLibraryTrack> ListTracks();
// One installed track by its name; nullopt when none is installed so.
std::optional<TLibraryTrack> FindTrack(const std::string& name);

// The JAMs of an installed track that neither its folder nor the game (when `gameDir` is
// given) holds.
std::vector<std::string> MissingJams(const TLibraryTrack& track, const std::string& gameDir);

// What adding one download does, track by track.
struct TAddedTrack {
    std::string Name;
    std::filesystem::path Folder;
    std::filesystem::path File;
    bool Replaced = false;
    bool Declined = false;  // already installed, and the player kept it
    bool Unchanged = false; // already installed with the same files: nothing to do
    TDownloadTrack Track;
};

struct TAddResult {
    std::vector<TAddedTrack> Tracks;
    std::string Report; // what was installed, JAM by JAM count, what was left out
};

struct TAddOptions {
    // A track installed before (the same file, or the same entry of a download of the same
    // name) is replaced only when this says so; otherwise `messages.Confirm` is asked.
    std::optional<bool> Replace;
    bool DryRun = false;
};

// Adds the tracks of every download: everything is read and checked first (ReadDownload,
// FindTracks: any problem of any download refuses them all, every problem in one
// io::IoError, nothing written); then the new folders are written as one transaction of the
// library under its lock. A download of three variants gives three tracks named after their
// files, made unique ("phx", "phx-2"); a track of a name taken by a different track gets a
// name of its own.
TAddResult AddTracks(const std::vector<std::filesystem::path>& sources, const std::string& gameDir,
                     model::Messages& messages, const TAddOptions& options = {});

// Removes an installed track from the library (the game is not touched). Raises io::IoError
// naming the library when no track of that name is installed. Returns its folder.
std::filesystem::path RemoveTrack(const std::string& name);

// The track's readme as UTF-8 text (Latin-1 where it is not UTF-8), empty without one.
std::string ReadmeText(const TLibraryTrack& track);

} // namespace circuiteer::library
