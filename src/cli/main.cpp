#include "cli/CliSupport.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "model/Version.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>


namespace {

using namespace circuiteer;

// The commands, as help lists them.
std::string CommandNames(const CLI::App& app) {
    // With a filter, get_subcommands goes through all registered commands; without one it would
    // give just those met while parsing, which is none when this list is needed.
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return names;
}

// The first word of the command line that is neither an option nor the value of --game.
std::string FirstWord(int argc, char** argv) {
    // Index 0 is the program's name. In "--game DIR foo" the extra step jumps over DIR, so "foo"
    // is returned; "--game=DIR" is a single word starting with '-' and needs no extra step.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--game") {
            ++i;
        } else if (arg.empty() || arg[0] != '-') {
            return arg;
        }
    }
    return {};
}

// The first word after `command` that is neither an option nor the value of --game.
std::string WordAfter(int argc, char** argv, const std::string& command) {
    // For "season foo" with command "season", the first word sets the flag and the second is
    // returned. Words before the command leave the flag false. An empty result means that nothing
    // followed the command.
    bool seen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--game") {
            ++i;
        } else if (!arg.empty() && arg[0] != '-') {
            if (seen) {
                return arg;
            }
            seen = arg == command;
        }
    }
    return {};
}

bool HasArgument(int argc, char** argv, std::string_view wanted) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == wanted) {
            return true;
        }
    }
    return false;
}

void PrintError(const std::string& text) {
    std::cerr << cli::ShownMessage(cli::ForCommandLine(text)) << '\n';
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"circuiteer-cli: the track sets of Grand Prix 2 from scripts", "circuiteer-cli"};
    app.require_subcommand(1);
    // --game and --yes may also follow the command.
    app.fallthrough();
    app.set_version_flag("--version", std::string("circuiteer-cli ") + model::kProgramVersion,
                         "Print the version and exit");
    // Every command's help at once, as the manual page shows it.
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    cli::TCliContext context;
    app.add_option("--game", context.GameOption,
                   "The game directory (the folder holding GP2.EXE); default: GameDir of config.ini")
        ->type_name("DIR")
        ->check(cli::NonEmpty("the game directory"));
    app.add_flag("--yes", context.Yes, "Answer Yes to every confirmation");

    // Building a command's options costs more than the rest of a short command's start: only
    // the command named on the line is built, all of them where the line names none or names
    // a word that is no command (help and the messages list them all), none for --version.
    using AddCommand = void (*)(CLI::App&, cli::TCliContext&);
    static constexpr std::pair<const char*, AddCommand> kCommands[] = {
        {"sandbox", cli::AddSandboxCommand},         {"detect", cli::AddDetectCommand},
        {"checksum", cli::AddChecksumCommand},       {"import", cli::AddImportCommand},
        {"export", cli::AddExportCommand},           {"check", cli::AddCheckCommand},
        {"settings", cli::AddSettingsCommand},       {"show", cli::AddShowCommand},
        {"info", cli::AddInfoCommand},               {"jam-check", cli::AddJamCheckCommand},
        {"setup", cli::AddSetupCommand},             {"pit", cli::AddPitCommand},
        {"restore", cli::AddRestoreCommand},         {"year", cli::AddYearCommand},
        {"records", cli::AddRecordsCommand},         {"edit", cli::AddEditCommand},
        {"fingerprint", cli::AddFingerprintCommand}, {"season", cli::AddSeasonCommand},
        {"track", cli::AddTrackCommand},             {"map", cli::AddMapCommand},
        {"play", cli::AddPlayCommand},
    };
    const std::string named = FirstWord(argc, argv);
    const bool helpAll = HasArgument(argc, argv, "--help-all");
    const auto* only = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&named](const auto& command) { return named == command.first; });
    if (named.empty() && !helpAll && HasArgument(argc, argv, "--version")) {
        // --version alone: no command is needed.
    } else if (only != std::end(kCommands) && !helpAll) {
        only->second(app, context);
    } else {
        for (const auto& [name, add] : kCommands) {
            add(app, context);
        }
    }

    app.footer("Exit codes: 0 done; 1 the operation reported an error, refused, or found what it "
               "checks wanting; 2 wrong usage; 3 (check) warnings only.\nRun 'circuiteer-cli COMMAND --help' for a command's "
               "arguments.");
    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        sub->footer("Also: --game DIR (the folder holding GP2.EXE; default: GameDir of config.ini) "
                    "and --yes, before or after the command.");
    }

    try {
        // One command is one operation: the resolver lists each folder once while it runs.
        const io::TFolderListings listings;
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (app.get_subcommands().empty() && e.get_name() == "RequiredError") {
            // No command was recognised: say which word was taken for one.
            const std::string word = FirstWord(argc, argv);
            if (word.empty()) {
                std::cerr << "No command given; the commands are: " << CommandNames(app) << '\n';
            } else {
                std::cerr << "'" << cli::ShownMessage(word) << "' is not a command of circuiteer-cli; "
                          << "the commands are: " << CommandNames(app) << '\n';
            }
            std::cerr << "Run with --help for more information.\n";
            return 2;
        }
        if (!app.get_subcommands().empty() && e.get_name() == "RequiredError") {
            // A command made of commands of its own (season ...) met no command it knows.
            const CLI::App* command = app.get_subcommands().front();
            if (command->get_subcommands().empty() && !CommandNames(*command).empty()) {
                const std::string name = command->get_name();
                const std::string word = WordAfter(argc, argv, name);
                if (word.empty()) {
                    std::cerr << "No " << name << " command given; the " << name
                              << " commands are: " << CommandNames(*command) << '\n';
                } else {
                    std::cerr << "'" << cli::ShownMessage(word) << "' is not a " << name << " command; the " << name
                              << " commands are: " << CommandNames(*command) << '\n';
                }
                std::cerr << "Run 'circuiteer-cli " << name << " --help' for more information.\n";
                return 2;
            }
        }
        const int code = app.exit(e);
        // Usage errors are 2; --help is 0; a command's own refusal keeps its code.
        return (code != 0 && dynamic_cast<const CLI::RuntimeError*>(&e) == nullptr) ? 2 : code;
    } catch (const cli::CommandRefused& e) {
        PrintError(e.what());
        return 1;
    } catch (const io::IoError& e) {
        PrintError(e.what());
        return 1;
    } catch (const io::ConversionError& e) {
        PrintError(e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "Not enough memory for this file; nothing was written\n";
        return 1;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return 1;
    } catch (...) {
        std::cerr << "Unexpected error; nothing more was done\n";
        return 1;
    }
    return context.ExitCode;
}
