/*
 * Runs the track export on a sandbox game folder and checks the files, the count and the message
 * it leaves behind. A test names the source files in the track set and, where it needs other
 * destinations, changes the game's file list; Export then builds a fresh application state from
 * both and runs the same operation as the menu. The rule behind most tests is all or nothing: if
 * one slot cannot be written, no slot is, and the game folder stays as it was. Sources may lie
 * anywhere, destinations only inside the game folder.
 */
#include "app/GameOperations.h"
#include "model/TrackSet.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/Transaction.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "trackfile/TrackCopy.h"
#include "sandbox/Sandbox.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {

// A track file that opens with `text`, so each one differs.
io::Bytes TrackBytes(const std::string& text) {
    // The length stays that of a built track file, which keeps the result within the sizes an
    // export accepts. The text must not be longer than that file, as std::copy checks no bounds.
    io::Bytes bytes = sandbox::BuildTrackFile(1);
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

struct Game {
    SandboxGame sandbox;
    // The destinations, with slot n at index n - 1. Tests change entries here to send a slot
    // somewhere else.
    gp2exe::Gp2TrackFileList files = sandbox::TSandboxOptions::DefaultTrackFileNames();
    model::TrackSet set;

    std::filesystem::path File(int slot) const {
        return sandbox / ("circuits/f1ct" + std::string(slot < 10 ? "0" : "") + std::to_string(slot) + ".dat");
    }
    io::Bytes Content(int slot) const { return io::ReadWholeFile(File(slot)); }

    // Export Tracks as the menu runs it.
    int Export(RecordingMessages& messages) const {
        // The state is put together anew on each call from copies, so an export cannot change the
        // list or the set a test goes on to use.
        app::AppState state;
        state.Config.GameDir = sandbox.GameDir();
        state.Gp2TrackFiles = files;
        state.Set = set;
        return app::ExportTracks(state, messages).TracksExported;
    }
};

} // namespace

TEST(ExportTrackFiles, CopiesInSlotOrderSoSwappedSourcesEndAlike) {
    Game g;
    const io::Bytes original2 = g.Content(2);
    // Slot 1 takes file 2 and slot 2 takes file 1. As slot 1 goes first, file 1 already holds
    // track 2 when slot 2's turn comes, and both end with track 2. All three slots count as
    // exported, though only slot 1's file is listed as written.
    g.set.Slot(1).TrackFile.Assign("circuits\\f1ct02.dat");
    g.set.Slot(2).TrackFile.Assign("circuits\\F1CT01.DAT"); // any case
    g.set.Slot(3).TrackFile.Assign("circuits\\f1ct03.dat"); // onto itself
    const io::Bytes original3 = g.Content(3);
    RecordingMessages messages;
    EXPECT_EQ(g.Export(messages), 3);
    ASSERT_EQ(messages.log.size(), 1u);
    // The report names each file written and where it came from; slots 2 and 3 already held theirs.
    EXPECT_EQ(messages.log[0].text, "3/16 tracks exported ok\n\rSkipped: slots 4-16 (no track file)\n\rWritten:\n\r"
                                    "  circuits\\f1ct01.dat \u2190 circuits\\f1ct02.dat");
    EXPECT_TRUE(g.Content(1) == original2);
    EXPECT_TRUE(g.Content(2) == original2); // slot 2 got what slot 1 had just been given
    EXPECT_TRUE(g.Content(3) == original3);
}

TEST(ExportTrackFiles, TakesCompletePathsAsTheyAreAndOthersUnderTheGameDirectory) {
    Game g;
    TempDir elsewhere;
    WriteBytes(elsewhere / "zandvoort.dat", TrackBytes("track from a pack"));
    WriteBytes(g.sandbox / "mytracks/monza68.dat", TrackBytes("Monza 1968"));
    // A complete path is used as it stands, even outside the game folder, while the name for slot
    // 5 is looked up under the game folder with its backslash read as a folder separator.
    g.set.Slot(4).TrackFile.Assign((elsewhere / "zandvoort.dat").string());
    g.set.Slot(5).TrackFile.Assign("mytracks\\monza68.dat");
    RecordingMessages messages;
    EXPECT_EQ(g.Export(messages), 2);
    EXPECT_EQ(g.Content(4), TrackBytes("track from a pack"));
    EXPECT_EQ(g.Content(5), TrackBytes("Monza 1968"));
}

TEST(ExportTrackFiles, ReadOnlyGameFilesAreReplacedAndSourcesNeverTouched) {
    Game g;
    WriteBytes(g.sandbox / "new.dat", TrackBytes("new"));
    // Source and destination are both read-only: the destination must still be replaced, and the
    // source must keep its flag afterwards.
    io::SetReadOnly(g.sandbox / "new.dat");
    io::SetReadOnly(g.File(6));
    g.set.Slot(6).TrackFile.Assign("new.dat");
    RecordingMessages messages;
    EXPECT_EQ(g.Export(messages), 1);
    EXPECT_EQ(g.Content(6), TrackBytes("new"));
    EXPECT_TRUE(io::IsReadOnly(g.sandbox / "new.dat"));
}

TEST(ExportTrackFiles, KeepsTheGamesTrackOnlyWhereASlotNamesNone) {
    Game g;
    WriteBytes(g.sandbox / "src.dat", TrackBytes("src"));
    g.set.Slot(5).TrackFile.Assign("src.dat");
    RecordingMessages messages;
    EXPECT_EQ(g.Export(messages), 1);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"1/16 tracks exported ok\n\rSkipped: slots 1-4, 6-16 (no track file)\n\r"
                                                         "Written:\n\r  circuits\\f1ct05.dat \u2190 src.dat"});
    EXPECT_EQ(g.Content(5), TrackBytes("src"));
}

