// The track library: downloads read in every layout players meet, their tracks and JAMs found,
// installed as one change of the library, refused whole on bad input, and raced: Export All
// brings a library track's JAMs and Restore takes them out again.
#include "library/Download.h"
#include "library/TrackLibrary.h"

#include "app/GameOperations.h"
#include "app/SeasonOperations.h"
#include "fixtures/Fixtures.h"
#include "io/Archive.h"
#include "io/CheckWords.h"
#include "io/Errors.h"
#include "io/Transaction.h"
#include "sandbox/Sandbox.h"
#include "season/Pack.h"
#include "unit/season/PackTestSupport.h"

#include <gtest/gtest.h>

namespace circuiteer::library {
namespace {

using fixtures::BytesOf;
using fixtures::ErrorOf;
using fixtures::RecordingMessages;
using fixtures::TempDir;
using season::testing::TZipEntry;
using season::testing::Zip;

// The JAM names every built track lists unless told otherwise, in the game's backslash spelling.
// The order matters: the tests pack entries 0 to 2 into downloads and leave entry 3, which the
// sandbox game already holds, to be found there.
const std::vector<std::string> kJams = {"gamejams\\phxjams\\phxtrk1.jam", "gamejams\\phxjams\\phxtrk2.jam",
                                        "gamejams\\phxjams\\phxbgnd.jam", "gamejams\\pitcrew.jam"};

// Each variant must give different bytes: the tests tell a changed version of the track from the
// same one by its content alone, as with Track() against Track(1).
io::Bytes Track(int variant = 0, const std::vector<std::string>& jams = kJams) {
    return sandbox::BuildCustomTrack(5, "Phoenix Sandbox", "USA", jams, variant);
}

// The content is built from the name given, so a test can recompute the expected bytes from the
// same kJams entry wherever the file ended up.
io::Bytes Jam(const std::string& name) { return sandbox::BuildJamFile(name); }

// A sandbox game (it has gamejams\pitcrew.jam, no phxjams), a library and a work folder.
struct World {
    // Members are built in this order, and the library takes its folder from work, so work has to
    // stay declared before it.
    fixtures::SandboxGame game;
    TempDir work;
    fixtures::LibraryAt library{work / "library"};

