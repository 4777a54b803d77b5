/*
 * Keeps the player's library of tracks, one folder per track with a JSON manifest that records its
 * source, JAMs and file hashes. Adding runs in three steps: every download is read and searched,
 * each track's folder is planned in memory against what is installed, and the plans that change
 * something are written together. The manifest written then is what listing parses later, and its
 * hashes and source tell a track added again from a new one. Changes take the folder lock and
 * recover before they look at the library; listing recovers only when the lock is free and
 * otherwise reads what is there.
 */
#include "library/TrackLibrary.h"

#include "io/CheckWords.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "io/Transaction.h"
#include "season/Digest.h"
#include "season/Library.h"
#include "season/Manifest.h"
#include "trackfile/JamCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace circuiteer::library {

// How adding tracks stays whole (every step under the library's lock, in <library>/tracks):
// every file of every new track folder is planned and checked in memory, the folders are
// made, and the files are written as one io::CommitChanges transaction (staged, journalled,
// renamed); a track replaced loses the files its new version lacks in that same transaction.
// A kill before the journal leaves only temporary files and empty folders, which the next
// recovery removes; after it, the recovery completes the renames. Removing a track renames its
// folder to ".gone-NAME" (out of the list at once), then removes it.

namespace {

using Json = nlohmann::ordered_json;

// The leading dot matters: ListIn passes over dotted folders and FindTrack and RemoveTrack refuse
// dotted names, so a track renamed this way is gone for callers even while its files are still
// being deleted.
constexpr const char* kGonePrefix = ".gone-";


// Turns the game's spelling of a path into the one used for planned files and the manifest:
// "gamejams\phxjams\horphx.jam" becomes "gamejams/phxjams/horphx.jam".
std::string Slashed(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// For callers that change the library, which cannot go on without the lock. Recover uses
// TryAcquire instead, so that listing never waits for another process.
io::FolderLock LockLibrary(const std::filesystem::path& tracks) {
    return io::FolderLock::Acquire(tracks, io::kGameLockWait,
                                   "The track library " + tracks.string() +
                                       " is being changed by another Circuiteer; try again when it has finished");
}

// Folders alone do not count: one holding only "gamejams/phxjams/" with nothing in it answers
// false. A link counts as a file, because symlink_status looks at the link and not at what it
// points to.
bool HoldsAnyFile(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (!std::filesystem::is_directory(it->symlink_status(sec))) {
            return true;
        }
    }
    return false;
}

// The caller must hold the library's lock. AddTracks makes its folders before it commits files
// into them, so without the lock this could delete the still empty folders of an addition under
// way. The transaction is recovered first, since an empty folder means an abandoned one only after
// pending renames are done.
void RecoverLocked(const std::filesystem::path& tracks) {
    io::RecoverFolder(tracks);
    std::error_code ec;
    // Collected first and removed after the loop, because deleting entries during a directory
    // iteration leaves it unspecified which entries the iterator still reports.
    std::vector<std::filesystem::path> gone;
    for (std::filesystem::directory_iterator it(tracks, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        if (!std::filesystem::is_directory(it->symlink_status(sec))) {
            continue;
        }
        // A removal a kill interrupted, or the empty folders of an addition it stopped early.
        if (name.starts_with(kGonePrefix) || !HoldsAnyFile(it->path())) {
            gone.push_back(it->path());
        }
    }
    for (const std::filesystem::path& folder : gone) {
        std::filesystem::remove_all(folder, ec);
    }
}

// The form for readers. A library folder that does not exist is left uncreated, and when the lock
// is taken the recovery is skipped, to be done by a later call.
void Recover(const std::filesystem::path& tracks) {
    std::error_code ec;
    if (!std::filesystem::is_directory(tracks, ec)) {
        return;
    }
    if (const std::optional<io::FolderLock> lock = io::FolderLock::TryAcquire(tracks)) {
        RecoverLocked(tracks);
    }
}

std::string Utf8(const std::string& gameText) { return season::Latin1ToUtf8(gameText); }
// The way back from Utf8 for texts read from a manifest. A text that cannot be expressed in
// Latin-1 is kept with its UTF-8 bytes instead of being dropped.
std::string GameText(const std::string& utf8) { return season::Utf8ToLatin1(utf8).value_or(utf8); }

// The texts are converted because JSON strings must be UTF-8: dump() raises an error on a stray
// Latin-1 byte. ReadTrackFolder reads the same keys back, so a key renamed here has to be renamed
// there too.
Json InfoJson(const trackfile::TGp2Info& info) {
    return Json{{"circuit", Utf8(info.Name)}, {"country", Utf8(info.Country)}, {"author", Utf8(info.Author)},
                {"year", Utf8(info.Year)},    {"event", Utf8(info.Event)},     {"description", Utf8(info.Desc)},
                {"laps", Utf8(info.Laps)},    {"slot", Utf8(info.Slot)},       {"tyre", Utf8(info.Tyre)},
                {"lengthMeters", Utf8(info.LengthMeters)}};
}

// A missing key, a null and a value of another type all come back as an empty string, so callers
// test for empty and cannot tell these cases apart.
std::string Text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A folder whose manifest cannot be used is still returned, with Name and Folder set and the
// reason in Problem. It therefore stays visible in the list and its name stays taken. Fields
// filled before the error keep their values, so check Problem before relying on the rest.
TLibraryTrack ReadTrackFolder(const std::filesystem::path& folder) {
    TLibraryTrack track;
    track.Name = io::sys::Utf8Of(folder.filename());
    track.Folder = folder;
    const std::filesystem::path manifest = folder / kTrackManifestName;
    try {
        const io::Bytes bytes = io::ReadBoundedFile(manifest, season::kMaxManifestSize, manifest.string());
        // With exceptions turned off, malformed JSON yields a discarded value, which is not an
        // object and so ends in the same error as a document of the wrong shape.
        const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_number_integer()) {
            throw io::IoError(manifest.string() + " is not a track manifest");
        }
        if (doc["format"].get<int>() != kTrackManifestFormat) {
            throw io::IoError(manifest.string() + " has format " + doc["format"].dump() + ", which this Circuiteer does not know");
        }
        const std::string file = Text(doc, "file");
        // The name is joined to the folder below, so it must be a plain file name; a separator or
        // ".." could lead out of the track's folder. A bad readme name is merely cleared further
        // down, since a track is usable without one.
        if (file.empty() || file.find_first_of("/\\") != std::string::npos || file == "." || file == "..") {
            throw io::IoError(manifest.string() + " names no track file of its folder");
        }
        track.File = folder / io::sys::PathFromUtf8(file);
        track.Source = Text(doc, "source");
        track.SourceEntry = Text(doc, "sourceEntry");
        track.Readme = Text(doc, "readme");
        if (track.Readme.find_first_of("/\\") != std::string::npos || track.Readme == "..") {
            track.Readme.clear();
        }
        if (const auto info = doc.find("info"); info != doc.end() && info->is_object()) {
            track.Info.Name = GameText(Text(*info, "circuit"));
            track.Info.Country = GameText(Text(*info, "country"));
            track.Info.Author = GameText(Text(*info, "author"));
            track.Info.Year = GameText(Text(*info, "year"));
            track.Info.Event = GameText(Text(*info, "event"));
            track.Info.Desc = GameText(Text(*info, "description"));
            track.Info.Laps = GameText(Text(*info, "laps"));
            track.Info.Slot = GameText(Text(*info, "slot"));
            track.Info.Tyre = GameText(Text(*info, "tyre"));
            track.Info.LengthMeters = GameText(Text(*info, "lengthMeters"));
        }
        if (const auto jams = doc.find("jams"); jams != doc.end() && jams->is_array()) {
            for (const Json& jam : *jams) {
                if (jam.is_object() && !Text(jam, "name").empty()) {
                    track.Jams.push_back({Text(jam, "name"), jam.value("stored", false)});
                }
            }
        }
        if (const auto files = doc.find("files"); files != doc.end() && files->is_array()) {
            for (const Json& f : *files) {
                if (f.is_object() && !Text(f, "path").empty()) {
                    track.Files[Text(f, "path")] = Text(f, "sha256");
                }
                // The track file's own hash comes from its entry in the file list. AddTracks
                // compares it to recognise the same track under another name; without such an
                // entry it stays empty and matches no content.
                if (f.is_object() && Text(f, "path") == file) {
                    track.Sha256 = Text(f, "sha256");
                }
            }
        }
    } catch (const io::IoError& e) {
        track.Problem = e.what();
    }
    return track;
}

std::vector<TLibraryTrack> ListIn(const std::filesystem::path& tracks) {
    std::vector<TLibraryTrack> list;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(tracks, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        if (name.starts_with(".") || !std::filesystem::is_directory(it->symlink_status(sec))) {
            continue;
        }
        list.push_back(ReadTrackFolder(it->path()));
    }
    // Ordered without regard to ASCII case, so "alpha" comes before "Beta", which plain byte order
    // would reverse. Names that differ only in case fall back to the exact comparison, which keeps
    // the order the same from call to call.
    std::sort(list.begin(), list.end(), [](const TLibraryTrack& a, const TLibraryTrack& b) {
        return io::AsciiLower(a.Name) != io::AsciiLower(b.Name) ? io::AsciiLower(a.Name) < io::AsciiLower(b.Name) : a.Name < b.Name;
    });
    return list;
}

// With 14 names and the default limit, the first 12 are written out, followed by " and 2 more".
std::string Listed(const std::vector<std::string>& names, std::size_t most = 12) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < most; ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > most) {
        text += " and " + std::to_string(names.size() - most) + " more";
    }
    return text;
}

