#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddJamCheckCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("jam-check", "(being built)");
    cmd->callback([&context] { context.ExitCode = 1; });
}

} // namespace circuiteer::cli
