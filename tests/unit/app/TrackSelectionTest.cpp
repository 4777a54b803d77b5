/*
 * Checks how a slot takes over a track file: TrackFileNameFor decides how the name is written, and
 * TakeTrackForSlot fills the slot from the file's info block, from the table of known tracks or
 * from the slot's defaults. The outcome is read in several places: the slot itself, InfoFound and
 * InfoSlot in the state, the optional TTakenTrack, and the messages, which stay empty on success.
 * The files are written into temporary folders or come from a sandbox game. Some tests fill the
 * slot beforehand, so that a value left behind would show.
 */
#include "app/TrackSelection.h"
#include "fixtures/Fixtures.h"
#include "model/KnownTracks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;

namespace {

namespace fs = std::filesystem;

// A file with neither an info block nor the check words of any known track.
void WriteUnknownTrack(const fs::path& file) {
    // A temporary game folder starts without a circuits folder, and a file cannot be written into
    // a folder that is missing.
    fs::create_directories(file.parent_path());
    fixtures::WriteBytes(file, fixtures::TrackFileWithHead(""));
}

app::AppState StateWithGame(const std::string& gameDir) {
    app::AppState state;
    state.Config.GameDir = gameDir;
    model::ResetSlots(state.Set, true);
    return state;
}

} // namespace

TEST(TrackFileName, InsideTheGameFolderIsRelativeWithBackslashes) {
    const TempDir game;
    WriteUnknownTrack(game / "circuits/f1ct03.dat");
    EXPECT_EQ(app::TrackFileNameFor(game.GameDir(), (game / "circuits/f1ct03.dat").string()),
              "circuits\\f1ct03.dat");
    // Through a link to the game folder, the file still lies inside it.
    const TempDir other;
    // The linked path does not begin with the text of the game folder, so comparing the strings
    // alone would keep it whole; the link has to be resolved first.
    fs::create_directory_symlink(game.Path(), other / "link");
    EXPECT_EQ(app::TrackFileNameFor(game.GameDir(), (other / "link/circuits/f1ct03.dat").string()),
              "circuits\\f1ct03.dat");
}

TEST(TrackFileName, OnlyAWholeFolderPrefixMakesItRelative) {
    // These names are checked without creating any files. The game folder must match from the
    // first character on and as whole folders: /home/u/gp2x begins with the same letters as
    // /home/u/gp2 but is another folder.
    EXPECT_EQ(app::TrackFileNameFor("/home/u/gp2/", "/mnt/x/home/u/gp2/a.dat"),
              "/mnt/x/home/u/gp2/a.dat");
    EXPECT_EQ(app::TrackFileNameFor("/home/u/gp2/", "/home/u/gp2x/a.dat"), "/home/u/gp2x/a.dat");
    // The slash at the end of the game folder may be missing. With no game folder at all, as in
    // the next check, the name stays as given.
    EXPECT_EQ(app::TrackFileNameFor("/home/u/gp2", "/home/u/gp2/a.dat"), "a.dat");
    EXPECT_EQ(app::TrackFileNameFor("", "/home/u/gp2/a.dat"), "/home/u/gp2/a.dat");
}

TEST(TakeTrackForSlot, UnidentifiedFileGivesTheSlotItsDefaults) {
    const TempDir game;
    const TempDir elsewhere;
    const fs::path file = elsewhere / "mystery.dat";
    WriteUnknownTrack(file);
    app::AppState state = StateWithGame(game.GameDir());
    // Values as an earlier track would leave them. All three must go, even Japan, for which slot 2
    // has no default country to put in its place.
    state.Set.Slot(2).BigImage.Assign("big.bmp");
    state.Set.Slot(2).BigImageChecked = 1;
    state.Set.Slot(2).SetCountry("Japan");
    RecordingMessages messages;

    ASSERT_TRUE(app::TakeTrackForSlot(state, 2, file.string(), messages));

    const model::TTrackSlot& slot = state.Set.Slot(2);
    EXPECT_EQ(slot.TrackFile.Str(), file.string());
    EXPECT_EQ(slot.Circuit.Str(), "TI Circuit Aida");
    EXPECT_EQ(slot.Country.Str(), "");
    EXPECT_EQ(slot.Adjective.Str(), "");
    EXPECT_EQ(slot.Laps, 83);
    EXPECT_EQ(slot.TyreWear, 30746);
    EXPECT_EQ(model::LengthToMeters(slot.Length), 3724);
    EXPECT_EQ(slot.BigImage.Str(), "");
    EXPECT_EQ(slot.BigImageChecked, 0u);
    // The call succeeded, yet the flag stays false, which is how a caller can tell defaults from
    // information that was found.
    EXPECT_FALSE(state.InfoFound);
    EXPECT_TRUE(messages.log.empty());
}

