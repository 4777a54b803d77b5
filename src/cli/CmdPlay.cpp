/*
 * Registers the play command, which plans how to start the game in the emulator and either shows
 * the plan or carries it out. A dry run ends after printing, before anything is prepared. A real
 * run prepares the plan, starts the program, waits for its end, lets go of the game folder and
 * then reports. With --json, stdout holds one document and the remarks go to stderr.
 */
#include "app/Config.h"
#include "app/Play.h"
#include "cli/CliSupport.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/System.h"
#include "season/Library.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

namespace circuiteer::cli {

namespace {

// The emulator the player set in config.ini (Emulator=), or empty.
std::string ConfiguredEmulator() {
    // No readable configuration and an empty setting both come out as an empty string, so the
    // planner has one case to handle.
    const std::optional<app::TConfigValues> values = ConfiguredValues();
    return values ? values->Emulator : std::string();
}

nlohmann::ordered_json PlanJson(const app::TPlayPlan& plan) {
    // Shared by the dry run and the real run, so both print the same keys; the caller adds DryRun
    // and, after a run, ExitCode.
    nlohmann::ordered_json doc;
    doc["GameDir"] = plan.GameDir;
    doc["Emulator"] = plan.Emulator.string();
    doc["Arguments"] = plan.Arguments;
    doc["Program"] = plan.Program;
    doc["ConfigurationFile"] = plan.ConfFile.string();
    doc["Configuration"] = plan.Configuration;
    return doc;
}

} // namespace

void AddPlayCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "play", "Start the game in DOSBox (through GP2Lap when the game folder has it) and hold the game "
                "folder until the game ends: meanwhile every change of Circuiteer's is refused");
    auto dryRun = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    cmd->add_flag("--dry-run", *dryRun,
                  "Print the command line and the DOSBox configuration that would be written; start and write "
                  "nothing");
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    cmd->callback([dryRun, json, &context] {
        QuietMessages quiet;
        const TGameContext game = OpenGame(context, quiet);
        // getenv gives null when PATH is unset, and a string cannot be built from null, hence the
        // empty text below.
        const char* searchPath = std::getenv("PATH");
        app::TPlayPlan plan = app::PlanPlay(game.GameDir, ConfiguredEmulator(), season::LibraryDir(),
                                            searchPath != nullptr ? searchPath : "");
        std::ostream& info = *json ? std::cerr : std::cout;
        if (*dryRun) {
            if (*json) {
                nlohmann::ordered_json doc = PlanJson(plan);
                doc["DryRun"] = true;
                std::cout << doc.dump(2) << '\n';
            } else {
                std::cout << "Would start: " << app::CommandLineText(plan) << '\n'
                          << "with the configuration " << plan.ConfFile.string() << ":\n"
                          << plan.Configuration << "Nothing was started or written.\n";
            }
            context.ExitCode = 0;
            return;
        }
        // The plan is moved into the run, so from here on it is read through run.Plan.
        app::TPlayRun run = app::PrepareRun(std::move(plan), std::time(nullptr));
        // std::endl flushes the text before the wait; otherwise it could sit in the buffer until
        // the game has ended.
        info << "Starting the game: " << app::CommandLineText(run.Plan) << '\n'
             << "Circuiteer changes nothing in " << run.Plan.GameDir << " until " << run.Plan.Name
             << " has ended." << std::endl;
        // Stays negative unless an exit code is filled in, which is how a missing code is
        // recognised below.
        int exitCode = -1;
        const int error = io::sys::RunProgram(run.Plan.Emulator, run.Plan.Arguments, exitCode);
        // Released before the error test, so a program that failed to start does not keep the
        // folder held either.
        run.Hold.reset(); // the game folder is free again
        if (error != 0) {
            throw CommandRefused(app::PlayNotStartedText(run.Plan, io::IoError::FromErrno(error).what()));
        }
        const std::optional<int> ended = exitCode >= 0 ? std::optional<int>(exitCode) : std::nullopt;
        if (*json) {
            nlohmann::ordered_json doc = PlanJson(run.Plan);
            doc["DryRun"] = false;
            // An end without an exit code is written as null. Both branches are wrapped because
            // the conditional needs one common type.
            doc["ExitCode"] = ended ? nlohmann::ordered_json(*ended) : nlohmann::ordered_json(nullptr);
            std::cout << doc.dump(2) << '\n';
        }
        info << app::PlayEndText(run, ended) << '\n';
        // An empty optional does not equal 0, so an unknown end gives exit code 1, as does a code
        // such as 3.
        context.ExitCode = ended == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
