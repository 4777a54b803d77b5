#include "app/SeasonOperations.h"

#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"
#include "model/TrackSetFiles.h"
#include "trackfile/JamCheck.h"
#include "trackfile/TrackCopy.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace circuiteer::app {

namespace {

// The largest JAM file a season brings (the game's are a few hundred kilobytes).
constexpr std::int64_t kMaxJamFileSize = 8LL << 20;

std::string UpperKey(std::string name) {
    for (char& c : name) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// The real path of a name relative to `folder`, when it lies inside it.
std::optional<std::filesystem::path> InsideFolder(const std::filesystem::path& folder, const std::string& name) {
    if (!io::IsSafeGameRelativeName(name)) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path real = io::RealPath(io::ResolveGamePath(folder.string() + "/", name), ec);
    if (ec) {
        return std::nullopt;
    }
    const std::filesystem::path root = io::RealPath(folder, ec);
    if (ec || io::RelativeInside(real, root).empty()) {
        return std::nullopt;
    }
    return real;
}

} // namespace

TSeasonFolderSet LoadSeasonFolder(const std::filesystem::path& seasonFolder) {
    TSeasonFolderSet loaded;
    model::LoadTrackSetFiles(seasonFolder / kSeasonSetName, loaded.Set, loaded.Settings, loaded.HeaderReserved);
    for (int n = 1; n <= model::kSlotCount; ++n) {
        model::TTrackSlot& slot = loaded.Set.Slot(n);
        const std::string name = slot.TrackFile.Str();
        if (name.empty()) {
            continue;
        }
        const std::optional<std::filesystem::path> path = InsideFolder(seasonFolder, name);
        if (!path) {
            throw io::IoError("Slot " + std::to_string(n) + " of the season in " + seasonFolder.string() +
                              " names " + name + ", which is no file of that season.");
        }
        if (path->string().size() > 255) {
            throw io::IoError("Slot " + std::to_string(n) + ": the path " + path->string() +
                              " is longer than a track file name can be (255 characters); move the season library "
                              "to a shorter path.");
        }
        slot.TrackFile.Assign(path->string());
    }
    return loaded;
}

std::vector<TBroughtFile> SeasonJams(const std::string& gameDir, const std::filesystem::path& seasonFolder,
                                     const model::TrackSet& set) {
    std::vector<TBroughtFile> brought;
    std::set<std::string> seen;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        if (trackFile.empty()) {
            continue;
        }
        const trackfile::TTrackSource source = trackfile::ReadTrackSource(gameDir, n, trackFile);
        if (!source.Problem.empty()) {
            continue; // the season check names it
        }
        const std::size_t tail = std::min<std::size_t>(source.Content.size(), trackfile::kJamTailWindow);
        const auto names = trackfile::FindJamNames(std::span(source.Content).last(tail));
        if (!names) {
            continue;
        }
        for (const std::string& name : *names) {
            if (!seen.insert(UpperKey(name)).second) {
                continue;
            }
            const std::optional<std::filesystem::path> inSeason = InsideFolder(seasonFolder, name);
            std::error_code ec;
            if (!inSeason || !std::filesystem::is_regular_file(*inSeason, ec)) {
                continue; // not the season's: the game's own, or missing (the check says)
            }
            TBroughtFile file;
            file.GameName = name;
            file.Content = io::ReadBoundedFile(*inSeason, kMaxJamFileSize, inSeason->string());
            const std::filesystem::path inGame = io::ResolveGamePath(gameDir, name);
            if (std::filesystem::is_regular_file(inGame, ec)) {
                if (io::ReadBoundedFile(inGame, kMaxJamFileSize, inGame.string()) == file.Content) {
                    continue;
                }
                file.Replaces = "The game's JAM file " + name + " differs from the one the season brings; it is "
                                "replaced (Circuiteer keeps the game's in " + io::kBackupFolderName +
                                " the first time, and Restore puts it back).";
            }
            brought.push_back(std::move(file));
        }
    }
    return brought;
}

TExportResult SwitchToSeason(AppState& state, const std::filesystem::path& seasonFolder, model::Messages& messages,
                             const ShowSettings& show, const TWriteOptions& options) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return {}; // the window's TrackSet stays as it was
    }
    TSeasonFolderSet loaded;
    std::vector<TBroughtFile> jams;
    try {
        loaded = LoadSeasonFolder(seasonFolder);
        jams = SeasonJams(state.GameDir(), seasonFolder, loaded.Set);
    } catch (const io::IoError& e) {
        messages.Error(std::string(e.what()) + model::kLineBreak + "Nothing was written.");
        return {};
    }
    state.Set = loaded.Set;
    state.GameSettings = loaded.Settings;
    state.HeaderReserved = loaded.HeaderReserved;
    return ExportAllWith(state, messages, show, options, jams);
}

} // namespace circuiteer::app
