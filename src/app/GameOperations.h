#pragma once

#include <optional>

#include "io/ByteFile.h"

#include "app/AppState.h"
#include "model/Messages.h"
#include "season/SeasonCheck.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace circuiteer::app {

// The game settings dialog's own refresh, which the settings import and export run as their
// last step when there is a dialog (its rules may adjust a setting, see the dialog).
using ShowSettings = std::function<void()>;

// How an operation that writes into the game runs. A dry run makes every check and reports
// what would change, and writes nothing: no lock, no backup, no file.
// What an export does when the season check warns (and finds no error): the window asks
// once, the command line goes on only when told to (--force).
enum class TWarningAnswer { Ask, Refuse, Accept };

// What Export All (and a switch of season) does when GP2Lap's track list (gp2lap.cfg) makes
// GP2Lap load another file than the one the export writes for a slot it exports: the window
// asks; the command line points GP2Lap at the export's files with --gp2lap, leaves gp2lap.cfg
// with --no-gp2lap and refuses without either.
enum class TGp2LapAnswer { Ask, Refuse, Point, Leave };

struct TWriteOptions {
    bool DryRun = false;
    TWarningAnswer Warnings = TWarningAnswer::Ask;
    TGp2LapAnswer Gp2Lap = TGp2LapAnswer::Ask;
};

// Import All without the window's part: the defaults, then names, laps, lengths and tyre wear
// from GP2.EXE, the game's track file list (taken over when GP2.EXE was read) and the game
// settings. Returns normally when every step ran; the window then refreshes and enables the
// TrackSet actions. A standard I/O error of the settings import propagates.
void ImportAll(AppState& state, model::Messages& messages, const ShowSettings& show = {});

// Import Data: the defaults keeping every track file, then the GP2.EXE tables.
void ImportData(AppState& state, model::Messages& messages);

// Import Tracks: the game's track file names into the slots.
void ImportTracks(AppState& state);

// What an export did, beyond what it reported.
struct TExportResult {
    int TracksExported = 0;
    bool NamesPatched = false;
    bool Written = false; // the export ran (a dry run or a refusal writes nothing)
    bool RefusedForWarnings = false; // the season check's warnings stopped it
    // GP2Lap's track list needed an answer that the options did not give (TGp2LapAnswer::Refuse):
    // the export was refused, or its dry run listed what pointing GP2Lap would change.
    bool Gp2LapUnanswered = false;
};

// Every writer below works the same way: under the game folder's lock it checks everything
// first (the build of GP2.EXE as the file is now, names, sizes, every path inside the game
// folder) and, when anything is wrong, writes nothing and shows one error naming every
// problem. Otherwise it writes all its files as one transaction, backing up each game file
// the first time Circuiteer changes it.

// Export Data: the GP2.EXE tables, reported as patched or not.
TExportResult ExportData(AppState& state, model::Messages& messages, const TWriteOptions& options = {});

// Export Tracks: copies the track files and reports how many, naming the skipped slots.
TExportResult ExportTracks(AppState& state, model::Messages& messages, const TWriteOptions& options = {});

// Export All: the season check first (season::CheckSeason: its errors refuse the export,
// its warnings are answered as options.Warnings says), then track files, GP2.EXE tables and
// game settings (GP2.EXE written once), then "File Patched Successfully!" and one report of
// three lines (a fourth names skipped slots). When the game's gp2lap.cfg makes GP2Lap load
// another file for a slot the export writes, options.Gp2Lap says whether its keys of those
// slots are pointed at the files written, in the same transaction (the file backed up the
// first time, as every game file is), or the file is left, or the export refused. The season
// check's findings about what GP2Lap loads for those slots are answered by that answer: moot
// when GP2Lap is pointed at the export; their errors hold when it is left as it is.
TExportResult ExportAll(AppState& state, model::Messages& messages, const ShowSettings& show = {},
                        const TWriteOptions& options = {});

