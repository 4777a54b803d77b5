/*
 * Checks the season library on disk by installing real packs into a temporary world and comparing
 * the folder tree before and after. A pack file goes through ReadPackFile and InstallPack into a
 * folder under SeasonsDir, and ListSeasons, RemoveSeason and RecoverLibrary then work on that
 * folder. Interrupted work is imitated by injected stops or by renaming folders by hand to the
 * dot-prefixed names the library uses while it works. Two further tests pin how a folder name is
 * derived and where the library lies.
 */
#include "PackTestSupport.h"

#include "io/Transaction.h"

using namespace circuiteer;
using namespace circuiteer::season;
using namespace circuiteer::season::testing;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::RelativeSnapshot;

namespace {

// Two packs of one season name: the first with a track and a JAM of its own, the second taking
// the game's own track in that slot instead, so replacing the first must remove files.
struct TwoPacks : PackWorld {
    std::filesystem::path first = work / "first.gp2season";
    std::filesystem::path second = work / "second.gp2season";
    TGameTracks tracks = Tracks();

    // The order matters: the first pack is built while slot 5 still holds the own track, then the
    // set is changed and saved, and the second pack is built from that. Both keep the set's name,
    // so they compete for one folder, and the fingerprints tell them apart afterwards.
    TwoPacks() {
        WritePackFile("", first, Build("fp-first").Archive);
        set.Slot(5).TrackFile.Assign("circuits\\f1ct05.dat");
        Save();
        WritePackFile("", second, Build("fp-second").Archive);
    }

    // The answer to a replace question comes from the messages object, so a test steers the
    // install through its answer field.
    TInstallResult InstallFile(const std::filesystem::path& pack, model::Messages& messages) const {
        return InstallPack(ReadPackFile(pack), pack, &tracks, messages);
    }
    std::filesystem::path Season() const { return SeasonsDir() / "L\u00e9ague 97"; }
};

} // namespace

TEST(SeasonLibrary, ReplacingAsksAndNoLeavesTheInstalledSeasonUntouched) {
    TwoPacks w;
    RecordingMessages messages;
    ASSERT_TRUE(w.InstallFile(w.first, messages).Installed);
    EXPECT_TRUE(messages.log.empty()); // nothing to replace: nothing asked
    // Taken before the refused install, so the later comparison covers the whole tree and would
    // also show a leftover working folder.
    const auto before = RelativeSnapshot(w.SeasonsDir());

    messages.answer = false;
    const TInstallResult declined = w.InstallFile(w.second, messages);
    EXPECT_FALSE(declined.Installed);
    // The first install logged nothing, so this single entry belongs to the second one. The
    // assertion also guards the index below.
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Confirmation);
    EXPECT_NE(messages.log[0].text.find("L\u00e9ague 97"), std::string::npos);
    EXPECT_EQ(RelativeSnapshot(w.SeasonsDir()), before);

    messages.answer = true;
    const TInstallResult replaced = w.InstallFile(w.second, messages);
    EXPECT_TRUE(replaced.Installed);
    EXPECT_TRUE(replaced.Replaced);
    // Files of the old season that the new one lacks are gone; nothing but the season is left.
    EXPECT_FALSE(std::filesystem::exists(w.Season() / "tracks/own.DAT"));
    // The folder itself must go, not just special.jam inside it, since the second season has no
    // JAM of its own.
    EXPECT_FALSE(std::filesystem::exists(w.Season() / "myjams"));
    EXPECT_TRUE(std::filesystem::exists(w.Season() / "tracks/f1ct05.DAT"));
    std::vector<std::string> entries;
    // The directory is read before ListSeasons is called, because ListSeasons tidies up unfinished
    // removals itself and could hide a leftover.
    for (const auto& e : std::filesystem::directory_iterator(w.SeasonsDir())) {
        entries.push_back(e.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"L\u00e9ague 97"});
    const auto seasons = ListSeasons();
    ASSERT_EQ(seasons.size(), 1u);
    EXPECT_EQ(seasons[0].Fingerprint, "fp-second");
}

