// What each operation does with a read-only game file: a reader needs nothing but read
// permission, so it reads the file like any other and leaves it as it was, read-only (the file
// layer refuses a read-write open of a read-only file for every user, root included); only
// the target of an export is made writable, with its new content.
#include "app/CcSetupOperations.h"
#include "app/GameOperations.h"
#include "app/PitStrategyOperations.h"
#include "app/YearOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "model/KnownTracks.h"
#include "sandbox/Sandbox.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/JamCheck.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/stat.h>

using namespace circuiteer;
using circuiteer::fixtures::GameCopy;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {

// Built once, on first use, and only copied from: each test makes files read-only and may write to
// them, which must not reach the next case.
const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}

// The sandbox's track file of a slot, relative to the game folder.
std::string TrackOf(int slot) {
    // Slots run from 1 to 16 and the list from 0. The names are written with backslashes, which
    // are ordinary characters in a file name here: slot 2's "circuits\f1ct02.dat" has to become
    // "circuits/f1ct02.dat" to be found on disk.
    std::string name = sandbox::TSandboxOptions::DefaultTrackFileNames()[static_cast<std::size_t>(slot - 1)];
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::vector<std::string> AllTracks() {
    std::vector<std::string> names;
    for (int s = 1; s <= 16; ++s) {
        names.push_back(TrackOf(s));
    }
    return names;
}

// The state of a game with the sandbox's track files in its slots.
app::AppState StateFor(const GameCopy& game) {
    // The names go in as the game writes them, backslashes included. Nothing is detected, so the
    // GP2.EXE offsets are not filled: a case that exports has to call DetectGp2Version itself.
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
    for (int s = 1; s <= 16; ++s) {
        state.Set.Slot(s).TrackFile.Assign(names[static_cast<std::size_t>(s - 1)]);
    }
    return state;
}

// `prepare` may be empty and is then skipped. A name in `written` counts only if it is in
// `readOnly` too, since the test looks up just those files one by one. An empty `written` marks a
// pure reader, which is held to stricter checks: no message at all and no change anywhere in the
// folder.
struct ReadOnlyCase {
    const char* id;
    std::function<void(const GameCopy&)> prepare; // before the files are made read-only
    std::vector<std::string> readOnly;            // game files made read-only
    std::function<void(const GameCopy&, RecordingMessages&)> run; // with its own expectations
    std::vector<std::string> written;             // of readOnly, those the operation writes
};

// GoogleTest finds this by argument type and uses it to show the parameter; otherwise it would
// print the bytes of the struct.
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.id; }

const std::vector<ReadOnlyCase>& Cases() {
    static const std::vector<ReadOnlyCase> cases = {
        // The track file's own info block, and a known track without one (by its check words).
        {"TrackInfoFromABlock",
         [](const GameCopy& g) {
             // The block is laid over the first bytes of the track file, so its length does not
             // change. Its names and values alternate between bars: "Name|Imola" comes back in
             // `info` and "Laps|61" in the slot.
             io::Bytes file = io::ReadWholeFile(g / TrackOf(1));
             const std::string head = "#GP2INFO|Name|Imola|Laps|61|#";
             std::copy(head.begin(), head.end(), file.begin());
             fixtures::WriteBytes(g / TrackOf(1), file);
         },
         {TrackOf(1)},
         [](const GameCopy& g, RecordingMessages&) {
             trackfile::TGp2Info info;
             model::TTrackSlot slot;
             // Declared outside and set inside EXPECT_NO_THROW, so that an exception is reported
             // as a failure and leaves it false, which the next check reports as well.
             bool found = false;
             EXPECT_NO_THROW(found = trackfile::ReadTrackInfo(g / TrackOf(1), info, slot));
             EXPECT_TRUE(found);
             EXPECT_EQ(info.Name, "Imola");
             EXPECT_EQ(slot.Laps, 61);
         },
         {}},
        {"TrackInfoOfAKnownTrack", {}, {TrackOf(3)},
         [](const GameCopy& g, RecordingMessages&) {
             trackfile::TGp2Info info;
             model::TTrackSlot slot;
             bool found = false;
             EXPECT_NO_THROW(found = trackfile::ReadTrackInfo(g / TrackOf(3), info, slot));
             EXPECT_TRUE(found);
             EXPECT_EQ(info.Name, std::string(model::KnownTrackRow(3).Circuit));
             EXPECT_EQ(slot.Laps, model::KnownTrackRow(3).Laps);
         },
         {}},
        {"JamCheck", {}, {TrackOf(1)},
         [](const GameCopy& g, RecordingMessages&) {
             const trackfile::TJamCheckResult result = trackfile::RunJamCheck(g.GameDir(), g / TrackOf(1));
             EXPECT_TRUE(result.Passed);
             // back() on an empty list is undefined, so this has to stop the case. It leaves only
             // this lambda; the test's checks on the files still run.
             ASSERT_FALSE(result.Lines.empty());
             EXPECT_TRUE(result.Lines.back().ends_with(" OK")) << result.Lines.back();
         },
         {}},
        {"PitStrategyOfEverySlot", {}, AllTracks(),
         [](const GameCopy& g, RecordingMessages& m) {
             const app::AppState state = StateFor(g);
             // One cache object serves all sixteen slots, each with its own entry: slot s is kept
             // at s - 1.
             app::TPitStrategyCaches caches;
             for (int s = 1; s <= 16; ++s) {
                 EXPECT_TRUE(app::ReadPitStrategy(state, caches, s, m)) << s;
                 // The sandbox builds the same track again in memory and says where it put the
                 // strategy block, so the position found in the file is checked against the
                 // builder and not against the reader itself.
                 sandbox::TTrackFileLayout layout;
                 sandbox::BuildTrackFile(s, &layout);
                 EXPECT_EQ(caches.PitBlockPos[static_cast<std::size_t>(s - 1)], layout.StrategyBlock) << s;
             }
         },
         {}},
        {"CcSetupOfEverySlot", {}, AllTracks(),
         [](const GameCopy& g, RecordingMessages& m) {
             const app::AppState state = StateFor(g);
             app::TCcSetupCache cache;
             for (int s = 1; s <= 16; ++s) {
                 EXPECT_TRUE(app::ReadCcSetup(state, cache, s, m)) << s;
             }
         },
         {}},
        {"Gp2ExeRecognition", {}, {"GP2.EXE"},
         [](const GameCopy& g, RecordingMessages& m) {
             // Filled with made-up values, so that a match with the known build's offsets can only
             // come from the detection.
             gp2exe::TGp2Offsets offsets{1, 2, 3, 4, 5};
             EXPECT_TRUE(gp2exe::DetectGp2Version(g.GameDir(), offsets, m).Recognised);
             EXPECT_EQ(offsets, *gp2exe::OffsetsForSize(5707881));
         },
         {}},
        {"SeasonYearImport", {}, {"GP2.EXE"},
         [](const GameCopy& g, RecordingMessages& m) { EXPECT_EQ(app::ImportSeasonYear(g.GameDir(), m), "1994"); },
         {}},
        {"Gp2DataImport", {}, {"GP2.EXE"},
         [](const GameCopy& g, RecordingMessages& m) {
             model::TrackSet set;
             EXPECT_TRUE(gp2exe::ImportGp2Data(g.GameDir(), set, m));
             EXPECT_EQ(set.Slot(1).Laps, model::KnownTrackRow(1).Laps);
         },
         {}},
        // Export Data makes the executable writable again, as the game's "archive only" step did.
        {"Gp2DataImportThenExport", {}, {"GP2.EXE"},
         [](const GameCopy& g, RecordingMessages& m) {
             app::AppState state = StateFor(g);
             ASSERT_TRUE(gp2exe::ImportGp2Data(g.GameDir(), state.Set, m));
             // Gives the export something to write. With the imported laps left alone the
             // executable would already hold everything, and the test expects its content to
             // differ afterwards.
             state.Set.Slot(1).Laps = 3;
             // Fills the offsets before ExportData needs them, since StateFor leaves them unset.
             gp2exe::DetectGp2Version(g.GameDir(), state.Gp2Offsets, m);
             EXPECT_TRUE(app::ExportData(state, m).Written);
         },
         {"GP2.EXE"}},
    };
    return cases;
}

