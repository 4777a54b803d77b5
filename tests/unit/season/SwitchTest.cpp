#include "app/SeasonOperations.h"

#include "app/GameOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/GameChanges.h"
#include "model/TrackSetFiles.h"
#include "io/GameFolder.h"
#include "PackTestSupport.h"
#include "season/Pack.h"

#include <gtest/gtest.h>

namespace circuiteer::app {

namespace {

using fixtures::BytesOf;
using fixtures::GameCopy;
using fixtures::RecordingMessages;
using fixtures::SandboxGame;
using fixtures::TempDir;

const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}



void ReplaceAll(io::Bytes& bytes, const std::string& from, const std::string& to) {
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), from.begin(), from.end())) != bytes.end();) {
        it = std::copy(to.begin(), to.end(), it);
    }
}

// A season folder as the library keeps one: the game's season with slot 3 raced on a track of
// its own, which needs a JAM the game lacks and one the game has with other content.
void MakeSeason(const std::filesystem::path& folder, const std::string& gameDir) {
    AppState state = fixtures::ImportedState(gameDir);
    io::Bytes track = sandbox::BuildTrackFile(3);
    ReplaceAll(track, "smrtrk1.jam", "newtrk1.jam");
    std::filesystem::create_directories(folder / "tracks");
    fixtures::WriteBytes(folder / "tracks/NEW.DAT", track);
    fixtures::WriteGp2Checksum(folder / "tracks/NEW.DAT");
    fixtures::WriteBytes(folder / "gamejams/newtrk1.jam", BytesOf("the season's new JAM"));
    fixtures::WriteBytes(folder / "gamejams/SMRTRK2.JAM", BytesOf("the season's own version"));
    state.Set.Name.Assign("League 98");
    for (int n = 1; n <= 16; ++n) {
        state.Set.Slot(n).TrackFile.Assign("");
    }
    state.Set.Slot(3).TrackFile.Assign("tracks\\NEW.DAT");
    state.Set.Slot(3).SetCircuit("Newt");
    model::SaveTrackSetFiles(folder / kSeasonSetName, state.Set, state.GameSettings, 0);
}

} // namespace

// Switching brings the JAMs the season needs in the same transaction as the export; a JAM
// of the game with other content is asked about and backed up; Restore then gives the game
// back as it was, file by file, the added JAM gone.
TEST(SwitchToSeason, BringsItsJamsAndRestoreGivesTheGameBack) {
    GameCopy game(Template().Path());
    TempDir library;
    MakeSeason(library / "League 98", game.GameDir());
    const auto before = fixtures::GameFilesWithoutBackups(game.Path());

    AppState state = fixtures::ImportedState(game.GameDir());
    RecordingMessages messages;
    messages.choices = {0}; // "Export anyway"
    const TExportResult result = SwitchToSeason(state, library / "League 98", messages);
    ASSERT_TRUE(result.Written) << [&] { std::string t; for (const auto& e : messages.log) t += e.text + "\n"; return t; }();
    ASSERT_EQ(messages.choiceButtons.size(), 1u);
    EXPECT_NE(messages.log[0].text.find("The game's JAM file gamejams\\smrtrk2.jam differs from the one the season brings"),
              std::string::npos)
        << messages.log[0].text;
    EXPECT_EQ(io::ReadWholeFile(game / "gamejams/newtrk1.jam"), BytesOf("the season's new JAM"));
    EXPECT_EQ(io::ReadWholeFile(game / "gamejams/smrtrk2.jam"), BytesOf("the season's own version"));
    EXPECT_EQ(io::ReadWholeFile(game / "circuits/f1ct03.dat"), io::ReadWholeFile(library / "League 98/tracks/NEW.DAT"));
    EXPECT_TRUE(std::filesystem::exists(game / "CIRCBACK/gamejams/smrtrk2.jam"));
    EXPECT_EQ(state.Set.Name.Str(), "League 98");
    // One report, naming what was written and where each track came from.
    const std::string& report = messages.log.back().text;
    for (const std::string& line :
         {std::string("File Patched Successfully!\n\r1/16 tracks exported ok"), std::string("\n\rWritten:"),
          "\n\r  circuits\\f1ct03.dat \u2190 " + (library / "League 98/tracks/NEW.DAT").string(),
          std::string("\n\r  GP2.EXE: slot 3"), std::string("\n\r  gamejams\\newtrk1.jam added"),
          std::string("\n\r  gamejams\\smrtrk2.jam")}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    }
    EXPECT_EQ(messages.Texts().size(), 2u); // the question about the JAM, then the report

    RecordingMessages restoring;
    EXPECT_GT(RestoreGameFiles(game.GameDir(), restoring), 0);
    EXPECT_EQ(fixtures::GameFilesWithoutBackups(game.Path()), before);
}

