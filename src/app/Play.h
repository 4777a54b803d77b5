#pragma once

#include "io/GameFolder.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::app {

// Start Game: the game runs in DOSBox (or another emulator the player sets), through GP2Lap
// when the game folder has it. Circuiteer writes a DOSBox configuration of its own that mounts
// the game folder as drive C and starts the game, then holds the game folder's lock until the
// emulator has ended, so that nothing writes a track under a running race.

// The emulator looked for when the player set none.
constexpr const char* kDefaultEmulator = "dosbox";
// The one message when there is no emulator to start.
inline const std::string kEmulatorMissingMessage =
    "DOSBox is not installed: install it with `sudo apt install dosbox`, or set the emulator's path in the "
    "settings (a line Emulator=PATH at the end of config.ini).";

// The emulator to start: `configured` (config.ini's Emulator=) when set, which must be a program
// file (IoError naming it otherwise); else the first `dosbox` in the folders of `searchPath`
// (PATH's text). nullopt when there is none.
std::optional<std::filesystem::path> FindEmulator(const std::string& configured, std::string_view searchPath);

// Why DOSBox cannot mount the folder `path` (a host path): a quote or a line break would end
// its mount command's argument, a '%' is taken for a variable of the DOS batch its autoexec
// runs as. nullopt when it can.
std::optional<std::string> DosPathProblem(std::string_view path);

// The DOS name of the program that starts the game in `gameRoot`: GP2LAP.EXE when the folder
// holds it (any case), else GP2.EXE; IoError when it holds neither.
std::string GameProgramOf(const std::filesystem::path& gameRoot);

// The DOSBox configuration that starts the game: the mount of `gameRoot` as C (quoted), C:,
// `program`, exit.
std::string DosBoxConfiguration(const std::string& gameRoot, const std::string& program);

// How the emulator is called in messages: "DOSBox" for dosbox, else its file name.
std::string EmulatorName(const std::filesystem::path& emulator);

// The refusal of every change while the game runs, in this process and in others.
std::string GameRunningText(const std::string& emulatorName, const std::string& gameDir, std::time_t started);

// Everything a start of the game needs, checked; nothing written yet.
struct TPlayPlan {
    std::string GameDir;              // as the player gave it
    std::filesystem::path Emulator;   // the program started
    std::string Name;                 // "DOSBox", for messages
    std::string Program;              // "GP2LAP.EXE" or "GP2.EXE", run inside DOSBox
    std::filesystem::path ConfFile;   // where the configuration is written
    std::string Configuration;        // its text
    std::vector<std::string> Arguments; // the emulator's arguments: -conf FILE
};

// Plans a start of the game in `gameDir`, the configuration going into `dataDir` (the player's
// data folder): IoError, saying why, for a game folder that does not exist, holds no GP2.EXE or
// has a path DOSBox cannot take, and kEmulatorMissingMessage when there is no emulator.
// `configuredEmulator` and `searchPath` as FindEmulator takes them.
TPlayPlan PlanPlay(const std::string& gameDir, const std::string& configuredEmulator,
                   const std::filesystem::path& dataDir, std::string_view searchPath);

// The plan's command line as a person reads it (each argument with a blank quoted).
std::string CommandLineText(const TPlayPlan& plan);

// A start under way: the game folder held until it is destroyed.
struct TPlayRun {
    TPlayPlan Plan;
    std::string Refusal; // what other changes are refused with meanwhile
    std::optional<io::HeldGameFolder> Hold;
};

// Takes the game folder's lock (refusing, IoError, when another change holds it) and writes the
// configuration file: then the emulator may be started with the plan's arguments.
TPlayRun PrepareRun(TPlayPlan plan, std::time_t now);

// What the player is told when the emulator has ended (`exitCode` nullopt: it did not end
// normally).
std::string PlayEndText(const TPlayRun& run, std::optional<int> exitCode);
// What the player is told when the emulator could not be started, for `reason` (the system's).
std::string PlayNotStartedText(const TPlayPlan& plan, const std::string& reason);

} // namespace circuiteer::app
