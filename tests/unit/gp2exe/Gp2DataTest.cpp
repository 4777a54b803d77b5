/*
 * Checks both directions between a TrackSet and the tables in GP2.EXE: import fills a set from the
 * executable, export writes a set back into it. The tests work in a temporary game folder, change
 * either the set or the raw bytes at kOffsets, run one or both directions, then compare the set,
 * the executable or the recorded messages. Region makes names bytes for the reading side, while
 * EncodeNamesRegion supplies the expected bytes for the writing side. Exports go through the local
 * ExportData, so an empty log after one means that nothing was complained about.
 */
#include "app/GameOperations.h"
#include "model/TrackSet.h"
#include "fixtures/Fixtures.h"
#include "gamestate/GameSettingsFile.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/NamesRegion.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Bytes.h"
#include "io/Errors.h"

#include "model/TrackSetFiles.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {

constexpr std::int64_t kSize = 5707881;
// Dereferenced without a check, so kSize must stay a size that OffsetsForSize knows. It must also
// be the size of the executable a default SandboxGame makes, since the tests apply these offsets
// to that file.
const gp2exe::TGp2Offsets kOffsets = *gp2exe::OffsetsForSize(kSize);

// The reference season: importing an untouched sandbox must describe the same set, and export
// tests change single fields of it. The reset comes first because PrepareSlotsForSave works on the
// names it put there.
model::TrackSet Defaults() {
    model::TrackSet set;
    model::ResetSlots(set, true);
    model::PrepareSlotsForSave(set); // the game's own names hold "GB" as a saved season does
    return set;
}


// A names region made by hand: lists 1-6 from `names`, then the two adjective lists as given.
io::Bytes Region(const std::vector<std::string>& listA, const std::vector<std::string>& listB,
                 const std::string& circuit1 = "Interlagos") {
    // Each entry ends in a zero byte, and sixteen more zeros close each of lists 1-6 and listA; 64
    // close listB. The lengths of listA and listB are not checked, so callers pass sixteen entries
    // for listA to keep the reader in step.
    io::Bytes out;
    const auto entry = [&out](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (int list = 1; list <= 6; ++list) {
        for (int k = 1; k <= 16; ++k) {
            // Names differ by list and position, so a reader that slips by one entry shows up as a
            // wrong name: "N5_16" can only be the last entry of list 5.
            entry(list == 1 && k == 1 ? circuit1 : "N" + std::to_string(list) + "_" + std::to_string(k));
        }
        out.insert(out.end(), 16, 0);
    }
    for (const std::string& s : listA) {
        entry(s);
    }
    out.insert(out.end(), 16, 0);
    for (const std::string& s : listB) {
        entry(s);
    }
    out.insert(out.end(), 64, 0);
    return out;
}

std::vector<std::string> Repeat(const std::string& s) { return std::vector<std::string>(16, s); }

// Export Data as the menu runs it; every message but its closing report goes to `messages`.
bool ExportData(const std::string& gameDir, const model::TrackSet& set, RecordingMessages& messages) {
    app::AppState state;
    state.Config.GameDir = gameDir;
    state.Set = set;
    // Recorded apart from `messages` so that the closing report can be filtered out. kNamesPatched
    // is matched as a prefix because more text may follow it, kNamesNotPatched as the whole text.
    // The reason for a refusal matches neither and reaches the caller.
    RecordingMessages all;
    const bool patched = app::ExportData(state, all).NamesPatched;
    for (const auto& entry : all.log) {
        if (!entry.text.starts_with(app::kNamesPatched) && entry.text != app::kNamesNotPatched) {
            messages.log.push_back(entry);
        }
    }
    return patched;
}

} // namespace

TEST(ImportGp2Data, ReadsTheGamesDefaultTables) {
    SandboxGame game;
    model::TrackSet set;
    RecordingMessages messages;
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    EXPECT_TRUE(messages.log.empty());
    EXPECT_EQ(fixtures::Describe(set), fixtures::Describe(Defaults()));
}

