#include "cli/CliSupport.h"

namespace circuiteer::cli {

void AddPlayCommand(CLI::App& app, TCliContext& context) {
    (void)app;
    (void)context;
}

} // namespace circuiteer::cli
