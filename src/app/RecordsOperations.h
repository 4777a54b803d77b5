#pragma once

#include "app/AppState.h"
#include "app/GameOperations.h"
#include "model/FileChooser.h"
#include "model/Messages.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::app {

// The Track Records Editor's operations on the records table of AppState. Every reading one
// (the game's records at the dialog's opening and on Import, a records file on Load) reads
// into a copy of the table and takes it over only after the whole read, so a failed or
// cancelled read changes nothing, dates included. Every message names the file it is about.

inline const std::string kStateFileNotFound = "F1GSTATE.SAV not found!";
inline const std::string kRecordsImported = "Records imported successfully";
inline const std::string kRecordsExported = "Records exported successfully";
inline const std::string kRecordsFileNotFound = "Records file not found!";
inline const std::string kRecordsFileNotSaved = "Records file could not be saved!";
inline const std::string kRecordsLoaded = "Records loaded successfully";
inline const std::string kRecordsSaved = "Records saved successfully";
inline const std::string kResetQuestion = "Are you sure you want to reset all records?";

// The records file dialogs. A name chosen without an extension gets ".REC" (see
// WithRecordsExtension).
model::TFileDialogRequest LoadRecordsRequest();
model::TFileDialogRequest SaveRecordsRequest();

// `name` with ".REC" added when it has no extension ("LEAGUE" -> "LEAGUE.REC"; "a.rec" stays).
std::filesystem::path WithRecordsExtension(const std::filesystem::path& name);

// The records block of the game's f1gstate.sav into the table (what the dialog's opening
// reads); an error when the file is missing, unreadable or too short to hold the block before
// its check words. Returns whether the table was refilled.
bool ReadGameRecords(AppState& state, model::Messages& messages);
// The same read, giving the f1gstate.sav it read (nullopt after the error).
std::optional<std::filesystem::path> ReadGameRecordsFile(AppState& state, model::Messages& messages);

// Import: ReadGameRecords, then "Records imported successfully".
bool ImportRecords(AppState& state, model::Messages& messages);

// The records whose time or date edit shows a text that names no lap time or day (the entry's
// RefusedTime, RefusedDate), one line each naming the slot, its circuit and the record.
std::vector<std::string> RefusedRecords(const AppState& state);

// Whether the table can be saved to a records file: when a record is refused (see
// RefusedRecords) an error names each one, ending "Nothing was saved.", and false is returned.
bool RecordsCanBeSaved(const AppState& state, model::Messages& messages);

// Export: the time values from their texts, then the sixteen records into f1gstate.sav with
// fresh check words, as one checked write of the game folder (lock, backup, dry run), and
// "Records exported successfully". A refused record (see RefusedRecords) refuses the export,
// named with every other problem. Returns whether it wrote.
bool ExportRecords(AppState& state, model::Messages& messages, const TWriteOptions& options = {});

// Reset all to: every time and date from the two texts (the time edit's and the date edit's
// forms), names untouched, after the player confirms. A time or a date that does not exist
// (seconds from 60, 32-13-99, day -1) is refused before the question, naming it; nothing
// changes then. Returns whether the table was reset.
bool ResetAllRecords(AppState& state, model::Messages& messages, std::string_view timeText,
                     std::string_view dateText);

// Load: a chosen records file, checked for its size and header before anything is taken; the
// names' NUL bytes become spaces. Returns whether the table was refilled.
bool LoadRecordsFile(AppState& state, model::Messages& messages, model::FileChooser& chooser);

// Save: the time values from their texts, then the whole records file, written where the
// player named it (replaced whole, never half-written). Returns whether it was saved.
bool SaveRecordsFile(AppState& state, model::Messages& messages, model::FileChooser& chooser);

} // namespace circuiteer::app
