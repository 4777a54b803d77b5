#pragma once

#include "io/ByteFile.h"
#include "io/GameFolder.h"
#include "model/GameSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::gamestate {

// The settings' places in the game. The GP2.EXE offsets are the same in every build.
namespace SettingsOffset {
constexpr std::int64_t AidMasks = 1224468;
constexpr std::int64_t FuelLoadPatch = 937730;
constexpr std::int64_t RecordsPatchA = 1029530;
constexpr std::int64_t RecordsPatchB = 1078954;
constexpr std::int64_t FuelQual = 704464; // holds FuelQual - 1
constexpr std::int64_t FuelPrac = 673688;
} // namespace SettingsOffset

constexpr const char* kGp2ExeLowerName = "gp2.exe";
inline const std::string kSettingsPatched = "File Patched Successfully!";

// Reads the twelve GP2.EXE bytes, then the two f1gstate.sav bytes, then DecodeAids. The
// values read before a failure keep their new values. GP2.EXE must be a known build now
// (IoError otherwise); reading changes nothing about either file.
void ImportGameSettings(const std::string& gameDir, model::TGameSettings& settings);

// The twelve GP2.EXE bytes of `settings` into the content of a known build's GP2.EXE (every
// build keeps them at the same offsets, all well inside the file).
void PutSettingsIntoExe(io::Bytes& exe, const model::TGameSettings& settings);
// The two f1gstate.sav bytes, then fresh check words. `sav` holds at least 6469 bytes.
void PutSettingsIntoStateFile(io::Bytes& sav, const model::TGameSettings& settings);
// The settings that the two files' contents hold.
model::TGameSettings SettingsFromFiles(std::span<const std::uint8_t> exe, std::span<const std::uint8_t> sav);
// One line per setting that differs ("QuickRaceLength: 30 -> 50"), for a dry run.
std::vector<std::string> DescribeSettingsChanges(const model::TGameSettings& before, const model::TGameSettings& after);

// f1gstate.sav of a game folder for an operation that changes it: its real path and content,
// or nullopt after adding the reasons to `problems` (missing, in two cases, outside the game
// folder, read-only, shorter than 6469 bytes, too large to be the game's state file).
struct TStateFileImage {
    std::filesystem::path Path;
    io::Bytes Content;
};
std::optional<TStateFileImage> LoadStateFileForChange(const io::GameFolder& game,
                                                      std::vector<std::string>& problems);

} // namespace circuiteer::gamestate