// The round trip must be lossless for each listed build size, so a table read or written at a
// wrong place, or a name encoded differently from the game's own, shows as a changed byte. One
// recorder serves detection, import and export, so the last check covers all three.
TEST(ExportGp2Data, ExportRightAfterImportLeavesTheExecutableByteIdentical) {
    for (const std::int64_t size : {5707881, 5707113, 5705385, 5707369, 5706553, 5702937}) {
        sandbox::TSandboxOptions options;
        options.ExeSize = size;
        SandboxGame game(options);
        const io::Bytes before = io::ReadWholeFile(game / "GP2.EXE");
        gp2exe::TGp2Offsets offsets;
        RecordingMessages messages;
        gp2exe::DetectGp2Version(game.GameDir(), offsets, messages);
        model::TrackSet set;
        ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
        ASSERT_TRUE(ExportData(game.GameDir(), set, messages));
        EXPECT_TRUE(io::ReadWholeFile(game / "GP2.EXE") == before) << size;
        EXPECT_TRUE(messages.log.empty());
    }
}

TEST(ExportGp2Data, WritesLapsTwiceAndTyreWearAtTheFixedOffset) {
    SandboxGame game;
    model::TrackSet set = Defaults();
    // The three ranges do not overlap (laps 11 to 26, lengths 1000 to 16000, tyre wear 30001 to
    // 30016), so a value written to the wrong table cannot pass for the right one.
    for (int n = 1; n <= 16; ++n) {
        set.Slot(n).Laps = static_cast<std::uint8_t>(10 + n);
        set.Slot(n).Length = static_cast<std::uint16_t>(1000 * n);
        set.Slot(n).TyreWear = static_cast<std::uint16_t>(30000 + n);
    }
    const io::Bytes before = io::ReadWholeFile(game / "GP2.EXE");
    RecordingMessages messages;
    ASSERT_TRUE(ExportData(game.GameDir(), set, messages));
    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(exe[kOffsets.LapsOffset + n - 1], 10 + n);
        // A record starts with the length in two bytes, followed by the second copy of the lap
        // count at byte 2. The export must patch these three bytes alone and not rewrite the
        // record.
        const std::size_t record = gp2exe::LengthRecordOffset(kOffsets, n);
        EXPECT_EQ(io::GetU16(exe, record), 1000 * n);
        EXPECT_EQ(exe[record + 2], 10 + n);
        for (int b = 3; b < 7; ++b) {
            EXPECT_EQ(exe[record + b], before[record + b]); // the game's own bytes stay
        }
        // This table's place is a plain number and not a field of kOffsets. Entries are two bytes
        // apart, so slot 3 is at 1280588.
        EXPECT_EQ(io::GetU16(exe, 1280584 + 2 * (n - 1)), 30000 + n);
    }
}

// A plain adjective is stored in list A with a space after it; one holding a space or an
// apostrophe is stored in list B with a space before it. "Argentine " counts as holding a space,
// and must come back with its trailing space still there.
TEST(NamesRegion, AdjectivesWithASpaceOrApostropheGoToListBAndComeBack) {
    const char* adjectives[] = {"Brazilian", "San Marino", "Cote d'Or", "d'Azur", "", "Argentine ",
                                "Monaco", "A", "Two  Spaces", "French", "British", "German",
                                "Hungarian", "Belgian", "Italian", "X"};
    SandboxGame game;
    model::TrackSet set = Defaults();
    for (int n = 1; n <= 16; ++n) {
        set.Slot(n).SetAdjective(adjectives[n - 1]);
    }
    RecordingMessages messages;
    ASSERT_TRUE(ExportData(game.GameDir(), set, messages));

    const io::Bytes exe = io::ReadWholeFile(game / "GP2.EXE");
    const io::Bytes region = gp2exe::EncodeNamesRegion(set);
    // The bytes in the executable must equal the encoder's output, which is why the searches below
    // can look in `region` alone.
    EXPECT_TRUE(std::equal(region.begin(), region.end(), exe.begin() + kOffsets.NamesOffset));
    const std::string text(region.begin(), region.end());
    // The lengths are passed because a bare literal would end at its first zero byte. The leading
    // zero in the list B patterns pins the start of the entry: zero, space, "San Marino" and zero
    // make 1 + 1 + 10 + 1 = 13 bytes.
    EXPECT_NE(text.find(std::string("Brazilian \0", 11)), std::string::npos);
    EXPECT_NE(text.find(std::string("\0 San Marino\0", 13)), std::string::npos);
    EXPECT_NE(text.find(std::string("\0 d'Azur\0", 9)), std::string::npos);

    model::TrackSet back;
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), back, messages));
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(back.Slot(n).Adjective.Str(), adjectives[n - 1]) << n;
    }
}

