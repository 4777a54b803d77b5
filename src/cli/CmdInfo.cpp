#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddInfoCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("info", "(being built)");
    cmd->callback([&context] { context.ExitCode = 1; });
}

} // namespace circuiteer::cli
