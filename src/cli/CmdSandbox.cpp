#include "cli/CliSupport.h"
#include "gp2exe/Recognition.h"
#include "io/System.h"
#include "sandbox/Sandbox.h"

#include <iostream>

namespace circuiteer::cli {

namespace {

// The sizes of the known builds of GP2.EXE, as a list a person reads.
std::string KnownSizes() {
    std::string sizes;
    for (const gp2exe::TGp2Build& build : gp2exe::KnownBuilds) {
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(build.Size);
    }
    return sizes;
}

// A size is taken only when it is that of a known build: the sandbox makes that build.
CLI::Validator KnownBuildSize() {
    return CLI::Validator(
        [](std::string& value) {
            std::int64_t size = 0;
            if (CLI::detail::lexical_cast(value, size)) {
                for (const gp2exe::TGp2Build& build : gp2exe::KnownBuilds) {
                    if (build.Size == size) {
                        return std::string();
                    }
                }
            }
            return "'" + value + "' is not the size of a known GP2.EXE build; use one of " + KnownSizes();
        },
        "", "KnownBuildSize");
}

} // namespace

void AddSandboxCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "sandbox", "Create a made-up game folder (GP2.EXE, sixteen track files, f1gstate.sav) "
                   "for trying Circuiteer without the real game");
    auto dir = std::make_shared<std::string>();
    auto size = std::make_shared<std::int64_t>(gp2exe::KnownBuilds[0].Size);
    cmd->add_option("DIR", *dir, "The folder to create; it must not exist or be empty")
        ->required()
        ->check(NonEmpty("the folder"));
    cmd->add_option("--size", *size,
                    "Size of GP2.EXE in bytes, which picks the known build it is: one of " + KnownSizes())
        ->type_name("N")
        ->capture_default_str()
        ->check(KnownBuildSize());
    cmd->callback([dir, size, &context] {
        sandbox::TSandboxOptions options;
        options.ExeSize = *size;
        sandbox::CreateSandbox(io::sys::PathFromUtf8(*dir), options);
        std::cout << "Sandbox game folder created in " << *dir << '\n';
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
