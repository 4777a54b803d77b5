#include "app/TrackSet.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "trackfile/TrackCopy.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

namespace {

struct Game {
    SandboxGame sandbox;
    gp2exe::Gp2TrackFileList files = sandbox::TSandboxOptions::DefaultTrackFileNames();
    app::TrackSet set;

    std::filesystem::path File(int slot) const {
        return sandbox / ("circuits/f1ct" + std::string(slot < 10 ? "0" : "") + std::to_string(slot) + ".dat");
    }
    io::Bytes Content(int slot) const { return io::ReadWholeFile(File(slot)); }
};

std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ExportTrackFiles, CopiesInSlotOrderSoSwappedSourcesEndAlike) {
    Game g;
    const io::Bytes original2 = g.Content(2);
    g.set.Slot(1).TrackFile.Assign("circuits\\f1ct02.dat");
    g.set.Slot(2).TrackFile.Assign("circuits\\F1CT01.DAT"); // any case
    g.set.Slot(3).TrackFile.Assign("circuits\\f1ct03.dat"); // onto itself
    const io::Bytes original3 = g.Content(3);
    RecordingMessages messages;
    EXPECT_EQ(trackfile::ExportTrackFiles(g.sandbox.GameDir(), g.files, g.set, messages), 3);
    EXPECT_TRUE(messages.log.empty());
    EXPECT_TRUE(g.Content(1) == original2);
    EXPECT_TRUE(g.Content(2) == original2); // slot 2 got what slot 1 had just been given
    EXPECT_TRUE(g.Content(3) == original3);
}

TEST(ExportTrackFiles, TakesCompletePathsAsTheyAreAndOthersUnderTheGameDirectory) {
    Game g;
    TempDir elsewhere;
    WriteBytes(elsewhere / "zandvoort.dat", BytesOf("track from a pack"));
    WriteBytes(g.sandbox / "mytracks/monza68.dat", BytesOf("Monza 1968"));
    g.set.Slot(4).TrackFile.Assign((elsewhere / "zandvoort.dat").string());
    g.set.Slot(5).TrackFile.Assign("mytracks\\monza68.dat");
    RecordingMessages messages;
    EXPECT_EQ(trackfile::ExportTrackFiles(g.sandbox.GameDir(), g.files, g.set, messages), 2);
    EXPECT_EQ(g.Content(4), BytesOf("track from a pack"));
    EXPECT_EQ(g.Content(5), BytesOf("Monza 1968"));
}

TEST(ExportTrackFiles, ReadOnlyFilesAreReplacedAndSourcesMadeWritable) {
    Game g;
    WriteBytes(g.sandbox / "new.dat", BytesOf("new"));
    io::SetReadOnly(g.sandbox / "new.dat");
    io::SetReadOnly(g.File(6));
    g.set.Slot(6).TrackFile.Assign("new.dat");
    RecordingMessages messages;
    EXPECT_EQ(trackfile::ExportTrackFiles(g.sandbox.GameDir(), g.files, g.set, messages), 1);
    EXPECT_EQ(g.Content(6), BytesOf("new"));
    EXPECT_FALSE(io::IsReadOnly(g.sandbox / "new.dat"));
}

TEST(ExportTrackFiles, SkipsWhatCannotBeCopiedAndNeverWritesOutsideTheGame) {
    Game g;
    TempDir outside;
    WriteBytes(outside / "victim.dat", BytesOf("keep me"));
    WriteBytes(g.sandbox / "src.dat", BytesOf("src"));
    g.files[0] = "";                                  // list not read: the game folder itself
    g.files[1] = "..\\..\\" + (outside / "victim.dat").string();
    g.files[2] = (outside / "victim.dat").string();   // absolute
    g.files[3] = "nofolder\\f1ct04.dat";              // destination folder missing
    for (int n = 1; n <= 5; ++n) {
        g.set.Slot(n).TrackFile.Assign("src.dat");
    }
    g.set.Slot(5).TrackFile.Assign("missing.dat");     // source missing
    const std::vector<std::string> before = Listing(g.sandbox.Path());
    RecordingMessages messages;
    EXPECT_EQ(trackfile::ExportTrackFiles(g.sandbox.GameDir(), g.files, g.set, messages), 0);
    EXPECT_TRUE(messages.log.empty());
    EXPECT_EQ(io::ReadWholeFile(outside / "victim.dat"), BytesOf("keep me"));
    EXPECT_EQ(Listing(g.sandbox.Path()), before); // nothing written, no temporary file left
}

TEST(ExportTrackFiles, NeverTouchesTheCurrentDirectory) {
    Game g;
    TempDir cwd;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(cwd.Path());
    g.set.Slot(1).TrackFile.Assign("circuits\\f1ct02.dat");
    RecordingMessages messages;
    EXPECT_EQ(trackfile::ExportTrackFiles(g.sandbox.GameDir(), g.files, g.set, messages), 1);
    std::filesystem::current_path(old);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.Path()));
}

TEST(ExportTrackFiles, AFailedCopyIsReportedAndLeavesTheGameFile) {
    Game g;
    const io::Bytes original = g.Content(7);
    g.set.Slot(7).TrackFile.Assign("circuits\\f1ct08.dat");
    io::SetReplaceHookForTesting([](const std::filesystem::path&) { throw io::IoError::DiskFull(); });
    RecordingMessages messages;
    const int count = trackfile::ExportTrackFiles(g.sandbox.GameDir(), g.files, g.set, messages);
    io::SetReplaceHookForTesting(nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File copy error : Something went wrong"});
    EXPECT_TRUE(g.Content(7) == original);
}
