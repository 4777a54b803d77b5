/*
 * Registers the year subcommand, which prints the season year held in GP2.EXE or, given an
 * argument, writes a new one. The argument is validated while the command line is parsed, so a bad
 * year is refused before the game is opened. The callback then opens the game and either imports
 * or exports the year.
 */
#include "app/YearOperations.h"
#include "cli/CliSupport.h"
#include "gp2exe/SeasonYear.h"

#include <iostream>
#include <memory>

namespace circuiteer::cli {

void AddYearCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "year", "Print the season year GP2.EXE holds (the season whose opposition level the game uses); "
                "with YYYY, write that year into GP2.EXE");
    auto year = std::make_shared<std::string>();
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("YYYY", *year,
                    "The year to write: four digits from " + std::to_string(gp2exe::kFirstSeasonYear) + " to " +
                        std::to_string(gp2exe::kLastSeasonYear) + "; without it the year is printed")
        ->check(CLI::Validator(
            [](std::string& value) {
                // CLI11 takes an empty string as valid and any other text as the error message.
                const std::optional<std::string> problem = gp2exe::SeasonYearProblem(value);
                return problem ? *problem : std::string();
            },
            "", "season year"))
        ->type_name("");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([year, dryRun, cmd, &context] {
        PrintMessages messages(context.Yes);
        // The operations below say themselves what is wrong with GP2.EXE.
        QuietMessages quiet;
        const TGameContext game = OpenGame(context, quiet);
        // Whether the option was given decides between printing and writing.
        if (cmd->count("YYYY") == 0) {
            // Printing writes nothing, with --dry-run or without.
            const std::optional<std::string> held = app::ImportSeasonYear(game.GameDir, messages);
            if (!held) {
                context.ExitCode = 1;
                return;
            }
            // The bytes are printed even if they are no year; the explanation then goes to stderr
            // and the exit code is 1.
            std::cout << gp2exe::ShownBytes(*held) << '\n';
            if (!gp2exe::IsFourDigits(*held)) {
                std::cerr << "GP2.EXE holds no year here: the four bytes at its season year's place are not "
                             "ASCII digits (each other byte is shown as <XX> in hex).\n";
                context.ExitCode = 1;
                return;
            }
            context.ExitCode = messages.Errors() == 0 ? 0 : 1;
            return;
        }
        const bool written = app::ExportSeasonYear(game.GameDir, *year, messages, {*dryRun});
        // A dry run passes without a write, but reported errors make the exit code 1 in both
        // cases.
        context.ExitCode = (written || *dryRun) && messages.Errors() == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
