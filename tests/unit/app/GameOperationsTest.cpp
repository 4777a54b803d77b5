#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "model/TrackSetFiles.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <gtest/gtest.h>
#include <map>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {


app::AppState StateFor(const SandboxGame& game) {
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    RecordingMessages quiet;
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::NewTrackSet(state);
    return state;
}

const std::string kReport = "16/16 tracks exported ok\n\rNames patched succesfully\n\r0 pictures exported";

} // namespace

TEST(ImportAllExportAll, ExportRightAfterImportLeavesEveryGameFileByteIdentical) {
    SandboxGame game;
    const auto before = fixtures::Snapshot(game.Path());
    app::AppState state = StateFor(game);
    state.Set.Slot(1).SetCircuit("Left over");
    RecordingMessages messages;
    app::ImportAll(state, messages);
    EXPECT_TRUE(messages.log.empty());

    model::TrackSet expected;
    model::ResetSlots(expected, true);
    model::PrepareSlotsForSave(expected); // the game's own names hold "GB" as a saved season does
    for (int n = 1; n <= 16; ++n) {
        expected.Slot(n).TrackFile.Assign(sandbox::TSandboxOptions::DefaultTrackFileNames()[n - 1]);
    }
    EXPECT_EQ(fixtures::Describe(state.Set), fixtures::Describe(expected));
    model::TGameSettings defaults;
    model::SetGp2Defaults(defaults);
    EXPECT_EQ(state.GameSettings, defaults);

    app::ExportAll(state, messages);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File Patched Succesfully!", kReport}));
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before);
}

TEST(ImportAllExportAll, ImportDataKeepsTrackFilesAndImportTracksTakesTheGames) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    state.Set.Slot(2).TrackFile.Assign("mine.dat");
    state.GameSettings.FuelPrac = 33;
    RecordingMessages messages;
    app::ImportData(state, messages);
    EXPECT_EQ(state.Set.Slot(2).TrackFile.Str(), "mine.dat");
    EXPECT_EQ(state.GameSettings.FuelPrac, 12); // defaults, not imported
    app::ImportTracks(state);
    EXPECT_EQ(state.Set.Slot(2).TrackFile.Str(), "circuits\\f1ct02.dat");
}

TEST(ImportAllExportAll, WithoutTheGameEveryStepReportsAndNothingIsWritten) {
    fixtures::TempDir empty;
    app::AppState state;
    state.Config.GameDir = empty.GameDir();
    state.Gp2Offsets = *gp2exe::OffsetsForSize(5707881);
    app::NewTrackSet(state);
    RecordingMessages messages;
    // The settings import needs GP2.EXE too and stops Import All with the standard error.
    EXPECT_THROW(app::ImportAll(state, messages), io::IoError);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"GP2.EXE not found!"});

    // Every problem in one message, and no report.
    messages.log.clear();
    EXPECT_FALSE(app::ExportAll(state, messages).Written);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "GP2.EXE not found!\n\rF1GSTATE.SAV not found!\n\rNothing was written."});
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));

    messages.log.clear();
    app::ExportData(state, messages);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"GP2.EXE not found!\n\rNothing was written.",
                                                          "Names NOT patched succesfully"}));
}

TEST(ImportAllExportAll, ExportTracksReportsTheCount) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    app::ExportTracks(state, messages); // New cleared every track file
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"0/16 tracks exported ok\n\rSkipped: slots 1-16 (no track file)"});
}

TEST(TrackSetFiles, ASavedSetLoadsBackByteForByte) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    app::ImportAll(state, messages);
    state.Set.Slot(3).Padding367 = 0x5A;
    state.Set.Name.Assign("League 96");
    const std::uint8_t reserved = 9;
    fixtures::TempDir dir;
    model::SaveTrackSetFiles(dir / "season.set", state.Set, state.GameSettings, reserved);
    EXPECT_EQ(std::filesystem::file_size(dir / "season.set"), 14336u);
    EXPECT_EQ(std::filesystem::file_size(dir / "season.snf"), 210u);

    model::TrackSet loaded;
    model::TGameSettings settings;
    std::uint8_t loadedReserved = 0;
    model::LoadTrackSetFiles(dir / "season.set", loaded, settings, loadedReserved);
    EXPECT_EQ(loaded, state.Set);
    EXPECT_EQ(settings, state.GameSettings);
    EXPECT_EQ(loadedReserved, 9);
}