// A file a season brings into the game besides its track files (a JAM its tracks need), by
// its game-relative name.
struct TBroughtFile {
    std::string GameName;
    io::Bytes Content;
    // When the game holds another file of that name: the finding the player must confirm
    // (the file is backed up before it is replaced, as every game file is).
    std::string Replaces;
};
// The season check's options for files brought along: a JAM one of `brought` provides counts as
// present (any case, as DOS names it). The options refer to `brought`, which must outlive them.
season::TCheckOptions CheckOptionsBringing(const std::vector<TBroughtFile>& brought);

// Export All with files brought along in the same transaction: a name the game lacks is
// added (and listed as added, so Restore removes it again); the season check counts them
// as present.
TExportResult ExportAllWith(AppState& state, model::Messages& messages, const ShowSettings& show,
                            const TWriteOptions& options, const std::vector<TBroughtFile>& brought);

// The game settings export: EncodeAids, then the twelve GP2.EXE bytes and the two
// f1gstate.sav bytes with fresh check words, and "File Patched Successfully!". Returns whether
// it wrote. A read-only GP2.EXE or f1gstate.sav is refused ("File access denied").
bool ExportGameSettings(const std::string& gameDir, model::TGameSettings& settings,
                        model::Messages& messages, const ShowSettings& show = {},
                        const TWriteOptions& options = {});

// Restore Original Game Files: after a confirmation, every game file kept in the backup
// folder is put back, all as one transaction. Returns the number of files restored.
int RestoreGameFiles(const std::string& gameDir, model::Messages& messages, const TWriteOptions& options = {});

// Writes `content` over a file the player named (a track file, f1gstate.sav, a records file).
// A file that lies in a game folder (io::LocateWriteTarget: the configured one or the nearest
// folder above it holding a GP2.EXE) is written as a game file, through that folder's
// transaction: under its lock, backed up first, a dry run reporting it. A file in no game
// folder is replaced whole where named. A link from a game folder to outside it, and any
// of `problems`, refuse the write: every problem in one message, nothing written. Returns
// whether the file was written.
bool WritePlayerFile(const std::string& configuredGameDir, const std::filesystem::path& file, io::Bytes content,
                     bool makeWritable, model::Messages& messages, const TWriteOptions& options,
                     std::vector<std::string> problems = {});

// Builds the new content of a file from the content it holds: gets that content and returns
// the problems that refuse the write (none: `content` is written).
using TContentChange = std::function<std::vector<std::string>(io::Bytes& content)>;

// Changes a file the player named from what it holds (pit strategy, setup, check words): like
// WritePlayerFile, but the file is read (whole, at most `sizeLimit` bytes) only once the game
// folder's lock is held, inside the transaction that writes it, so a change made meanwhile by
// another Circuiteer (an export putting another track there) is never written over with
// content read before. A dry run reads and plans the same way. Returns whether it wrote.
bool ChangePlayerFile(const std::string& configuredGameDir, const std::filesystem::path& file, std::int64_t sizeLimit,
                      bool makeWritable, const TContentChange& change, model::Messages& messages,
                      const TWriteOptions& options);

// Why the check words of `file` are not rewritten (it is no file that carries them: a track
// file, f1gstate.sav or a records file), or nullopt.
std::optional<std::string> CheckWordsFileProblem(const std::filesystem::path& file, const io::Bytes& content);

// Recomputes and stores the check words of `file`, written as WritePlayerFile does. Returns
// whether the file was written; problems go to `messages`.
bool RewriteCheckWords(const std::string& gameDir, const std::filesystem::path& file, model::Messages& messages,
                       const TWriteOptions& options = {});

inline const std::string kNamesPatched = "Names patched successfully";
inline const std::string kNamesNotPatched = "Names NOT patched successfully";

// The one error of a refused write: every problem on a line of its own, then
// "Nothing was written.".
std::string ProblemsText(const std::vector<std::string>& problems);

} // namespace circuiteer::app
