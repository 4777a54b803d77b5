#include "cli/CliSupport.h"

#include "model/Config.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"

#include <iostream>

namespace circuiteer::cli {

namespace {

void PrintLines(std::ostream& out, const std::string& text) {
    // Composed messages break lines with LF CR; either byte ends a line here.
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            out << Shown(line) << '\n';
            line.clear();
            if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') &&
                text[i + 1] != c) {
                ++i;
            }
        } else {
            line.push_back(c);
        }
    }
    out << Shown(line) << '\n';
}

} // namespace

void PrintMessages::Error(const std::string& text) {
    ++errors_;
    PrintLines(std::cerr, text);
}

void PrintMessages::Information(const std::string& text) {
    PrintLines(informationToStderr_ ? std::cerr : std::cout, text);
}

bool PrintMessages::Confirm(const std::string& text) {
    PrintLines(std::cerr, text);
    if (!yes_) {
        std::cerr << "Not confirmed: run again with --yes to answer Yes.\n";
    }
    return yes_;
}

std::filesystem::path ProgramDir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

GameContext OpenGame(const CliContext& context, model::Messages& messages) {
    GameContext game;
    if (!context.GameOption.empty()) {
        game.GameDir = context.GameOption;
    } else {
        const std::filesystem::path config = model::ConfigFilePath(ProgramDir());
        if (!io::FileExists(config)) {
            throw CLI::RuntimeError("No game directory: give --game DIR, or set it with Browse "
                                    "in Circuiteer (" + config.string() + ")", 1);
        }
        model::TConfigValues values;
        model::ReadConfig(config, values, game.Offsets, messages);
        game.GameDir = values.GameDir;
        if (game.GameDir.empty()) {
            throw CLI::RuntimeError(1);
        }
    }
    // A host path, taken literally: only "/" separates its folders.
    if (game.GameDir.back() != '/') {
        game.GameDir.push_back('/');
    }
    // A change that a crash left unfinished is completed before anything is read.
    io::RecoverGameFolder(game.GameDir);
    game.Detect = gp2exe::DetectGp2Version(game.GameDir, game.Offsets, messages);
    return game;
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

} // namespace circuiteer::cli
