// The game folder as the player sets it: a chosen GP2.EXE is recognised when it is chosen, and
// without a game folder every operation says the one message for a missing game.
#include "app/Config.h"
#include "app/GameOperations.h"
#include "app/ImageExport.h"
#include "app/MainOperations.h"
#include "app/RecordsOperations.h"
#include "app/SeasonOperations.h"
#include "app/YearOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;

namespace {

namespace fs = std::filesystem;

// Runs the test from inside `dir`, and back where it was afterwards.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path before_;
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Every operation on the game, run without a game folder from inside a complete game (which an
// empty folder name would otherwise point at): the one message, and nothing read or written.
TEST(NoGameFolder, EveryOperationSaysTheOneMessageAndTouchesNothing) {
    using Operation = std::function<void(app::AppState&, RecordingMessages&)>;
    const struct {
        const char* name;
        Operation run;
    } cases[] = {
        {"Import All",
         [](app::AppState& s, RecordingMessages& m) {
             // As the window's guard shows a standard error.
             try {
                 app::ImportAll(s, m);
             } catch (const io::IoError& e) {
                 m.Error(e.what());
             }
         }},
        {"Import Data", [](app::AppState& s, RecordingMessages& m) { app::ImportData(s, m); }},
        {"Export All", [](app::AppState& s, RecordingMessages& m) { app::ExportAll(s, m); }},
        {"Export Data", [](app::AppState& s, RecordingMessages& m) { app::ExportData(s, m); }},
        {"Export Tracks", [](app::AppState& s, RecordingMessages& m) { app::ExportTracks(s, m); }},
        {"game settings export",
         [](app::AppState& s, RecordingMessages& m) { app::ExportGameSettings(s.GameDir(), s.GameSettings, m); }},
        {"Restore", [](app::AppState& s, RecordingMessages& m) { app::RestoreGameFiles(s.GameDir(), m); }},
        {"season year import", [](app::AppState& s, RecordingMessages& m) { app::ImportSeasonYear(s.GameDir(), m); }},
        {"season year export",
         [](app::AppState& s, RecordingMessages& m) { app::ExportSeasonYear(s.GameDir(), "1996", m); }},
        {"records read", [](app::AppState& s, RecordingMessages& m) { app::ReadGameRecords(s, m); }},
        {"records import", [](app::AppState& s, RecordingMessages& m) { app::ImportRecords(s, m); }},
        {"records export", [](app::AppState& s, RecordingMessages& m) { app::ExportRecords(s, m); }},
        {"switch to a season",
         [](app::AppState& s, RecordingMessages& m) { app::SwitchToSeason(s, fs::current_path(), m); }},
        {"picture export",
         [](app::AppState& s, RecordingMessages& m) {
             s.Set.Slot(1).BigImage.Assign("GP2.EXE"); // a file that is there
             app::PreparePictureExport(s, 1, false, {fs::current_path()}, m);
         }},
    };
    const SandboxGame game;
    const InFolder inside(game.Path());
    const auto files = fixtures::Snapshot(game.Path());
    for (const auto& c : cases) {
        app::AppState state = fixtures::ImportedState(game.GameDir());
        state.Config.GameDir.clear();
        state.Set.Slot(3).SetCircuit("Typed, not imported");
        const model::TrackSet before = state.Set;
        RecordingMessages messages;
        c.run(state, messages);
        EXPECT_EQ(messages.Errors(), std::vector<std::string>{app::kNoGameDirMessage}) << c.name;
        EXPECT_EQ(messages.log.size(), 1u) << c.name;
        if (std::string(c.name) != "picture export") {
            EXPECT_EQ(fixtures::Describe(state.Set), fixtures::Describe(before)) << c.name;
        }
        EXPECT_TRUE(fixtures::Snapshot(game.Path()) == files) << c.name;
    }
}

// A GP2.EXE is recognised when it is chosen, picked or typed: one of no known build is refused
// then, with its size and the known builds', and the game folder chosen before stays.
TEST(ChosenGp2Exe, AnUnknownBuildIsRefusedAtOnceAndTheOldGameStays) {
    const struct {
        const char* name;
        std::int64_t size;
        bool folder; // the folder is chosen, not the file
        bool taken;
    } cases[] = {
        {"a 12 KB file named GP2.EXE", 12288, false, false},
        {"a folder holding a 12 KB GP2.EXE", 12288, true, false},
        {"one byte more than a known build", 5707882, false, false},
        {"a known build", 5705385, false, true},
        {"a folder holding a known build", 5705385, true, true},
    };
    for (const auto& c : cases) {
        const SandboxGame old;
        const TempDir scratch;
        app::AppState state = fixtures::ImportedState(old.GameDir());
        state.ConfigPath = scratch / "config.ini";
        app::WriteConfig(state.ConfigPath, state.Config, state.Gp2Offsets);
        const std::string config = ReadText(state.ConfigPath);
        const gp2exe::TGp2Offsets offsets = state.Gp2Offsets;

        const fs::path chosenGame = scratch / "chosen";
        fs::create_directories(chosenGame);
        std::ofstream(chosenGame / "GP2.EXE").close();
        fs::resize_file(chosenGame / "GP2.EXE", static_cast<std::uintmax_t>(c.size)); // sparse
        const std::string chosen = c.folder ? chosenGame.string() : (chosenGame / "GP2.EXE").string();
        RecordingMessages messages;

        EXPECT_EQ(app::UseChosenGp2Exe(state, chosen, messages), c.taken) << c.name;

        if (c.taken) {
            EXPECT_TRUE(messages.log.empty()) << c.name;
            EXPECT_EQ(state.GameDir(), chosenGame.string() + "/") << c.name;
            EXPECT_EQ(state.Gp2Offsets, *gp2exe::OffsetsForSize(c.size)) << c.name;
            EXPECT_NE(ReadText(state.ConfigPath), config) << c.name;
            continue;
        }
        ASSERT_EQ(messages.Errors().size(), 1u) << c.name;
        const std::string error = messages.Errors()[0];
        EXPECT_NE(error.find((chosenGame / "GP2.EXE").string() + " is " + std::to_string(c.size) + " bytes long"),
                  std::string::npos)
            << c.name << ": " << error;
        for (const gp2exe::TGp2Build& build : gp2exe::KnownBuilds) {
            EXPECT_NE(error.find(std::to_string(build.Size)), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_NE(error.find("the game folder stays as it was"), std::string::npos) << c.name;
        EXPECT_EQ(state.GameDir(), old.GameDir()) << c.name;
        EXPECT_EQ(state.Gp2Offsets, offsets) << c.name;
        EXPECT_EQ(ReadText(state.ConfigPath), config) << c.name;
    }
}
