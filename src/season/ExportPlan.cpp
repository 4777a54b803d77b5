/*
 * Works out what a season export would change, gathering new file contents in the caller's changes
 * without committing them. PlanSeasonExport edits GP2.EXE's tables inside the loaded image, then
 * hands that image and the state file to PlanGameSettings, which adds the settings and registers
 * both files. That last step runs only while problems is empty.
 */
#include "season/ExportPlan.h"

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

} // namespace circuiteer::season