// The sum is 6 x 32 for lists 1-6, 32 for list A and its 16 closing zeros, then 16 empty list B
// entries and 64 zeros: 192 + 48 + 80 = 320.
TEST(NamesRegion, AllEmptyNamesTakeExactly320Bytes) {
    model::TrackSet set;
    const io::Bytes region = gp2exe::EncodeNamesRegion(set);
    ASSERT_EQ(region.size(), 320u);
    // Lists 1-6: sixteen empty entries and sixteen more zeros each.
    EXPECT_TRUE(std::all_of(region.begin(), region.begin() + 192, [](std::uint8_t b) { return b == 0; }));
    // An empty adjective is a lone space in list A. A truly empty entry there would tell the
    // reader to take the slot's adjective from list B.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(region[192 + 2 * k], ' ');
        EXPECT_EQ(region[193 + 2 * k], 0);
    }
    EXPECT_TRUE(std::all_of(region.begin() + 224, region.end(), [](std::uint8_t b) { return b == 0; }));
}

// List A decides unless its entry is empty, and then list B's entry at the same index is used.
// Spaces at the end of a list A entry and at the start of a list B entry are dropped, even when
// there are several. Index 0 is slot 1.
TEST(ImportGp2Data, FollowsTheAdjectiveListRules) {
    SandboxGame game;
    std::vector<std::string> listA = Repeat("Brazilian ");
    std::vector<std::string> listB = Repeat("");
    listA[1] = "Brazilian  "; // two trailing spaces
    listA[2] = " ";           // a single space: empty adjective, not sent to list B
    listA[3] = "";            // empty: list B
    listB[3] = " San Marino";
    listA[4] = "";
    listB[4] = "   Three";
    fixtures::Poke(game / "GP2.EXE", kOffsets.NamesOffset, Region(listA, listB));
    model::TrackSet set;
    RecordingMessages messages;
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    EXPECT_EQ(set.Slot(1).Adjective.Str(), "Brazilian");
    EXPECT_EQ(set.Slot(2).Adjective.Str(), "Brazilian");
    EXPECT_EQ(set.Slot(3).Adjective.Str(), "");
    EXPECT_EQ(set.Slot(4).Adjective.Str(), "San Marino");
    EXPECT_EQ(set.Slot(5).Adjective.Str(), "Three");
    // The length counts the ten characters of "San Marino", without the space that led the stored
    // entry.
    EXPECT_EQ(set.Slot(4).AdjectiveLen, 10);
}

TEST(ImportGp2Data, DoesNotReadListBWhenNoSlotNeedsIt) {
    SandboxGame game;
    io::Bytes region = Region(Repeat("French "), {});
    region.resize(region.size() - 64); // list A and its sixteen zeros, then whatever follows
    // These bytes start where list B would, and hold no zero to end an entry, so reading on past
    // list A would run through them.
    region.insert(region.end(), 200, 0xFF);
    fixtures::Poke(game / "GP2.EXE", kOffsets.NamesOffset, region);
    model::TrackSet set;
    RecordingMessages messages;
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    EXPECT_EQ(set.Slot(16).Adjective.Str(), "French");
}

