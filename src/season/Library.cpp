#include "season/Library.h"

#include "season/Digest.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/GameFolder.h"
#include "io/System.h"
#include "io/Transaction.h"
#include "model/TrackSetFiles.h"

#include <algorithm>
#include <cstdlib>

namespace circuiteer::season {

// How an install replaces a season so that a kill at any moment leaves the old season or the
// new one, never a mix (every step under the library's lock, in <library>/seasons):
//
//   1. every file of the new season is planned and checked in memory;
//   2. the files are written into a fresh working folder ".new-NAME" as one io::CommitChanges
//      transaction (staged, flushed, renamed);
//   3. the old folder NAME, when there is one, is renamed to ".old-NAME";
//   4. ".new-NAME" is renamed to NAME: the new season is in place;
//   5. ".old-NAME" is removed.
//
// RecoverLibrary, run under the lock before every install and listing, reads what a kill left:
// ".old-NAME" beside NAME means step 4 was done, so the old folder is removed (the new season
// stays); ".old-NAME" without NAME means the kill fell between steps 3 and 4, so the old folder
// is renamed back (the old season stays). Every ".new-NAME" left is an unfinished or abandoned
// new season and is removed. Season names never start with ".", so working folders and
// seasons cannot be mistaken for each other.

namespace {

constexpr const char* kNewPrefix = ".new-";
constexpr const char* kOldPrefix = ".old-";
constexpr const char* kGonePrefix = ".gone-"; // a season being removed
constexpr std::size_t kMaxFolderNameCharacters = 64;


io::FolderLock LockLibrary(const std::filesystem::path& seasons) {
    return io::FolderLock::Acquire(seasons, io::kGameLockWait,
                                   "The season library " + seasons.string() +
                                       " is being changed by another Circuiteer; try again when it has finished");
}

void RecoverLocked(const std::filesystem::path& seasons) {
    io::RecoverFolder(seasons);
    std::vector<std::filesystem::path> olds;
    std::vector<std::filesystem::path> news;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(seasons, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(kOldPrefix)) {
            olds.push_back(it->path());
        } else if (name.starts_with(kNewPrefix)) {
            news.push_back(it->path());
        }
    }
    for (const std::filesystem::path& old : olds) {
        const std::filesystem::path season = seasons / old.filename().string().substr(std::string(kOldPrefix).size());
        if (std::filesystem::exists(std::filesystem::symlink_status(season, ec))) {
            std::filesystem::remove_all(old, ec); // the new season is in place
        } else {
            io::RenameFolder(old, season); // the new one never was: the old one goes back
        }
    }
    for (const std::filesystem::path& unfinished : news) {
        std::filesystem::remove_all(unfinished, ec);
    }
    // A removal a kill interrupted: the season was out of the list already; its files go now.
    for (std::filesystem::directory_iterator it(seasons, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(kGonePrefix)) {
            std::error_code rec;
            std::filesystem::remove_all(it->path(), rec);
        }
    }
}

// The characters of a folder name kept as they are: every printable one but those that
// separate folders or that some file systems refuse.
std::string SafeFolderName(std::string_view utf8) {
    std::string safe;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size() && characters < kMaxFolderNameCharacters; ++i) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        if (b >= 0x80) {
            // A UTF-8 sequence: kept whole, counted once.
            std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
            bool whole = length > 0 && i + length <= utf8.size();
            for (std::size_t k = 1; whole && k < length; ++k) {
                whole = (static_cast<std::uint8_t>(utf8[i + k]) & 0xC0) == 0x80;
            }
            // The C1 control characters U+0080 to U+009F are no more readable than the others.
            if (whole && !(length == 2 && b == 0xC2 && static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0)) {
                safe.append(utf8.substr(i, length));
                i += length - 1;
            } else {
                safe += '_';
                if (whole) {
                    i += length - 1;
                }
            }
        } else if (b < 0x20 || b == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(b)) !=
                                                std::string_view::npos) {
            safe += '_';
        } else {
            safe += static_cast<char>(b);
        }
        ++characters;
    }
    const std::size_t first = safe.find_first_not_of(" .");
    if (first == std::string::npos) {
        return {};
    }
    safe.erase(0, first);
    safe.erase(safe.find_last_not_of(" .") + 1);
    return safe;
}

void AddFile(std::map<std::string, io::Bytes>& files, TManifest& manifest, const std::string& name, io::Bytes content) {
    manifest.Files.push_back({name, static_cast<std::int64_t>(content.size()), HexOf(Sha256Of(content))});
    files[name] = std::move(content);
}

} // namespace

