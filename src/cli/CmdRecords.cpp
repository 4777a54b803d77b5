/*
 * Adds the `records` subcommand with its four actions: show, save, load and reset. Each action
 * builds a fresh AppState through RecordsState, fills its records from the game or from a records
 * file, and then prints them, saves them or exports them to the game. The shared operations reach
 * the user through interfaces, so NamedFile stands in for the file dialogs and ResetQuestion for
 * the confirmation. Option values live in shared pointers that the callbacks copy, since the
 * callbacks run after AddRecordsCommand has returned; the context is held by reference and must
 * outlive the parse.
 */
#include "app/AppState.h"
#include "app/RecordsOperations.h"
#include "cli/CliSupport.h"
#include "gamestate/Records.h"
#include "gp2exe/Gp2Data.h"

#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace circuiteer::cli {

namespace {

using gamestate::RecordKind;

constexpr const char* kActions = "show [--json] | save FILE.REC | load FILE.REC | reset TIME DATE";

// The records file named on the command line, as the file dialogs would have chosen it.
class NamedFile : public model::FileChooser {
public:
    explicit NamedFile(std::string name) : name_(std::move(name)) {}
    // Both choosers ignore the request and return the stored name, so the cancelled case of a
    // dialog, an empty optional, does not arise here.
    std::optional<std::string> ChooseOpen(const model::TFileDialogRequest&) override {
        return name_;
    }
    std::optional<std::string> ChooseSave(const model::TFileDialogRequest&) override {
        return name_;
    }

private:
    std::string name_;
};

// "Reset all to" changes all 32 records, so it asks first: --yes answers Yes; on a terminal the
// player answers y or n (anything but y or yes is No); without a terminal and without --yes
// nothing changes and the command says to pass --yes.
class ResetQuestion : public model::Messages {
public:
    // Keeps a reference to inner, which has to outlive this object. Errors and information pass
    // straight through to it, so the caller can go on asking the inner object for its error count.
    ResetQuestion(model::Messages& inner, bool yes) : inner_(inner), yes_(yes) {}
    void Error(const std::string& text) override { inner_.Error(text); }
    void Information(const std::string& text) override { inner_.Information(text); }
    bool Confirm(const std::string& text) override {
        if (yes_) {
            return true;
        }
        // There are three outcomes: no value means there was no terminal to ask on, false is a
        // refusal and true goes ahead. The first is reported as an error, because the user has to
        // learn about --yes; a plain No gets only a note on stderr.
        const std::optional<bool> answer = AskOnTerminal(text);
        if (!answer) {
            inner_.Error(text + model::kLineBreak +
                         "Not confirmed: resetting changes all 32 records, so without a terminal "
                         "to answer the question pass --yes. Nothing was reset.");
            return false;
        }
        if (!*answer) {
            std::cerr << "Not confirmed: nothing was reset.\n";
        }
        return *answer;
    }

private:
    model::Messages& inner_;
    bool yes_;
};

// The game directory of --game or config.ini. The records need only f1gstate.sav, so an
// unknown or missing GP2.EXE is no reason to stop; it only leaves the circuits unnamed.
app::AppState RecordsState(const TCliContext& context, model::TrackSet* circuits) {
    // Messages from opening the game and importing its data go to this separate object, so they do
    // not count in the caller's messages.Errors(), which helps decide the exit code.
    QuietMessages quiet;
    const TGameContext game = OpenGame(context, quiet);
    app::AppState state;
    state.Config.GameDir = game.GameDir;
    // Only show passes a TrackSet, because only its output names the circuits; save, load and
    // reset pass null and skip this import.
    if (circuits != nullptr && game.Detect.Recognised) {
        gp2exe::ImportGp2Data(game.GameDir, *circuits, quiet);
    }
    return state;
}

bool IsDigit(char c) {
    // A plain range test does not depend on the locale, and it is well defined for negative char
    // values, which std::isdigit is not.
    return c >= '0' && c <= '9';
}

// TIME as the time edit takes it: M:SS.mmm, a digit or a blank (space) in each place.
void CheckTime(const std::string& time) {
    // The length is tested first and && stops at the first failure, so the indexes here and in the
    // loop stay inside the text. In 3:00.000 the colon is at 1, the point at 4 and the digits at
    // 0, 2, 3, 5, 6 and 7; 12:00.000 has nine characters and is refused.
    bool ok = time.size() == 8 && time[1] == ':' && time[4] == '.';
    for (const std::size_t i : {0u, 2u, 3u, 5u, 6u, 7u}) {
        ok = ok && (IsDigit(time[i]) || time[i] == ' ');
    }
    if (!ok) {
        throw CLI::ValidationError("TIME",
                                   "'" + time +
                                       "' is no lap time: give M:SS.mmm, for example 3:00.000 "
                                       "(one minute digit, as the Track Records Editor takes it)");
    }
    // The right shape alone is not enough: a text that fits the pattern can still be turned down
    // here, and the reason returned goes into the message.
    if (const auto problem = gamestate::TimeTextProblem(time)) {
        throw CLI::ValidationError("TIME", "'" + time + "' is no lap time: " + *problem +
                                               "; every record would get it");
    }
}

// DATE as the date edit takes it: DD-MM-YY, the first digit of the day and of the month may
// be a space; never 00-01-78, the day before the first day a record holds.
void CheckDate(const std::string& date) {
    bool ok = date.size() == 8 && date[2] == '-' && date[5] == '-';
    // Only the first place of the day and of the month may be blank, so " 1- 1-99" passes the
    // shape check while "1-1-99" fails on its length.
    for (const std::size_t i : {0u, 3u}) {
        ok = ok && (IsDigit(date[i]) || date[i] == ' ');
    }
    for (const std::size_t i : {1u, 4u, 6u, 7u}) {
        ok = ok && IsDigit(date[i]);
    }
    if (!ok) {
        throw CLI::ValidationError("DATE", "'" + date +
                                               "' is no date: give DD-MM-YY, for example 01-01-99");
    }
    // The text is converted only once its shape is known to be right. This test stands before
    // DateTextProblem, so this one day gets a message of its own.
    if (gamestate::TextToDay(date) < 0) {
        throw CLI::ValidationError("DATE",
                                   "'" + date +
                                       "' is 31 December 1977, the day before the first day a "
                                       "record can hold (" +
                                       gamestate::kFirstDayText + ")");
    }
    if (const auto problem = gamestate::DateTextProblem(date)) {
        throw CLI::ValidationError("DATE", "'" + date + "' is no day: " + *problem +
                                               "; every record would get it");
    }
}

nlohmann::ordered_json EntryJson(const gamestate::TRecordEntry& e) {
    nlohmann::ordered_json j;
    // The names are converted from Latin-1 because JSON text has to be UTF-8.
    j["Driver"] = Latin1ToUtf8(gamestate::ShownDriver(e));
    j["Team"] = Latin1ToUtf8(gamestate::ShownTeam(e));
    // The time is given both as shown text and as its stored parts, and the date likewise as
    // number and text, so a program reading the JSON need not parse the display form.
    j["Time"] = gamestate::ShownTime(e);
    j["TimeMinutes"] = e.TimeMinutes;
    j["TimeSeconds"] = e.TimeSeconds;
    j["TimeMillis"] = e.TimeMillis;
    j["TimeValue"] = e.TimeValue;
    j["Date"] = e.Date;
    j["DateText"] = gamestate::DayToText(e.Date);
    return j;
}

void PrintRecords(const app::AppState& state, const std::filesystem::path& file, const model::TrackSet& circuits,
                  bool json) {
    if (json) {
        nlohmann::ordered_json doc;
        doc["GameDir"] = state.GameDir();
        doc["File"] = file.string();
        doc["Records"] = nlohmann::ordered_json::array();
        for (int slot = 1; slot <= gamestate::kRecordSlots; ++slot) {
            nlohmann::ordered_json j;
            j["Slot"] = slot;
            j["Circuit"] = Latin1ToUtf8(circuits.Slot(slot).Circuit.Str());
            j["Qual"] = EntryJson(state.Records.Entry(slot, RecordKind::Qual));
            j["Race"] = EntryJson(state.Records.Entry(slot, RecordKind::Race));
            doc["Records"].push_back(j);
        }
        // With the replace handler, bytes that are not valid UTF-8, which a path may contain, come
        // out as U+FFFD; the library's default handler would throw instead.
        std::cout << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return;
    }
    // Names are padded by their characters (one byte each), then shown as UTF-8.
    const auto pad = [](const std::string& text, std::size_t width) {
        // The width is measured on the unconverted text, because an accented letter can take two
        // bytes in UTF-8 and would upset the columns. At least one space always follows: "Qual" in
        // width 5 gets one, and a 30-character name in width 26 also gets one and pushes the rest
        // of its row to the right.
        return Shown(text) + std::string(width > text.size() ? width - text.size() : 1, ' ');
    };
    // The table says where its records come from; what was done to get them goes unsaid.
    std::cout << "Lap records in " << file.string() << "\n\n";
    std::cout << "Slot " << pad("Circuit", 26) << pad("", 5) << pad("Driver", 21) << pad("Team", 13)
              << pad("Time", 10) << "Date\n";
    for (int slot = 1; slot <= gamestate::kRecordSlots; ++slot) {
        for (const RecordKind kind : {RecordKind::Qual, RecordKind::Race}) {
            const gamestate::TRecordEntry& e = state.Records.Entry(slot, kind);
            std::ostringstream number;
            number << std::setw(4) << slot << ' ';
            // The number takes four places and a space, matching the heading's "Slot ". The Race
            // row puts five spaces there and leaves the circuit blank, so the two rows of a slot
            // read as a pair.
            std::cout << (kind == RecordKind::Qual ? number.str() : std::string(5, ' '))
                      << pad(kind == RecordKind::Qual ? circuits.Slot(slot).Circuit.Str() : "", 26)
                      << pad(kind == RecordKind::Qual ? "Qual" : "Race", 5)
                      << pad(gamestate::ShownDriver(e), 21) << pad(gamestate::ShownTeam(e), 13)
                      << pad(gamestate::ShownTime(e), 10) << gamestate::DayToText(e.Date) << '\n';
        }
    }
}

} // namespace

void AddRecordsCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("records",
                                   "The Track Records Editor's steps: show the game's lap records, "
                                   "save them to a records file, load one into the game, or reset "
                                   "every time and date");
    cmd->callback([cmd] {
        // Called without arguments, get_subcommands() returns the subcommands that were parsed, so
        // an empty list means `records` was given without an action.
        if (cmd->get_subcommands().empty()) {
            throw CLI::ValidationError("records",
                                       std::string("no action given; use: records ") + kActions);
        }
    });

    auto* show = cmd->add_subcommand("show", "Import the game's records and print them");
    auto json = std::make_shared<bool>(false);
    show->add_flag("--json", *json, "Print one JSON document on stdout; messages go to stderr");
    show->callback([json, &context] {
        PrintMessages messages(context.Yes);
        // This has to come before the first call that may report something, or a message could
        // land on stdout beside the JSON document.
        messages.InformationToStderr(*json);
        model::TrackSet circuits;
        app::AppState state = RecordsState(context, &circuits);
        // The records read without Import's "imported" report: showing them is no import.
        const std::optional<std::filesystem::path> file = app::ReadGameRecordsFile(state, messages);
        if (!file) {
            context.ExitCode = 1;
            return;
        }
        PrintRecords(state, *file, circuits, *json);
        // The records can be printed and the exit code still be 1, when an error was reported
        // along the way.
        context.ExitCode = messages.Errors() == 0 ? 0 : 1;
    });

    auto* save =
        cmd->add_subcommand("save", "Import the game's records, then save them to FILE.REC "
                                    "(\".REC\" is added to a name without an extension)");
    auto saveFile = std::make_shared<std::string>();
    save->add_option("FILE", *saveFile, "The records file to write")
        ->required()
        ->check(NonEmpty("the records file"));
    save->callback([saveFile, &context] {
        PrintMessages messages(context.Yes);
        app::AppState state = RecordsState(context, nullptr);
        NamedFile file(*saveFile);
        // The && matters: if the import fails, SaveRecordsFile is not called, so a records file is
        // not written from a state that was never filled.
        const bool done =
            app::ImportRecords(state, messages) && app::SaveRecordsFile(state, messages, file);
        context.ExitCode = done && messages.Errors() == 0 ? 0 : 1;
    });

    auto* load = cmd->add_subcommand(
        "load", "Load FILE.REC, then export its records into the game's f1gstate.sav");
    auto loadFile = std::make_shared<std::string>();
    auto loadDryRun = std::make_shared<bool>(false);
    load->add_option("FILE", *loadFile, "The records file to read")
        ->required()
        ->check(NonEmpty("the records file"));
    AddDryRunFlag(load, *loadDryRun);
    load->callback([loadFile, loadDryRun, &context] {
        PrintMessages messages(context.Yes);
        app::AppState state = RecordsState(context, nullptr);
        NamedFile file(*loadFile);
        // A failed load ends the command before ExportRecords, so the game's records are not
        // replaced from a state that did not load.
        if (!app::LoadRecordsFile(state, messages, file)) {
            context.ExitCode = 1;
            return;
        }
        const bool written = app::ExportRecords(state, messages, {*loadDryRun});
        // A dry run is not required to report a write, so it counts as a success as long as no
        // error was reported.
        context.ExitCode = (written || *loadDryRun) && messages.Errors() == 0 ? 0 : 1;
    });

    auto* reset = cmd->add_subcommand(
        "reset", "Import the game's records, set every time and date to TIME and "
                 "DATE (names stay), then export them into the game; asks first (--yes answers)");
    auto time = std::make_shared<std::string>();
    auto date = std::make_shared<std::string>();
    auto resetDryRun = std::make_shared<bool>(false);
    reset->add_option("TIME", *time, "The lap time, M:SS.mmm (for example 3:00.000)")->required();
    reset
        ->add_option("DATE", *date,
                     "The date, DD-MM-YY (for example 01-01-99; YY below 78 is 20YY)")
        ->required();
    auto resetYes = std::make_shared<bool>(false);
    reset->add_flag("--yes", *resetYes,
                    "Answer Yes to the question (asked on a terminal; without one, needed)");
    AddDryRunFlag(reset, *resetDryRun);
    reset->callback([time, date, resetDryRun, resetYes, &context] {
        // Both texts are checked before the game is opened or a question is asked, so a typing
        // mistake ends the command with nothing done.
        CheckTime(*time);
        CheckDate(*date);
        PrintMessages messages(context.Yes);
        app::AppState state = RecordsState(context, nullptr);
        // A dry run writes nothing, so it needs no answer.
        ResetQuestion asked(messages, context.Yes || *resetYes || *resetDryRun);
        // The import comes first because the reset keeps the names, which have to be those of the
        // game. A failed import, or a reset that does not go through, returns before
        // ExportRecords, so the game keeps its records.
        if (!app::ImportRecords(state, asked) || !app::ResetAllRecords(state, asked, *time, *date)) {
            context.ExitCode = 1;
            return;
        }
        const bool written = app::ExportRecords(state, asked, {*resetDryRun});
        // The three operations report through asked, which passes errors on to messages, so this
        // one count covers them all.
        context.ExitCode = (written || *resetDryRun) && messages.Errors() == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
