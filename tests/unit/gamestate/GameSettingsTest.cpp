#include "fixtures/Fixtures.h"
#include "gamestate/Checksum.h"
#include "gamestate/GameSettings.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {


} // namespace

TEST(Aids, MasksAndFlagsAreTwoViewsOfTheSameAids) {
    gamestate::TGameSettings s;
    gamestate::SetGp2Defaults(s);
    const bool rookie[] = {true, true, true, true, true, true, true};
    const bool pro[] = {false, true, false, false, true, true, true};
    const bool ace[] = {false, true, false, false, false, false, true};
    for (int a = 0; a < 7; ++a) {
        EXPECT_EQ(s.AidFlags[0][a], rookie[a]);
        EXPECT_EQ(s.AidFlags[1][a], a != 0);
        EXPECT_EQ(s.AidFlags[2][a], a != 0);
        EXPECT_EQ(s.AidFlags[3][a], pro[a]);
        EXPECT_EQ(s.AidFlags[4][a], ace[a]);
    }
    // A mask of 128 or more turns every aid on, and is written back as 127.
    s.AidMasks[2] = 200;
    gamestate::DecodeAids(s);
    for (int a = 0; a < 7; ++a) {
        EXPECT_TRUE(s.AidFlags[2][a]);
    }
    gamestate::EncodeAids(s);
    EXPECT_EQ(s.AidMasks[2], 127);
    EXPECT_EQ(s.AidMasks[3], 114);
}

TEST(GameSettingsFile, ImportReadsTheGameAndExportWritesItBackUnchanged) {
    SandboxGame game;
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    gamestate::TGameSettings s;
    gamestate::ImportGameSettings(game.GameDir(), s);
    gamestate::TGameSettings defaults;
    gamestate::SetGp2Defaults(defaults);
    EXPECT_EQ(s, defaults);

    RecordingMessages messages;
    bool shown = false;
    gamestate::ExportGameSettings(game.GameDir(), s, messages, [&] { shown = true; });
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File Patched Succesfully!"});
    EXPECT_TRUE(io::ReadWholeFile(game / "GP2.EXE") == exe);
    EXPECT_TRUE(io::ReadWholeFile(game / "f1gstate.sav") == sav);
}

TEST(GameSettingsFile, QualifyingFuelIsStoredOneLowerModulo256) {
    SandboxGame game;
    fixtures::Poke(game / "GP2.EXE", gamestate::SettingsOffset::FuelQual, {255});
    gamestate::TGameSettings s;
    gamestate::ImportGameSettings(game.GameDir(), s);
    EXPECT_EQ(s.FuelQual, 0);

    s.FuelQual = 0;
    s.QuickRaceLength = 150;
    s.MultiplayerTurns = 7;
    s.FuelLoadPatch = 0x12; // neither state: written as it is
    RecordingMessages messages;
    gamestate::ExportGameSettings(game.GameDir(), s, messages);
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    EXPECT_EQ(exe[gamestate::SettingsOffset::FuelQual], 255);
    EXPECT_EQ(exe[gamestate::SettingsOffset::FuelLoadPatch], 0x12);
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    EXPECT_EQ(sav[647], 150);
    EXPECT_EQ(sav[6464], 7);
    EXPECT_EQ(gamestate::StoredCheckWords(sav), gamestate::ComputedCheckWords(sav));
}

TEST(GameSettingsFile, ExportEncodesTheAidFlags) {
    SandboxGame game;
    gamestate::TGameSettings s;
    gamestate::SetGp2Defaults(s);
    s.AidFlags[4][0] = true; // Ace gets aid 1
    RecordingMessages messages;
    gamestate::ExportGameSettings(game.GameDir(), s, messages);
    EXPECT_EQ(s.AidMasks[4], 67);
    EXPECT_EQ(io::ReadWholeFile(game / "GP2.EXE")[gamestate::SettingsOffset::AidMasks + 4], 67);
}

TEST(GameSettingsFile, AShortOrMissingStateFileIsRefusedAndNothingWritten) {
    SandboxGame game;
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    fixtures::WriteBytes(game / "f1gstate.sav", io::Bytes(6468, 1));
    gamestate::TGameSettings s;
    gamestate::SetGp2Defaults(s);
    s.FuelPrac = 50;
    RecordingMessages messages;
    EXPECT_THROW(gamestate::ExportGameSettings(game.GameDir(), s, messages), io::IoError);
    EXPECT_THROW(gamestate::ImportGameSettings(game.GameDir(), s), io::IoError);
    std::filesystem::remove(game / "f1gstate.sav");
    EXPECT_THROW(gamestate::ExportGameSettings(game.GameDir(), s, messages), io::IoError);
    EXPECT_TRUE(io::ReadWholeFile(game / "GP2.EXE") == exe);
    EXPECT_TRUE(messages.log.empty());
}

TEST(GameSettingsFile, AFailedReplaceLeavesBothFiles) {
    SandboxGame game;
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    gamestate::TGameSettings s;
    gamestate::SetGp2Defaults(s);
    s.FuelPrac = 50;
    s.QuickRaceLength = 60;
    RecordingMessages messages;
    io::SetReplaceHookForTesting([](const std::filesystem::path&) { throw io::IoError::DiskFull(); });
    EXPECT_THROW(gamestate::ExportGameSettings(game.GameDir(), s, messages), io::IoError);
    io::SetReplaceHookForTesting(nullptr);
    EXPECT_TRUE(io::ReadWholeFile(game / "GP2.EXE") == exe);
    EXPECT_TRUE(io::ReadWholeFile(game / "f1gstate.sav") == sav);
}