    // The name may hold folders, such as again/phx.zip, since the parents are made first. A second
    // write under the same name replaces the first, which the loop over bad archives relies on.
    std::filesystem::path Write(const std::string& name, const io::Bytes& bytes) const {
        const std::filesystem::path path = work / name;
        std::filesystem::create_directories(path.parent_path());
        fixtures::WriteBytes(path, bytes);
        return path;
    }
    // Looks for JAMs in this world's game and installs into the library that is current.
    // ListTracks and TracksDir take no folder either, so a LibraryAt built later in a test moves
    // all of them together.
    TAddResult Add(const std::vector<std::filesystem::path>& paths, RecordingMessages& messages,
                   TAddOptions options = {}) const {
        return AddTracks(paths, game.GameDir(), messages, options);
    }
};

// One track with the same three JAMs is packed seven ways, and each must end in the same four JAM
// results. Only the spelling of the entry and the presence of a readme differ between the cases.
TEST(TrackDownload, EveryLayoutGivesTheTrackItsJamsAndItsReadme) {
    World w;
    const io::Bytes form = BytesOf("Title: Phoenix\r\n");
    // Stops at three so that pitcrew.jam is in no download and has to come from the game.
    const auto jamEntries = [&](const std::string& prefix, bool flat) {
        std::vector<TZipEntry> entries;
        for (std::size_t j = 0; j < 3; ++j) {
            std::string path = kJams[j];
            // The slashes are turned first because the flat form cuts at the last forward slash:
            // gamejams/phxjams/phxtrk1.jam becomes phxtrk1.jam. The content still comes from the
            // backslash name, so it is the same in both layouts.
            std::replace(path.begin(), path.end(), '\\', '/');
            entries.push_back(TZipEntry::File(prefix + (flat ? path.substr(path.rfind('/') + 1) : path), Jam(kJams[j])));
        }
        return entries;
    };
    // The readme is stored as GP2FORM.TXT here and in lower case in the unpacked folder, so
    // finding it cannot hang on the case of its name.
    const auto zip = [&](const std::string& prefix, bool flat, const std::string& trackName) {
        std::vector<TZipEntry> entries = jamEntries(prefix, flat);
        entries.push_back(TZipEntry::File(prefix + trackName, Track()));
        entries.push_back(TZipEntry::File(prefix + "GP2FORM.TXT", form));
        return Zip(entries);
    };
    // An unpacked download: a folder of its own.
    const std::filesystem::path folder = w.work / "unpacked";
    for (const TZipEntry& e : jamEntries("", false)) {
        w.Write("unpacked/" + e.Name, e.Content);
    }
    w.Write("unpacked/circuits/Phoenix_1997.DAT", Track());
    w.Write("unpacked/gp2form.txt", form);
    // A lone track file, its JAMs beside it in the flat layout.
    for (const TZipEntry& e : jamEntries("", true)) {
        w.Write("lone/" + e.Name, e.Content);
    }
    // The source handed over is the track file itself, not its folder, so the JAMs and the readme
    // have to be found by looking beside it.
    const std::filesystem::path lone = w.Write("lone/phx.dat", Track());
    w.Write("lone/readme.txt", form);

    // Owns the bytes that sevenEntries points into. It has to be filled completely before the
    // first address is taken, as a later emplace_back could move the elements and leave the
    // pointers dangling.
    std::vector<std::pair<std::string, io::Bytes>> sevenFiles;
    for (const TZipEntry& e : jamEntries("", true)) {
        sevenFiles.emplace_back(e.Name, e.Content);
    }
    sevenFiles.emplace_back("phx.dat", Track());
    std::vector<std::pair<std::string, const io::Bytes*>> sevenEntries;
    // Bound by reference, so the address taken is that of the element in sevenFiles and not of a
    // copy that ends with each turn of the loop.
    for (const auto& [name, content] : sevenFiles) {
        sevenEntries.emplace_back(name, &content);
    }

    // entry is the path expected back from the search, in the download's own spelling except that
    // a leading ./ is dropped; readme says whether one must be found.
    struct Case {
        const char* what;
        std::filesystem::path source;
        const char* entry;
        bool readme;
    };
    const std::vector<Case> cases = {
        {"flat zip", w.Write("flat.zip", zip("", true, "phx.dat")), "phx.dat", true},
        {"game tree under one top folder", w.Write("tree.zip", zip("Phoenix 1997/", false, "circuits/f1ct14_Phx.dat")),
         "Phoenix 1997/circuits/f1ct14_Phx.dat", true},
        {"game tree at the root, names in other case",
         w.Write("root.zip", [&] {
             std::vector<TZipEntry> entries = jamEntries("", false);
             for (TZipEntry& e : entries) {
                 // Only the names change: gamejams/phxjams/phxtrk1.jam is stored as
                 // GAMEJAMS/PHXJAMS/PHXTRK1.JAM with the same bytes. The track still names it in
                 // lower case, so the match has to ignore case while the reported entry stays in
                 // capitals.
                 std::transform(e.Name.begin(), e.Name.end(), e.Name.begin(), ::toupper);
             }
             entries.push_back(TZipEntry::File("CIRCUITS/PHX.DAT", Track()));
             return Zip(entries);
         }()),
         "CIRCUITS/PHX.DAT", false},
        {"game tree under ./ and a JAM of the same file name elsewhere",
         w.Write("dot.zip", [&] {
             std::vector<TZipEntry> entries = jamEntries("./Phoenix 1997/", false);
             entries.push_back(TZipEntry::File("./Phoenix 1997/circuits/phx.dat", Track()));
             // A decoy: its file name fits the first JAM but its folder does not. The entry with
             // the full path the track names must win, without the two being called ambiguous; the
             // content check below would show the word another if the decoy were taken.
             entries.push_back(TZipEntry::File("./Phoenix 1997/gamejams/other/phxtrk1.jam", BytesOf("another")));
             return Zip(entries);
         }()),
         "Phoenix 1997/circuits/phx.dat", false},
        {"7z, flat, named .bin", w.Write("download.bin", io::WriteArchive(sevenEntries, io::ArchiveFormat::SevenZip)),
         "phx.dat", false},
        {"unpacked folder", folder, "circuits/Phoenix_1997.DAT", true},
        {"lone track file", lone, "phx.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDownload download = ReadDownload(c.source);
        const TFoundTracks found = FindTracks(download, w.game.GameDir());
        // The text after the assertion is evaluated only when it fails, so front is not called on
        // an empty list.
        ASSERT_TRUE(found.Problems.empty()) << found.Problems.front();
        ASSERT_EQ(found.Tracks.size(), 1u);
        const TDownloadTrack& track = found.Tracks.front();
        EXPECT_EQ(track.Entry, c.entry);
        EXPECT_EQ(track.Info.Name, "Phoenix Sandbox");
        // An ASSERT, not an EXPECT, because the lines below index the list. The JAMs come in the
        // order the track names them, which is why index j can be compared with kJams[j].
        ASSERT_EQ(track.Jams.size(), 4u);
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(track.Jams[j].Source, JamSource::Download) << kJams[j];
            EXPECT_EQ(track.Jams[j].Content, Jam(kJams[j])) << kJams[j];
        }
        EXPECT_EQ(track.Jams[3].Source, JamSource::Game); // the game's own pitcrew.jam
        EXPECT_EQ(found.Readmes.empty(), !c.readme);
    }
}

// One archive holds three track files, one shared JAM and three files that no track uses. The
// single phxtrk1.jam serves all three tracks, and with pitcrew.jam in the game that leaves 2 of
// the 4 names missing.
TEST(TrackDownload, VariantsNestedArchivesProgramsAndMissingJamsAreToldApart) {
    World w;
    const std::filesystem::path zip = w.Write(
        "variants.zip",
        Zip({TZipEntry::File("phx_dry.dat", Track(0)), TZipEntry::File("phx_wet.dat", Track(1)),
             TZipEntry::File("wet/phx_dry.dat", Track(2)), TZipEntry::File("phxtrk1.jam", Jam(kJams[0])),
             TZipEntry::File("tools/trackedit.exe", BytesOf("MZ program")), TZipEntry::File("more.zip", BytesOf("PK")),
             TZipEntry::File("shots/phx.bmp", BytesOf("BM picture"))}));
    RecordingMessages messages;
    const TAddResult result = w.Add({zip}, messages);
    ASSERT_EQ(result.Tracks.size(), 3u);
    EXPECT_EQ(result.Tracks[0].Name, "phx_dry");
    EXPECT_EQ(result.Tracks[1].Name, "phx_wet");
    EXPECT_EQ(result.Tracks[2].Name, "phx_dry-2"); // named after its file, made unique
    for (const char* said : {"tools/trackedit.exe (a program)", "more.zip (a nested archive)", "Not used by any track: shots/phx.bmp",
                             "2 of 4 JAMs are in neither the archive nor the game: gamejams\\phxjams\\phxtrk2.jam, "
                             "gamejams\\phxjams\\phxbgnd.jam"}) {
        EXPECT_NE(result.Report.find(said), std::string::npos) << said << "\n" << result.Report;
    }
    const std::vector<TLibraryTrack> tracks = ListTracks();
    ASSERT_EQ(tracks.size(), 3u);
    // Asks the installed track rather than the download, and must come to the same two names as
    // the report: a JAM counts as present if the library folder or the game has it.
    EXPECT_EQ(MissingJams(tracks[0], w.game.GameDir()),
              (std::vector<std::string>{kJams[1], kJams[2]}));
    // The program and the nested archive were never unpacked anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TracksDir())) {
        EXPECT_NE(entry.path().extension(), ".exe");
        EXPECT_NE(entry.path().extension(), ".zip");
    }
}

// Shows the three sources side by side: the same bytes in the game give Game, other bytes
// GameDiffers, no such file Download. Only the first of these is left out of the library folder.
TEST(TrackDownload, AJamTheGameHasIsKeptOnlyWhenItDiffers) {
    World w;
    fixtures::WriteBytes(w.game / "gamejams/phxjams/phxtrk1.jam", Jam(kJams[0]));  // the same
    fixtures::WriteBytes(w.game / "gamejams/phxjams/phxtrk2.jam", BytesOf("other")); // another
    const std::filesystem::path zip = w.Write(
        "phx.zip", Zip({TZipEntry::File("phx.dat", Track()), TZipEntry::File("phxtrk1.jam", Jam(kJams[0])),
                        TZipEntry::File("phxtrk2.jam", Jam(kJams[1])), TZipEntry::File("phxbgnd.jam", Jam(kJams[2]))}));
    const TFoundTracks found = FindTracks(ReadDownload(zip), w.game.GameDir());
    ASSERT_EQ(found.Tracks.size(), 1u);
    const auto& jams = found.Tracks[0].Jams;
    EXPECT_EQ(jams[0].Source, JamSource::Game);
    EXPECT_EQ(jams[1].Source, JamSource::GameDiffers);
    EXPECT_EQ(jams[2].Source, JamSource::Download);
    RecordingMessages messages;
    w.Add({zip}, messages);
    // The folder is named after phx.dat, and inside it the JAMs lie at the paths they have in the
    // game, although the zip was flat.
    const std::filesystem::path folder = TracksDir() / "phx";
    EXPECT_FALSE(std::filesystem::exists(folder / "gamejams/phxjams/phxtrk1.jam"));
    EXPECT_TRUE(std::filesystem::exists(folder / "gamejams/phxjams/phxtrk2.jam"));
    EXPECT_TRUE(std::filesystem::exists(folder / "gamejams/phxjams/phxbgnd.jam"));
}

// Each case adds a good archive together with a bad one. The error must name the bad archive and
// the reason, and the good one must leave no trace, so everything is checked before the first
// write.
TEST(TrackDownload, BadDownloadsAreRefusedNamingArchiveAndEntryAndNothingIsWritten) {
    World w;
    const io::Bytes good = Zip({TZipEntry::File("phx.dat", Track()), TZipEntry::File("phxtrk1.jam", Jam(kJams[0]))});
    // Puts a valid track in front of the bad entries, so that the refusal is for the entry under
    // test and not for a download without a track.
    const auto with = [](std::vector<TZipEntry> entries) {
        entries.insert(entries.begin(), TZipEntry::File("phx.dat", Track()));
        return Zip(entries);
    };
    io::Bytes big = Track();
    // Pads with zeros at offset 5000 up to exactly 62001 bytes, one past the limit: a track of
    // 20000 bytes would get 42001 of them. The count is unsigned, so the built track must not be
    // longer than 62001 bytes itself.
    big.insert(big.begin() + 5000, 62001 - big.size(), 0);
    // Has to follow the padding, which changes the bytes the check words are computed from. With
    // them right, the length is what is left to refuse.
    io::SetCheckWords(big);
    struct Case {
        const char* what;
        io::Bytes archive;
        const char* named;
    };
    // The last column is a piece of the error that must appear, mostly with the entry's name in
    // it, so a case refused for some other reason fails.
    const std::vector<Case> cases = {
        {"no track file", Zip({TZipEntry::File("readme.txt", BytesOf("hello"))}), "holds no track file"},
        {"a name that climbs out", with({TZipEntry::File("../x.jam", BytesOf("x"))}), "'../x.jam' is a name that climbs out"},
        {"an absolute name", with({TZipEntry::File("/x.jam", BytesOf("x"))}), "'/x.jam' is an absolute name"},
        {"a file named \".\"", with({TZipEntry::File("./.", BytesOf("x"))}), "'./.' is a name that names no file"},
        {"a drive letter", with({TZipEntry::File("C:\\x.jam", BytesOf("x"))}), "drive letter"},
        {"a link", with({TZipEntry::Link("phxtrk2.jam", "/etc/passwd")}), "'phxtrk2.jam' is a link"},
        {"case twins", with({TZipEntry::File("A.JAM", BytesOf("x")), TZipEntry::File("a.jam", BytesOf("y"))}),
         "'A.JAM' and 'a.jam' have the same name regardless of case"},
        {"gigabytes of zeros", with({TZipEntry::Zeros("zeros.jam", 40LL << 20)}), "'zeros.jam'"},
        {"cut short", io::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), "cut short"},
        {"not an archive", BytesOf("just some text, no archive and no track"), "not an archive Circuiteer reads"},
        {"a track over 62000 bytes", Zip({TZipEntry::File("big.dat", big)}), "'big.dat' is 62001 bytes long"},
        {"a JAM that climbs out", Zip({TZipEntry::File("phx.dat", Track(0, {"..\\x.jam"}))}),
         "'phx.dat' names the JAM ..\\x.jam, which leads out of the game folder"},
        {"a JAM in the backups", Zip({TZipEntry::File("phx.dat", Track(0, {"circback\\x.jam"}))}),
         "names the JAM circback\\x.jam, which no track may name"},
        {"a name matching two files",
         with({TZipEntry::File("a/phxtrk1.jam", BytesOf("one")), TZipEntry::File("b/phxtrk1.jam", BytesOf("two"))}),
         "matches two different files: 'a/phxtrk1.jam' and 'b/phxtrk1.jam'"},
    };
    const auto snapshot = fixtures::Snapshot(w.game.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path archive = w.Write("bad.zip", c.archive);
        RecordingMessages messages;
        // The good archive is listed first on purpose: an addition that wrote each archive as it
        // went would have installed its track before meeting the bad one.
        const std::string error = ErrorOf([&] { w.Add({w.Write("good.zip", good), archive}, messages); });
        EXPECT_NE(error.find(archive.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(TracksDir())); // not even the good archive's track
        // The refusal comes as a thrown error alone; the player is neither asked nor told anything
        // on the way.
        EXPECT_TRUE(messages.log.empty());
    }
    EXPECT_EQ(fixtures::Snapshot(w.game.Path()), snapshot);
}

// The steps build on each other in one library: added, unchanged, declined, replaced, a second
// track beside it, removed. Each count and name below depends on the steps before.
TEST(TrackLibrary, TheSameTrackAgainIsReplacedOnlyWhenThePlayerSaysSo) {
    World w;
    const std::filesystem::path first = w.Write(
        "phx.zip", Zip({TZipEntry::File("phx.dat", Track()), TZipEntry::File("phxtrk1.jam", Jam(kJams[0])),
                        TZipEntry::File("old-notes.txt", BytesOf("notes"))}));
    RecordingMessages messages;
    w.Add({first}, messages);
    const std::filesystem::path folder = TracksDir() / "phx";
    ASSERT_TRUE(std::filesystem::exists(folder / "old-notes.txt"));

    // The very same download again: nothing to do, nothing asked.
    TAddResult same = w.Add({first}, messages);
    // Equal content is settled before any question, hence the empty log.
    EXPECT_TRUE(same.Tracks.at(0).Unchanged);
    EXPECT_TRUE(messages.log.empty());

    // The same download again (a new version of it): asked, declined, kept.
    const std::filesystem::path second = w.Write(
        "again/phx.zip", Zip({TZipEntry::File("phx.dat", Track(1)), TZipEntry::File("phxtrk1.jam", Jam(kJams[0]))}));
    const auto before = fixtures::Snapshot(TracksDir());
    // Stays false for the rest of the test, so the later replacement can only come from the
    // Replace option and not from a question answered with yes.
    messages.answer = false;
    TAddResult result = w.Add({second}, messages);
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_NE(messages.log[0].text.find("The track \"phx\" (phx.dat) is in the track library already"),
              std::string::npos);
    EXPECT_TRUE(result.Tracks.at(0).Declined);
    EXPECT_EQ(fixtures::Snapshot(TracksDir()), before);

    // With --replace: the new one whole, the old one's other files gone.
    result = w.Add({second}, messages, {.Replace = true, .DryRun = false});
    EXPECT_TRUE(result.Tracks.at(0).Replaced);
    EXPECT_EQ(io::ReadWholeFile(folder / "phx.dat"), Track(1));
    // The second download has no such file. That it is gone shows the track's folder is exchanged
    // as a whole, not merged with the new files.
    EXPECT_FALSE(std::filesystem::exists(folder / "old-notes.txt"));
    EXPECT_EQ(ListTracks().size(), 1u);

    // Another track that happens to have the same file name gets a name of its own.
    const std::filesystem::path other = w.Write("other.zip", Zip({TZipEntry::File("phx.dat", Track(7))}));
    result = w.Add({other}, messages, {.Replace = false, .DryRun = false});
    EXPECT_EQ(result.Tracks.at(0).Name, "phx-2");
    EXPECT_EQ(ListTracks().size(), 2u);

    EXPECT_EQ(RemoveTrack("phx-2"), TracksDir() / "phx-2");
    EXPECT_EQ(ListTracks().size(), 1u);
    EXPECT_NE(ErrorOf([] { RemoveTrack("phx-2"); }).find("No track named \"phx-2\""), std::string::npos);
    // The argument is looked up as a track name and not followed as a path, so the answer is the
    // same as for a track that does not exist.
    EXPECT_NE(ErrorOf([] { RemoveTrack("../phx"); }).find("No track named"), std::string::npos);
}

// Counts the steps of one undisturbed addition, then repeats the addition once for each step,
// stopped there. The download holds two tracks, so a half-done addition would show up as a library
// with one.
TEST(TrackLibrary, AKillAtAnyStepLeavesTheLibraryBeforeOrAfterTheAddition) {
    World w;
    const std::filesystem::path zip = w.Write("variants.zip", sandbox::BuildTrackDownload({.Flat = true, .Variants = 2}));
    // The addition is run again for every step, which would be slow with real disk syncs. The
    // switch is global and is turned on again at the end.
    io::SetDiskSyncForTesting(false);
    RecordingMessages messages;
    w.Add({zip}, messages, {.Replace = std::nullopt, .DryRun = true});
    int steps = 0;
    {
        TempDir count;
        fixtures::LibraryAt library(count.Path());
        // The stop is set far past the end of the addition, so it does not fire and only the
        // counter is of interest. The library is new and empty, as in the runs below, so the
        // number of steps is the same.
        io::SetFaultPointForTesting(io::TFaultPoint{1000000, io::FaultAction::Stop});
        w.Add({zip}, messages);
        steps = io::FaultStepsForTesting();
    }
    // Keeps the loop below from passing with hardly anything tested, should the steps no longer be
    // counted.
    ASSERT_GT(steps, 5);
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("stop at step " + std::to_string(step));
        TempDir library;
        fixtures::LibraryAt at(library.Path());
        io::SetFaultPointForTesting(io::TFaultPoint{step, io::FaultAction::Stop});
        EXPECT_THROW(w.Add({zip}, messages), io::SimulatedStop);
        // Cleared before the library is read, because the recovery that ListTracks starts must run
        // to its end undisturbed.
        io::SetFaultPointForTesting(std::nullopt);
        const std::vector<TLibraryTrack> tracks = ListTracks(); // recovers first
        ASSERT_TRUE(tracks.empty() || tracks.size() == 2u) << tracks.size();
        for (const TLibraryTrack& track : tracks) {
            EXPECT_TRUE(track.Problem.empty()) << track.Problem;
            // The track named phoenix belongs to the first file of the download and the other one
            // to the second. Comparing whole contents shows that a listed track is complete.
            EXPECT_EQ(io::ReadWholeFile(track.File), ReadDownload(zip).Files.at(track.Name == "phoenix" ? 0 : 1).Content);
        }
        std::size_t stray = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(TracksDir())) {
            stray += io::IsOurTemporaryName(entry.path().filename().string()) ? 1 : 0;
        }
        EXPECT_EQ(stray, 0u);
        if (tracks.empty()) {
            EXPECT_TRUE(std::filesystem::is_empty(TracksDir()) ||
                        std::filesystem::exists(TracksDir() / io::kLockFileName));
        }
    }
    io::SetFaultPointForTesting(std::nullopt);
    io::SetDiskSyncForTesting(true);
}

