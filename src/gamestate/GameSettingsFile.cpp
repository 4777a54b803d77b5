/*
 * Carries a small set of game settings between TGameSettings and two files, GP2.EXE and
 * f1gstate.sav. ImportGameSettings reads them from disk, while the two Put functions and
 * SettingsFromFiles work on file contents already in memory, using the same offsets.
 * LoadStateFileForChange supplies the state file bytes that PutSettingsIntoStateFile can then
 * patch. No function here writes to disk; that stays with the caller.
 */
#include "io/CheckWords.h"
#include "gamestate/GameSettingsFile.h"
#include "gamestate/StateFile.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"

namespace circuiteer::gamestate {

namespace {

// The largest f1gstate.sav we take for the game's (the game's own is a few kilobytes).
constexpr std::int64_t kStateFileMaxSize = 1 << 20;

// The text has no closing punctuation, because one caller appends "; nothing was read" and the
// other a full stop.
std::string StateFileTooShort(std::int64_t size) {
    return "F1GSTATE.SAV is " + std::to_string(size) + " bytes long, too short for the game's "
           "settings (" + std::to_string(StateFile::MinimumSize) + " bytes at least)";
}

} // namespace

void ImportGameSettings(const std::string& gameDir, model::TGameSettings& settings) {
    {
        io::ByteFile exe = io::ByteFile::Open(io::ResolveGamePath(gameDir, kGp2ExeLowerName), io::OpenMode::Read);
        // This comes before the first read at a fixed offset, since the offsets mean something
        // only in a known build. A refusal here leaves `settings` untouched.
        if (!gp2exe::RecogniseGp2Exe(exe)) {
            throw io::IoError("GP2.EXE (" + std::to_string(exe.Size()) + " bytes) is not a version "
                              "Circuiteer knows, so its game settings were not read");
        }
        const io::Bytes aids = exe.Read(SettingsOffset::AidMasks, model::kAidLevels);
        std::copy(aids.begin(), aids.end(), settings.AidMasks.begin());
        settings.FuelLoadPatch = exe.ReadByte(SettingsOffset::FuelLoadPatch);
        const io::Bytes a = exe.Read(SettingsOffset::RecordsPatchA, 2);
        settings.RecordsPatchA = {a[0], a[1]};
        const io::Bytes b = exe.Read(SettingsOffset::RecordsPatchB, 2);
        settings.RecordsPatchB = {b[0], b[1]};
        // The byte is one lower than the setting: a stored 25 becomes 26. The cast wraps a stored
        // 255 to 0, which PutSettingsIntoExe turns back into 255.
        settings.FuelQual = static_cast<std::uint8_t>(exe.ReadByte(SettingsOffset::FuelQual) + 1);
        settings.FuelPrac = exe.ReadByte(SettingsOffset::FuelPrac);
        exe.Close();
    }
    io::ByteFile sav = io::ByteFile::Open(io::ResolveGamePath(gameDir, StateFile::kName), io::OpenMode::Read);
    if (sav.Size() < StateFile::MinimumSize) {
        throw io::IoError(StateFileTooShort(sav.Size()) + "; nothing was read");
    }
    settings.QuickRaceLength = sav.ReadByte(StateFile::QuickRaceLengthOffset);
    settings.MultiplayerTurns = sav.ReadByte(StateFile::MultiplayerTurnsOffset);
    sav.Close();
    // Needs the masks loaded above, and is reached only when both files were read.
    model::DecodeAids(settings);
}

// Nothing is bounds-checked: the masks lie furthest in, so `exe` needs at least 1224468 + 5 =
// 1224473 bytes. The masks are stored as they stand, so edits must already be in them.
void PutSettingsIntoExe(io::Bytes& exe, const model::TGameSettings& settings) {
    std::copy(settings.AidMasks.begin(), settings.AidMasks.end(), exe.begin() + SettingsOffset::AidMasks);
    exe[SettingsOffset::FuelLoadPatch] = settings.FuelLoadPatch;
    exe[SettingsOffset::RecordsPatchA] = settings.RecordsPatchA[0];
    exe[SettingsOffset::RecordsPatchA + 1] = settings.RecordsPatchA[1];
    exe[SettingsOffset::RecordsPatchB] = settings.RecordsPatchB[0];
    exe[SettingsOffset::RecordsPatchB + 1] = settings.RecordsPatchB[1];
    exe[SettingsOffset::FuelQual] = static_cast<std::uint8_t>(settings.FuelQual - 1);
    exe[SettingsOffset::FuelPrac] = settings.FuelPrac;
}

void PutSettingsIntoStateFile(io::Bytes& sav, const model::TGameSettings& settings) {
    sav[StateFile::QuickRaceLengthOffset] = settings.QuickRaceLength;
    sav[StateFile::MultiplayerTurnsOffset] = settings.MultiplayerTurns;
    // Has to come last, as check words made before the two stores would not match the new bytes.
    io::SetCheckWords(sav);
}

// Uses the same mapping as ImportGameSettings, including the + 1 on FuelQual, so a change to one
// belongs in both. The caller guarantees the sizes; neither span is checked.
model::TGameSettings SettingsFromFiles(std::span<const std::uint8_t> exe, std::span<const std::uint8_t> sav) {
    model::TGameSettings s;
    std::copy_n(exe.begin() + SettingsOffset::AidMasks, model::kAidLevels, s.AidMasks.begin());
    s.FuelLoadPatch = exe[SettingsOffset::FuelLoadPatch];
    s.RecordsPatchA = {exe[SettingsOffset::RecordsPatchA], exe[SettingsOffset::RecordsPatchA + 1]};
    s.RecordsPatchB = {exe[SettingsOffset::RecordsPatchB], exe[SettingsOffset::RecordsPatchB + 1]};
    s.FuelQual = static_cast<std::uint8_t>(exe[SettingsOffset::FuelQual] + 1);
    s.FuelPrac = exe[SettingsOffset::FuelPrac];
    s.QuickRaceLength = sav[StateFile::QuickRaceLengthOffset];
    s.MultiplayerTurns = sav[StateFile::MultiplayerTurnsOffset];
    model::DecodeAids(s);
    return s;
}

std::vector<std::string> DescribeSettingsChanges(const model::TGameSettings& before, const model::TGameSettings& after) {
    std::vector<std::string> lines;
    // Taking int makes the byte settings print as decimal numbers.
    const auto line = [&lines](const std::string& field, int from, int to) {
        if (from != to) {
            lines.push_back(field + ": " + std::to_string(from) + " -> " + std::to_string(to));
        }
    };
    // Indexed by mask position, so it needs a name for every element of AidMasks.
    static const char* const kLevels[] = {"Rookie", "Amateur", "Semi-Pro", "Pro", "Ace"};
    for (std::size_t level = 0; level < before.AidMasks.size(); ++level) {
        line(std::string("AidMasks ") + kLevels[level], before.AidMasks[level], after.AidMasks[level]);
    }
    line("FuelLoadPatch", before.FuelLoadPatch, after.FuelLoadPatch);
    for (std::size_t i = 0; i < 2; ++i) {
        line("RecordsPatchA[" + std::to_string(i) + "]", before.RecordsPatchA[i], after.RecordsPatchA[i]);
        line("RecordsPatchB[" + std::to_string(i) + "]", before.RecordsPatchB[i], after.RecordsPatchB[i]);
    }
    line("FuelQual", before.FuelQual, after.FuelQual);
    line("FuelPrac", before.FuelPrac, after.FuelPrac);
    line("QuickRaceLength", before.QuickRaceLength, after.QuickRaceLength);
    line("MultiplayerTurns", before.MultiplayerTurns, after.MultiplayerTurns);
    return lines;
}

std::optional<TStateFileImage> LoadStateFileForChange(const io::GameFolder& game,
                                                      std::vector<std::string>& problems) {
    try {
        // Existence is tested first, so that a missing file gets its own message before a path for
        // writing is resolved.
        const std::filesystem::path resolved = game.Resolve(StateFile::kName);
        if (!io::FileExists(resolved)) {
            problems.push_back("F1GSTATE.SAV not found!");
            return std::nullopt;
        }
        TStateFileImage image;
        image.Path = game.ResolveForWrite(StateFile::kName);
        // The file is only read here, but the caller means to change it, so a read-only one is
        // refused early.
        if (io::IsReadOnly(image.Path)) {
            problems.push_back(io::ReadOnlyProblem(image.Path));
            return std::nullopt;
        }
        io::ByteFile file = io::ByteFile::Open(image.Path, io::OpenMode::Read);
        if (file.Size() < StateFile::MinimumSize) {
            problems.push_back(StateFileTooShort(file.Size()) + ".");
            return std::nullopt;
        }
        // Tested before ReadAll, so an oversized file is never loaded. Exactly 1048576 bytes still
        // passes.
        if (file.Size() > kStateFileMaxSize) {
            problems.push_back("F1GSTATE.SAV is " + std::to_string(file.Size()) +
                               " bytes long, far more than the game's state file holds.");
            return std::nullopt;
        }
        image.Content = file.ReadAll();
        return image;
    } catch (const io::IoError& e) {
        // Only IoError becomes a problem line; other exceptions, such as a failed allocation,
        // reach the caller.
        problems.push_back(e.what());
        return std::nullopt;
    }
}

} // namespace circuiteer::gamestate
