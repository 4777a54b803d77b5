#pragma once

#include "model/Messages.h"
#include "gp2exe/Offsets.h"
#include "model/Version.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace circuiteer::app {

// The settings kept in config.ini besides four offsets of TGp2Offsets.
struct TConfigValues {
    std::string GameDir;
    std::uint8_t ConfigReserved1 = 0;
    std::uint8_t ConfigReserved2 = 0;
    std::uint8_t ConfigReserved3 = 0;
    // The emulator Start Game runs the game in (a host path), when the player set one: a tenth
    // line "Emulator=PATH". Empty: DOSBox as the system has it.
    std::string Emulator{}; // "{}": a brace list of the fields above may leave it out

    bool operator==(const TConfigValues&) const = default;
};

// Where config.ini lives: in CIRCUITEER_CONFIG_DIR when that is set; in the per-user
// configuration folder (`userConfigDir`, by default ~/.config/Circuiteer) when the program
// runs from the folder it was installed to (`installedDir`); beside the program when the file
// is already there or the program's folder is writable (a build folder or a portable copy);
// otherwise in the per-user configuration folder.
std::filesystem::path ConfigFilePath(const std::filesystem::path& programDir,
                                     const std::filesystem::path& userConfigDir = {},
                                     const std::filesystem::path& installedDir = model::kInstalledProgramDir);

// Writes the nine CRLF lines: the comment line, GameDir, the three reserved values and
// NamesOffset, LapsOffset, LengthsOffset, TrackFilesOffset in decimal; a tenth,
// "Emulator=PATH", only when an emulator is set. Replaces the file.
void WriteConfig(const std::filesystem::path& file, const TConfigValues& values,
                 const gp2exe::TGp2Offsets& offsets);
// The text WriteConfig writes.
std::string ConfigText(const TConfigValues& values, const gp2exe::TGp2Offsets& offsets);

// Reads config.ini, writing it first from the current values when it cannot be opened. Lines
// 3 to 9 go through the standard integer conversion (ConversionError on a bad or missing
// line; the values read before it are kept); the reserved values keep their low 8 bits. A
// tenth line "Emulator=PATH" sets the emulator; without one it is empty.
// An empty GameDir is reported as an information message.
void ReadConfig(const std::filesystem::path& file, TConfigValues& values,
                gp2exe::TGp2Offsets& offsets, model::Messages& messages);
// ReadConfig's reading of the file's bytes: the same values, errors and message.
void ParseConfig(std::span<const std::uint8_t> bytes, TConfigValues& values, gp2exe::TGp2Offsets& offsets,
                 model::Messages& messages);

inline const std::string kNoGameDirMessage =
    std::string("GP2.EXE not found!") + model::kLineBreak +
    "Use the Browse button on the \"General Settings\" tab to set the directory";

// Whether a game folder is set. Without one, every operation on the game says the one message
// for a missing game, kNoGameDirMessage, and stops before it reads or writes anything (an empty
// game folder would otherwise name files of the current directory).
bool HasGameDir(const std::string& gameDir, model::Messages& messages);

} // namespace circuiteer::app