TEST(TakeTrackForSlot, ANameLongerThanTheFieldIsRefused) {
    const TempDir game;
    const TempDir elsewhere;
    fs::path file = elsewhere.Path();
    // Each round adds 61 characters, a slash and 60 letters, until the folder alone is longer than
    // 260. The path is built from short parts because file systems limit the length of a single
    // name.
    while (file.string().size() <= 260) {
        file /= std::string(60, 'd');
    }
    file /= "long.dat";
    WriteUnknownTrack(file);
    app::AppState state = StateWithGame(game.GameDir());
    const model::TrackSet before = state.Set;
    RecordingMessages messages;

    EXPECT_FALSE(app::TakeTrackForSlot(state, 4, file.string(), messages));

    // The refusal has to come before the slot is touched, so the comparison covers the whole set.
    EXPECT_EQ(state.Set, before);
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_NE(messages.log[0].text.find("long.dat"), std::string::npos);
}

// Needs trackfile::ReadTrackInfo to identify the sandbox's tracks.
TEST(TakeTrackForSlot, GameTrackIsKeptRelativeWithItsOwnInfo) {
    const SandboxGame game;
    app::AppState state = StateWithGame(game.GameDir());
    RecordingMessages messages;

    ASSERT_TRUE(app::TakeTrackForSlot(state, 5, (game / "circuits/f1ct03.dat").string(), messages));

    const model::TTrackSlot& slot = state.Set.Slot(5);
    EXPECT_EQ(slot.TrackFile.Str(), "circuits\\f1ct03.dat");
    EXPECT_TRUE(state.InfoFound);
    // The values belong to track 3, which is what the file holds, and not to slot 5, into which it
    // goes.
    EXPECT_EQ(slot.Circuit.Str(), model::KnownTrackRow(3).Circuit);
    EXPECT_EQ(slot.Laps, model::KnownTrackRow(3).Laps);
    EXPECT_EQ(state.InfoSlot, slot);
}

// Needs trackfile::ReadTrackInfo: a block that names only circuit and country leaves the rest
// at slot 2's defaults, not at the values of the track read before it.
TEST(TakeTrackForSlot, NothingCarriesOverFromTheTrackReadBefore) {
    const SandboxGame game;
    app::AppState state = StateWithGame(game.GameDir());
    RecordingMessages messages;
    // Fills slot 2 with the values of track 3 first; without this step the check for leftovers
    // would prove nothing.
    ASSERT_TRUE(app::TakeTrackForSlot(state, 2, (game / "circuits/f1ct03.dat").string(), messages));

    const fs::path file = game / "circuits/partial.dat";
    fixtures::WriteBytes(file, fixtures::TrackFileWithHead("#GP2INFO|Name|Mystery Ring|Country|Narnia|#"));
    ASSERT_TRUE(app::TakeTrackForSlot(state, 2, file.string(), messages));

    const model::TTrackSlot& slot = state.Set.Slot(2);
    // A block with two fields still counts as found, even though the other values are defaults.
    EXPECT_TRUE(state.InfoFound);
    EXPECT_EQ(slot.TrackFile.Str(), "circuits\\partial.dat");
    EXPECT_EQ(slot.Circuit.Str(), "Mystery Ring");
    EXPECT_EQ(slot.Country.Str(), "Narnia");
    EXPECT_EQ(slot.Laps, 83);
    EXPECT_EQ(slot.TyreWear, 30746);
    EXPECT_EQ(model::LengthToMeters(slot.Length), 3724);
    EXPECT_TRUE(messages.log.empty());
}