std::filesystem::path LibraryDir() {
    if (const char* dir = std::getenv("CIRCUITEER_DATA_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* dir = std::getenv("XDG_DATA_HOME"); dir != nullptr && *dir != '\0') {
        return std::filesystem::path(dir) / "Circuiteer";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "Circuiteer";
    }
    // Windows has no HOME of its own: the user's application data.
    if (const std::filesystem::path appData = io::sys::ApplicationDataFolder(); !appData.empty()) {
        return appData / "Circuiteer";
    }
#ifdef _WIN32
    throw io::IoError("No folder for the season library: set CIRCUITEER_DATA_DIR or APPDATA");
#else
    throw io::IoError("No folder for the season library: set CIRCUITEER_DATA_DIR, XDG_DATA_HOME or HOME");
#endif
}

std::filesystem::path SeasonsDir() { return LibraryDir() / "seasons"; }

std::string SeasonFolderName(std::string_view setName, const std::filesystem::path& packFile) {
    std::string name = SafeFolderName(Latin1ToUtf8(setName));
    if (name.empty()) {
        name = SafeFolderName(packFile.stem().string());
    }
    return name.empty() ? "season" : name;
}

bool NeedsGame(const TPackContents& pack) {
    return std::any_of(pack.Manifest.Slots.begin(), pack.Manifest.Slots.end(),
                       [](const TManifestSlot& slot) { return slot.Original.has_value(); });
}

TInstallResult InstallPack(const TPackContents& pack, const std::filesystem::path& packFile, const TGameTracks* game,
                           model::Messages& messages) {
    const std::string where = "Season pack " + pack.PackName;
    // 1. The new season folder, whole, in memory.
    TManifest manifest = pack.Manifest;
    manifest.Files.clear();
    model::TrackSet set = pack.Set;
    std::map<std::string, io::Bytes> files;
    for (const auto& [name, content] : pack.Files) {
        if (name != kSlotFileName) {
            AddFile(files, manifest, name, content);
        }
    }
    std::map<std::string, io::Bytes> tracks;
    for (const auto& [name, content] : pack.Files) {
        if (io::AsciiLower(name).starts_with(std::string(kTracksFolder) + "/")) {
            tracks[name] = content;
        }
    }
    std::vector<std::string> problems;
    for (TManifestSlot& slot : manifest.Slots) {
        if (!slot.Original) {
            continue;
        }
        const std::string taken = "Slot " + std::to_string(slot.Slot) + " takes the game's own track of slot " +
                                  std::to_string(*slot.Original) + " (check words " +
                                  io::CheckWordsText(*slot.OriginalWords) + ")";
        if (game == nullptr) {
            problems.push_back(taken + "; name the game to take it from (--game DIR)");
            continue;
        }
        // That slot's original first, then any other slot's, backups before the game's files.
        const TOriginalTrack* found = nullptr;
        for (int k = 0; k <= model::kSlotCount && found == nullptr; ++k) {
            const int from = k == 0 ? *slot.Original : k;
            for (const TOriginalTrack& candidate : game->Candidates[static_cast<std::size_t>(from - 1)]) {
                if (candidate.Words == *slot.OriginalWords) {
                    found = &candidate;
                    break;
                }
            }
        }
        if (found == nullptr) {
            problems.push_back(taken + ", which neither the game folder " + game->GameDir + " nor its backups hold");
            continue;
        }
        const std::string name = AddTrackFile(tracks, found->Path.filename().string(), found->Content);
        if (!files.contains(name)) {
            AddFile(files, manifest, name, found->Content);
        }
        slot.TrackFile = name;
        std::string gameStyle = name;
        std::replace(gameStyle.begin(), gameStyle.end(), '/', '\\');
        model::TTrackSlot& setSlot = set.Slot(slot.Slot);
        setSlot.TrackFile = {};
        setSlot.TrackFile.Assign(gameStyle);
    }
    if (!problems.empty()) {
        std::string text = where + " was not installed:";
        for (const std::string& problem : problems) {
            text += model::kLineBreak + std::string("  ") + problem;
        }
        throw io::IoError(text);
    }
    AddFile(files, manifest, kSlotFileName, model::EncodeSlotFile(set));
    std::sort(manifest.Files.begin(), manifest.Files.end(),
              [](const TManifestFile& a, const TManifestFile& b) { return a.Path < b.Path; });
    const std::string json = ManifestJson(manifest);
    files[kManifestName] = io::Bytes(json.begin(), json.end());

    TInstallResult result;
    result.Name = SeasonFolderName(pack.Set.Name.Str(), packFile);

    // 2. Under the library's lock.
    const std::filesystem::path seasonsAsNamed = SeasonsDir();
    std::filesystem::create_directories(seasonsAsNamed);
    const std::filesystem::path seasons = std::filesystem::canonical(seasonsAsNamed);
    const io::FolderLock lock = LockLibrary(seasons);
    RecoverLocked(seasons);
    const std::filesystem::path target = seasons / result.Name;
    result.Folder = target;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(target, ec);
    const bool replacing = std::filesystem::exists(status);
    if (replacing) {
        if (!std::filesystem::is_directory(status)) {
            throw io::IoError(target.string() + " is not a season folder (a file or a link stands there); " + where +
                              " was not installed");
        }
        if (!messages.Confirm("The season \"" + result.Name + "\" is already installed in " + target.string() +
                              "." + model::kLineBreak + "Replace it with the season of " + pack.PackName + "?")) {
            return result;
        }
    }

    const std::filesystem::path stage = seasons / (kNewPrefix + result.Name);
    const std::filesystem::path old = seasons / (kOldPrefix + result.Name);
    try {
        std::vector<io::TFileChange> changes;
        for (const auto& [name, content] : files) {
            io::TFileChange change;
            change.Target = stage / std::filesystem::path(name);
            change.Content = content;
            std::filesystem::create_directories(change.Target.parent_path());
            changes.push_back(std::move(change));
        }
        io::CommitChanges(seasons, changes);
        if (replacing) {
            io::RenameFolder(target, old);
        }
        try {
            io::RenameFolder(stage, target);
        } catch (const io::IoError&) {
            if (replacing) {
                try {
                    io::RenameFolder(old, target);
                } catch (const io::IoError&) {
                    // The next recovery puts the old season back.
                }
            }
            throw;
        }
    } catch (const io::SimulatedStop&) {
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        std::filesystem::remove_all(stage, ec);
        throw io::IoError(where + " was not installed: " + e.what());
    } catch (...) {
        std::filesystem::remove_all(stage, ec);
        throw;
    }
    if (replacing) {
        std::filesystem::remove_all(old, ec); // what is left is removed by the next recovery
    }
    result.Installed = true;
    result.Replaced = replacing;
    return result;
}

void RecoverLibrary() {
    const std::filesystem::path seasons = SeasonsDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(seasons, ec)) {
        return;
    }
    if (const std::optional<io::FolderLock> lock = io::FolderLock::TryAcquire(seasons)) {
        RecoverLocked(seasons);
    }
}