TEST(ImportGp2Data, FoldsDosLettersCutsLongNamesAndStaysInStep) {
    EXPECT_EQ(gp2exe::FoldDosLetter(0x82), 'e');
    const std::pair<std::uint8_t, char> table[] = {{0x82, 'e'}, {0x84, 'a'}, {0x89, 'e'}, {0x8B, 'i'}, {0x94, 'o'},
                                                   {0xA1, 'i'}, {0xA2, 'o'}, {0xA4, 'n'}, {0xE1, 's'}};
    for (const auto& [b, c] : table) {
        EXPECT_EQ(gp2exe::FoldDosLetter(b), static_cast<std::uint8_t>(c));
    }
    for (const std::uint8_t same : {0x81, 0x90, 0x8E, 0x41, 0x00, 0xFF}) { // ü, É, Ä stay
        EXPECT_EQ(gp2exe::FoldDosLetter(same), same);
    }

    SandboxGame game;
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    // Folding applies to single letters within a name: the last three bytes become "eos", while
    // 0x81 passes through unchanged.
    io::Bytes region = Region(Repeat("X "), {}, "N\x81rburgring \x82\x94\xE1");
    fixtures::Poke(game / "GP2.EXE", kOffsets.NamesOffset, region);
    model::TrackSet set;
    RecordingMessages messages;
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    EXPECT_EQ(set.Slot(1).Circuit.Str(), "N\x81rburgring eos");

    region = Region(Repeat("X "), {}, thirty);
    fixtures::Poke(game / "GP2.EXE", kOffsets.NamesOffset, region);
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    // Only 25 of the 30 characters are kept, but the reader must still consume the other five and
    // the zero byte. Otherwise slot 2 would get "Zabcd" instead of "N1_2".
    EXPECT_EQ(set.Slot(1).Circuit.Str(), thirty.substr(0, 25));
    EXPECT_EQ(set.Slot(2).Circuit.Str(), "N1_2");
    EXPECT_EQ(set.Slot(16).Country.Str(), "N5_16"); // the fourth country list is kept
    EXPECT_EQ(set.Slot(16).CountryCopy.Str(), "N6_16");
}

// The lap count is stored in two places, which agree after an export. Here they are made to
// differ, 71 in the laps table and 72 in the length record, to show which one import keeps.
TEST(ImportGp2Data, TheLengthRecordsLapCountWins) {
    SandboxGame game;
    fixtures::Poke(game / "GP2.EXE", kOffsets.LapsOffset, {71});
    fixtures::Poke(game / "GP2.EXE", gp2exe::LengthRecordOffset(kOffsets, 1) + 2, {72});
    model::TrackSet set;
    RecordingMessages messages;
    ASSERT_TRUE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    EXPECT_EQ(set.Slot(1).Laps, 72);
}

TEST(Gp2Data, AnUnknownBuildIsRefusedForImportAndExportWhateverTheOffsetsSay) {
    SandboxGame game;
    // One byte more than a known build: the places of its tables are unknown, whatever
    // config.ini or an earlier recognition said.
    std::filesystem::resize_file(game / "GP2.EXE", kSize + 1);
    io::SetReadOnly(game / "GP2.EXE");
    const auto before = fixtures::Snapshot(game.Path());
    model::TrackSet set = Defaults();
    set.Slot(1).SetCircuit("Changed");
    RecordingMessages messages;
    EXPECT_FALSE(gp2exe::ImportGp2Data(game.GameDir(), set, messages));
    EXPECT_EQ(set.Slot(1).Circuit.Str(), "Changed");
    EXPECT_FALSE(ExportData(game.GameDir(), set, messages));
    // Both calls share one recorder, so entry 0 is the import's message and entry 1 the export's.
    ASSERT_EQ(messages.log.size(), 2u);
    EXPECT_EQ(messages.log[0].text, gp2exe::kUnknownBuildMessage);
    EXPECT_NE(messages.log[1].text.find("GP2.EXE (5707882 bytes) is not a version Circuiteer knows"),
              std::string::npos);
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before);
    EXPECT_TRUE(io::IsReadOnly(game / "GP2.EXE")); // refused before anything changed
}