// Both separators are accepted, so "/home/games/Phx.zip" and "D:\Phx.zip" both give "phx.zip". A
// download is thus known again after it was moved to another folder.
std::string SourceLeaf(const std::string& source) {
    const std::size_t slash = source.find_last_of("/\\");
    return io::AsciiLower(slash == std::string::npos ? source : source.substr(slash + 1));
}

// One track's planned folder.
struct TPlannedTrack {
    // What the caller gets back for this track; a copy goes into TAddResult before the plan is
    // moved away.
    TAddedTrack Added;
    // Being a sorted map, it also gives the manifest's file list an order that depends only on the
    // paths.
    std::map<std::string, io::Bytes> Files; // relative path ("/") -> content
    // The installed track this one matches, as read from its manifest. It is also set when the
    // files turn out the same or the player declines, so by itself it does not mean that anything
    // will be written.
    std::optional<TLibraryTrack> Replacing;
};

} // namespace

std::filesystem::path TracksDir() { return season::LibraryDir() / "tracks"; }

// Tells which library track a path belongs to. Both paths are resolved first, so a link or a
// relative spelling of a library file is recognised, and the folder returned is the resolved one.
// An error in resolving either path gives no folder.
std::optional<std::filesystem::path> LibraryTrackFolder(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path tracks = io::RealPath(TracksDir(), ec);
    if (ec) {
        return std::nullopt;
    }
    const std::filesystem::path real = io::RealPath(path, ec);
    if (ec) {
        return std::nullopt;
    }
    const std::filesystem::path inside = io::RelativeInside(real, tracks);
    // At least two parts are needed, the track's folder and something in it: "phx/phx.dat" yields
    // the folder "phx", while "phx" alone yields nothing. Dotted folders are not tracks, as in
    // ListIn.
    if (inside.empty() || std::distance(inside.begin(), inside.end()) < 2 ||
        inside.begin()->string().starts_with(".")) {
        return std::nullopt;
    }
    return tracks / *inside.begin();
}

