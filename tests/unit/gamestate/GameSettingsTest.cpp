/*
 * Takes the game's settings through import and export and compares values and bytes at both ends.
 * An import fills a TGameSettings from GP2.EXE and f1gstate.sav in a SandboxGame; an export
 * encodes the aid flags into masks, writes the files back and reports through RecordingMessages.
 * Flags and masks hold the same aids twice, so code that changes one view has to run EncodeAids or
 * DecodeAids before it relies on the other. A refused export returns false, leaves one message and
 * changes no file, whereas a refused import throws io::IoError.
 */
#include "app/GameOperations.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "gamestate/GameSettingsFile.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <functional>
#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {


} // namespace

TEST(Aids, MasksAndFlagsAreTwoViewsOfTheSameAids) {
    model::TGameSettings s;
    model::SetGp2Defaults(s);
    const bool rookie[] = {true, true, true, true, true, true, true};
    const bool pro[] = {false, true, false, false, true, true, true};
    const bool ace[] = {false, true, false, false, false, false, true};
    // Aid a is bit a of its level's mask. The pro row has bits 1, 4, 5 and 6 set, which makes 2 +
    // 16 + 32 + 64 = 114, the mask expected at the end.
    for (int a = 0; a < 7; ++a) {
        EXPECT_EQ(s.AidFlags[0][a], rookie[a]);
        EXPECT_EQ(s.AidFlags[1][a], a != 0);
        EXPECT_EQ(s.AidFlags[2][a], a != 0);
        EXPECT_EQ(s.AidFlags[3][a], pro[a]);
        EXPECT_EQ(s.AidFlags[4][a], ace[a]);
    }
    // A mask of 128 or more turns every aid on, and is written back as 127.
    s.AidMasks[2] = 200;
    // 200 is 128 + 64 + 8, so bit by bit it would turn on aids 3 and 6 alone. The decoder has to
    // treat 128 or more as a case of its own.
    model::DecodeAids(s);
    for (int a = 0; a < 7; ++a) {
        EXPECT_TRUE(s.AidFlags[2][a]);
    }
    model::EncodeAids(s);
    EXPECT_EQ(s.AidMasks[2], 127);
    EXPECT_EQ(s.AidMasks[3], 114);
}

TEST(GameSettingsFile, ImportReadsTheGameAndExportWritesItBackUnchanged) {
    SandboxGame game;
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    model::TGameSettings s;
    gamestate::ImportGameSettings(game.GameDir(), s);
    model::TGameSettings defaults;
    model::SetGp2Defaults(defaults);
    // SandboxGame's files and SetGp2Defaults have to be kept in step, since a change to one alone
    // fails here.
    EXPECT_EQ(s, defaults);

    RecordingMessages messages;
    bool shown = false;
    app::ExportGameSettings(game.GameDir(), s, messages, [&] { shown = true; });
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File Patched Successfully!"});
    EXPECT_TRUE(io::ReadWholeFile(game / "GP2.EXE") == exe);
    EXPECT_TRUE(io::ReadWholeFile(game / "f1gstate.sav") == sav);
}

TEST(GameSettingsFile, QualifyingFuelIsStoredOneLowerModulo256) {
    SandboxGame game;
    fixtures::Poke(game / "GP2.EXE", gamestate::SettingsOffset::FuelQual, {255});
    // The game's 255 reads as 255 + 1 = 256, which wraps to 0; on the way out 0 - 1 wraps back to
    // 255.
    model::TGameSettings s;
    gamestate::ImportGameSettings(game.GameDir(), s);
    EXPECT_EQ(s.FuelQual, 0);

    s.FuelQual = 0;
    s.QuickRaceLength = 150;
    s.MultiplayerTurns = 7;
    s.FuelLoadPatch = 0x12; // neither state: written as it is
    RecordingMessages messages;
    app::ExportGameSettings(game.GameDir(), s, messages);
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    EXPECT_EQ(exe[gamestate::SettingsOffset::FuelQual], 255);
    EXPECT_EQ(exe[gamestate::SettingsOffset::FuelLoadPatch], 0x12);
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    EXPECT_EQ(sav[647], 150);
    EXPECT_EQ(sav[6464], 7);
    // The settings at 647 and 6464 lie under the check words, so these must be computed after both
    // bytes are in place.
    EXPECT_EQ(io::StoredCheckWords(sav), io::ComputedCheckWords(sav));
}

