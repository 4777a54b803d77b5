/*
 * Follows a season pack from the saved set to the installed folder. Build turns the set and the
 * game folder into archive bytes and a manifest; the tests unzip those bytes to inspect them, or
 * write them to a file and install it into the library. Bad packs are made by unzipping a good
 * one, editing its entries and zipping it again, so each differs from a valid pack in a known way.
 * The last tests call the rules for entry names, case conflicts and manifests directly, without an
 * archive.
 */
#include "PackTestSupport.h"

#include "io/ByteFile.h"
#include "io/GameChanges.h"
#include "io/Transaction.h"
#include "season/Digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

using namespace circuiteer;
using namespace circuiteer::season;
using namespace circuiteer::season::testing;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::ErrorOf;
using circuiteer::fixtures::RecordingMessages;

namespace {

// Matches the exact name, case included, and gives null when there is none. The pointer leads into
// the caller's vector, so it holds as long as that vector is neither changed nor destroyed.
const TZipEntry* Find(const std::vector<TZipEntry>& entries, const std::string& name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const TZipEntry& e) { return e.Name == name; });
    return it == entries.end() ? nullptr : &*it;
}

// Keeps the archive's order, so comparing the result with a list pins the order as well as the
// names. Tests below rely on season.json being entry 0, season.set entry 1 and special.jam the
// last.
std::vector<std::string> Names(const std::vector<TZipEntry>& entries) {
    std::vector<std::string> names;
    for (const TZipEntry& e : entries) {
        names.push_back(e.Name);
    }
    return names;
}

} // namespace

TEST(SeasonPack, CarriesOwnTracksAndJamsAndRecordsTheGamesOriginals) {
    PackWorld w;
    const TBuiltPack built = w.Build("fp-1");
    const std::vector<TZipEntry> entries = Unzip(built.Archive);

    // Only what another copy of the game lacks: the own track and its own JAM.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"season.json", "season.set", "season.snf", "tracks/own.DAT",
                                                        "myjams/special.jam"}));
    EXPECT_EQ(Find(entries, "tracks/own.DAT")->Content, w.ownBytes);
    EXPECT_EQ(Find(entries, "myjams/special.jam")->Content, w.specialJam);

    const TManifest& m = built.Manifest;
    EXPECT_EQ(m.Name, "L\u00e9ague 97");
    EXPECT_EQ(m.Creator, "Race Control");
    EXPECT_EQ(m.Fingerprint, "fp-1");
    for (int n = 1; n <= 16; ++n) {
        // Slots are numbered from 1 and stored from 0, so slot 5 is Slots[4]; the JSON edits
        // further down use the same offset.
        const TManifestSlot& slot = m.Slots[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE("slot " + std::to_string(n));
        EXPECT_EQ(slot.Slot, n);
        // A slot has either a file in the pack or the number of a game original, not both. Slot 5
        // is the one with a track of its own; the other fifteen name their own slot's original.
        if (n == 5) {
            EXPECT_EQ(slot.TrackFile, "tracks/own.DAT");
            EXPECT_FALSE(slot.Original);
        } else {
            EXPECT_FALSE(slot.TrackFile);
            EXPECT_EQ(slot.Original, n);
        }
    }
    // The set inside points at the pack's copy; no byte of the packer's own path goes along.
    model::TrackSet inside;
    model::DecodeSlotFile(Find(entries, "season.set")->Content, inside);
    // The set stores paths with a backslash, as the game writes them, while the archive and the
    // manifest use a slash for the same file.
    EXPECT_EQ(inside.Slot(5).TrackFile.Str(), "tracks\\own.DAT");
    // An original leaves its slot in the packed set empty. Installing fills it, as the next test
    // shows for this same slot 3.
    EXPECT_TRUE(inside.Slot(3).TrackFile.Empty());
    const std::string home = w.work.Path().string();
    const io::Bytes& setBytes = Find(entries, "season.set")->Content;
    // The raw bytes are searched rather than the decoded strings, so the tail of a long old path
    // behind a shorter new one would be found too. std::search returns the end when there is no
    // match.
    EXPECT_EQ(std::search(setBytes.begin(), setBytes.end(), home.begin(), home.end()), setBytes.end());
    EXPECT_EQ(Find(entries, "season.snf")->Content, io::ReadWholeFile(w.work / "s.snf"));
}

