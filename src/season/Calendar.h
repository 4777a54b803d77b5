#pragma once

#include "gp2exe/Offsets.h"
#include "model/GameSettings.h"
#include "model/TrackSet.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace circuiteer::season {

// The season calendar: one HTML page a league organiser publishes, with the season's name,
// creator, description and fingerprint, and per race its round, map, circuit, country, laps,
// lap length, race distance and the track's author. The page is whole by itself: its maps are
// inline SVG, its style inline CSS, no script, nothing it loads from a file or an address, so
// it reads the same mailed, on a phone or printed.

// Where a slot's track file is, for the calendar.
struct TCalendarTrack {
    std::filesystem::path File; // empty when the slot has none to read
    std::string Problem;        // why not, when File is empty
};
using TCalendarTracks = std::array<TCalendarTrack, model::kSlotCount>;

// Each slot's track file, where io::ResolveTrackFilePath says: the file the slot names, or the
// game's own file of the slot (`gameFiles`) when it names none, as Export All leaves it and the
// season check reads it (the calendar's maps, Check Season's map of a slot). Never raises: a
// name that cannot be resolved is the slot's Problem.
TCalendarTracks CalendarTracks(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                               const model::TrackSet& set);

// A slot that shows no map, and why.
struct TCalendarGap {
    int Slot = 0;
    std::string Reason; // one line, naming the track file by its name
};

struct TCalendarPage {
    std::string Html;                // UTF-8
    std::vector<TCalendarGap> NoMap; // by slot
    std::string FingerprintCode;     // the page's fingerprint ("XXXX-XXXX-XXXX"), or empty
    std::string FingerprintProblem;  // why the page has none, in full (the page says less)
};

// The page of `set` (its texts are game text, one byte per character), reading each slot's map
// and author from `tracks`. `fingerprint` is the season's full fingerprint line (GP2FP2 CODE
// s1=…), or empty with `fingerprintProblem` saying why there is none (the page shows its first
// line: the rest may name the organiser's folders). Reads the track files only; a track file
// that gives no map shows a line saying why instead.
TCalendarPage CalendarPage(const model::TrackSet& set, const TCalendarTracks& tracks, const std::string& fingerprint,
                           const std::string& fingerprintProblem = {});

// Which season a calendar is of: the one installed in the game, or a TrackSet as Export All
// would put it there.
enum class CalendarOf { InstalledSeason, TrackSet };

// The calendar of `set` on the game in `gameDir` (track file list `gameFiles`), with the
// fingerprint of that season (for a TrackSet, of the season its Export All would give). A
// fingerprint that cannot be had is said on the page. Writes nothing.
TCalendarPage SeasonCalendar(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                             const model::TrackSet& set, const model::TGameSettings& settings, CalendarOf of);

// The page's file name for what the player gave: ".html" added to a name without an extension.
// Raises io::IoError for a folder (an existing one, or a name ending in "/").
std::filesystem::path CalendarFileName(const std::string& given);

// Writes the page to a file the player named, atomically, as a season pack is written (into a
// game folder as a change of that game under its lock, anywhere else in place of the file).
void WriteCalendarFile(const std::string& configuredGameDir, const std::filesystem::path& out,
                       const TCalendarPage& page);

// "Season calendar written: OUT (16 slots, 2 without a map: slots 3, 9)", then, when the page
// has no fingerprint, a line saying why (lines broken by model::kLineBreak).
std::string CalendarReport(const std::filesystem::path& out, const TCalendarPage& page);

} // namespace circuiteer::season
