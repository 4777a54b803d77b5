/*
 * Turns composed program messages into terminal text, asks for confirmations, and finds the game
 * folder a command works on. Printed text passes through ForCommandLine first, on the whole
 * message, and then through ShownMessage. OpenGame refuses by exception when it has no folder,
 * whereas ConfiguredValues and ConfiguredGameDir answer with nullopt or an empty string, so
 * commands that can do without a game folder use those. Both routes let --game win over config.ini
 * and finish interrupted changes through io::RecoverGameFolder, which has to come before game
 * files are read.
 */
#include "cli/CliSupport.h"

#include <algorithm>
#include <iostream>

#include "app/Config.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/GameFolder.h"
#include "io/System.h"
#include "season/Manifest.h"

#include <array>
#include <iostream>
#include <utility>

namespace circuiteer::cli {

namespace {

void PrintLines(std::ostream& out, const std::string& text) { out << ShownLines(text) << '\n'; }

} // namespace

std::string ShownLines(const std::string& text) {
    // Composed messages break lines with LF CR; either byte ends a line here.
    const std::string shown = ForCommandLine(text);
    std::string out;
    std::string line;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        if (c == '\n' || c == '\r') {
            out += ShownMessage(line) + '\n';
            line.clear();
            // A break of two different bytes counts once, so "a", LF, CR, "b" gives two lines. The
            // same byte twice is two breaks: "a", LF, LF, "b" keeps its empty line in the middle.
            if (i + 1 < shown.size() && (shown[i + 1] == '\n' || shown[i + 1] == '\r') &&
                shown[i + 1] != c) {
                ++i;
            }
        } else {
            line.push_back(c);
        }
    }
    return out + ShownMessage(line);
}

void PrintMessages::Error(const std::string& text) {
    // The count only grows. The checksum command compares it before and after a dry run to tell
    // whether the file was refused.
    ++errors_;
    PrintLines(std::cerr, text);
}

void PrintMessages::Information(const std::string& text) {
    PrintLines(informationToStderr_ ? std::cerr : std::cout, text);
}

