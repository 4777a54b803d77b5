#include "cli/CliSupport.h"
#include "sandbox/Sandbox.h"

#include <iostream>

namespace circuiteer::cli {

void AddSandboxCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand(
        "sandbox", "Create a made-up game folder (GP2.EXE, sixteen track files, f1gstate.sav) "
                   "for trying Circuiteer without the real game");
    auto dir = std::make_shared<std::string>();
    auto size = std::make_shared<std::int64_t>(5707881);
    cmd->add_option("DIR", *dir, "The folder to create; it must not exist or be empty")->required();
    cmd->add_option("--size", *size, "Size of GP2.EXE in bytes, which picks the build")
        ->capture_default_str()
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{64} << 20));
    cmd->callback([dir, size, &context] {
        sandbox::TSandboxOptions options;
        options.ExeSize = *size;
        sandbox::CreateSandbox(*dir, options);
        std::cout << "Sandbox game folder created in " << *dir << '\n';
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