// What the slot took is told back, for the window to show: the values an info block names (and
// which of the slot's defaults stand in for the rest), a track the game knows, or the defaults.
TEST(TakeTrackForSlot, SaysWhatTheSlotTookAndFromWhere) {
    const SandboxGame game;
    // Writes the file while the table is being built, so the files exist before the first case
    // runs, and returns the full path that the case hands to TakeTrackForSlot.
    const auto block = [&](const std::string& name, const std::string& text) {
        fixtures::WriteBytes(game / name, fixtures::TrackFileWithHead(text));
        return (game / name).string();
    };
    const model::TKnownTrack& known = model::KnownTrackRow(3);
    // A missing country is not listed among the defaulted values, as the last row shows, since
    // slot 2 has no default for it. The known track's length goes through MetersToLength and back,
    // so that any rounding by the stored unit is in the expected text too. An empty text means
    // that the row checks just the file name in the sentence.
    const struct {
        const char* name;
        std::string file;
        app::TTakenTrack::From source;
        std::vector<std::string> taken;
        std::vector<std::string> defaulted;
        std::string text;
    } cases[] = {
        {"a block naming circuit and country", block("circuits/partial.dat", "#GP2INFO|Name|Mystery Ring|Country|Narnia|#"),
         app::TTakenTrack::From::InfoBlock, {"circuit \"Mystery Ring\"", "country \"Narnia\""},
         {"laps", "length", "tyre wear"},
         "Slot 2 took circuit \"Mystery Ring\" and country \"Narnia\" from the info block of circuits\\partial.dat. "
         "The block names no laps, length or tyre wear: slot 2's defaults stand in."},
        {"a block naming every value",
         block("circuits/full.dat", "#GP2INFO|Name|Full Ring|Country|Narnia|Laps|45|Tyre|20000|LengthMeters|5000|#"),
         app::TTakenTrack::From::InfoBlock,
         {"circuit \"Full Ring\"", "country \"Narnia\"", "45 laps", "length 5000 m", "tyre wear 20000"}, {},
         "Slot 2 took circuit \"Full Ring\", country \"Narnia\", 45 laps, length 5000 m and tyre wear 20000 from the "
         "info block of circuits\\full.dat."},
        {"a track the game knows", (game / "circuits/f1ct03.dat").string(), app::TTakenTrack::From::KnownTrack,
         {"circuit \"" + std::string(known.Circuit) + "\"", "country \"" + std::string(known.Country) + "\"",
          std::to_string(known.Laps) + " laps",
          "length " + std::to_string(model::LengthToMeters(model::MetersToLength(known.LengthMeters))) + " m",
          "tyre wear " + std::to_string(known.TyreWear)},
         {}, ""},
        {"a file that says nothing", block("circuits/mystery.dat", ""), app::TTakenTrack::From::Defaults, {},
         {"circuit", "laps", "length", "tyre wear"},
         "circuits\\mystery.dat says nothing about itself (no info block Circuiteer can use, no track the game "
         "knows): slot 2 took its defaults, circuit \"TI Circuit Aida\", 83 laps, length 3724 m and tyre wear 30746, "
         "and no country."},
    };
    for (const auto& c : cases) {
        app::AppState state = StateWithGame(game.GameDir());
        RecordingMessages messages;
        app::TTakenTrack taken;
        ASSERT_TRUE(app::TakeTrackForSlot(state, 2, c.file, messages, &taken)) << c.name;
        EXPECT_EQ(taken.Source, c.source) << c.name;
        EXPECT_EQ(taken.Taken, c.taken) << c.name;
        EXPECT_EQ(taken.Defaulted, c.defaulted) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(taken.Text, c.text) << c.name;
        } else {
            EXPECT_NE(taken.Text.find("circuits\\f1ct03.dat"), std::string::npos) << c.name << ": " << taken.Text;
        }
        // The report travels through taken alone; nothing goes to the messages.
        EXPECT_TRUE(messages.log.empty()) << c.name;
    }
}
