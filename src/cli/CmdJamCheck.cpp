#include "cli/CliSupport.h"
#include "io/System.h"
#include "trackfile/JamCheck.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace circuiteer::cli {

void AddJamCheckCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "jam-check", "The JAM check of a track file: the JAM texture files its list names, each looked for "
                     "under the game directory; prints the lines of the JAM check window");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "The track file (a path on this computer, as given)")
        ->required()
        ->check(NonEmpty("FILE"))
        ->type_name("");
    cmd->callback([file, &context] {
        // The check needs the game directory only, not a GP2.EXE it knows.
        QuietMessages quiet;
        RecoverGamesOf(context, {io::sys::PathFromUtf8(*file)});
        const TGameContext game = OpenGame(context, quiet);
        // Raises IoError (exit 1) when the check cannot run: no such track file, no list.
        const trackfile::TJamCheckResult result =
            trackfile::RunJamCheck(game.GameDir, io::sys::PathFromUtf8(*file));
        for (const std::string& line : result.Lines) {
            std::cout << ShownMessage(line) << '\n';
        }
        context.ExitCode = result.Passed ? 0 : 1;
    });
}

} // namespace circuiteer::cli