struct FileState {
    io::Bytes content;
    // The word struct is needed because stat is also the name of a function.
    struct stat st {};
};

// Reading the content may move the file's access time, so the test compares only the mode and the
// time of last modification.
FileState StateOf(const std::filesystem::path& file) {
    FileState state;
    state.content = io::ReadWholeFile(file);
    EXPECT_EQ(::stat(file.c_str(), &state.st), 0) << file;
    return state;
}

} // namespace

class ReadOnlyFile : public ::testing::TestWithParam<ReadOnlyCase> {};

// The files are prepared, made read-only and recorded, in that order, before the operation runs.
// Afterwards each one is either an export target, writable and with new content, or unchanged in
// mode, time and bytes.
TEST_P(ReadOnlyFile, IsReadAndStaysAsItWasUnlessItIsTheExportsTarget) {
    const ReadOnlyCase& c = GetParam();
    GameCopy game(Template().Path());
    if (c.prepare) {
        c.prepare(game);
    }
    std::map<std::string, FileState> before;
    for (const std::string& name : c.readOnly) {
        // Made read-only before its state is taken, so the recorded mode is the read-only one that
        // has to survive.
        io::SetReadOnly(game / name);
        before[name] = StateOf(game / name);
    }
    // Covers the whole folder, not just the files of the case, and is taken after `prepare` so
    // that its changes are not blamed on the operation.
    const auto everything = fixtures::DigestSnapshot(game.Path());

    RecordingMessages messages;
    c.run(game, messages);
    std::string shown;
    for (const std::string& text : messages.Texts()) {
        shown += text + "\n";
    }
    // An export may report what it wrote, so there only errors count; a reader has to say nothing.
    if (c.written.empty()) {
        EXPECT_TRUE(messages.log.empty()) << shown; // read quietly
    } else {
        EXPECT_TRUE(messages.Errors().empty()) << shown;
    }

    for (const auto& [name, was] : before) {
        const FileState now = StateOf(game / name);
        // A target of the export is done after its own two checks: the ones below would demand
        // that its mode, time and content had stayed.
        if (std::find(c.written.begin(), c.written.end(), name) != c.written.end()) {
            EXPECT_FALSE(io::IsReadOnly(game / name)) << name;
            EXPECT_FALSE(now.content == was.content) << name;
            continue;
        }
        EXPECT_TRUE(io::IsReadOnly(game / name)) << name;
        EXPECT_EQ(now.st.st_mode, was.st.st_mode) << name;
        EXPECT_EQ(now.st.st_mtim.tv_sec, was.st.st_mtim.tv_sec) << name;
        // The nanoseconds catch a file rewritten with the same content within the same second.
        EXPECT_EQ(now.st.st_mtim.tv_nsec, was.st.st_mtim.tv_nsec) << name;
        EXPECT_TRUE(now.content == was.content) << name;
    }
    // Also catches anything left beside the read-only files, such as a new backup folder.
    if (c.written.empty()) {
        EXPECT_EQ(fixtures::DigestSnapshot(game.Path()), everything); // a reader writes nothing
    }
}

// The id becomes part of the test's name, so GoogleTest needs each to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(EveryOperation, ReadOnlyFile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.id); });
