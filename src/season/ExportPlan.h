#pragma once

#include "gamestate/GameSettingsFile.h"
#include "gp2exe/Gp2Data.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "model/GameSettings.h"
#include "model/TrackSet.h"
#include "trackfile/TrackCopy.h"

#include <optional>
#include <string>
#include <vector>

namespace circuiteer::season {

// Export All's plan of a season, said once: Export All (and a switch of season) commits it,
// and the fingerprint of a set is read from it, so a step added to the export is in both.
struct TSeasonExportPlan {
    trackfile::TTrackCopyPlan Tracks;
    // GP2.EXE and f1gstate.sav as read; their new content is planned in the changes.
    std::optional<gp2exe::Gp2ExeImage> Exe;
    std::optional<gamestate::TStateFileImage> Sav;
    // The game settings' changes, a line each, for a dry run.
    std::vector<std::string> SettingsLines;
};

// Appends `title` and then each of `items` indented by two blanks, when there are any: the
// dry runs' lists.
void AddIndented(std::vector<std::string>& lines, const std::string& title, const std::vector<std::string>& items);

// The game settings step alone (of Export All and of the game settings' own export): the aids
// encoded into `settings`, the settings' bytes put into GP2.EXE's content (which may already
// hold planned tables) and f1gstate.sav's, both planned into `changes`. Returns the lines a
// dry run shows.
std::vector<std::string> PlanGameSettings(gp2exe::Gp2ExeImage& exe, gamestate::TStateFileImage& sav,
                                          model::TGameSettings& settings, bool makeExeWritable,
                                          io::GameChanges& changes);

// Plans into `changes`, in this order: each slot's track file copied over the game's file of
// the slot (`gameFiles`, the game's track file list); GP2.EXE's names, laps, lengths and tyre
// wear, the names' room measured with the untouched GP2.EXE of the backup folder; the game
// settings (their aids encoded into `settings`) into GP2.EXE and f1gstate.sav. GP2.EXE keeps
// its read-only state unless `makeExeWritable`. Every problem goes into `problems`; with any,
// the plan is incomplete and nothing of it may be committed.
TSeasonExportPlan PlanSeasonExport(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& gameFiles,
                                   const model::TrackSet& set, model::TGameSettings& settings, bool makeExeWritable,
                                   io::GameChanges& changes, std::vector<std::string>& problems);

} // namespace circuiteer::season
