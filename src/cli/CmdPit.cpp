#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddPitCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("pit", "(being built)");
    cmd->callback([&context] { context.ExitCode = 1; });
}

} // namespace circuiteer::cli