TEST(ExportTrackFiles, RefusesASeasonItCannotWriteWholeAndNamesEverySlot) {
    Game g;
    WriteBytes(g.sandbox / "src.dat", TrackBytes("src"));
    WriteBytes(g.sandbox / "short.dat", BytesOf("too short"));
    g.files[0] = "";                     // list not read
    g.files[3] = "nofolder\\f1ct04.dat"; // destination folder missing
    for (int n = 1; n <= 6; ++n) {
        g.set.Slot(n).TrackFile.Assign("src.dat");
    }
    // These three lines replace names the loop has just given, so they have to come after it. Slot
    // 5 keeps src.dat and has nothing wrong with it, yet it is not written either, because other
    // slots are refused.
    g.set.Slot(2).TrackFile.Assign("missing.dat"); // source missing
    g.set.Slot(3).TrackFile.Assign("");            // none: the game's own stays
    g.set.Slot(6).TrackFile.Assign("short.dat");
    // Taken after the test's own files are in place, so that any difference later comes from the
    // export.
    const auto before = fixtures::Snapshot(g.sandbox.Path());
    RecordingMessages messages;
    EXPECT_EQ(g.Export(messages), 0);
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error);
    EXPECT_EQ(messages.log[0].text,
              "Slot 1: the game's track file list was not read, so src.dat has nowhere to go.\n\r"
              "Slot 2: missing.dat not found.\n\r"
              "Slot 4: the game's file nofolder\\f1ct04.dat cannot be created.\n\r"
              "Slot 6: " + (g.sandbox / "short.dat").string() + " is 9 bytes long; the game loads a track file of "
              "4100 to 62000 bytes.\n\rNothing was written.");
    EXPECT_TRUE(fixtures::Snapshot(g.sandbox.Path()) == before);
}

TEST(ExportTrackFiles, NeverWritesOutsideTheGameFolder) {
    TempDir outside;
    WriteBytes(outside / "victim.dat", TrackBytes("keep me"));
    // Gives the linked folder of the last case a real place to lead to. A write through the link
    // would succeed and leave a file here, which the check for an empty folder would catch.
    std::filesystem::create_directories(outside / "circuits");
    struct Case {
        const char* name;
        std::function<void(Game&)> arrange;
    };
    const std::vector<Case> cases = {
        {"dot-dot name", [&](Game& g) { g.files[1] = "..\\..\\" + (outside / "victim.dat").string(); }},
        {"absolute name", [&](Game& g) { g.files[1] = (outside / "victim.dat").string(); }},
        {"file linked out", [&](Game& g) {
             std::filesystem::remove(g.File(2));
             std::filesystem::create_symlink(outside / "victim.dat", g.File(2));
         }},
        {"folder linked out", [&](Game& g) {
             std::filesystem::rename(g.sandbox / "circuits", g.sandbox / "old");
             std::filesystem::create_symlink(outside / "circuits", g.sandbox / "circuits");
         }},
    };
    for (const Case& c : cases) {
        Game g;
        c.arrange(g);
        WriteBytes(g.sandbox / "src.dat", TrackBytes("src"));
        // Slot 1 has a good destination in the first three cases, which shows that one slot
        // leading outside holds back the others too.
        g.set.Slot(1).TrackFile.Assign("src.dat");
        g.set.Slot(2).TrackFile.Assign("src.dat");
        const auto before = fixtures::Snapshot(g.sandbox.Path());
        RecordingMessages messages;
        EXPECT_EQ(g.Export(messages), 0) << c.name;
        ASSERT_EQ(messages.log.size(), 1u) << c.name;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        EXPECT_NE(messages.log[0].text.find("Slot 2: "), std::string::npos) << c.name << ": " << messages.log[0].text;
        EXPECT_EQ(io::ReadWholeFile(outside / "victim.dat"), TrackBytes("keep me")) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(outside / "circuits")) << c.name;
        EXPECT_TRUE(fixtures::Snapshot(g.sandbox.Path()) == before) << c.name; // slot 1 neither
    }
}

TEST(ExportTrackFiles, NeverTouchesTheCurrentDirectory) {
    Game g;
    TempDir cwd;
    const std::filesystem::path old = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is put back before the last check.
    // The check in between is an EXPECT, because a failing ASSERT would leave the test before that
    // happens.
    std::filesystem::current_path(cwd.Path());
    g.set.Slot(1).TrackFile.Assign("circuits\\f1ct02.dat");
    RecordingMessages messages;
    EXPECT_EQ(g.Export(messages), 1);
    std::filesystem::current_path(old);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.Path()));
}

TEST(ExportTrackFiles, AFailedCopyIsReportedAndLeavesTheGameFile) {
    Game g;
    const io::Bytes original = g.Content(7);
    g.set.Slot(7).TrackFile.Assign("circuits\\f1ct08.dat");
    // The backup's write is step 1, the copy's write step 3.
    io::SetFaultPointForTesting(io::TFaultPoint{3, io::FaultAction::Fail});
    RecordingMessages messages;
    const int count = g.Export(messages);
    io::SetFaultPointForTesting(std::nullopt);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File copy error : Something went wrong\n\rI/O error 5: " +
                                                         g.File(7).string()});
    EXPECT_TRUE(g.Content(7) == original);
    // The backup had been written by the time the copy failed, so its absence shows that the steps
    // already done were undone too.
    EXPECT_FALSE(std::filesystem::exists(g.sandbox / "CIRCBACK"/ "circuits" / "f1ct07.dat"));
}