// A kill at any step of a replacing install, then the next start: the library holds the old
// season or the new one, whole, and nothing else.
TEST(SeasonLibrary, AKillAtAnyStepLeavesTheOldSeasonOrTheNew) {
    TwoPacks w;
    RecordingMessages yes;
    io::SetDiskSyncForTesting(false);
    const std::filesystem::path library = w.work / "library";
    const std::filesystem::path oldLibrary = w.work / "old-library";
    ASSERT_TRUE(w.InstallFile(w.first, yes).Installed);
    std::filesystem::copy(library, oldLibrary, std::filesystem::copy_options::recursive);
    const auto oldSeason = RelativeSnapshot(w.SeasonsDir());
    ASSERT_TRUE(w.InstallFile(w.second, yes).Installed);
    const auto newSeason = RelativeSnapshot(w.SeasonsDir());
    // If both trees were equal, the check for old or new in the loop would prove nothing.
    ASSERT_NE(oldSeason, newSeason);

    // Each pass starts from the old season again. The library is removed first because the copy is
    // not told to overwrite and would fail on files already there.
    const auto fresh = [&] {
        std::filesystem::remove_all(library);
        std::filesystem::copy(oldLibrary, library, std::filesystem::copy_options::recursive);
    };
    int stops = 0;
    // The loop has no fixed end: with n fault points in an install, steps 1 to n stop it and step
    // n + 1 runs through, which ends the loop. New steps in the installer are thus covered without
    // a change here.
    for (int step = 1;; ++step) {
        SCOPED_TRACE("stopped at step " + std::to_string(step));
        fresh();
        io::SetFaultPointForTesting(io::TFaultPoint{step, io::FaultAction::Stop});
        bool stopped = false;
        try {
            w.InstallFile(w.second, yes);
        } catch (const io::SimulatedStop&) {
            stopped = true;
        }
        // The fault is cleared before recovery, which has to run to its end undisturbed.
        io::SetFaultPointForTesting(std::nullopt);
        RecoverLibrary();
        const auto now = RelativeSnapshot(w.SeasonsDir());
        EXPECT_TRUE(now == oldSeason || now == newSeason);
        if (!stopped) {
            EXPECT_EQ(now, newSeason);
            break;
        }
        ++stops;
        // A bound on the open loop, in case an install should stop at whatever step is asked for.
        ASSERT_LT(step, 500);
    }
    // Without this, an installer that passes no fault point would finish at step 1 and the test
    // would succeed with nothing interrupted.
    EXPECT_GT(stops, 3);

    // The folder renames: a kill between them, and after the last one.
    const std::filesystem::path seasons = std::filesystem::canonical(w.SeasonsDir());
    const std::string name = "L\u00e9ague 97";
    struct Case {
        const char* what;
        bool newInPlace;
    };
    for (const Case c : {Case{"old folder moved aside, new one complete beside it", false},
                         Case{"new folder in place, old one not yet removed", true}}) {
        SCOPED_TRACE(c.what);
        fresh();
        // The new season, complete, as step 2 leaves it.
        const std::filesystem::path other = w.work / "other";
        std::filesystem::remove_all(other);
        std::filesystem::copy(library, other, std::filesystem::copy_options::recursive);
        {
            // While this object lives the install goes to the other library, which gives a
            // complete new season without touching the one under test. The block ends it before
            // the renames and the recovery.
            LibraryAt at(other);
            ASSERT_TRUE(w.InstallFile(w.second, yes).Installed);
        }
        // In the first case the library now holds .old- and .new- folders and none under the plain
        // name; in the second, .old- beside the plain name. Recovery goes by the plain name: if it
        // is missing the old season comes back, even though the new one is complete, and if it is
        // there the new one stays.
        std::filesystem::rename(seasons / name, seasons / (".old-" + name));
        std::filesystem::rename(other / "seasons" / name, seasons / ((c.newInPlace ? "" : ".new-") + name));
        RecoverLibrary();
        EXPECT_EQ(RelativeSnapshot(w.SeasonsDir()), c.newInPlace ? newSeason : oldSeason);
    }
    io::SetDiskSyncForTesting(true);
}

TEST(SeasonLibrary, FolderNamesAreSafeAndReadable) {
    // Each row is set name, pack path, expected folder. Set names are single-byte text, so E9
    // becomes a two-byte UTF-8 letter. Separators, wildcards and control characters turn into
    // underscores and leading dots go: ../../etc becomes .._.._etc, then _.._etc. A name with
    // nothing left, such as two dots, gives way to the pack's file name without its extension, and
    // if that is empty too, to the word season. The last row shows the cut at 64 characters.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"L\xE9" "ague 97", "x.gp2season", "L\u00e9ague 97"},
        {"", "/packs/Winter cup.gp2season", "Winter cup"},
        {"../../etc", "x.gp2season", "_.._etc"},
        {"..", "league.gp2season", "league"},
        {".hidden", "x.gp2season", "hidden"},
        {"a/b\\c:d*e?f\"g<h>i|j", "x.gp2season", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\x01", "x.gp2season", "tab_here_"},
        {"\x85" "vening", "x.gp2season", "_vening"}, // a C1 control character
        {" . ", ".gp2season", "gp2season"},
        {"", "...", "season"},
        {std::string(70, 'x'), "x.gp2season", std::string(64, 'x')},
    };
    for (const auto& [setName, pack, folder] : cases) {
        EXPECT_EQ(SeasonFolderName(setName, pack), folder) << "'" << setName << "', " << pack;
    }
}

