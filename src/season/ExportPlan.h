#pragma once

#include "gamestate/GameSettingsFile.h"
#include "gp2exe/Gp2Data.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "model/GameSettings.h"
#include "model/TrackSet.h"
#include "season/Gp2Lap.h"
#include "trackfile/TrackCopy.h"

#include <filesystem>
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

// GP2Lap's track list (gp2lap.cfg) as an export of `set` finds it: the exported slots whose
// key makes GP2Lap load another file than the one the export writes for the slot (the game's
// file of the slot in `gameFiles`). Such a slot's export would not be raced under GP2Lap.
struct TGp2LapRedirect {
    int Slot = 0;
    std::string Key;     // "f1ct04"
    bool Set = false;    // the key holds a value (otherwise GP2Lap takes its default)
    std::string Loads;   // the file GP2Lap loads now ("tracks\phx.dat")
    std::string Written; // the file the export writes ("circuits\f1ct04.dat")
};
struct TGp2LapList {
    std::filesystem::path Path; // the real path of gp2lap.cfg
    std::string Name;           // as the game folder holds it ("gp2lap.cfg", "GP2LAP.CFG")
    io::Bytes Content;          // as read
    std::vector<TGp2LapRedirect> Elsewhere;
    // Why Circuiteer does not write the file although it reads it (a zero byte in it: no text
    // file; present in two cases), naming it; empty when it may be written.
    std::string Unwritable;
};

// The gp2lap.cfg of the game folder (any case) read for an export of `set`, or nullopt when the
// game has none. Read whole under the game's lock by the change that may write it. Raises
// io::IoError naming the file when it cannot be read as GP2Lap's list (ReadGp2LapConfig: a
// link, never read nor written through; no regular file; larger than kGp2LapMaxConfigSize).
std::optional<TGp2LapList> ReadGp2LapList(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& gameFiles,
                                          const model::TrackSet& set);
// The same from gp2lap.cfg read already (`config` as ReadGp2LapConfig gave it, with `content`
// the bytes it read); raises io::IoError naming the file only when a name cannot be resolved.
std::optional<TGp2LapList> Gp2LapListOf(const io::GameFolder& game, const std::optional<TGp2LapConfig>& config,
                                        io::Bytes content, const gp2exe::Gp2TrackFileList& gameFiles,
                                        const model::TrackSet& set);

// "slots 4, 9" / "slot 4" of the slots GP2Lap loads from elsewhere.
std::string Gp2LapSlotsText(const TGp2LapList& list);

// What GP2Lap loads instead, a line per slot: "slot 4: tracks\phx.dat, not circuits\f1ct04.dat".
std::vector<std::string> Gp2LapElsewhereLines(const TGp2LapList& list);

// The change of each key that pointing GP2Lap at the export makes, a line each
// ("f1ct04: tracks\phx.dat -> circuits\f1ct04.dat").
std::vector<std::string> Gp2LapKeyLines(const TGp2LapList& list);

// Plans gp2lap.cfg with the key of every slot of `list.Elsewhere` set to the file the export
// writes for it (SetGp2LapTracks: every other byte stays) into `changes`; the file is then
// backed up and written with the rest of the change. A file Circuiteer does not write
// (Unwritable) or a name GP2Lap cannot take goes into `problems`.
void PlanGp2LapTracks(const TGp2LapList& list, io::GameChanges& changes, std::vector<std::string>& problems);

} // namespace circuiteer::season