// A switch points GP2Lap at the season in the same change as the rest of it: only the key of
// the slot the season exports changes (slot 3; slot 5 keeps GP2Lap's own file, as the season
// names none), the file keeps its line ends and everything else; Restore gives the game back,
// gp2lap.cfg byte for byte.
TEST(SwitchToSeason, PointsGp2LapAtTheSlotsItWritesAndRestoreGivesTheListBack) {
    GameCopy game(Template().Path());
    TempDir library;
    MakeSeason(library / "League 98", game.GameDir());
    std::filesystem::create_directories(game / "tracks");
    std::filesystem::copy_file(game / "circuits/f1ct08.dat", game / "tracks/OLD.DAT");
    const std::string cfg = "[GP2Lap]\n; tracks of last season\nf1ct03=\"tracks\\OLD.DAT\"\n"
                            "f1ct05 = \"TRACKS\\old.dat\"\nCatchTrackInfos=1\n";
    fixtures::WriteBytes(game / "gp2lap.cfg", BytesOf(cfg));
    const auto before = fixtures::GameFilesWithoutBackups(game.Path());

    AppState state = fixtures::ImportedState(game.GameDir());
    RecordingMessages messages;
    const TExportResult result = SwitchToSeason(state, library / "League 98", messages, {},
                                                {.Warnings = TWarningAnswer::Accept, .Gp2Lap = TGp2LapAnswer::Point});
    ASSERT_TRUE(result.Written) << [&] { std::string t; for (const auto& e : messages.log) t += e.text + "\n"; return t; }();
    std::string pointed = cfg;
    pointed.replace(pointed.find("tracks\\OLD.DAT"), 14, "circuits\\f1ct03.dat");
    EXPECT_EQ(io::ReadWholeFile(game / "gp2lap.cfg"), BytesOf(pointed));
    EXPECT_EQ(io::ReadWholeFile(game / "CIRCBACK/gp2lap.cfg"), BytesOf(cfg));
    const std::string& report = messages.log.back().text;
    EXPECT_NE(report.find("\n\r  gp2lap.cfg: slot 3 (GP2Lap's track list)"), std::string::npos) << report;

    RecordingMessages restoring;
    EXPECT_GT(RestoreGameFiles(game.GameDir(), restoring), 0);
    EXPECT_EQ(fixtures::GameFilesWithoutBackups(game.Path()), before);
}

// A track from elsewhere travels in a pack with the JAMs beside it (as a download unpacks
// them), under their game-relative names, as Export All would bring them.
TEST(SwitchToSeason, APackTakesTheJamsBesideATrackFromElsewhere) {
    GameCopy game(Template().Path());
    TempDir download;
    io::Bytes track = sandbox::BuildTrackFile(3);
    ReplaceAll(track, "gamejams\\smrtrk1.jam", "gamejams\\px\\trk1.jam");
    fixtures::WriteBytes(download / "phx/phx.dat", track);
    fixtures::WriteGp2Checksum(download / "phx/phx.dat");
    fixtures::WriteBytes(download / "phx/gamejams/px/trk1.jam", BytesOf("Phoenix's own JAM"));
    AppState state = fixtures::ImportedState(game.GameDir());
    state.Set.Name.Assign("Phoenix 89");
    state.Set.Slot(3).TrackFile.Assign((download / "phx/phx.dat").string());
    model::SaveTrackSetFiles(download / "phx89.set", state.Set, state.GameSettings, 0);
    const auto before = fixtures::DigestSnapshot(game.Path());

    const std::string report = MakeSeasonPack(state, download / "phx89.set", (download / "phx89.gp2season").string());
    EXPECT_NE(report.find("Season pack written"), std::string::npos) << report;
    const season::TPackContents pack = season::ReadPackFile(download / "phx89.gp2season");
    ASSERT_TRUE(pack.Files.contains("gamejams/px/trk1.jam"));
    EXPECT_EQ(pack.Files.at("gamejams/px/trk1.jam"), BytesOf("Phoenix's own JAM"));
    EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before); // packing writes nothing into the game
}

// A pack just installed is checked against the game with the plan a switch would commit.
TEST(SwitchToSeason, TheRefusalOfASwitchIsKnownWithoutWriting) {
    GameCopy game(Template().Path());
    TempDir library;
    MakeSeason(library / "League 98", game.GameDir());
    MakeSeason(library / "Long names", game.GameDir());
    {
        model::TGameSettings settings;
        model::TrackSet set;
        std::uint8_t reserved = 0;
        model::LoadTrackSetFiles(library / "Long names" / kSeasonSetName, set, settings, reserved);
        set.Slot(1).SetCircuit("Autodromo Jose Carlos Pace");
        model::SaveTrackSetFiles(library / "Long names" / kSeasonSetName, set, settings, reserved);
    }
    const auto before = fixtures::DigestSnapshot(game.Path());
    const AppState state = fixtures::ImportedState(game.GameDir());
    EXPECT_EQ(SwitchRefusal(state, library / "League 98"), std::nullopt);
    const std::optional<std::string> refusal = SwitchRefusal(state, library / "Long names");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find("The names do not fit into GP2.EXE"), std::string::npos) << *refusal;
    EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before);
}