// Follows one library track through check, declined export, confirmed export, season pack and
// restore. The game's own phxbgnd.jam is there so that one JAM is overwritten while the other two
// are new to the game.
TEST(TrackLibrary, ALibraryTrackIsRacedWithItsJamsAndRestoreTakesThemOut) {
    World w;
    // The game has a phxbgnd.jam of its own, other than the download's.
    fixtures::WriteBytes(w.game / "gamejams/phxjams/phxbgnd.jam", BytesOf("the game's own background"));
    // Taken after the game got its own phxbgnd.jam, so Restore has to bring that file back as well
    // as remove the new ones. Backups are left out because an export adds them.
    const auto gameBefore = fixtures::GameFilesWithoutBackups(w.game.Path());
    RecordingMessages messages;
    const TAddResult added = w.Add({w.Write("phx.zip", sandbox::BuildTrackDownload())}, messages);
    ASSERT_EQ(added.Tracks.size(), 1u);

    app::AppState state = fixtures::ImportedState(w.game.GameDir());
    // The slot points at the file in the library folder, outside the game; its JAMs are found from
    // there.
    state.Set.Slot(5).TrackFile.Assign(added.Tracks[0].File.string());
    // The season check counts the JAMs the library folder holds as present.
    const season::TSeasonCheck check = app::CheckGameSeason(state);
    EXPECT_FALSE(check.HasErrors()) << check.Texts(season::Severity::Error).front();

    // The game's other phxbgnd.jam is a finding the player confirms: declined, nothing written.
    messages.log.clear();
    messages.answer = false;
    EXPECT_FALSE(app::ExportAll(state, messages).Written);
    EXPECT_EQ(fixtures::GameFilesWithoutBackups(w.game.Path()), gameBefore);
    bool asked = false;
    // Searches the whole log, since the export may have other things to say before or after this
    // finding.
    for (const auto& entry : messages.log) {
        asked = asked || entry.text.find("The game's JAM file gamejams\\phxjams\\phxbgnd.jam differs") != std::string::npos;
    }
    EXPECT_TRUE(asked);

    messages.answer = true;
    messages.choices = {0}; // "Export anyway"
    messages.log.clear();
    const bool written = app::ExportAll(state, messages).Written;
    ASSERT_TRUE(written) << [&] {
        std::string all;
        for (const std::string& text : messages.Texts()) {
            all += text + "\n";
        }
        return all;
    }();
    for (std::size_t j = 0; j < 3; ++j) {
        std::string path = kJams[j];
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(io::ReadWholeFile(w.game / path), Jam(kJams[j])) << path;
    }
    // A season pack of that set carries the track and the library's JAMs, not the game's.
    const std::filesystem::path set = w.work / "s.set";
    // The pack is built from the set's file, not from the state in memory, so the slot just
    // assigned has to be saved first.
    model::SaveTrackSetFiles(set, state.Set, state.GameSettings, 0);
    const season::TBuiltPack pack = season::BuildPack(
        season::ReadGameTracks(io::GameFolder(w.game.GameDir())), set, "fp",
        [&] {
            std::vector<std::pair<std::string, io::Bytes>> beside;
            // Gathers the JAMs lying beside the library tracks as pairs of game name and content,
            // the form in which BuildPack takes files that come from outside the game folder.
            for (const app::TBroughtFile& f : app::JamsBesideTracks(w.game.GameDir(), state.Set)) {
                beside.emplace_back(f.GameName, f.Content);
            }
            return beside;
        }());
    const season::TPackContents contents = season::ReadPack(pack.Archive, "pack");
    // Inside the pack the names use forward slashes. The assertion comes first because at throws
    // on a missing key.
    ASSERT_TRUE(contents.Files.contains("gamejams/phxjams/phxbgnd.jam"));
    EXPECT_EQ(contents.Files.at("gamejams/phxjams/phxbgnd.jam"), Jam(kJams[2]));

    EXPECT_GT(app::RestoreGameFiles(w.game.GameDir(), messages), 0);
    // Equality covers both directions: the overwritten phxbgnd.jam has its old bytes again, and
    // the files the export brought in are gone.
    EXPECT_EQ(fixtures::GameFilesWithoutBackups(w.game.Path()), gameBefore);
    EXPECT_FALSE(std::filesystem::exists(w.game / "gamejams/phxjams/phxtrk1.jam"));
}

