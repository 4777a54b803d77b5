/*
 * Registers the import, export and check subcommands, which run the application's own operations
 * on an AppState built for one command. Each callback first has GameState find the game and set up
 * an empty TrackSet, then fills that set from the game or from the SET files, and only then saves,
 * exports or checks it. One PrintMessages object goes through the steps of a callback, and its
 * error count takes part in the exit code, so a step given another message object does not affect
 * that count.
 */
#include "app/AppState.h"
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "app/SeasonOperations.h"
#include "model/TrackSetFiles.h"
#include "cli/CliSupport.h"
#include "gp2exe/Recognition.h"
#include "season/SeasonCheck.h"

#include <iostream>

namespace circuiteer::cli {

// The order matters: the game folder and offsets must be in the state before ReadGp2TrackFiles
// uses them, and the track file list is filled before NewTrackSet runs. OpenGame reports to the
// caller's messages, the same object whose Errors() the caller reads for its exit code.
app::AppState GameState(const TCliContext& context, PrintMessages& messages) {
    app::AppState state;
    const TGameContext game = OpenGame(context, messages);
    state.Config.GameDir = game.GameDir;
    state.Gp2Offsets = game.Offsets;
    // As at the program's start: the game's track file list, then a new TrackSet.
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::NewTrackSet(state);
    return state;
}

// The answer stays Refuse unless one of the two flags changes it during parsing, so callers must
// read it inside their callback, not when they register the command. Each flag callback holds its
// own copy of the pointer. Giving both flags is a usage error, since CLI11 applies excludes in
// both directions.
std::shared_ptr<app::TGp2LapAnswer> AddGp2LapFlags(CLI::App* cmd) {
    auto answer = std::make_shared<app::TGp2LapAnswer>(app::TGp2LapAnswer::Refuse);
    auto* point = cmd->add_flag_callback(
        "--gp2lap", [answer] { *answer = app::TGp2LapAnswer::Point; },
        "When GP2Lap's track list (gp2lap.cfg) makes GP2Lap load other files for slots the export writes, point "
        "those keys at the files written (the file is backed up; Restore puts it back)");
    auto* leave = cmd->add_flag_callback(
        "--no-gp2lap", [answer] { *answer = app::TGp2LapAnswer::Leave; },
        "Leave gp2lap.cfg as it is, even when GP2Lap then loads other files than the ones written");
    point->excludes(leave);
    return answer;
}

// Only a hint on how to answer next time; the export's outcome and the exit code are not touched
// here.
void SayGp2LapFlags(const app::TExportResult& result) {
    if (result.Gp2LapUnanswered) {
        std::cerr << "Pass --gp2lap to point GP2Lap at the files exported, or --no-gp2lap to leave gp2lap.cfg as "
                     "it is.\n";
    }
}

void AddImportCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("import", "Import All from the game, then save the TrackSet "
                                             "as SET.set + SET.snf");
    auto set = std::make_shared<std::string>();
    cmd->add_option("SET", *set, "The TrackSet to write: SET.set and SET.snf (a name ending in "
                                 ".set is taken as it is)")
        ->required()
        ->check(NonEmpty("the TrackSet name"));
    cmd->callback([set, &context] {
        PrintMessages messages(context.Yes);
        app::AppState state = GameState(context, messages);
        app::ImportAll(state, messages);
        // Saved as the desktop program saves right after Import All, so the two agree about a
        // season byte for byte ("GB" for a country copy of "Great Britain" included).
        const std::filesystem::path slotFile = SlotFileOf(*set);
        model::PrepareSlotsForSave(state.Set);
        model::SaveTrackSetFiles(slotFile, state.Set, state.GameSettings, 0);
        // Reached whether or not ImportAll reported errors, so the names printed here do not mean
        // a complete import; the exit code below tells the two apart.
        std::cout << "TrackSet saved as " << slotFile.string() << " and "
                  << model::CompanionName(slotFile).string() << '\n';
        context.ExitCode = messages.Errors() == 0 ? 0 : 1;
    });
}

void AddExportCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("export", "Load SET.set + SET.snf, then Export All (or only "
                                             "the data or the tracks) into the game");
    auto set = std::make_shared<std::string>();
    auto data = std::make_shared<bool>(false);
    auto tracks = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("SET", *set, "The TrackSet to export: SET.set and SET.snf (a name ending in "
                                 ".set is taken as it is)")
        ->required()
        ->check(NonEmpty("the TrackSet name"));
    auto* dataFlag = cmd->add_flag("--data", *data, "Export Data: names, laps, lengths, tyre wear");
    auto* tracksFlag = cmd->add_flag("--tracks", *tracks, "Export Tracks: copy the slots' track files")->excludes(dataFlag);
    auto force = std::make_shared<bool>(false);
    cmd->add_flag("--force", *force, "Export All even when the season check warns (it never goes on past an error)");
    AddDryRunFlag(cmd, *dryRun);
    const std::shared_ptr<app::TGp2LapAnswer> gp2lap = AddGp2LapFlags(cmd);
    // GP2Lap's track list is Export All's question alone.
    for (const char* flag : {"--gp2lap", "--no-gp2lap"}) {
        // get_option throws for a name it does not know, so this loop has to come after
        // AddGp2LapFlags and use the same spellings.
        cmd->get_option(flag)->excludes(dataFlag)->excludes(tracksFlag);
    }
    cmd->callback([set, data, tracks, dryRun, force, gp2lap, &context] {
        PrintMessages messages(context.Yes);
        app::AppState state = GameState(context, messages);
        std::uint8_t reserved = 0;
        // Has to follow GameState, which starts a new TrackSet; the files' slots and settings then
        // take its place. The loader also hands back a reserved value, which the export does not
        // use.
        model::LoadTrackSetFiles(SlotFileOf(*set), state.Set, state.GameSettings, reserved);
        app::TWriteOptions options;
        options.DryRun = *dryRun;
        options.Warnings = *force ? app::TWarningAnswer::Accept : app::TWarningAnswer::Refuse;
        options.Gp2Lap = *gp2lap;
        // Whether the chosen export did its whole job, which each branch judges by its own result.
        // It is not needed for a dry run: with no errors reported, that exits 0 even if done is
        // still false.
        bool done = false;
        if (*data) {
            done = app::ExportData(state, messages, options).NamesPatched;
        } else if (*tracks) {
            // All slots or nothing: with one track fewer than kSlotCount exported, done is false
            // and a real run exits 1.
            done = app::ExportTracks(state, messages, options).TracksExported == model::kSlotCount;
        } else {
            const app::TExportResult result = app::ExportAll(state, messages, {}, options);
            if (result.RefusedForWarnings) {
                std::cerr << "Run with --force to export anyway.\n";
            }
            SayGp2LapFlags(result);
            done = result.NamesPatched && result.TracksExported == model::kSlotCount;
        }
        // A dry run that found nothing wrong is done.
        context.ExitCode = messages.Errors() == 0 && (done || *dryRun) ? 0 : 1;
    });
}

void AddCheckCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("check", "The season check: what the game would make of SET (default: the season "
                                            "installed in the game), one line per finding, worst first");
    auto set = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("SET", *set, "The TrackSet to check: SET.set and SET.snf (default: the season installed in the game)")
        ->check(NonEmpty("the TrackSet name"));
    cmd->add_flag("--json", *json, "Print the findings as one JSON document");
    cmd->footer("Exit codes: 0 nothing found (notes aside); 1 errors: the game would not run the season; "
                "3 warnings only; 2 wrong usage.");
    cmd->callback([set, json, &context] {
        PrintMessages messages(context.Yes);
        // Keeps information messages off stdout, where they would break the JSON document.
        messages.InformationToStderr(*json);
        app::AppState state = GameState(context, messages);
        std::string what;
        // SET is optional here, and NonEmpty refuses an empty name, so an empty string can only
        // mean that none was given.
        if (set->empty()) {
            // What ImportAll reports goes to this separate object and so does not count in
            // messages.Errors() below; the installed season is judged by the check's findings.
            QuietMessages quiet;
            app::ImportAll(state, quiet);
            what = "the season installed in " + state.GameDir();
        } else {
            std::uint8_t reserved = 0;
            const std::filesystem::path slotFile = SlotFileOf(*set);
            model::LoadTrackSetFiles(slotFile, state.Set, state.GameSettings, reserved);
            what = slotFile.string();
        }
        const season::TSeasonCheck check = app::CheckGameSeason(state);
        int counts[3] = {0, 0, 0};
        for (const season::TFinding& finding : check.Findings) {
            // The level's numeric value is the index, and the output reads 0 as errors, 1 as
            // warnings and 2 as notes. One error and two notes give {1, 0, 2}. A further level, or
            // another order of them, means changing this array and both outputs.
            ++counts[static_cast<int>(finding.Level)];
        }
        if (*json) {
            nlohmann::ordered_json doc;
            doc["game"] = ShownMessage(state.GameDir());
            // Null stands for the installed season, so a program need not interpret the
            // descriptive text in what.
            doc["set"] = set->empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(ShownMessage(what));
            doc["findings"] = nlohmann::ordered_json::array();
            for (const season::TFinding& finding : check.Findings) {
                nlohmann::ordered_json item;
                item["severity"] = season::SeverityWord(finding.Level);
                item["slot"] = finding.Slot;
                item["file"] = ShownMessage(finding.File);
                item["text"] = ShownMessage(finding.Text);
                doc["findings"].push_back(std::move(item));
            }
            doc["errors"] = counts[0];
            doc["warnings"] = counts[1];
            doc["notes"] = counts[2];
            std::cout << doc.dump(2) << '\n';
        } else {
            std::cout << "Season check of " << ShownMessage(what) << '\n';
            for (const season::TFinding& finding : check.Findings) {
                std::string word = season::SeverityWord(finding.Level);
                // Pads the word to a column of nine, so a seven-letter word gets two blanks; one
                // of nine letters or more would lose its gap or its end.
                word.resize(9, ' ');
                std::cout << word << ShownMessage(finding.Text) << '\n';
            }
            // Only 1 takes the singular: "1 error", but "0 errors" and "2 errors".
            auto counted = [](int n, const char* one) {
                return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
            };
            std::cout << (check.Findings.empty() ? std::string("Nothing found.")
                                                 : counted(counts[0], "error") + ", " + counted(counts[1], "warning") +
                                                       ", " + counted(counts[2], "note") + ".")
                      << '\n';
        }
        // A reported error wins over the findings: the result is then 1, even where the check
        // alone would give 0 or 3. The footer text above describes these codes to the user and has
        // to stay in step with ExitCode().
        context.ExitCode = messages.Errors() != 0 ? 1 : check.ExitCode();
    });
}

} // namespace circuiteer::cli
