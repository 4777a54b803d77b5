#include "app/SeasonOperations.h"

#include "app/FirstError.h"

#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/GameChanges.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "library/TrackLibrary.h"
#include "model/TrackSetFiles.h"
#include "season/Fingerprint.h"
#include "season/Pack.h"
#include "season/SeasonCheck.h"
#include "trackfile/JamCheck.h"
#include "trackfile/TrackCopy.h"

#include <algorithm>
#include <map>
#include <cctype>
#include <set>

namespace circuiteer::app {

namespace {

// The largest JAM file a season brings (the game's are a few hundred kilobytes).
constexpr std::int64_t kMaxJamFileSize = 8LL << 20;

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
        const std::optional<std::filesystem::path> path = io::InsideFolder(seasonFolder, name);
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

namespace {

// The JAM names of a slot's track file, when it reads as one.
std::optional<std::vector<std::string>> JamNamesOf(const std::string& gameDir, int slot, const std::string& trackFile) {
    const trackfile::TTrackSource source = trackfile::ReadTrackSource(gameDir, slot, trackFile);
    if (!source.Problem.empty()) {
        return std::nullopt; // the season check names it
    }
    const std::size_t tail = std::min<std::size_t>(source.Content.size(), trackfile::kJamTailWindow);
    return trackfile::FindJamNames(std::span(source.Content).last(tail));
}

// The JAM `name` found at `source`, as a file brought into the game; nullopt when the game
// holds the same content already.
std::optional<TBroughtFile> BringJam(const std::string& gameDir, const std::string& name, io::Bytes content,
                                     const std::string& bringer) {
    TBroughtFile file;
    file.GameName = name;
    file.Content = std::move(content);
    const std::filesystem::path inGame = io::ResolveGamePath(gameDir, name);
    std::error_code ec;
    if (std::filesystem::is_regular_file(inGame, ec)) {
        if (io::ReadBoundedFile(inGame, kMaxJamFileSize, inGame.string()) == file.Content) {
            return std::nullopt;
        }
        file.Replaces = "The game's JAM file " + name + " differs from the one " + bringer +
                        " brings; it is replaced (Circuiteer keeps the game's in " + io::kBackupFolderName +
                        " the first time, and Restore puts it back).";
    }
    return file;
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::vector<TBroughtFile> SeasonJams(const std::string& gameDir, const std::filesystem::path& seasonFolder,
                                     const model::TrackSet& set) {
    std::vector<TBroughtFile> brought;
    std::set<std::string> seen;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        const auto names = trackFile.empty() ? std::nullopt : JamNamesOf(gameDir, n, trackFile);
        for (const std::string& name : names.value_or(std::vector<std::string>{})) {
            if (io::ReservedNameProblem(name) || !seen.insert(io::DosNameKey(name)).second) {
                continue; // a reserved name: the season check refuses it
            }
            const std::optional<std::filesystem::path> inSeason = io::InsideFolder(seasonFolder, name);
            if (!inSeason || !IsRegularFile(*inSeason)) {
                continue; // not the season's: the game's own, or missing (the check says)
            }
            if (std::optional<TBroughtFile> file = BringJam(
                    gameDir, name, io::ReadBoundedFile(*inSeason, kMaxJamFileSize, inSeason->string()), "the season")) {
                brought.push_back(std::move(*file));
            }
        }
    }
    return brought;
}

std::vector<TBroughtFile> JamsBesideTracks(const std::string& gameDir, const model::TrackSet& set) {
    std::vector<TBroughtFile> brought;
    // Each JAM name taken so far: the slot whose track brings it and the file it comes from.
    struct TTaken {
        int Slot = 0;
        std::filesystem::path Source;
        io::Bytes Content;
    };
    std::map<std::string, TTaken> taken;
    // The game holds one file of a name: two tracks that bring different files of one name
    // cannot both be raced as their authors made them.
    const auto take = [&](int n, const std::string& name, const std::filesystem::path& source, const std::string& bringer) {
        const std::string key = io::DosNameKey(name);
        io::Bytes content = io::ReadBoundedFile(source, kMaxJamFileSize, source.string());
        if (const auto earlier = taken.find(key); earlier != taken.end()) {
            if (earlier->second.Content != content) {
                throw io::IoError("Slots " + std::to_string(earlier->second.Slot) + " and " + std::to_string(n) +
                                  " race tracks that bring different JAM files of the same name, " + name + " (" +
                                  earlier->second.Source.string() + " and " + source.string() +
                                  "); the game holds one file of that name, so one track would be drawn with the "
                                  "other's textures. Race only one of them in this season.");
            }
            return;
        }
        taken[key] = {n, source, content};
        if (std::optional<TBroughtFile> file = BringJam(gameDir, name, std::move(content), bringer)) {
            brought.push_back(std::move(*file));
        }
    };
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        if (trackFile.empty() || !io::IsCompletePath(trackFile)) {
            continue; // the game's own files: their JAMs are the game's
        }
        const auto names = JamNamesOf(gameDir, n, trackFile);
        const std::filesystem::path folder = io::sys::PathFromUtf8(trackFile).parent_path();
        // A track of the track library brings the JAMs its folder holds, as a season does: one
        // the game has with other content is replaced once the player confirms.
        const std::optional<std::filesystem::path> library = library::LibraryTrackFolder(io::sys::PathFromUtf8(trackFile));
        for (const std::string& name : names.value_or(std::vector<std::string>{})) {
            if (io::ReservedNameProblem(name) || !io::IsSafeGameRelativeName(name)) {
                continue;
            }
            if (library) {
                if (const auto stored = io::InsideFolder(*library, name); stored && IsRegularFile(*stored)) {
                    take(n, name, *stored, "the track library's " + library->filename().string());
                }
                continue;
            }
            if (trackfile::LookUpJam(gameDir, name) == trackfile::JamLookup::Found) {
                continue; // the game has one of that name: a track from elsewhere takes the game's
            }
            if (const std::optional<std::filesystem::path> source = trackfile::FindJamBesideTrack(folder, name)) {
                take(n, name, *source, source->string());
            }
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
    // The export runs on the season as loaded; the window's TrackSet becomes it only when the
    // switch wrote (a refusal, a cancel or a dry run leaves the window as it was).
    AppState switched = state;
    switched.Set = loaded.Set;
    switched.GameSettings = loaded.Settings;
    switched.HeaderReserved = loaded.HeaderReserved;
    const TExportResult result = ExportAllWith(switched, messages, show, options, jams);
    if (result.Written) {
        state.Set = switched.Set;
        state.GameSettings = switched.GameSettings;
        state.HeaderReserved = switched.HeaderReserved;
    }
    return result;
}

season::TSeasonCheck CheckSeasonFolder(const AppState& state, const std::filesystem::path& seasonFolder) {
    const TSeasonFolderSet folder = LoadSeasonFolder(seasonFolder);
    const std::vector<TBroughtFile> brought = SeasonJams(state.GameDir(), seasonFolder, folder.Set);
    return season::CheckSeason(state.GameDir(), state.Gp2TrackFiles, folder.Set, CheckOptionsBringing(brought));
}

season::TSeasonCheck CheckGameSeason(const AppState& state) {
    const std::vector<TBroughtFile> brought = JamsBesideTracks(state.GameDir(), state.Set);
    return season::CheckSeason(state.GameDir(), state.Gp2TrackFiles, state.Set, CheckOptionsBringing(brought));
}

std::string VerdictText(const season::TSeasonCheck& check) {
    const std::size_t errors = check.Texts(season::Severity::Error).size();
    const std::size_t warnings = check.Texts(season::Severity::Warning).size();
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    if (errors == 0 && warnings == 0) {
        return "OK";
    }
    return errors == 0 ? count(warnings, "warning")
           : warnings == 0 ? count(errors, "error")
                           : count(errors, "error") + ", " + count(warnings, "warning");
}

std::optional<std::string> SwitchRefusal(const AppState& state, const std::filesystem::path& seasonFolder) {
    TFirstError kept;
    AppState trial = state;
    SwitchToSeason(trial, seasonFolder, kept, {}, {.DryRun = true});
    return kept.error;
}

namespace {

// PackRefusal with the JAMs beside the tracks already read.
std::optional<std::string> PackRefusalWith(const AppState& state, const model::TrackSet& set,
                                           const std::vector<TBroughtFile>& beside) {
    const season::TSeasonCheck check =
        season::CheckSeason(state.GameDir(), state.Gp2TrackFiles, set, CheckOptionsBringing(beside));
    if (!check.HasErrors()) {
        return std::nullopt;
    }
    std::string text = "The season pack is not written: the season check finds what the game would not run.";
    for (const std::string& error : check.Texts(season::Severity::Error)) {
        text += std::string(model::kLineBreak) + "  " + error;
    }
    return text;
}

} // namespace

std::optional<std::string> PackRefusal(const AppState& state, const model::TrackSet& set) {
    return PackRefusalWith(state, set, JamsBesideTracks(state.GameDir(), set));
}

std::string MakeSeasonPack(const AppState& state, const std::filesystem::path& setFile, const std::string& given) {
    // A name without an extension gets the packs' own, as the pack's report then names it.
    std::string out = given;
    if (io::sys::PathFromUtf8(out).extension().empty()) {
        out += season::kPackExtension;
    }
    model::TrackSet set;
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    model::LoadTrackSetFiles(setFile, set, settings, reserved);
    // The JAMs a track from elsewhere has beside it travel with it, as Export All brings them.
    const std::vector<TBroughtFile> beside = JamsBesideTracks(state.GameDir(), set);
    if (const std::optional<std::string> refusal = PackRefusalWith(state, set, beside)) {
        throw io::IoError(*refusal);
    }
    // The game tells which tracks and JAMs are its own, so they need not travel.
    const std::string fingerprint = season::Fingerprint(season::SeasonOfSet(state.GameDir(), set, settings)).Code;
    const season::TGameTracks tracks = season::ReadGameTracks(io::GameFolder(state.GameDir()));
    std::vector<std::pair<std::string, io::Bytes>> besideJams;
    for (const TBroughtFile& file : beside) {
        besideJams.emplace_back(file.GameName, file.Content);
    }
    const season::TBuiltPack built = season::BuildPack(tracks, setFile, fingerprint, besideJams);
    season::WritePackFile(state.GameDir(), out, built.Archive);
    int packed = 0;
    int originals = 0;
    for (const season::TManifestSlot& slot : built.Manifest.Slots) {
        packed += slot.TrackFile ? 1 : 0;
        originals += slot.Original ? 1 : 0;
    }
    return "Season pack written: " + out + " (" + std::to_string(built.Manifest.Files.size()) +
           " files; of the 16 slots " + std::to_string(packed) + (packed == 1 ? " takes" : " take") +
           " a track of the pack, " + std::to_string(originals) + " the game's own track)";
}

} // namespace circuiteer::app