std::vector<TLibraryTrack> ListTracks() {
    const std::filesystem::path tracks = TracksDir();
    Recover(tracks);
    return ListIn(tracks);
}

// The name must match exactly, case included. A name with a separator or a leading dot cannot
// belong to a listed track and is turned away before the library is read.
std::optional<TLibraryTrack> FindTrack(const std::string& name) {
    if (name.empty() || name.starts_with(".") || name.find_first_of("/\\") != std::string::npos) {
        return std::nullopt;
    }
    for (TLibraryTrack& track : ListTracks()) {
        if (track.Name == name) {
            return std::move(track);
        }
    }
    return std::nullopt;
}

// Looks for each JAM first in the track's own folder, then in the game. A name that is not a safe
// relative path is reported missing without being looked up on disk. With no game folder, a JAM
// not marked as stored is left out of the result.
std::vector<std::string> MissingJams(const TLibraryTrack& track, const std::string& gameDir) {
    std::vector<std::string> missing;
    for (const TLibraryJam& jam : track.Jams) {
        if (!io::IsSafeGameRelativeName(jam.Name)) {
            missing.push_back(jam.Name);
            continue;
        }
        std::error_code ec;
        // The file itself decides here, not the manifest's stored flag, so a stored JAM deleted
        // since then falls through to the game.
        if (const auto stored = io::InsideFolder(track.Folder, jam.Name); stored && std::filesystem::is_regular_file(*stored, ec)) {
            continue;
        }
        if (!gameDir.empty() && trackfile::LookUpJam(gameDir, jam.Name) == trackfile::JamLookup::Found) {
            continue;
        }
        if (gameDir.empty() && !jam.Stored) {
            continue; // the game it was added for had it; no game to look in now
        }
        missing.push_back(jam.Name);
    }
    return missing;
}