TEST(ExportGp2Data, NamesThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
    SandboxGame game;
    const io::Bytes before = io::ReadWholeFile(game / "GP2.EXE");
    model::TrackSet set = Defaults();
    const std::size_t room = gp2exe::EncodeNamesRegion(set).size();
    // The room the window shows, read from the region's block, is the room the export measures.
    EXPECT_EQ(gp2exe::NamesRoom(io::GameFolder(game.GameDir())), room);
    // The full name has 26 characters, yet the growth over the ten of "Interlagos" is 15, so 25 of
    // them count: the same limit the import applies.
    set.Slot(1).SetCircuit("Autodromo Jose Carlos Pace"); // 15 more than "Interlagos"
    EXPECT_EQ(gp2exe::NamesNeeded(set), room + 15);
    // A second change, to a table that has room for it, so that an export writing laps before
    // measuring the names would alter the file and fail the comparison below.
    set.Slot(1).Laps = 99;
    RecordingMessages messages;
    EXPECT_FALSE(ExportData(game.GameDir(), set, messages));
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_NE(messages.log[0].text.find(std::to_string(room + 15) + " bytes, 15 more than"), std::string::npos)
        << messages.log[0].text;
    EXPECT_TRUE(io::ReadWholeFile(game / "GP2.EXE") == before);

    // Shorter names always fit; and after them the game's own names still do, since the room
    // is measured in the untouched GP2.EXE kept in the backup folder as well.
    set.Slot(1).SetCircuit("Rio");
    EXPECT_TRUE(ExportData(game.GameDir(), set, messages));
    EXPECT_EQ(gp2exe::NamesRoom(io::GameFolder(game.GameDir())), room); // the backup's region still counts
    fixtures::WriteBytes(game / "CIRCBACK" / "GP2.EXE", {1, 2, 3}); // a backup of another size does not
    // With the backup ruled out by its size, the room comes from the patched GP2.EXE, where "Rio"
    // left a region seven bytes shorter than "Interlagos" did.
    EXPECT_EQ(gp2exe::NamesRoom(io::GameFolder(game.GameDir())), room - 7);
    fixtures::WriteBytes(game / "CIRCBACK" / "GP2.EXE", before);
    EXPECT_TRUE(ExportData(game.GameDir(), Defaults(), messages));
    // Still the one refusal from above: neither successful export added a message.
    EXPECT_TRUE(messages.log.size() == 1u);
    const io::Bytes after = io::ReadWholeFile(game / "GP2.EXE");
    const io::Bytes region = gp2exe::EncodeNamesRegion(Defaults());
    EXPECT_TRUE(std::equal(region.begin(), region.end(), after.begin() + kOffsets.NamesOffset));
}

// Lengths are passed with the names because a bare literal would lose everything from the first
// zero on. Both bad slots must be named in a single message, so the check goes through all slots
// before it refuses.
TEST(ExportGp2Data, ANameHoldingAZeroByteIsRefused) {
    SandboxGame game;
    const auto before = fixtures::Snapshot(game.Path());
    model::TrackSet set = Defaults();
    set.Slot(4).SetCircuit(std::string("Monza\0\0\0", 8));
    set.Slot(9).SetAdjective(std::string("A\0B", 3));
    RecordingMessages messages;
    EXPECT_FALSE(ExportData(game.GameDir(), set, messages));
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_EQ(messages.log[0].text,
              "Slot 4: the circuit name holds a zero byte, which would end it early in GP2.EXE and "
              "shift every name after it.\n\rSlot 9: the adjective name holds a zero byte, which "
              "would end it early in GP2.EXE and shift every name after it.\n\rNothing was written.");
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before);
}

// Import and export share the same first line, but only the export adds that nothing was written.
TEST(Gp2Data, AMissingExecutableIsReportedAsNotFound) {
    fixtures::TempDir dir;
    model::TrackSet set;
    RecordingMessages messages;
    EXPECT_FALSE(gp2exe::ImportGp2Data(dir.GameDir(), set, messages));
    EXPECT_FALSE(ExportData(dir.GameDir(), set, messages));
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"GP2.EXE not found!", "GP2.EXE not found!\n\rNothing was written."}));
}

