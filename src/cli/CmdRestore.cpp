/*
 * Adds the `restore` subcommand, which opens the game the context points to, hands its folder to
 * app::RestoreGameFiles and takes the exit code from the state of the message object.
 */
#include "app/GameOperations.h"
#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddRestoreCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "restore", "Put back every game file that Circuiteer backed up before it first changed it");
    auto yes = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_flag("--yes", *yes, "Answer Yes to the confirmation");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([yes, dryRun, &context] {
        PrintMessages messages(context.Yes || *yes);
        const TGameContext game = OpenGame(context, messages);
        // OpenGame and this call report to the same messages object, so an error from either one
        // makes the exit code 1.
        app::RestoreGameFiles(game.GameDir, messages, {*dryRun});
        // Not confirmed, refused or failed: nothing was restored.
        context.ExitCode = messages.Errors() == 0 && !messages.Declined() ? 0 : 1;
    });
}

} // namespace circuiteer::cli