// A readme that cannot be read, or is over the size bound, yields the error's message as the text,
// so a caller showing it needs no error handling for that. A track without a readme yields an
// empty string.
std::string ReadmeText(const TLibraryTrack& track) {
    if (track.Readme.empty()) {
        return {};
    }
    try {
        const io::Bytes bytes =
            io::ReadBoundedFile(track.Folder / io::sys::PathFromUtf8(track.Readme), kMaxReadmeSize, track.Readme);
        std::string text(bytes.begin(), bytes.end());
        std::string utf8;
        // UTF-8 as it is; anything else as Latin-1, byte for byte.
        if (season::Utf8ToLatin1(text)) {
            utf8 = text;
        } else {
            utf8 = season::Latin1ToUtf8(text);
        }
        // Carriage returns go, so lines ending in CR LF end in a plain LF.
        utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
        return utf8;
    } catch (const io::IoError& e) {
        return e.what();
    }
}

// Adds all sources or none: one problem in any download stops the whole call before the library is
// touched. A track that is declined or unchanged is no problem; it is skipped and the others go
// ahead.
TAddResult AddTracks(const std::vector<std::filesystem::path>& sources, const std::string& gameDir,
                     model::Messages& messages, const TAddOptions& options) {
    // 1. Every download read and checked.
    std::vector<std::pair<TDownload, TFoundTracks>> downloads;
    // Gathered over all sources before anything is raised, so the player sees every obstacle in
    // one message and not one per attempt.
    std::vector<std::string> problems;
    for (const std::filesystem::path& source : sources) {
        try {
            TDownload download = ReadDownload(source);
            TFoundTracks found = FindTracks(download, gameDir);
            problems.insert(problems.end(), found.Problems.begin(), found.Problems.end());
            downloads.emplace_back(std::move(download), std::move(found));
        } catch (const io::IoError& e) {
            problems.push_back(e.what());
        }
    }
    if (!problems.empty()) {
        std::string text = "No track was added; nothing was written:";
        for (const std::string& problem : problems) {
            text += model::kLineBreak + std::string("  ") + problem;
        }
        throw io::IoError(text);
    }

    // 2. Under the library's lock, each track's folder planned.
    const std::filesystem::path tracksAsNamed = TracksDir();
    // Held until the function returns or throws, so what is planned from the installed tracks
    // still applies when the files are committed. A dry run leaves it empty.
    std::optional<io::FolderLock> lock;
    std::filesystem::path tracks = tracksAsNamed;
    // A dry run makes no folder, takes no lock and recovers nothing. Otherwise the folder is
    // created first, because canonical() fails on a path that does not exist.
    if (!options.DryRun) {
        std::filesystem::create_directories(tracksAsNamed);
        tracks = std::filesystem::canonical(tracksAsNamed);
        lock.emplace(LockLibrary(tracks));
        RecoverLocked(tracks);
    }
    const std::vector<TLibraryTrack> installed = ListIn(tracks);
    std::set<std::string> takenNames;
    // Tracks with an unreadable manifest are included, since their folders occupy the names all
    // the same. Lower case keeps "Phx" and "phx" apart, which would be one folder on a file system
    // that ignores case.
    for (const TLibraryTrack& t : installed) {
        takenNames.insert(io::AsciiLower(t.Name));
    }

    TAddResult result;
    std::vector<TPlannedTrack> planned;
    std::string report;
    for (auto& [download, found] : downloads) {
        report += (report.empty() ? "" : model::kLineBreak) + DownloadTitle(download) + ": " +
                  std::to_string(found.Tracks.size()) +
                  (found.Tracks.size() == 1 ? " track" : " tracks");
        std::error_code ec;
        const std::string source = std::filesystem::absolute(download.Source, ec).lexically_normal().string();
        for (TDownloadTrack& track : found.Tracks) {
            TPlannedTrack plan;
            const std::string sha = season::HexOf(season::Sha256Of(track.Content));
            // The same track again: the same file, or the same entry of a download of that name.
            for (const TLibraryTrack& t : installed) {
                // Either test is enough. Equal content finds a track that was renamed; the same
                // archive name and entry finds a new version, such as an edited "phx.dat" in
                // another "phx.zip". Tracks with a Problem are passed over, as their fields may be
                // unset. The first match wins.
                if (t.Problem.empty() && (t.Sha256 == sha || (SourceLeaf(t.Source) == SourceLeaf(source) &&
                                                              t.SourceEntry == track.Entry))) {
                    plan.Replacing = t;
                    break;
                }
            }
            if (plan.Replacing) {
                plan.Added.Name = plan.Replacing->Name;
            } else {
                // The folder name is derived from the track's file name by the helper that seasons
                // use; where that answers "season", "track" is used instead.
                const std::string stem =
                    season::SeasonFolderName("", std::filesystem::path(track.FileName)) == "season"
                        ? "track"
                        : season::SeasonFolderName("", std::filesystem::path(track.FileName));
                std::string name = stem;
                // Numbering starts at 2: with "phx" and "phx-2" taken, the new track becomes
                // "phx-3".
                for (int copy = 2; takenNames.contains(io::AsciiLower(name)); ++copy) {
                    name = stem + "-" + std::to_string(copy);
                }
                plan.Added.Name = name;
            }
            // Recorded at once, so that a later track of this same call cannot be given the same
            // folder.
            takenNames.insert(io::AsciiLower(plan.Added.Name));
            plan.Added.Folder = tracks / io::sys::PathFromUtf8(plan.Added.Name);
            plan.Added.File = plan.Added.Folder / io::sys::PathFromUtf8(track.FileName);

            // The folder's files.
            Json manifest;
            // The ordered JSON type writes keys in the order they are set, so the manifest reads
            // in the order of these lines.
            manifest["format"] = kTrackManifestFormat;
            manifest["name"] = plan.Added.Name;
            manifest["file"] = track.FileName;
            manifest["source"] = source;
            manifest["sourceEntry"] = track.Entry;
            manifest["info"] = InfoJson(track.Info);
            plan.Files[track.FileName] = track.Content;
            Json jams = Json::array();
            // Paths already used in this folder, in lower case. Starting with the track file and
            // the manifest keeps a JAM or readme of either name from overwriting them.
            std::set<std::string> takenPaths{io::AsciiLower(track.FileName), io::AsciiLower(kTrackManifestName)};
            std::vector<std::string> fromDownload;
            std::vector<std::string> fromGame;
            std::vector<std::string> missing;
            for (const TTrackJam& jam : track.Jams) {
                const bool stored = jam.Source == JamSource::Download || jam.Source == JamSource::GameDiffers;
                jams.push_back(Json{{"name", jam.GameName}, {"stored", stored}});
                // A JAM named twice in different case is written once, under its first spelling;
                // the second insert reports false. Each naming still gets its entry in the
                // manifest and counts in the report.
                if (stored && takenPaths.insert(io::AsciiLower(Slashed(jam.GameName))).second) {
                    plan.Files[Slashed(jam.GameName)] = std::move(jam.Content);
                }
                (stored ? fromDownload : jam.Source == JamSource::Game ? fromGame : missing).push_back(jam.GameName);
            }
            manifest["jams"] = jams;
            Json readme = nullptr;
            for (const TDownloadFile& file : found.Readmes) {
                const std::size_t slash = file.Name.find_last_of('/');
                const std::string leaf = slash == std::string::npos ? file.Name : file.Name.substr(slash + 1);
                // Readmes are flattened into the track's folder: "docs/readme.txt" becomes
                // "readme.txt". One whose name is already used is dropped, and the first one kept
                // becomes the manifest's readme.
                if (takenPaths.insert(io::AsciiLower(leaf)).second) {
                    plan.Files[leaf] = file.Content;
                    if (readme.is_null()) {
                        readme = leaf;
                    }
                }
            }
            // Stays null when no readme was kept; Text reads that back as an empty name, which
            // ReadmeText takes as having none.
            manifest["readme"] = readme;
            Json files = Json::array();
            for (const auto& [path, content] : plan.Files) {
                files.push_back(Json{{"path", path},
                                     {"size", content.size()},
                                     {"sha256", season::HexOf(season::Sha256Of(content))}});
            }
            // Set before the manifest joins the planned files, so the list does not include the
            // manifest itself, which could not contain its own hash.
            manifest["files"] = files;
            const std::string json = manifest.dump(2) + "\n";
            plan.Files[kTrackManifestName] = io::Bytes(json.begin(), json.end());

            // The same files again need nothing; other files replace the track's only when the
            // player says so.
            if (plan.Replacing) {
                // Path to hash, in the form the installed manifest recorded, so the two maps
                // compare directly. The manifest is left out because its list never names it; a
                // download that only moved to another place therefore still counts as unchanged.
                // This map hides the outer vector of the same name.
                std::map<std::string, std::string> planned;
                for (const auto& [path, content] : plan.Files) {
                    if (path != kTrackManifestName) {
                        planned[path] = season::HexOf(season::Sha256Of(content));
                    }
                }
                plan.Added.Unchanged = planned == plan.Replacing->Files;
                if (!plan.Added.Unchanged) {
                    // Replace has three states: true and false settle the matter without a
                    // question, and unset asks the player.
                    const bool replace =
                        options.Replace ? *options.Replace
                                        : messages.Confirm("The track \"" + plan.Replacing->Name + "\" (" + track.FileName +
                                                           ") is in the track library already, added from " +
                                                           plan.Replacing->Source + "." + model::kLineBreak +
                                                           "Replace it with the one of " + download.Source.string() + "?");
                    plan.Added.Replaced = replace;
                    plan.Added.Declined = !replace;
                }
            }

            // Its lines of the report.
            const std::string circuit = track.Info.Name.empty() ? std::string() : " (" + Utf8(track.Info.Name) + ")";
            std::string line = std::string(model::kLineBreak) + "  " + track.FileName + circuit + ": ";
            if (plan.Added.Unchanged) {
                line += "in the library already as \"" + plan.Added.Name + "\", the same files; nothing to do";
            } else if (plan.Added.Declined) {
                line += "in the library already as \"" + plan.Added.Name + "\"; kept as it was" +
                        (options.Replace ? " (--replace replaces it)" : "");
            } else {
                line += std::string(options.DryRun ? "would be " : "") + (plan.Added.Replaced ? "replaced" : "added") +
                        " as \"" + plan.Added.Name + "\" in " + plan.Added.Folder.string();
            }
            report += line;
            const std::size_t named = track.Jams.size();
            const std::string place = DownloadPlace(download);
            // The counts add up to the number named: 16 named may be 13 from the archive, 2 the
            // game has and 1 missing. JAMs that differ from the game's are among those from the
            // download and are listed again below.
            if (!plan.Added.Declined && !plan.Added.Unchanged) {
                report += std::string(model::kLineBreak) + "    JAMs: " + std::to_string(named) + " named, " +
                          std::to_string(fromDownload.size()) + " from the " + place + ", " +
                          std::to_string(fromGame.size()) + " the game has";
                std::vector<std::string> differing;
                for (const TTrackJam& jam : track.Jams) {
                    if (jam.Source == JamSource::GameDiffers) {
                        differing.push_back(jam.GameName);
                    }
                }
                if (!differing.empty()) {
                    report += std::string(model::kLineBreak) + "    " + std::to_string(differing.size()) + " of them " +
                              (differing.size() == 1 ? "differs" : "differ") +
                              " from the game's file of that name, which Export All asks before it replaces "
                              "(and keeps in CIRCBACK): " + Listed(differing);
                }
                if (!missing.empty()) {
                    report += std::string(model::kLineBreak) + "    " + std::to_string(missing.size()) + " of " +
                              std::to_string(named) + " JAMs are in neither the " + place + " nor the game" +
                              (gameDir.empty() ? " (no game chosen to look in)" : "") + ": " + Listed(missing);
                }
                // Only a note in the report; the track is added with its bytes as they are. It has
                // to run before the content is cleared below.
                if (io::StoredCheckWords(track.Content) != io::ComputedCheckWords(track.Content)) {
                    report += std::string(model::kLineBreak) +
                              "    Its check words do not match its content: the game may refuse it "
                              "('circuiteer-cli checksum FILE --fix' mends them).";
                }
            }
            // The bytes go to the planned files once; the result keeps what the track is.
            plan.Added.Track = std::move(track);
            plan.Added.Track.Content.clear();
            for (TTrackJam& jam : plan.Added.Track.Jams) {
                jam.Content.clear();
            }
            result.Tracks.push_back(plan.Added);
            planned.push_back(std::move(plan));
        }
        if (!download.LeftOut.empty()) {
            report += std::string(model::kLineBreak) + "  Left out (never unpacked or run): " + Listed(download.LeftOut);
        }
        if (!found.Unused.empty()) {
            report += std::string(model::kLineBreak) + "  Not used by any track: " + Listed(found.Unused);
        }
    }
    result.Report = report;
    // A dry run has gone through the same planning by now, so its report shows the names and
    // counts a real run would find in the same library.
    if (options.DryRun) {
        return result;
    }

    // 3. One transaction: the folders made, the files written, a replaced track's files that
    // its new version lacks removed.
    std::vector<io::TFileChange> changes;
    std::vector<std::filesystem::path> made;
    std::error_code ec;
    for (TPlannedTrack& plan : planned) {
        if (plan.Added.Declined || plan.Added.Unchanged) {
            continue;
        }
        std::set<std::filesystem::path> targets;
        for (auto& [path, content] : plan.Files) {
            io::TFileChange change;
            change.Target = plan.Added.Folder / io::sys::PathFromUtf8(path);
            change.Content = std::move(content);
            targets.insert(change.Target);
            // Climbs from the file's folder up to the library and notes those that do not exist
            // yet: for "phx/gamejams/phxjams/horphx.jam" in a new track, that is "phxjams",
            // "gamejams" and "phx". Folders that were there before are not noted, so the clean-up
            // after a failure leaves them alone.
            for (std::filesystem::path folder = change.Target.parent_path(); folder != tracks && !folder.empty();
                 folder = folder.parent_path()) {
                if (!std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
                    made.push_back(folder);
                }
            }
            changes.push_back(std::move(change));
        }
        if (plan.Replacing) {
            for (std::filesystem::recursive_directory_iterator it(plan.Replacing->Folder, ec), end; !ec && it != end;
                 it.increment(ec)) {
                std::error_code sec;
                // The paths compare equal only because both sides are built from the same resolved
                // library folder and the track's kept name. Links are not followed; a link that is
                // no target is itself removed.
                if (!std::filesystem::is_directory(it->symlink_status(sec)) && !targets.contains(it->path())) {
                    io::TFileChange removal;
                    removal.Target = it->path();
                    removal.Remove = true;
                    changes.push_back(std::move(removal));
                }
            }
        }
    }
    // Files sharing a folder note it repeatedly, hence the unique. Sorting puts a parent before
    // its children, which the clean-up relies on when it walks the list backwards.
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    try {
        for (const std::filesystem::path& folder : made) {
            std::filesystem::create_directories(folder);
        }
        if (!changes.empty()) {
            io::CommitChanges(tracks, changes);
        }
    } catch (const io::SimulatedStop&) {
        // Passed on without the clean-up below, so the disk stays as the stop left it, for the
        // next recovery to deal with.
        throw;
    } catch (...) {
        // Deepest first: only the folders this addition made, and only when empty.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            std::filesystem::remove(*it, ec);
        }
        throw;
    }
    return result;
}