TEST(SeasonPack, RoundTripsThroughReadAndInstall) {
    PackWorld w;
    const std::filesystem::path pack = w.work / "league.gp2season";
    WritePackFile("", pack, w.Build().Archive);
    RecordingMessages messages;
    const TInstallResult result = w.Install(pack, messages);

    ASSERT_TRUE(result.Installed);
    EXPECT_TRUE(messages.log.empty());
    // The install reports its folder with links resolved, so the expected path is made canonical
    // as well; a temporary folder reached through a link would otherwise compare unequal.
    EXPECT_EQ(result.Folder, std::filesystem::canonical(w.SeasonsDir()) / "L\u00e9ague 97");
    EXPECT_EQ(io::ReadWholeFile(result.Folder / "tracks/own.DAT"), w.ownBytes);
    EXPECT_EQ(io::ReadWholeFile(result.Folder / "myjams/special.jam"), w.specialJam);
    // Slots that take the game's own tracks get copies from this game, so the folder is whole.
    model::TrackSet installed;
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    model::LoadTrackSetFiles(result.Folder / "season.set", installed, settings, reserved);
    EXPECT_EQ(installed.Slot(5).TrackFile.Str(), "tracks\\own.DAT");
    // This slot was empty in the pack. The install copied circuits/f1ct03.dat from the game into
    // the season and wrote the new path into the set.
    EXPECT_EQ(installed.Slot(3).TrackFile.Str(), "tracks\\f1ct03.DAT");
    EXPECT_EQ(io::ReadWholeFile(result.Folder / "tracks/f1ct03.DAT"), io::ReadWholeFile(w.game / "circuits/f1ct03.dat"));
    // The set keeps its name as the original bytes; the folder and the list show it converted to
    // UTF-8.
    EXPECT_EQ(installed.Name, w.set.Name);

    const std::vector<TInstalledSeason> seasons = ListSeasons();
    ASSERT_EQ(seasons.size(), 1u);
    EXPECT_EQ(seasons[0].Name, "L\u00e9ague 97");
    EXPECT_EQ(seasons[0].Folder, result.Folder);
    EXPECT_EQ(seasons[0].Creator, "Race Control");
    EXPECT_EQ(seasons[0].Fingerprint, "fp-1");
    EXPECT_EQ(seasons[0].Circuits[0], w.set.Slot(1).Circuit.Str());
    EXPECT_EQ(seasons[0].Problem, "");
}

// Originals are told by the untouched files: the backup Circuiteer keeps when it has changed the
// game's file. The installing player's changed game gives its original from its backup too.
TEST(SeasonPack, OriginalsComeFromTheBackupWhenTheGameFileWasChanged) {
    PackWorld w;
    // Read before the change below, as afterwards the game folder holds this content in its backup
    // alone.
    const io::Bytes original3 = io::ReadWholeFile(w.game / "circuits/f1ct03.dat");
    const io::Bytes changed3 = OwnTrack(3, {"gamejams\\pitcrew.jam"}, 0x11);
    {
        const io::GameFolder game(w.game.GameDir());
        const io::FolderLock lock = game.Lock();
        io::GameChanges changes(game);
        changes.Replace(game.ResolveForWrite("circuits\\f1ct03.dat"), changed3);
        changes.Commit(lock);
    }
    fixtures::WriteBytes(w.work / "copy3.dat", original3);
    w.set.Slot(3).TrackFile.Assign((w.work / "copy3.dat").string()); // the original, elsewhere
    w.set.Slot(4).TrackFile.Assign("circuits\\f1ct03.dat");          // the changed game file
    w.Save();

    const TBuiltPack built = w.Build();
    // Content decides, not name or place. Slot 3 names a file called copy3.dat outside the game,
    // yet its bytes are the original's, so it is recorded as original 3. Slot 4 names the game's
    // own path, but that file was changed, so it travels in the pack.
    EXPECT_EQ(built.Manifest.Slots[2].Original, 3);
    EXPECT_EQ(built.Manifest.Slots[3].TrackFile, "tracks/f1ct03.DAT");

    const std::filesystem::path pack = w.work / "p.gp2season";
    WritePackFile("", pack, built.Archive);
    RecordingMessages messages;
    const TInstallResult result = w.Install(pack, messages);
    ASSERT_TRUE(result.Installed);
    model::TrackSet installed;
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    // Slot 3's path comes back as tracks, a backslash and a file name. The backslash is at index
    // 6, right after the six letters, and the check below swaps it for a slash so that the file
    // can be opened here.
    model::LoadTrackSetFiles(result.Folder / "season.set", installed, settings, reserved);
    // Two different files called f1ct03: each keeps its own content under its own name.
    EXPECT_EQ(io::ReadWholeFile(result.Folder / std::filesystem::path(installed.Slot(3).TrackFile.Str().replace(6, 1, "/"))),
              original3);
    // The file carried for slot 4 keeps the name it had in the pack, so the original that the
    // install adds for slot 3 has to take a different one.
    EXPECT_EQ(io::ReadWholeFile(result.Folder / "tracks/f1ct03.DAT"), changed3);
    EXPECT_NE(installed.Slot(3).TrackFile.Str(), installed.Slot(4).TrackFile.Str());
}

