#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddSetupCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("setup", "(being built)");
    cmd->callback([&context] { context.ExitCode = 1; });
}

} // namespace circuiteer::cli
