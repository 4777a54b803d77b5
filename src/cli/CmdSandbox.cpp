/*
 * Adds the `sandbox` subcommand, which creates a made-up game folder and, on request, a made-up
 * track download. The size option picks the GP2.EXE build and is checked against
 * gp2exe::KnownBuilds, the same table that supplies the default and the list in the help text. The
 * callback settles whether the download's name is free before it creates anything, then makes the
 * folder, and writes the download last.
 */
#include "cli/CliSupport.h"
#include "gp2exe/Recognition.h"
#include "io/AtomicFile.h"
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
            // Text that is not an integer fails the cast and ends in the same message as an
            // unknown size. CLI11 takes an empty string from a validator as success and any other
            // text as the error.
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
    // The default has to be in place before capture_default_str() is called below, since that call
    // copies the current value into the help text.
    auto size = std::make_shared<std::int64_t>(gp2exe::KnownBuilds[0].Size);
    cmd->add_option("DIR", *dir, "The folder to create; it must not exist or be empty")
        ->required()
        ->check(NonEmpty("the folder"));
    cmd->add_option("--size", *size,
                    "Size of GP2.EXE in bytes, which picks the known build it is: one of " + KnownSizes())
        ->type_name("N")
        ->capture_default_str()
        ->check(KnownBuildSize());
    auto download = std::make_shared<std::string>();
    cmd->add_option("--download", *download,
                    "Also write a made-up custom track download (a zip archive of a track file, its JAM files and "
                    "gp2form.txt, all at its root) to this file, for trying the track library")
        ->type_name("ZIP")
        ->check(NonEmpty("the download's name"));
    cmd->callback([dir, size, download, &context] {
        sandbox::TSandboxOptions options;
        options.ExeSize = *size;
        const std::filesystem::path downloadFile = io::sys::PathFromUtf8(*download);
        // Tested before CreateSandbox, so a refused download name leaves no new game folder
        // behind. It also keeps ReplaceFileContent further down from replacing a file that was
        // already there.
        if (!download->empty() && std::filesystem::exists(downloadFile)) {
            throw CommandRefused(*download + " exists already; name a new file for the download");
        }
        sandbox::CreateSandbox(io::sys::PathFromUtf8(*dir), options);
        std::cout << "Sandbox game folder created in " << *dir << '\n';
        if (!download->empty()) {
            io::ReplaceFileContent(downloadFile, sandbox::BuildTrackDownload());
            std::cout << "A made-up track download written to " << *download << '\n';
        }
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