TEST(SeasonPack, RefusesWhatAnotherPlayerCouldNotUseNamingTrackAndJam) {
    struct Case {
        const char* what;
        std::function<void(PackWorld&)> breakIt;
        // Every part must occur in the one message, so that a player learns the slot, the track
        // file and the JAM together.
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"a JAM missing in the game folder",
         [](PackWorld& w) {
             // special.jam exists in the game folder and is listed first, so the message has to
             // pick out the second JAM.
             fixtures::WriteBytes(w.ownTrack, OwnTrack(5, {"myjams\\special.jam", "myjams\\gone.jam"}));
         },
         {"Slot 5", "own.dat", "myjams\\gone.jam", "missing"}},
        {"a JAM that climbs out of the game folder",
         [](PackWorld& w) { fixtures::WriteBytes(w.ownTrack, OwnTrack(5, {"..\\outside.jam"})); },
         {"Slot 5", "own.dat", "..\\outside.jam"}},
        {"a JAM in the backup folder, which the game holds after a first change",
         [](PackWorld& w) {
             // The file is really there, which shows that the refusal comes from where it lies and
             // not from its absence.
             fixtures::WriteBytes(w.game / "CIRCBACK/gamejams/montrk1.jam", fixtures::BytesOf("kept"));
             fixtures::WriteBytes(w.ownTrack, OwnTrack(5, {"CIRCBACK\\gamejams\\montrk1.jam"}));
         },
         {"Slot 5", "own.dat", "CIRCBACK\\gamejams\\montrk1.jam lies in CIRCBACK"}},
        {"a track file missing",
         [](PackWorld& w) { std::filesystem::remove(w.ownTrack); },
         {"Slot 5", "own.dat", "not found"}},
        {"a file too large for a track",
         [](PackWorld& w) { std::filesystem::resize_file(w.ownTrack, 62001); },
         {"Slot 5", "own.dat", "62001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps one case's damage out of the next.
        PackWorld w;
        c.breakIt(w);
        const std::string error = ErrorOf([&] { w.Build(); });
        for (const std::string& part : c.named) {
            EXPECT_NE(error.find(part), std::string::npos) << error;
        }
    }
}

// Every bad pack is refused before anything is written, and the message names the pack and the
// entry or slot it is about.
TEST(SeasonPack, BadPacksAreRefusedNamingTheEntryAndLeaveTheLibraryEmpty) {
    PackWorld w;
    const io::Bytes good = w.Build().Archive;
    const std::vector<TZipEntry> base = Unzip(good);
    // Adds entries behind the good ones and leaves season.json as it was. That is why
    // myjams/extra.jam, whose name is allowed, is refused as not listed.
    const auto with = [&](std::vector<TZipEntry> extra) {
        std::vector<TZipEntry> entries = base;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return Zip(entries);
    };
    // Edits a copy, so base stays whole for the next case, and does not update the manifest.
    // Flipping one bit of the last entry therefore breaks its hash but not its size, and appending
    // a byte breaks the size.
    const auto edited = [&](const std::function<void(std::vector<TZipEntry>&)>& edit) {
        std::vector<TZipEntry> entries = base;
        edit(entries);
        return Zip(entries);
    };
    // The entries and the manifest edited together, the manifest's list of files then made to
    // match the entries again, so only the edit is wrong.
    const auto consistent = [&](const std::function<void(std::vector<TZipEntry>&, nlohmann::ordered_json&)>& edit) {
        return edited([&](std::vector<TZipEntry>& entries) {
            auto doc = nlohmann::ordered_json::parse(entries[0].Content);
            edit(entries, doc);
            // The list is rebuilt after the edit, so sizes and hashes fit whatever the edit did to
            // the entries. It starts at entry 1 because the manifest does not list itself.
            doc["files"] = nlohmann::ordered_json::array();
            for (std::size_t i = 1; i < entries.size(); ++i) {
                doc["files"].push_back({{"path", entries[i].Name},
                                        {"size", entries[i].Content.size()},
                                        {"sha256", HexOf(Sha256Of(entries[i].Content))}});
            }
            const std::string text = doc.dump();
            entries[0].Content.assign(text.begin(), text.end());
        });
    };
    // For edits outside the file list: a change made to "files" here would be overwritten by the
    // rebuild.
    const auto manifestEdited = [&](const std::function<void(nlohmann::ordered_json&)>& edit) {
        return consistent([&](std::vector<TZipEntry>&, nlohmann::ordered_json& doc) { edit(doc); });
    };
    struct Case {
        const char* what;
        io::Bytes pack;
        const char* named;
    };
    // The named text ties a refusal to its cause, so a new case should expect words that another
    // fault in the same pack would not produce. The entry of zeros is 400 << 20, or 419,430,400
    // bytes, and is refused by name like the others. The shortened season.set gets a matching size
    // and hash, which leaves the decoding of the set to refuse it.
    const std::vector<Case> cases = {
        {"a name that climbs out", with({TZipEntry::File("../x.jam", BytesOf("x"))}), "../x.jam"},
        {"an absolute name", with({TZipEntry::File("/x.jam", BytesOf("x"))}), "/x.jam"},
        {"a drive letter", with({TZipEntry::File("C:\\x.jam", BytesOf("x"))}), "x.jam"},
        {"a link", with({TZipEntry::Link("myjams/link.jam", "/etc/passwd")}), "myjams/link.jam"},
        {"names equal regardless of case", with({TZipEntry::File("tracks/OWN.dat", BytesOf("x"))}), "tracks/OWN.dat"},
        {"folders equal regardless of case", with({TZipEntry::File("MyJams/other.jam", BytesOf("x"))}), "MyJams/"},
        {"an entry of no kind a pack holds", with({TZipEntry::File("notes.txt", BytesOf("x"))}), "notes.txt"},
        {"400 MB of zeros", with({TZipEntry::Zeros("myjams/zeros.jam", 400LL << 20)}), "myjams/zeros.jam"},
        {"a track larger than the game loads", with({TZipEntry::File("tracks/big.DAT", io::Bytes(62001, 1))}), "tracks/big.DAT"},
        // Named as the packer wrote it (UTF-8), not taken for damage.
        {"a name outside ASCII", with({TZipEntry::File("myjams/p\xC3\xBCjam.jam", BytesOf("x"))}),
         "myjams/p\xC3\xBCjam.jam' is a name with a character other than printable ASCII"},
        {"cut short", io::Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), "cut short"},
        {"not a zip", BytesOf("season of 1997, 16 races"), "not a zip archive"},
        {"an entry the manifest does not list", with({TZipEntry::File("myjams/extra.jam", BytesOf("x"))}), "myjams/extra.jam"},
        {"a hash that differs",
         edited([](auto& e) { e.back().Content.back() ^= 1; }), "myjams/special.jam"},
        {"a size that differs", edited([](auto& e) { e.back().Content.push_back(0); }), "myjams/special.jam"},
        {"no manifest", edited([](auto& e) { e.erase(e.begin()); }), "season.json"},
        {"a manifest of an unknown format", manifestEdited([](auto& doc) { doc["format"] = 2; }), "format 2"},
        {"a manifest that is not JSON", edited([](auto& e) { e[0].Content = BytesOf("{\"format\": 1,"); }),
         "not JSON"},
        {"a set naming a file the pack lacks",
         consistent([](std::vector<TZipEntry>& entries, nlohmann::ordered_json& doc) {
             // Set and manifest are changed alike, to the same missing file, so they still agree
             // and the file's absence is the one thing wrong. The next case changes the manifest
             // alone and so tests the disagreement.
             model::TrackSet set;
             model::DecodeSlotFile(entries[1].Content, set);
             set.Slot(5).TrackFile.Assign("tracks\\gone.DAT");
             entries[1].Content = model::EncodeSlotFile(set);
             doc["slots"][4]["trackFile"] = "tracks/gone.DAT";
         }),
         "slot 5: the track file 'tracks/gone.DAT' is not in the pack"},
        {"a set naming another file than the manifest",
         manifestEdited([](auto& doc) { doc["slots"][4]["trackFile"] = "tracks/other.DAT"; }), "slot 5"},
        {"a slot taking both an original and a file of the pack",
         manifestEdited([](auto& doc) {
             doc["slots"][4]["original"] = 5;
             doc["slots"][4]["originalCheckWords"] = "0000 0000";
         }),
         "slot 5"},
        {"a set file cut short",
         consistent([](std::vector<TZipEntry>& entries, nlohmann::ordered_json&) { entries[1].Content.resize(14335); }),
         "season.set"},
        {"a listed file missing",
         edited([](auto& e) { e.pop_back(); }), "myjams/special.jam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path pack = w.work / "bad.gp2season";
        fixtures::WriteBytes(pack, c.pack);
        RecordingMessages messages;
        const std::string error = ErrorOf([&] { w.Install(pack, messages); });
        EXPECT_NE(error.find("Season pack " + pack.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // Not even the empty seasons folder may exist. The world is shared by all cases, so a case
        // that wrote something would make the later ones fail here too.
        EXPECT_FALSE(std::filesystem::exists(w.SeasonsDir()));
        // A bad pack is refused before the player is asked anything.
        EXPECT_TRUE(messages.log.empty());
    }
}

TEST(SeasonPack, AnOriginalTheInstallingGameLacksIsRefusedNamingTheSlot) {
    PackWorld w;
    const std::filesystem::path pack = w.work / "p.gp2season";
    // Packed while the game is still untouched, so the manifest records slot 7 as an original; the
    // file is replaced afterwards to play the part of a different game.
    WritePackFile("", pack, w.Build().Archive);
    // This player's slot 7 track is another file, and no backup keeps the original.
    fixtures::WriteBytes(w.game / "circuits/f1ct07.dat", OwnTrack(7, {"gamejams\\pitcrew.jam"}));
    RecordingMessages messages;
    const std::string error = ErrorOf([&] { w.Install(pack, messages); });
    EXPECT_NE(error.find("Slot 7 takes the game's own track of slot 7"), std::string::npos) << error;
    // The other originals are available, but one missing track stops the whole install before a
    // folder is made.
    EXPECT_FALSE(std::filesystem::exists(w.SeasonsDir()));

    // Without a game at all, every such slot is named.
    const TPackContents contents = ReadPackFile(pack);
    const std::string noGame = ErrorOf([&] { InstallPack(contents, pack, nullptr, messages); });
    // Slot 16 is the last one, so finding it shows that the message does not end at the first slot
    // it cannot fill.
    EXPECT_NE(noGame.find("Slot 16 takes"), std::string::npos) << noGame;
    EXPECT_NE(noGame.find("--game DIR"), std::string::npos) << noGame;
    EXPECT_FALSE(std::filesystem::exists(w.SeasonsDir()));
}

TEST(SeasonPackNames, EntryNamesAPackMayHold) {
    // The pairs give a name and whether it is allowed. Just below tracks, in that exact spelling,
    // .dat files in either case are allowed, and .jam files may lie elsewhere at any depth. A
    // trailing dot does not disguise the backup folder, since Windows drops such dots, while
    // CIRCBACK.jam is an ordinary file. With the extension, 251 letters make 255 characters and
    // pass; 300 make 304 and do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"season.json", true},          {"season.set", true},       {"season.snf", true},
        {"tracks/A1.DAT", true},        {"tracks/a.dat", true},     {"gamejams/x.jam", true},
        {"a/b/c.JAM", true},            {"x.jam", true},            {"", false},
        {"/x.jam", false},              {"../x.jam", false},        {"a/../x.jam", false},
        {"a/./x.jam", false},           {"a//x.jam", false},        {"C:x.jam", false},
        {"a\\x.jam", false},            {"tracks/sub/a.dat", false}, {"tracks/a.jam", false},
        {"TRACKS/a.dat", false},        {"Tracks/x.jam", false},    {"season.JSON", false},
        {"readme.txt", false},          {"tracks/.dat", false},     {".jam", false},
        {"a\x01.jam", false},           {"caf\xC3\xA9.jam", false},
        // Circuiteer's own: the backup folder in any case, the journal, the lock, the list.
        {"CIRCBACK/gamejams/montrk1.jam", false}, {"circback/x.jam", false}, {"a/.circuiteer-journal", false},
        {".circuiteer-lock", false},    {"CIRCBACK.jam", true},     {"CircBack./x.jam", false},
        // Longer than a file system takes: refused by the pack check, not at install.
        {std::string(300, 'a') + ".jam", false}, {std::string(251, 'a') + ".jam", true},
    };
    for (const auto& [name, allowed] : cases) {
        // The function returns a description of the problem, so an empty result means that the
        // name is allowed.
        EXPECT_EQ(!EntryNameProblem(name).has_value(), allowed) << "'" << name << "'";
    }
    // The second argument marks a folder entry, whose name ends in a slash; the same rules on
    // climbing out and on the backup folder hold for it.
    EXPECT_FALSE(EntryNameProblem("tracks/", true));
    EXPECT_TRUE(EntryNameProblem("../", true));
    EXPECT_TRUE(EntryNameProblem("Circback/", true));
}

TEST(SeasonPackNames, CaseConflicts) {
    using Names = std::vector<std::string>;
    // Files may share a folder as long as it is spelled the same way each time. The conflicts
    // below are two files, two folders above different files, an exact duplicate, and a folder
    // entry against the folder part of a file. Inside this test Names is the vector type and hides
    // the helper function of that name.
    EXPECT_FALSE(CaseConflict(Names{"a/x.jam", "a/y.jam", "tracks/A.DAT", "tracks/B.DAT"}));
    EXPECT_TRUE(CaseConflict(Names{"tracks/A.DAT", "tracks/a.dat"}));
    EXPECT_TRUE(CaseConflict(Names{"Jams/a.jam", "jams/b.jam"}));
    EXPECT_TRUE(CaseConflict(Names{"x.jam", "x.jam"}));
    EXPECT_TRUE(CaseConflict(Names{"jams/", "JAMS/a.jam"}));
}

TEST(SeasonManifest, WrittenManifestsReadBackAndBrokenOnesAreNamed) {
    PackWorld w;
    const TManifest manifest = w.Build().Manifest;
    // Compares whole manifests, so a field that takes part in the comparison but is lost in
    // writing or reading shows up here.
    EXPECT_EQ(ParseManifest(ManifestJson(manifest), "m"), manifest);

    // Starts from a valid manifest each time and parses text alone, without an archive, so these
    // refusals come from the parser and not from a comparison with the pack's entries.
    const auto broken = [&](const std::function<void(nlohmann::ordered_json&)>& edit) {
        auto doc = nlohmann::ordered_json::parse(ManifestJson(manifest));
        edit(doc);
        return ErrorOf([&] { ParseManifest(doc.dump(), "m.json"); });
    };
    struct Case {
        const char* what;
        std::function<void(nlohmann::ordered_json&)> edit;
        const char* named;
    };
    // Indexes count from 0 and messages from 1: slots[8] is slot 9, and erase(15) drops the
    // sixteenth. After the swap, the third place holds slot 4, so the message is about slot 3. In
    // the file list, entry 0 is season.set and entry 1 season.snf. The huge size is 2 to the 64th
    // minus 1, which does not fit a signed 64-bit number, and must be refused rather than wrap to
    // -1.
    const std::vector<Case> cases = {
        {"no name", [](auto& d) { d.erase("name"); }, "\"name\""},
        {"fifteen slots", [](auto& d) { d["slots"].erase(15); }, "16 slots"},
        {"slots out of order", [](auto& d) { std::swap(d["slots"][2], d["slots"][3]); }, "slot 3"},
        {"laps over 255", [](auto& d) { d["slots"][8]["laps"] = 256; }, "slot 9's \"laps\""},
        {"an original without its words", [](auto& d) { d["slots"][0].erase("originalCheckWords"); },
         "slot 1 has no \"originalCheckWords\""},
        {"an original of slot 17", [](auto& d) { d["slots"][0]["original"] = 17; }, "slot 1's \"original\""},
        {"a track file outside tracks/", [](auto& d) { d["slots"][4]["trackFile"] = "x.jam"; }, "slot 5's trackFile"},
        {"a file climbing out", [](auto& d) { d["files"][0]["path"] = "../x.jam"; }, "'../x.jam'"},
        {"a short hash", [](auto& d) { d["files"][1]["sha256"] = "abc"; }, "season.snf"},
        {"a negative size", [](auto& d) { d["files"][1]["size"] = -1; }, "season.snf"},
        {"a huge size", [](auto& d) { d["files"][1]["size"] = 18446744073709551615ULL; }, "season.snf"},
        {"the manifest listing itself", [](auto& d) { d["files"][0]["path"] = "season.json"; }, "manifest itself"},
        {"not an object", [](auto& d) { d = nlohmann::ordered_json::array(); }, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = broken(c.edit);
        // The second argument of ParseManifest is the name that errors begin with, so a caller can
        // pass a path and have it reported.
        EXPECT_NE(error.find("m.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}