std::vector<TInstalledSeason> ListSeasons() {
    RecoverLibrary();
    std::vector<TInstalledSeason> list;
    const std::filesystem::path seasons = SeasonsDir();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(seasons, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        if (name.starts_with(".") || !std::filesystem::is_directory(it->symlink_status(sec))) {
            continue;
        }
        TInstalledSeason season;
        season.Name = name;
        season.Folder = it->path();
        try {
            const io::Bytes bytes =
                io::ReadBoundedFile(it->path() / kManifestName, kMaxManifestSize, (it->path() / kManifestName).string());
            const TManifest manifest =
                ParseManifest(std::string(bytes.begin(), bytes.end()), (it->path() / kManifestName).string());
            season.Description = manifest.Description;
            season.Creator = manifest.Creator;
            for (std::size_t i = 0; i < season.Circuits.size(); ++i) {
                season.Circuits[i] = manifest.Slots[i].Circuit;
            }
            season.Fingerprint = manifest.Fingerprint;
        } catch (const io::IoError& e) {
            season.Problem = e.what();
        }
        list.push_back(std::move(season));
    }
    std::sort(list.begin(), list.end(),
              [](const TInstalledSeason& a, const TInstalledSeason& b) { return a.Folder < b.Folder; });
    return list;
}

std::filesystem::path RemoveSeason(const std::string& name) {
    const std::filesystem::path seasonsAsNamed = SeasonsDir();
    std::error_code ec;
    const auto unknown = [&] {
        return io::IoError("No season named \"" + name + "\" is installed in " + seasonsAsNamed.string() + ".");
    };
    if (name.empty() || name.starts_with(".") || name.find_first_of("/\\") != std::string::npos ||
        !std::filesystem::is_directory(seasonsAsNamed, ec)) {
        throw unknown();
    }
    const std::filesystem::path seasons = std::filesystem::canonical(seasonsAsNamed, ec);
    if (ec) {
        throw unknown();
    }
    const io::FolderLock lock = LockLibrary(seasons);
    RecoverLocked(seasons);
    const std::filesystem::path target = seasons / name;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(target, ec))) {
        throw unknown();
    }
    // Out of the list in one rename, then its files: a kill between leaves a folder the next
    // recovery removes, never half a season listed.
    const std::filesystem::path gone = seasons / (kGonePrefix + name);
    io::RenameFolder(target, gone);
    std::filesystem::remove_all(gone, ec);
    return target;
}

} // namespace circuiteer::season
