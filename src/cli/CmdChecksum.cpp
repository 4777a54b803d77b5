#include "app/GameOperations.h"
#include "cli/CliSupport.h"
#include "io/System.h"
#include "app/Config.h"
#include "io/CheckWords.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <cstdio>
#include <iostream>

namespace circuiteer::cli {

namespace {

std::string Words(const io::TCheckWords& w) { return io::CheckWordsText(w); }

// Passes on the errors of a step and nothing else.
class ErrorsOnly : public model::Messages {
public:
    explicit ErrorsOnly(model::Messages& to) : to_(to) {}
    void Error(const std::string& text) override { to_.Error(text); }
    void Information(const std::string&) override {}
    bool Confirm(const std::string& text) override { return to_.Confirm(text); }

private:
    model::Messages& to_;
};

} // namespace

void AddChecksumCommand(CLI::App& app, TCliContext& context) {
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
        // A file that lies in a game folder (--game, the one config.ini names, or the nearest
        // folder above it holding a GP2.EXE) is fixed as a game file: under the game's lock and
        // backed up first.
        const std::string gameDir = ConfiguredGameDir(context);
        std::vector<std::filesystem::path> paths;
        for (const std::string& name : *files) {
            paths.push_back(io::sys::PathFromUtf8(name));
        }
        RecoverGamesOf(context, paths);
        PrintMessages messages(context.Yes);
        int bad = 0;
        for (const std::string& name : *files) {
            try {
                // Any size is checked, a block at a time.
                const io::TFileCheckWords words = io::ReadFileCheckWords(io::sys::PathFromUtf8(name));
                std::string verdict = words.Stored == words.Computed ? "OK" : "BAD";
                if (words.Stored != words.Computed && *fix) {
                    // The verdict says what a dry run would do; its report of the file is not
                    // printed again.
                    ErrorsOnly errorsOnly(messages);
                    const int errorsBefore = messages.Errors();
                    if (app::RewriteCheckWords(gameDir, io::sys::PathFromUtf8(name), errorsOnly, {.DryRun = *dryRun}) ||
                        (*dryRun && messages.Errors() == errorsBefore)) {
                        verdict = *dryRun ? "BAD (would be fixed)" : "fixed";
                    } else {
                        verdict = "BAD (not fixed)";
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
