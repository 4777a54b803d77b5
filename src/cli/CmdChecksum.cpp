#include "app/GameOperations.h"
#include "cli/CliSupport.h"
#include "model/Config.h"
#include "gamestate/Checksum.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <cstdio>
#include <iostream>

namespace circuiteer::cli {

namespace {

std::string Words(const gamestate::TCheckWords& w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X %04X", w.Sum, w.Rotating);
    return buf;
}

} // namespace

void AddChecksumCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand(
        "checksum", "The stored and the computed check words of files (track files, "
                    "f1gstate.sav, records files)");
    auto files = std::make_shared<std::vector<std::string>>();
    auto fix = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("FILE", *files, "Files to check")->required();
    cmd->add_flag("--fix", *fix, "Rewrite the check words of files whose words do not match");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([files, fix, dryRun, &context] {
        // A file of the game folder (--game, or the one config.ini names) is fixed as a game
        // file: under the game's lock and backed up first.
        const std::string gameDir = ConfiguredGameDir(context);
        int bad = 0;
        for (const std::string& name : *files) {
            try {
                // Any size is checked, a block at a time.
                const gamestate::TFileCheckWords words = gamestate::ReadFileCheckWords(name);
                std::string verdict = words.Stored == words.Computed ? "OK" : "BAD";
                if (words.Stored != words.Computed && *fix) {
                    if (*dryRun) {
                        verdict = "BAD (would be fixed)";
                    } else {
                        app::RewriteCheckWords(gameDir, name);
                        verdict = "fixed";
                    }
                }
                if (verdict != "OK" && verdict != "fixed") {
                    ++bad;
                }
                std::cout << name << "  stored " << Words(words.Stored) << "  computed "
                          << Words(words.Computed) << "  " << verdict << '\n';
            } catch (const io::IoError& e) {
                ++bad;
                std::cerr << name << ": " << ShownMessage(e.what()) << '\n';
            }
        }
        context.ExitCode = bad == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
