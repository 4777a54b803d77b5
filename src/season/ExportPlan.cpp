#include "season/ExportPlan.h"

#include "io/Errors.h"
#include "io/GamePath.h"

#include <algorithm>

namespace circuiteer::season {

void AddIndented(std::vector<std::string>& lines, const std::string& title, const std::vector<std::string>& items) {
    if (!items.empty()) {
        lines.push_back(title);
        for (const std::string& item : items) {
            lines.push_back("  " + item);
        }
    }
}

std::vector<std::string> PlanGameSettings(gp2exe::Gp2ExeImage& exe, gamestate::TStateFileImage& sav,
                                          model::TGameSettings& settings, bool makeExeWritable,
                                          io::GameChanges& changes) {
    // The state file is edited in place, so its old bytes are kept for the comparison; for
    // GP2.EXE, Original() serves.
    const io::Bytes savBefore = sav.Content;
    model::EncodeAids(settings);
    gamestate::PutSettingsIntoExe(exe.Content(), settings);
    gamestate::PutSettingsIntoStateFile(sav.Content, settings);
    std::vector<std::string> lines;
    // Reads the edited contents back, so it must come before the move below empties GP2.EXE's.
    AddIndented(lines, "Game settings:",
           gamestate::DescribeSettingsChanges(gamestate::SettingsFromFiles(exe.Original(), savBefore),
                                              gamestate::SettingsFromFiles(exe.Content(), sav.Content)));
    // GP2.EXE's content goes into the plan rather than a copy of it (5.7 MB); later steps read
    // it there (Planned).
    changes.Replace(exe.Path(), std::move(exe.Content()), makeExeWritable);
    // A moved-from container's state is unspecified; clearing makes the image plainly empty.
    exe.Content().clear();
    changes.Replace(sav.Path, sav.Content);
    return lines;
}

TSeasonExportPlan PlanSeasonExport(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& gameFiles,
                                   const model::TrackSet& set, model::TGameSettings& settings, bool makeExeWritable,
                                   io::GameChanges& changes, std::vector<std::string>& problems) {
    TSeasonExportPlan plan;
    plan.Tracks = trackfile::PlanTrackFiles(game, gameFiles, set, changes);
    problems.insert(problems.end(), plan.Tracks.Problems.begin(), plan.Tracks.Problems.end());
    plan.Exe = gp2exe::Gp2ExeImage::Load(game, problems);
    if (plan.Exe) {
        const std::vector<std::string> found =
            gp2exe::PlanGp2Data(*plan.Exe, set, gp2exe::ReadGp2ExeBackup(game, *plan.Exe).get());
        problems.insert(problems.end(), found.begin(), found.end());
    }
    // Loaded even when GP2.EXE was not, so one run reports the problems of both.
    plan.Sav = gamestate::LoadStateFileForChange(game, problems);
    // Entries the caller left in problems stop the plan too. Past this check both optionals are
    // dereferenced, which relies on a failed load having recorded a problem.
    if (!problems.empty()) {
        return plan;
    }
    // The settings go into the content the tables were planned into.
    plan.SettingsLines = PlanGameSettings(*plan.Exe, *plan.Sav, settings, makeExeWritable, changes);
    return plan;
}

std::optional<TGp2LapList> ReadGp2LapList(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& gameFiles,
                                          const model::TrackSet& set) {
    // GP2Lap's own reader says what no gp2lap.cfg may be (a link, no regular file, too large)
    // and which values lead where Circuiteer does not take them.
    io::Bytes content;
    const std::optional<TGp2LapConfig> config = ReadGp2LapConfig(game.Dir(), &content);
    return Gp2LapListOf(game, config, std::move(content), gameFiles, set);
}

std::optional<TGp2LapList> Gp2LapListOf(const io::GameFolder& game, const std::optional<TGp2LapConfig>& config,
                                        io::Bytes content, const gp2exe::Gp2TrackFileList& gameFiles,
                                        const model::TrackSet& set) {
    if (!config) {
        return std::nullopt;
    }
    TGp2LapList list;
    list.Content = std::move(content);
    const std::filesystem::path named = game.Resolve(kGp2LapConfigName);
    list.Name = named.filename().string();
    // The reader refused a link and anything but a regular file; the write goes to the file's
    // real path, which a name present in two cases does not give.
    try {
        list.Path = game.ResolveForWrite(kGp2LapConfigName);
    } catch (const io::IoError& e) {
        list.Unwritable = e.what(); // present in two cases: which one GP2Lap opens is not known
    }
    // A zero byte is in no text file GP2Lap reads; what else such a file holds is unknown.
    if (list.Unwritable.empty() && !Gp2LapConfigChangeable(list.Content)) {
        list.Unwritable = named.string() + " holds zero bytes: it is no text file, so Circuiteer does not change it.";
    }
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const std::string& written = gameFiles.at(static_cast<std::size_t>(n - 1));
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        if (trackFile.empty() || written.empty()) {
            continue; // not exported: the slot keeps what the game and GP2Lap have
        }
        const TGp2LapKey& key = config->Tracks.at(static_cast<std::size_t>(n - 1));
        // A value Circuiteer does not take is GP2Lap's all the same: the key is rewritten too.
        const bool untaken = key.Set && !key.Value.empty() && !key.Problem.empty();
        if (!untaken && !config->Redirects(n, written)) {
            continue;
        }
        const std::string loads = untaken ? key.Value : config->TrackFileOf(n);
        if (!untaken && SameTrackFile(game.Dir(), trackFile, loads)) {
            continue; // GP2Lap loads the very file the slot names
        }
        list.Elsewhere.push_back({n, Gp2LapKeyName(n), key.Set && !key.Value.empty(), loads, written});
    }
    return list;
}

std::string Gp2LapSlotsText(const TGp2LapList& list) {
    std::string text = list.Elsewhere.size() == 1 ? "slot " : "slots ";
    for (std::size_t i = 0; i < list.Elsewhere.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(list.Elsewhere[i].Slot);
    }
    return text;
}

std::vector<std::string> Gp2LapElsewhereLines(const TGp2LapList& list) {
    std::vector<std::string> lines;
    for (const TGp2LapRedirect& r : list.Elsewhere) {
        lines.push_back("slot " + std::to_string(r.Slot) + ": " + r.Loads + ", not " + r.Written);
    }
    return lines;
}

std::vector<std::string> Gp2LapKeyLines(const TGp2LapList& list) {
    std::vector<std::string> lines;
    for (const TGp2LapRedirect& r : list.Elsewhere) {
        lines.push_back(r.Key + ": " + (r.Set ? r.Loads : "not set (" + r.Loads + ")") + " -> " + r.Written);
    }
    return lines;
}

void PlanGp2LapTracks(const TGp2LapList& list, io::GameChanges& changes, std::vector<std::string>& problems) {
    std::vector<std::pair<int, std::string>> names;
    for (const TGp2LapRedirect& r : list.Elsewhere) {
        names.emplace_back(r.Slot, r.Written);
    }
    if (names.empty()) {
        return;
    }
    if (!list.Unwritable.empty()) {
        problems.push_back(list.Unwritable);
        return;
    }
    try {
        changes.Replace(list.Path, SetGp2LapTracks(list.Content, names));
    } catch (const io::IoError& e) {
        problems.push_back(list.Name + ": " + e.what());
    }
}

} // namespace circuiteer::season
