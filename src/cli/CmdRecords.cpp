#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddRecordsCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("records", "(being built)");
    cmd->callback([&context] { context.ExitCode = 1; });
}

} // namespace circuiteer::cli