TEST(GameSettingsFile, ExportEncodesTheAidFlags) {
    SandboxGame game;
    model::TGameSettings s;
    model::SetGp2Defaults(s);
    s.AidFlags[4][0] = true; // Ace gets aid 1
    RecordingMessages messages;
    app::ExportGameSettings(game.GameDir(), s, messages);
    // Ace starts at 2 + 64 = 66 and bit 0 adds 1. The export encodes into the caller's own s, so
    // the new mask is visible here as well as in the file.
    EXPECT_EQ(s.AidMasks[4], 67);
    EXPECT_EQ(io::ReadWholeFile(game / "GP2.EXE")[gamestate::SettingsOffset::AidMasks + 4], 67);
}

TEST(GameSettingsFile, WhatCannotBeWrittenIsRefusedWithEveryProblemAndNothingWritten) {
    struct Case {
        const char* name;
        std::function<void(const SandboxGame&)> damage;
        std::string problem;
    };
    // 6469 bytes leave room for the setting at 6464 and the four check-word bytes behind it; 6468
    // is one too few. The last case needs a file system that tells GP2.EXE from gp2.exe.
    const std::vector<Case> cases = {
        {"short state file", [](const SandboxGame& g) { fixtures::WriteBytes(g / "f1gstate.sav", io::Bytes(6468, 1)); },
         "F1GSTATE.SAV is 6468 bytes long, too short for the game's settings (6469 bytes at least)."},
        {"missing state file", [](const SandboxGame& g) { std::filesystem::remove(g / "f1gstate.sav"); },
         "F1GSTATE.SAV not found!"},
        {"unknown build", [](const SandboxGame& g) { std::filesystem::resize_file(g / "GP2.EXE", 5707880); },
         "GP2.EXE (5707880 bytes) is not a version Circuiteer knows: its size matches no known "
         "build, so the places of its tables are unknown."},
        {"read-only executable", [](const SandboxGame& g) { io::SetReadOnly(g / "GP2.EXE"); },
         "/GP2.EXE (the file is read-only)"},
        {"two executables", [](const SandboxGame& g) { std::filesystem::copy_file(g / "GP2.EXE", g / "gp2.exe"); },
         "is ambiguous: both"},
    };
    for (const Case& c : cases) {
        SandboxGame game;
        c.damage(game);
        // Taken after the damage, so the comparison at the end sees only what the export did.
        const auto before = fixtures::Snapshot(game.Path());
        model::TGameSettings s;
        model::SetGp2Defaults(s);
        s.FuelPrac = 50;
        RecordingMessages messages;
        EXPECT_FALSE(app::ExportGameSettings(game.GameDir(), s, messages)) << c.name;
        ASSERT_EQ(messages.log.size(), 1u) << c.name;
        EXPECT_NE(messages.log[0].text.find(c.problem), std::string::npos) << c.name << ": " << messages.log[0].text;
        EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before) << c.name;
    }
}

TEST(GameSettingsFile, ImportRefusesAShortStateFileAndAnUnknownBuild) {
    SandboxGame game;
    model::TGameSettings s;
    fixtures::WriteBytes(game / "f1gstate.sav", io::Bytes(6468, 1));
    EXPECT_THROW(gamestate::ImportGameSettings(game.GameDir(), s), io::IoError);
    std::filesystem::resize_file(game / "GP2.EXE", 5707880);
    EXPECT_THROW(gamestate::ImportGameSettings(game.GameDir(), s), io::IoError);
}
