#include "app/AppState.h"
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "model/TrackSetFiles.h"
#include "cli/CliSupport.h"
#include "gp2exe/Recognition.h"

#include <iostream>

namespace circuiteer::cli {

namespace {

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

} // namespace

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
    cmd->add_flag("--tracks", *tracks, "Export Tracks: copy the slots' track files")->excludes(dataFlag);
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([set, data, tracks, dryRun, &context] {
        PrintMessages messages(context.Yes);
        app::AppState state = GameState(context, messages);
        std::uint8_t reserved = 0;
        model::LoadTrackSetFiles(SlotFileOf(*set), state.Set, state.GameSettings, reserved);
        const app::TWriteOptions options{*dryRun};
        bool done = false;
        if (*data) {
            done = app::ExportData(state, messages, options).NamesPatched;
        } else if (*tracks) {
            done = app::ExportTracks(state, messages, options).TracksExported == model::kSlotCount;
        } else {
            const app::TExportResult result = app::ExportAll(state, messages, {}, options);
            done = result.NamesPatched && result.TracksExported == model::kSlotCount;
        }
        // A dry run that found nothing wrong is done.
        context.ExitCode = messages.Errors() == 0 && (done || *dryRun) ? 0 : 1;
    });
}

} // namespace circuiteer::cli
