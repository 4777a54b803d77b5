#pragma once

#include "season/Gp2Lap.h"
#include "gp2exe/Offsets.h"
#include "model/TrackSet.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::season {

// How bad a finding of the season check is. An error means the game would not run the season
// as shown, and nothing is written; a warning is something the player should know before the
// game loads the season (stored check words that do not match, a JAM the game lacks, a race
// of 0 laps); a note says what the game does on its own (a slot naming no track file keeps
// the game's).
enum class Severity { Error, Warning, Note };

struct TFinding {
    Severity Level = Severity::Error;
    int Slot = 0;     // 1-16, or 0 for the season as a whole
    std::string File; // the file it is about, as named (empty when none)
    std::string Text; // one line, starting with "Slot N: " for a slot
};

struct TSeasonCheck {
    std::vector<TFinding> Findings; // worst first, then by slot

    bool HasErrors() const;
    bool HasWarnings() const;
    // The texts of the findings of one severity, in order.
    std::vector<std::string> Texts(Severity level) const;
    // 0 when nothing but notes was found, 1 on errors, 3 on warnings only.
    int ExitCode() const;
};

struct TCheckOptions {
    // A JAM a track names that the game folder lacks but the operation brings along (a
    // season of the library brings its own): the check takes it as present.
    std::function<bool(const std::string& jamName)> JamProvided;
    // GP2Lap's list read already under the same lock (Export All reads it for its question):
    // the check takes it rather than reading gp2lap.cfg again. Null: the check reads it.
    const TGp2LapRead* Gp2Lap = nullptr;
};

// The season check of `set` against the game in `gameDir`, whose track file list is
// `gameFiles`: what the game would do with the season once exported, before anything is
// written. Per slot: a track file is named (else the game's own is checked, see Note); it
// exists, is a regular file and reads as a track file of 4,100 to 62,000 bytes; its stored
// check words match; every JAM it names exists in the game folder (a regular file, any case);
// the game's name for the slot is a DOS 8.3 name; laps are at least 1. For the season:
// GP2.EXE is a recognised build, the names fit into it, f1gstate.sav is readable and its
// check words are valid. Reads each file once and writes nothing.
//
// Under GP2Lap (a gp2lap.cfg in the game folder, see Gp2Lap.h), for each slot whose key makes
// the game load another file than the game's own slot file: a warning ("Slot 4: GP2Lap loads
// tracks\phx.dat, not circuits\f1ct04.dat: a season exported here is not what GP2Lap races.")
// — or a note when that file is the one the slot names itself —, and the file GP2Lap loads
// checked as a slot's track file is (missing, no track file, no DOS 8.3 name: an error). A
// value of gp2lap.cfg that Circuiteer does not take is a warning of its slot; a gp2lap.cfg that
// cannot be read (a link, too large) an error of the season.
TSeasonCheck CheckSeason(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                         const model::TrackSet& set, const TCheckOptions& options = {});

// Whether every part of a game-relative name ("circuits\f1ct01.dat") is a DOS 8.3 name: one to
// eight characters, optionally a dot and one to three more, of those DOS allows in a name.
bool IsDos83Path(std::string_view name);

// "error", "warning" or "note".
const char* SeverityWord(Severity level);

} // namespace circuiteer::season
