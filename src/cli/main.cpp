#include "cli/CliSupport.h"
#include "io/Errors.h"

#include <iostream>
#include <new>

int main(int argc, char** argv) {
    using namespace circuiteer;
    CLI::App app{"circuiteer-cli: the track sets of Grand Prix 2 from scripts", "circuiteer-cli"};
    app.require_subcommand(1);
    cli::CliContext context;
    app.add_option("--game", context.GameOption,
                   "The game directory (the folder holding GP2.EXE); default: GameDir of config.ini");
    app.add_flag("--yes", context.Yes, "Answer Yes to every confirmation");

    cli::AddSandboxCommand(app, context);
    cli::AddDetectCommand(app, context);
    cli::AddChecksumCommand(app, context);
    cli::AddImportCommand(app, context);
    cli::AddExportCommand(app, context);
    cli::AddSettingsCommand(app, context);
    cli::AddRestoreCommand(app, context);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        // Usage errors are 2; --help is 0; a command's own refusal keeps its code.
        return (code != 0 && dynamic_cast<const CLI::RuntimeError*>(&e) == nullptr) ? 2 : code;
    } catch (const io::IoError& e) {
        std::cerr << cli::Shown(e.what()) << '\n';
        return 1;
    } catch (const io::ConversionError& e) {
        std::cerr << cli::Shown(e.what()) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "Not enough memory for this file; nothing was written\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << cli::Shown(e.what()) << '\n';
        return 1;
    } catch (...) {
        std::cerr << "Unexpected error; nothing more was done\n";
        return 1;
    }
    return context.ExitCode;
}