std::optional<bool> AskOnTerminal(const std::string& text) {
    // Tested before anything is printed, so a caller that gets nullopt can still print the text
    // itself.
    if (!io::sys::InputIsTerminal()) {
        return std::nullopt;
    }
    std::string shown = text;
    for (std::size_t at = shown.find(model::kLineBreak); at != std::string::npos; at = shown.find(model::kLineBreak, at)) {
        shown.replace(at, 2, "\n");
    }
    // The question is the last line (after the files it is about, when it lists them); the
    // answer goes right after it.
    std::cerr << ShownMessage(ForCommandLine(shown)) << " [y/N] " << std::flush;
    // At end of input the answer stays empty, which counts as No. The comparison is exact: "YES"
    // or "y " with a trailing space is No as well.
    std::string answer;
    std::getline(std::cin, answer);
    // The folders may have changed while the question waited.
    io::TFolderListings::ForgetAll();
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

bool PrintMessages::Confirm(const std::string& text) {
    if (yes_) {
        // The question is printed even though nobody is asked, so the output still shows what
        // --yes agreed to.
        PrintLines(std::cerr, text);
        return true;
    }
    if (const std::optional<bool> answer = AskOnTerminal(text)) {
        if (!*answer) {
            // Set on a No and not reset by a later Yes: Declined() tells whether any confirmation
            // of this object's life was turned down.
            declined_ = true;
            std::cerr << "Not confirmed: nothing was changed.\n";
        }
        return *answer;
    }
    PrintLines(std::cerr, text);
    declined_ = true;
    std::cerr << "Not confirmed: there is no terminal to answer on, so nothing was changed. "
                 "Run again with --yes to answer Yes.\n";
    return false;
}

std::filesystem::path ProgramDir() {
    std::error_code ec;
    const std::filesystem::path self = io::sys::ProgramFile(ec);
    // When the system cannot name the executable, config.ini is looked for from the current
    // directory instead.
    return ec ? std::filesystem::current_path() : self.parent_path();
}

TGameContext OpenGame(const TCliContext& context, model::Messages& messages) {
    TGameContext game;
    if (!context.GameOption.empty()) {
        // With --game, config.ini is not read at all, so Offsets keeps its initial state until
        // DetectGp2Version runs.
        game.GameDir = context.GameOption;
    } else {
        const std::filesystem::path config = app::ConfigFilePath(ProgramDir());
        if (!io::FileExists(config)) {
            throw CommandRefused("No game directory: pass --game DIR, the folder holding GP2.EXE "
                                 "(there is no config.ini to take it from: " +
                                 config.string() + ")");
        }
        app::TConfigValues values;
        // The one message of reading config.ini is an empty GameDir, said below.
        QuietMessages quiet;
        try {
            // Fills game.Offsets directly, while the folder goes through `values` so that an empty
            // one can be refused. Only a value that does not convert becomes CommandRefused; other
            // exceptions reach the caller unchanged.
            app::ReadConfig(config, values, game.Offsets, quiet);
        } catch (const io::ConversionError& e) {
            throw CommandRefused(std::string(e.what()) + " in " + config.string() +
                                 "; pass --game DIR, the folder holding GP2.EXE");
        }
        game.GameDir = values.GameDir;
        if (game.GameDir.empty()) {
            throw CommandRefused("No game directory: the GameDir of " + config.string() +
                                 " is empty; pass --game DIR, the folder holding GP2.EXE");
        }
    }
    // A host path, taken literally: only "/" separates its folders.
    if (game.GameDir.back() != '/') {
        // Turns "/games/gp2" into "/games/gp2/". Both branches above leave GameDir non-empty,
        // which back() relies on.
        game.GameDir.push_back('/');
    }
    // A change that a crash left unfinished is completed before anything is read.
    io::RecoverGameFolder(game.GameDir);
    game.Detect = gp2exe::DetectGp2Version(game.GameDir, game.Offsets, messages);
    return game;
}


std::string ForCommandLine(std::string text) {
    // Longest first: the shorter pointers are parts of the longer ones.
    static const std::array<std::pair<std::string_view, std::string_view>, 3> kPointers = {{
        {"the Browse button on the \"General Settings\" tab", "--game DIR"},
        {"Browse on the \"General Settings\" tab", "--game DIR"},
        {"pick GP2.EXE with Browse", "pass --game DIR"},
    }};
    for (const auto& [desktop, commandLine] : kPointers) {
        // The search resumes after the inserted text, so a replacement is not scanned again. "Use
        // Browse on the "General Settings" tab to pick" becomes "Use --game DIR to pick".
        for (std::size_t at = text.find(desktop); at != std::string::npos;
             at = text.find(desktop, at + commandLine.size())) {
            text.replace(at, desktop.size(), commandLine);
        }
    }
    return text;
}

std::string ShownMessage(std::string_view text) { return season::MessageToUtf8(text); }

CLI::Validator NonEmpty(const std::string& what) {
    return CLI::Validator(
        [what](std::string& value) { return value.empty() ? what + " is empty" : std::string(); },
        "", "NonEmpty");
}

std::filesystem::path SlotFileOf(const std::string& set) {
    std::filesystem::path path = io::sys::PathFromUtf8(set);
    std::string extension = path.extension().string();
    for (char& c : extension) {
        // Lowers A to Z only, independent of the locale, and only in the copy used for the
        // comparison: "MONZA.SET" keeps its spelling.
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (extension != ".set") {
        // Appends rather than replacing an extension, so "season.v2" becomes "season.v2.set" and
        // not "season.set".
        path += ".set";
    }
    return path;
}

void RecoverGamesOf(const TCliContext& context, const std::vector<std::filesystem::path>& paths) {
    const std::string configured = ConfiguredGameDir(context);
    std::vector<std::string> games;
    if (!configured.empty()) {
        games.push_back(configured);
    }
    for (const std::filesystem::path& path : paths) {
        std::string game = io::FindGameFolderOf(configured, path);
        // Several paths in one game give the same folder text, which is listed once and so
        // recovered once. A path in no game folder yields an empty name and is skipped.
        if (!game.empty() && std::find(games.begin(), games.end(), game) == games.end()) {
            games.push_back(std::move(game));
        }
    }
    for (const std::string& game : games) {
        try {
            io::RecoverGameFolder(game);
        } catch (const io::IoError&) {
            // A folder that cannot be opened is said by the command that reads it.
        }
    }
}

std::optional<app::TConfigValues> ConfiguredValues() {
    const std::filesystem::path config = app::ConfigFilePath(ProgramDir());
    if (!io::FileExists(config)) {
        return std::nullopt;
    }
    app::TConfigValues values;
    // ReadConfig needs somewhere to put the offsets; they are dropped here, and OpenGame is what
    // keeps them.
    gp2exe::TGp2Offsets kept;
    QuietMessages quiet;
    try {
        app::ReadConfig(config, values, kept, quiet);
    } catch (const std::exception&) {
        return std::nullopt; // a config.ini that does not read is reported by the commands that need it
    }
    return values;
}

std::string ConfiguredGameDir(const TCliContext& context) {
    if (!context.GameOption.empty()) {
        return context.GameOption;
    }
    const std::optional<app::TConfigValues> values = ConfiguredValues();
    // Returned as written in config.ini, without the closing "/" that OpenGame adds.
    return values ? values->GameDir : std::string();
}

} // namespace circuiteer::cli