TEST(SeasonLibrary, LibraryFolderComesFromTheEnvironment) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // The values are copied into strings because the pointers from getenv may not survive the
    // setenv calls below. An empty optional keeps unset apart from set but empty.
    std::vector<Saved> saved;
    for (const char* name : {"CIRCUITEER_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // A null pointer unsets a variable and an empty string sets it to nothing; the checks below
    // expect the same fallback for both.
    const auto set = [](const char* data, const char* xdg, const char* home) {
        const auto put = [](const char* name, const char* value) {
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        };
        put("CIRCUITEER_DATA_DIR", data);
        put("XDG_DATA_HOME", xdg);
        put("HOME", home);
    };
    set("/d", "/x", "/h");
    EXPECT_EQ(LibraryDir(), "/d");
    set(nullptr, "/x", "/h");
    EXPECT_EQ(LibraryDir(), "/x/Circuiteer");
    set("", "", "/h");
    EXPECT_EQ(LibraryDir(), "/h/.local/share/Circuiteer");
    EXPECT_EQ(SeasonsDir(), "/h/.local/share/Circuiteer/seasons");
    set(nullptr, nullptr, nullptr);
    EXPECT_NE(fixtures::ErrorOf([] { LibraryDir(); }).find("CIRCUITEER_DATA_DIR"), std::string::npos);
    for (const Saved& s : saved) {
        if (s.value) {
            ::setenv(s.name, s.value->c_str(), 1);
        } else {
            ::unsetenv(s.name);
        }
    }
}

TEST(SeasonLibrary, ListsSeasonsByFolderNameAndSaysWhichCannotBeRead) {
    PackWorld w;
    // With no name in the set, the season is called after the pack file.
    w.set.Name.Assign("");
    w.Save();
    const std::filesystem::path pack = w.work / "Winter cup.gp2season";
    WritePackFile("", pack, w.Build("fp-winter").Archive);
    RecordingMessages messages;
    ASSERT_TRUE(w.Install(pack, messages).Installed);
    // A folder whose manifest is damaged, and the library's own working folders, which are no seasons.
    std::filesystem::create_directories(w.SeasonsDir() / "Broken");
    fixtures::WriteBytes(w.SeasonsDir() / "Broken/season.json", fixtures::BytesOf("{\"format\": 7}"));

    const auto seasons = ListSeasons();
    // The damaged folder is listed with its problem instead of being skipped or failing the whole
    // list, and it sorts by folder name like the others.
    ASSERT_EQ(seasons.size(), 2u);
    EXPECT_EQ(seasons[0].Name, "Broken");
    EXPECT_NE(seasons[0].Problem.find("season.json"), std::string::npos) << seasons[0].Problem;
    EXPECT_EQ(seasons[1].Name, "Winter cup");
    EXPECT_EQ(seasons[1].Folder.filename(), "Winter cup");
    EXPECT_EQ(seasons[1].Fingerprint, "fp-winter");
    EXPECT_EQ(seasons[1].Problem, "");
}

// A season leaves the library whole, and only by its listed name; a removal a kill cut short
// is finished by the next look at the library.
TEST(SeasonLibrary, RemoveTakesOneSeasonOutWholeAndNothingElse) {
    TwoPacks w;
    RecordingMessages messages;
    const TInstallResult installed = w.InstallFile(w.first, messages);
    ASSERT_TRUE(installed.Installed);
    // As paths, two dots and the empty name would lead to the library folder and to the seasons
    // folder itself, so a name must match a listed season before anything is removed.
    for (const std::string& wrong : {std::string("Nope"), std::string(".."), std::string("../x"), std::string()}) {
        EXPECT_NE(fixtures::ErrorOf([&] { RemoveSeason(wrong); }).find("is installed in"), std::string::npos) << wrong;
    }
    ASSERT_EQ(ListSeasons().size(), 1u);
    EXPECT_EQ(RemoveSeason(installed.Name), installed.Folder);
    EXPECT_TRUE(ListSeasons().empty());
    EXPECT_TRUE(std::filesystem::is_empty(w.SeasonsDir()));

    ASSERT_TRUE(w.InstallFile(w.first, messages).Installed);
    std::filesystem::rename(installed.Folder, w.SeasonsDir() / (".gone-" + installed.Name)); // killed after the rename
    // RecoverLibrary is not called here: ListSeasons by itself must both leave out the .gone-
    // folder and delete it.
    EXPECT_TRUE(ListSeasons().empty());
    EXPECT_TRUE(std::filesystem::is_empty(w.SeasonsDir()));
}