// Both tracks name gamejams\phxjams\phxtrk1.jam, but the game can hold only one file there, so one
// of them would race with the other's textures. Each alone is fine; only together in one set are
// they refused.
TEST(TrackLibrary, TwoTracksBringingDifferentJamsOfOneNameAreNotRacedTogether) {
    World w;
    RecordingMessages messages;
    // Two versions of a track, each with its own phxtrk1.jam.
    const auto download = [&](const std::string& name, int variant, const std::string& jam) {
        // The track file is named after the archive, dry.zip giving dry.dat, so the library keeps
        // dry and wet as two tracks of their own.
        return w.Write(name, Zip({TZipEntry::File(name.substr(0, name.find('.')) + ".dat", Track(variant)),
                                  TZipEntry::File("phxtrk1.jam", BytesOf(jam))}));
    };
    const TAddResult a = w.Add({download("dry.zip", 0, "dry textures")}, messages);
    const TAddResult b = w.Add({download("wet.zip", 1, "wet textures")}, messages);
    app::AppState state = fixtures::ImportedState(w.game.GameDir());
    state.Set.Slot(5).TrackFile.Assign(a.Tracks.at(0).File.string());
    state.Set.Slot(6).TrackFile.Assign(b.Tracks.at(0).File.string());
    const auto gameBefore = fixtures::Snapshot(w.game.Path());
    messages.log.clear();
    EXPECT_FALSE(app::ExportAll(state, messages).Written);
    ASSERT_EQ(messages.Errors().size(), 1u);
    EXPECT_NE(messages.Errors()[0].find("Slots 5 and 6 race tracks that bring different JAM files of the same name, "
                                        "gamejams\\phxjams\\phxtrk1.jam"),
              std::string::npos)
        << messages.Errors()[0];
    // Compares the full snapshot, without leaving out backups as the test above does: the conflict
    // is found before even a backup is made.
    EXPECT_EQ(fixtures::Snapshot(w.game.Path()), gameBefore);
    // The season check throws the same conflict as an error instead of listing it among its
    // findings.
    EXPECT_NE(ErrorOf([&] { app::CheckGameSeason(state); }).find("Slots 5 and 6"), std::string::npos);
}

} // namespace
} // namespace circuiteer::library
