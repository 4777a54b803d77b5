#pragma once

#include "app/AppState.h"
#include "app/Config.h"
#include "app/GameOperations.h"
#include "model/Messages.h"
#include "gp2exe/Offsets.h"
#include "gp2exe/Recognition.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <ostream>
#include "model/GameSettings.h"
#include "model/ShortString.h"
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::cli {

// What every command shares: the global options and the exit code its run sets.
struct TCliContext {
    std::string GameOption; // --game DIR, empty when not given
    bool Yes = false;       // --yes answers confirmations
    int ExitCode = 0;
};

// A command that cannot go on for a reason that is no wrong usage (exit 1). The text is printed
// on stderr as it is.
class CommandRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Messages as the command line shows them: information on stdout, errors on stderr, one line
// per line of the message. A confirmation is answered Yes only with --yes. Where a text of the
// desktop program points at its Browse button, the line points at --game DIR instead.
class PrintMessages : public model::Messages {
public:
    explicit PrintMessages(bool yes) : yes_(yes) {}
    void Error(const std::string& text) override;
    void Information(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    int Errors() const { return errors_; }
    // Whether a confirmation was answered No (or could not be asked).
    bool Declined() const { return declined_; }
    // With --json, stdout holds the JSON document alone: information goes to stderr then.
    void InformationToStderr(bool on) { informationToStderr_ = on; }

private:
    bool yes_;
    bool informationToStderr_ = false;
    int errors_ = 0;
    bool declined_ = false;
};

// Asks `text` on the terminal and reads y or n (anything but y or yes is No); nullopt when
// stdin is no terminal, so the question cannot be asked.
std::optional<bool> AskOnTerminal(const std::string& text);

// The game directory a command works on, with the offsets of its GP2.EXE.
struct TGameContext {
    std::string GameDir; // ends with a separator
    gp2exe::TGp2Offsets Offsets;
    gp2exe::TDetectResult Detect;
};

// A sink for the messages of a step whose outcome the command reports itself.
class QuietMessages : public model::Messages {
public:
    void Error(const std::string&) override {}
    void Information(const std::string&) override {}
    bool Confirm(const std::string&) override { return false; }
};

// --game DIR when given, otherwise GameDir and the kept offsets of config.ini; then the
// build is recognised. Raises CommandRefused, saying to pass --game DIR, when there is no
// game directory at all.
TGameContext OpenGame(const TCliContext& context, model::Messages& messages);

// The program's state as at its start on the game of OpenGame: the game's track file list,
// then a new TrackSet.
app::AppState GameState(const TCliContext& context, PrintMessages& messages);

// --gp2lap / --no-gp2lap of Export All and `season switch`: whether GP2Lap's track list
// (gp2lap.cfg) is pointed at the files the export writes, or left. Without either, an export
// that needs the answer refuses. Returns the answer the flags give once parsed.
std::shared_ptr<app::TGp2LapAnswer> AddGp2LapFlags(CLI::App* cmd);
// Says on stderr which flag answers GP2Lap's question, when the export lacked the answer.
void SayGp2LapFlags(const app::TExportResult& result);

// The folder of this executable (config.ini may live beside it).
std::filesystem::path ProgramDir();

// Single-byte text as UTF-8: byte n becomes the character U+00nn, so every byte survives.
using model::Latin1ToUtf8;
// Single-byte text for a terminal: the same conversion.
inline std::string Shown(std::string_view text) { return Latin1ToUtf8(text); }

// The desktop program's pointers at its controls, in a message text, pointed at the command
// line's own option: "Browse on the "General Settings" tab" and the like become "--game DIR".
// The rest of the text is kept.
std::string ForCommandLine(std::string text);

// A message for a terminal. Messages mix game text (one byte per character) with host paths
// (UTF-8): a well-formed UTF-8 sequence is kept as it is, every other byte is taken as the
// character of the same number.
std::string ShownMessage(std::string_view text);

// A composed message as a terminal or a JSON reader takes it: ForCommandLine, then each line
// ShownMessage, lines ended by one line feed (none after the last).
std::string ShownLines(const std::string& text);

// The check of an option or argument that names something: an empty text is a usage error.
CLI::Validator NonEmpty(const std::string& what);

void AddSandboxCommand(CLI::App& app, TCliContext& context);
void AddDetectCommand(CLI::App& app, TCliContext& context);
void AddChecksumCommand(CLI::App& app, TCliContext& context);
void AddImportCommand(CLI::App& app, TCliContext& context);
void AddExportCommand(CLI::App& app, TCliContext& context);
void AddCheckCommand(CLI::App& app, TCliContext& context);
void AddSettingsCommand(CLI::App& app, TCliContext& context);
void AddRestoreCommand(CLI::App& app, TCliContext& context);
void AddShowCommand(CLI::App& app, TCliContext& context);
void AddInfoCommand(CLI::App& app, TCliContext& context);
void AddMapCommand(CLI::App& app, TCliContext& context);
void AddPlayCommand(CLI::App& app, TCliContext& context);
void AddJamCheckCommand(CLI::App& app, TCliContext& context);
void AddSetupCommand(CLI::App& app, TCliContext& context);
void AddPitCommand(CLI::App& app, TCliContext& context);
// edit SET: create or change a TrackSet by the window's edit rules (app/SlotEdits).
void AddEditCommand(CLI::App& app, TCliContext& context);
void AddFingerprintCommand(CLI::App& app, TCliContext& context);

// The game settings as the settings and show commands print them.
nlohmann::ordered_json SettingsJson(const model::TGameSettings& settings);
void PrintSettings(std::ostream& out, const model::TGameSettings& settings);

// The game folder of --game, or the GameDir of config.ini; empty when there is neither (the
// command then works without a game folder).
std::string ConfiguredGameDir(const TCliContext& context);
// What config.ini holds (beside the program or in the configuration folder), or nullopt when
// there is none or it does not read.
std::optional<app::TConfigValues> ConfiguredValues();

// What a command does first with each game folder it meets, reading or writing: the one
// configured (--game or config.ini) and the one each of `paths` lies in. When no other
// Circuiteer works on it, a change an interrupted command left is completed or cleared.
void RecoverGamesOf(const TCliContext& context, const std::vector<std::filesystem::path>& paths);

// SET names the pair SET.set + SET.snf; a name already ending in ".set" (any case) is taken
// as it is.
std::filesystem::path SlotFileOf(const std::string& set);
void AddRecordsCommand(CLI::App& app, TCliContext& context);
void AddYearCommand(CLI::App& app, TCliContext& context);
// season pack | install | list: a CLI11 command with commands of its own.
void AddSeasonCommand(CLI::App& app, TCliContext& context);
// track add | list | show | remove: the track library.
void AddTrackCommand(CLI::App& app, TCliContext& context);

// The --dry-run flag of a command that writes into a game folder.
inline void AddDryRunFlag(CLI::App* cmd, bool& dryRun) {
    cmd->add_flag("--dry-run", dryRun, "Run every check and print what would change; write nothing");
}

} // namespace circuiteer::cli
