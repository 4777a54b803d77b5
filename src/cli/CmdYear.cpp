#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddYearCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("year", "(being built)");
    cmd->callback([&context] { context.ExitCode = 1; });
}

} // namespace circuiteer::cli