// A season whose JAM replaces one of the game's is not switched to without the player's Yes,
// and one that cannot be read changes nothing, the window's TrackSet included.
TEST(SwitchToSeason, NothingChangesWithoutTheYesOrWithASeasonThatCannotBeRead) {
    GameCopy game(Template().Path());
    TempDir library;
    MakeSeason(library / "League 98", game.GameDir());
    std::filesystem::create_directories(library / "Broken");
    std::filesystem::copy(library / "League 98", library / "Broken", std::filesystem::copy_options::recursive);
    {
        AppState state = fixtures::ImportedState(game.GameDir());
        model::TGameSettings settings;
        model::TrackSet set;
        std::uint8_t reserved = 0;
        model::LoadTrackSetFiles(library / "Broken" / kSeasonSetName, set, settings, reserved);
        set.Slot(9).TrackFile.Assign("..\\..\\outside.dat");
        model::SaveTrackSetFiles(library / "Broken" / kSeasonSetName, set, settings, reserved);
    }
    const auto before = fixtures::DigestSnapshot(game.Path());
    for (const char* season : {"League 98", "Broken"}) {
        AppState state = fixtures::ImportedState(game.GameDir());
        const model::TrackSet shown = state.Set;
        RecordingMessages messages; // no choices: the box's last button, Cancel
        const TExportResult result = SwitchToSeason(state, library / season, messages);
        EXPECT_FALSE(result.Written) << season;
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before) << season;
        EXPECT_EQ(state.Set, shown) << season; // the window keeps its season
        if (std::string(season) == "Broken") {
            ASSERT_EQ(messages.Errors().size(), 1u);
            EXPECT_NE(messages.Errors()[0].find("Slot 9 of the season in"), std::string::npos) << messages.Errors()[0];
        }
    }
}

// The backup folder is Circuiteer's: a season whose track names a JAM there (and carries it)
// is refused by the check, at switch and at export, naming it; the game's backup stays what
// Restore puts back. Whatever door a plan comes by, the transaction itself never writes there.
TEST(SwitchToSeason, ANameInTheBackupFolderIsRefusedAndTheBackupStays) {
    GameCopy game(Template().Path());
    TempDir library;
    const std::filesystem::path folder = library / "Sneaky";
    {
        AppState state = fixtures::ImportedState(game.GameDir());
        fixtures::WriteBytes(folder / "tracks/NEW.DAT",
                             season::testing::OwnTrack(4, {"gamejams\\pitcrew.jam", "CIRCBACK\\gamejams\\montrk1.jam"}));
        fixtures::WriteBytes(folder / "CIRCBACK/gamejams/montrk1.jam", BytesOf("not the game's"));
        for (int n = 1; n <= 16; ++n) {
            state.Set.Slot(n).TrackFile.Assign(n == 4 ? "tracks\\NEW.DAT" : "");
        }
        model::SaveTrackSetFiles(folder / kSeasonSetName, state.Set, state.GameSettings, 0);
    }
    // A first change, so the game's own JAM has a backup to protect.
    fixtures::WriteBytes(game / "CIRCBACK/gamejams/montrk1.jam", io::ReadWholeFile(game / "gamejams/montrk1.jam"));
    const auto before = fixtures::DigestSnapshot(game.Path());
    for (const bool dryRun : {true, false}) {
        AppState state = fixtures::ImportedState(game.GameDir());
        RecordingMessages messages;
        messages.choices = {0, 0};
        EXPECT_FALSE(SwitchToSeason(state, folder, messages, {}, {.DryRun = dryRun}).Written);
        ASSERT_EQ(messages.Errors().size(), 1u) << dryRun;
        EXPECT_NE(messages.Errors()[0].find("CIRCBACK\\gamejams\\montrk1.jam lies in CIRCBACK"), std::string::npos)
            << messages.Errors()[0];
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before);
    }

    const io::GameFolder held(game.GameDir());
    for (const char* name : {"CIRCBACK/gamejams/montrk1.jam", "circback/new.jam", "gamejams/.circuiteer-journal"}) {
        io::GameChanges changes(held);
        changes.Replace(game.Path() / name, BytesOf("overwritten"));
        const io::FolderLock lock = held.Lock();
        EXPECT_NE(fixtures::ErrorOf([&] { changes.Commit(lock); }).find("nothing was written"), std::string::npos) << name;
    }
    EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), before);
}

} // namespace circuiteer::app
