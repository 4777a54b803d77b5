#include "gamestate/Checksum.h"
#include "gamestate/GameSettings.h"
#include "gamestate/StateFile.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"

namespace circuiteer::gamestate {

namespace {

io::ByteFile OpenForPatch(const std::string& gameDir, const char* name) {
    return io::ByteFile::Open(io::ResolveGamePath(gameDir, name), io::OpenMode::ReadWrite);
}

// f1gstate.sav must hold every region before its four check bytes.
void RequireStateFileSize(std::int64_t size) {
    if (size < StateFile::MinimumSize) {
        throw io::IoError("F1GSTATE.SAV is " + std::to_string(size) + " bytes long, too short for "
                          "the game's settings (" + std::to_string(StateFile::MinimumSize) +
                          " bytes at least); nothing was read or written");
    }
}

} // namespace

void ImportGameSettings(const std::string& gameDir, TGameSettings& settings) {
    {
        io::ByteFile exe = OpenForPatch(gameDir, kGp2ExeLowerName);
        const io::Bytes aids = exe.Read(SettingsOffset::AidMasks, kAidLevels);
        std::copy(aids.begin(), aids.end(), settings.AidMasks.begin());
        settings.FuelLoadPatch = exe.ReadByte(SettingsOffset::FuelLoadPatch);
        const io::Bytes a = exe.Read(SettingsOffset::RecordsPatchA, 2);
        settings.RecordsPatchA = {a[0], a[1]};
        const io::Bytes b = exe.Read(SettingsOffset::RecordsPatchB, 2);
        settings.RecordsPatchB = {b[0], b[1]};
        settings.FuelQual = static_cast<std::uint8_t>(exe.ReadByte(SettingsOffset::FuelQual) + 1);
        settings.FuelPrac = exe.ReadByte(SettingsOffset::FuelPrac);
        exe.Close();
    }
    io::ByteFile sav = OpenForPatch(gameDir, StateFile::kName);
    RequireStateFileSize(sav.Size());
    settings.QuickRaceLength = sav.ReadByte(StateFile::QuickRaceLengthOffset);
    settings.MultiplayerTurns = sav.ReadByte(StateFile::MultiplayerTurnsOffset);
    sav.Close();
    DecodeAids(settings);
}

void ExportGameSettings(const std::string& gameDir, TGameSettings& settings,
                        app::Messages& messages, const ShowGameSettingsHook& show) {
    io::ByteFile exeFile = OpenForPatch(gameDir, kGp2ExeLowerName);
    EncodeAids(settings);
    io::ByteFile savFile = OpenForPatch(gameDir, StateFile::kName);
    RequireStateFileSize(savFile.Size());
    if (exeFile.Size() < SettingsOffset::AidMasks + kAidLevels) {
        throw io::IoError("GP2.EXE is too short for the game settings; nothing was written");
    }

    io::Bytes exe = exeFile.ReadAll();
    std::copy(settings.AidMasks.begin(), settings.AidMasks.end(),
              exe.begin() + SettingsOffset::AidMasks);
    exe[SettingsOffset::FuelLoadPatch] = settings.FuelLoadPatch;
    exe[SettingsOffset::RecordsPatchA] = settings.RecordsPatchA[0];
    exe[SettingsOffset::RecordsPatchA + 1] = settings.RecordsPatchA[1];
    exe[SettingsOffset::RecordsPatchB] = settings.RecordsPatchB[0];
    exe[SettingsOffset::RecordsPatchB + 1] = settings.RecordsPatchB[1];
    exe[SettingsOffset::FuelQual] = static_cast<std::uint8_t>(settings.FuelQual - 1);
    exe[SettingsOffset::FuelPrac] = settings.FuelPrac;

    io::Bytes sav = savFile.ReadAll();
    sav[StateFile::QuickRaceLengthOffset] = settings.QuickRaceLength;
    sav[StateFile::MultiplayerTurnsOffset] = settings.MultiplayerTurns;
    SetCheckWords(sav);

    const std::filesystem::path exePath = exeFile.Path();
    const std::filesystem::path savPath = savFile.Path();
    exeFile.Close();
    savFile.Close();
    io::ReplaceFileContent(exePath, exe);
    io::ReplaceFileContent(savPath, sav);
    if (show) {
        show();
    }
    messages.Information(kSettingsPatched);
}

} // namespace circuiteer::gamestate