std::filesystem::path RemoveTrack(const std::string& name) {
    const std::filesystem::path tracksAsNamed = TracksDir();
    std::error_code ec;
    const auto unknown = [&] {
        return io::IoError("No track named \"" + name + "\" is in the track library " + tracksAsNamed.string() + ".");
    };
    // The name becomes a path below, so it must be a single plain component: an empty one would
    // stand for the whole library, and ".." for its parent.
    if (name.empty() || name.starts_with(".") || name.find_first_of("/\\") != std::string::npos ||
        !std::filesystem::is_directory(tracksAsNamed, ec)) {
        throw unknown();
    }
    const std::filesystem::path tracks = std::filesystem::canonical(tracksAsNamed, ec);
    if (ec) {
        throw unknown();
    }
    const io::FolderLock lock = LockLibrary(tracks);
    // Needed before the rename: it clears away a ".gone-" folder left by an interrupted removal of
    // the same name, which would otherwise be in the way.
    RecoverLocked(tracks);
    const std::filesystem::path target = tracks / io::sys::PathFromUtf8(name);
    // Checked under the lock, as another process may have removed the track while this one waited.
    // A link to a folder is not taken for a track.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(target, ec))) {
        throw unknown();
    }
    const std::filesystem::path gone = tracks / (kGonePrefix + name);
    io::RenameFolder(target, gone);
    // An error is ignored here because the track has already left the list; whatever remains is
    // deleted by the next RecoverLocked.
    std::filesystem::remove_all(gone, ec);
    // The path the track had, for messages; nothing is there any more.
    return target;
}

} // namespace circuiteer::library
