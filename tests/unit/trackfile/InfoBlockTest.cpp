/*
 * Checks the text block "#GP2INFO|key|value|...|#" at the start of a track file: reading it into a
 * record and a track slot, reading it for the preview, and planning a rewrite in memory. A file
 * without a block is looked up in KnownTracks by the check words in its last four bytes. Most
 * tests put a chosen head on a sandbox track, or known words on a file of zeros, and start from
 * stale records so that a field wrongly kept or wrongly cleared shows. ReadTrackInfo reports
 * trouble by throwing, ReadPreviewInfo through the messages it is given, and PlanTrackInfo by
 * returning a text that is empty on success.
 */
#include "trackfile/InfoBlock.h"

#include "fixtures/Fixtures.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "model/KnownTracks.h"
#include "sandbox/Sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The cases name only the fields they expect filled; the others are empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace circuiteer::trackfile {
namespace {

using fixtures::BytesOf;
using fixtures::TempDir;
using fixtures::WriteBytes;

// Five characters more than a slot's circuit name takes; cut to 25 it reads "Circuit de la Sarthe
// Le M".
const std::string kName30 = "Circuit de la Sarthe Le Mans X"; // 30 characters

// A track file of the sandbox (slot 1) whose first bytes are `head`.
io::Bytes TrackWithHead(const std::string& head) {
    // The check words are not recomputed after the copy; a file with a block is read by its block,
    // whatever its last bytes say. The head must not be longer than the sandbox file, since the
    // copy does not check.
    io::Bytes file = sandbox::BuildTrackFile(1);
    std::copy(head.begin(), head.end(), file.begin());
    return file;
}

// A file of `size` zero bytes closed by the check words of KnownTracks row `row` (0: zeros).
io::Bytes FileWithWordsOf(int row, std::size_t size = 4200) {
    io::Bytes file(size, 0);
    if (row > 0) {
        const model::TKnownTrack& known = model::KnownTrackRow(row);
        // Both words are stored low byte first, the sum word before the rotating word. They do not
        // have to fit the zeros in front of them: the lookup compares the words as stored. The
        // size must be at least 4.
        file[size - 4] = static_cast<std::uint8_t>(known.SumWord & 0xFF);
        file[size - 3] = static_cast<std::uint8_t>(known.SumWord >> 8);
        file[size - 2] = static_cast<std::uint8_t>(known.RotatingWord & 0xFF);
        file[size - 1] = static_cast<std::uint8_t>(known.RotatingWord >> 8);
    }
    return file;
}

struct SlotFields {
    std::string Circuit, Country, CountryCopy, Adjective;
    int Laps = -1, TyreWear = -1, Length = -1; // -1: left as the previous read left it
};

// The head is laid over the start of a track file; info and slot are what a read of that file must
// give.
struct ReadCase {
    const char* what;
    std::string head;
    TGp2Info info;
    SlotFields slot;
};

// The slot starts from values a previous read left, so fields a block does not supply show.
model::TTrackSlot PreviousSlot() {
    model::TTrackSlot slot;
    slot.SetCircuit("Old");
    slot.SetCountry("OldCountry");
    slot.SetCountryCopy("OldCopy");
    slot.SetAdjective("OldAdj");
    slot.Laps = 7;
    slot.TyreWear = 8;
    slot.Length = 9;
    return slot;
}

TEST(InfoBlockTest, ReadTrackInfoTakesWhatTheBlockSays) {
    // Keys may be left out but must keep their order: Name, Country, Created, Author, Year, Event,
    // Desc, Laps, Slot, Tyre, LengthMeters. With Author after Year the reading ends there, so the
    // later Laps of 3 is not seen and the slot keeps 7. Dropping the tab from "50\t41" leaves
    // 5041, which the slot holds as a length of 16542.
    const ReadCase cases[] = {
        {"a 30-character name is cut to 25", "#GP2INFO|Name|" + kName30 + "|#",
         {.Name = kName30.substr(0, 25)}, {.Circuit = kName30.substr(0, 25), .Country = "OldCountry",
                                           .CountryCopy = "OldCopy", .Adjective = "OldAdj"}},
        {"the country fills country, copy and adjective", "#GP2INFO|Name|Monte|Country|Monaco|#",
         {.Name = "Monte", .Country = "Monaco"},
         {.Circuit = "Monte", .Country = "Monaco", .CountryCopy = "Monaco", .Adjective = "Monaco"}},
        {"Name, Laps and Tyre only", "#GP2INFO|Name|Imola|Laps|61|Tyre|23496|#",
         {.Name = "Imola", .Laps = "61", .Tyre = "23496"},
         {.Circuit = "Imola", .Country = "OldCountry", .CountryCopy = "OldCopy", .Adjective = "OldAdj",
          .Laps = 61, .TyreWear = 23496}},
        {"Year before Author ends the reading", "#GP2INFO|Name|A|Year|1995|Author|Me|Event|F1|Laps|3|#",
         {.Name = "A", .Year = "1995"},
         {.Circuit = "A", .Country = "OldCountry", .CountryCopy = "OldCopy", .Adjective = "OldAdj"}},
        {"control bytes are dropped except in Author",
         "#GP2INFO|Name|Im\r\nola|Author|Jo\r\nDoe|Desc|two\r\nlines|LengthMeters|50\t41|#",
         {.Name = "Imola", .Author = "Jo\r\nDoe", .Desc = "twolines", .LengthMeters = "5041"},
         {.Circuit = "Imola", .Country = "OldCountry", .CountryCopy = "OldCopy", .Adjective = "OldAdj",
          .Length = 16542}},
        {"an empty number is an absent field", "#GP2INFO|Name|X|Laps||Slot|4|Tyre||LengthMeters||#",
         {.Name = "X", .Slot = "4"},
         {.Circuit = "X", .Country = "OldCountry", .CountryCopy = "OldCopy", .Adjective = "OldAdj"}},
    };
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "t.dat", TrackWithHead(c.head));
        TGp2Info info;
        // A new slot with the old values for each case, so nothing carries over from the case
        // before.
        model::TTrackSlot slot = PreviousSlot();
        EXPECT_TRUE(ReadTrackInfo(dir / "t.dat", info, slot));
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(slot.Circuit.Str(), c.slot.Circuit);
        // The slot keeps the length beside the text, and the two have to agree after a cut: 25 for
        // the 30-character name.
        EXPECT_EQ(slot.CircuitLen, c.slot.Circuit.size());
        EXPECT_EQ(slot.Country.Str(), c.slot.Country);
        EXPECT_EQ(slot.CountryCopy.Str(), c.slot.CountryCopy);
        EXPECT_EQ(slot.Adjective.Str(), c.slot.Adjective);
        // An expected -1 stands for a number the block did not supply, so the value from
        // PreviousSlot must still be there.
        EXPECT_EQ(slot.Laps, c.slot.Laps < 0 ? 7 : c.slot.Laps);
        EXPECT_EQ(slot.TyreWear, c.slot.TyreWear < 0 ? 8 : c.slot.TyreWear);
        EXPECT_EQ(slot.Length, c.slot.Length < 0 ? 9 : c.slot.Length);
    }
}

// The table row decides the result, not the file's content: rows 3 and 19 are both Imola in slot
// 3, but differ in length and author. For all-zero words several rows match and the last one wins,
// which gives slot 15.
TEST(InfoBlockTest, KnownTracksAreIdentifiedByTheirCheckWords) {
    struct Case {
        int row; // 0: all-zero words
        std::string slot, name, lengthMeters, author;
        int length;
    } const cases[] = {
        {3, "3", "Imola", "5041", "Microprose", 16542},
        {19, "3", "Imola", "5149", "Instant Access", model::MetersToLength(5149)},
        {0, "15", "", "0", "", 0}, // the four empty rows match; row 31 is the last
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Row 3 is tested with a complete sandbox track, whose own check words are those of that
        // row; the others get their words planted on zeros.
        WriteBytes(dir / "t.dat", c.row == 3 ? sandbox::BuildTrackFile(3) : FileWithWordsOf(c.row));
        TGp2Info info;
        model::TTrackSlot slot = PreviousSlot();
        EXPECT_TRUE(ReadTrackInfo(dir / "t.dat", info, slot));
        EXPECT_EQ(info.Slot, c.slot);
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.LengthMeters, c.lengthMeters);
        EXPECT_EQ(info.Author, c.author);
        EXPECT_EQ(info.Event, "Formula 1");
        EXPECT_EQ(info.Created, kCreditText);
        EXPECT_EQ(info.Desc, "");
        EXPECT_EQ(slot.Length, c.length);
        // Unlike an absent key in a block, an empty name from the table does replace the old one:
        // for the zero words "Old" becomes empty and the length 9 becomes 0.
        EXPECT_EQ(slot.Circuit.Str(), c.name);
        EXPECT_EQ(slot.Reserved, 0u);
    }
}

TEST(InfoBlockTest, ShortUnknownAndCutOffFilesReadInAnOrderlyWay) {
    io::Bytes unknown = FileWithWordsOf(1, 5000);
    // Flipping bits in the last byte alters the high half of the rotating word, so the words of
    // row 1 no longer match a row.
    unknown.back() ^= 0x55;
    struct Case {
        const char* what;
        io::Bytes bytes;
        bool found;
        TGp2Info info; // the slot changes only where the name is read
    } const cases[] = {
        {"3 bytes", io::Bytes(3, 0), false, {}},
        {"7 bytes", BytesOf("#GP2INF"), false, {}},
        {"unknown check words", unknown, false, {}},
        // Only the name, which ended with its "|", is taken from the cut-off block.
        {"a block cut off by the end of the file", BytesOf("#GP2INFO|Name|Imola|Country|Ita"), true,
         {.Name = "Imola"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "t.dat", c.bytes);
        TGp2Info info;
        model::TTrackSlot slot = PreviousSlot();
        // A cut-off block still counts as found, since its name was complete; "Ita" has no closing
        // "|" and is dropped. Seven bytes are one short of the "#GP2INFO" mark, and three are too
        // few even for the check words.
        EXPECT_EQ(ReadTrackInfo(dir / "t.dat", info, slot), c.found);
        EXPECT_EQ(info, c.info);
        model::TTrackSlot expectedSlot = PreviousSlot();
        if (!c.info.Name.empty()) {
            expectedSlot.SetCircuit(c.info.Name);
        }
        EXPECT_EQ(slot, expectedSlot);

        // The preview clears what an earlier file left, but leaves Created alone. A file it cannot
        // identify gives empty fields and no message.
        TGp2Info preview{.Name = "stale", .Created = "kept", .Author = "stale"};
        fixtures::RecordingMessages messages;
        ReadPreviewInfo(dir / "t.dat", preview, messages);
        EXPECT_TRUE(messages.log.empty());
        TGp2Info expectedPreview = c.info;
        expectedPreview.Created = "kept";
        EXPECT_EQ(preview, expectedPreview);
    }
}

// The fields are stored as the reading goes along, so a throw leaves the record partly filled: the
// name is in, "6x" is not, and Tyre after it is not reached. A caller that catches the error must
// not take the record for a complete one.
TEST(InfoBlockTest, ANumberThatIsNoIntegerStopsTheRead) {
    TempDir dir;
    WriteBytes(dir / "t.dat", TrackWithHead("#GP2INFO|Name|Imola|Laps|6x|Tyre|5|#"));
    TGp2Info info;
    model::TTrackSlot slot;
    EXPECT_THROW(ReadTrackInfo(dir / "t.dat", info, slot), io::ConversionError);
    EXPECT_EQ(info, TGp2Info{.Name = "Imola"});
}

// The preview differs from ReadTrackInfo in three ways seen here: the name keeps its 30
// characters, a Created value in the block is not taken over, and a known track gets a description
// and its own year.
TEST(InfoBlockTest, PreviewShowsFullValuesAndTheDialogsKnownTrackTexts) {
    struct Case {
        const char* what;
        io::Bytes bytes;
        TGp2Info preview;
    } const cases[] = {
        {"full-length values, Author keeps its line break",
         TrackWithHead("#GP2INFO|Name|" + kName30 + "|Created|x|Author|a\r\nb|Desc|c\nd|Laps||#"),
         {.Name = kName30, .Author = "a\r\nb", .Desc = "cd"}},
        {"a key out of order ends the parsing",
         TrackWithHead("#GP2INFO|Name|N|Year|1990|Author|Me|Laps|3|#"), {.Name = "N", .Year = "1990"}},
        {"row 20", FileWithWordsOf(20),
         {.Name = "Monza", .Country = "Italy", .Author = "John Doe", .Year = "1968", .Event = "Formula 1",
          .Desc = "First non-Microprose track", .Laps = "99", .Slot = "10", .Tyre = "25000",
          .LengthMeters = "5798"}},
        {"row 3", sandbox::BuildTrackFile(3),
         {.Name = "Imola", .Country = "San Marino", .Author = "Microprose", .Year = "1994",
          .Event = "Formula 1", .Desc = "Original GP2 Track", .Laps = "61", .Slot = "3", .Tyre = "23496",
          .LengthMeters = "5041"}},
        {"all-zero words", FileWithWordsOf(0),
         {.Event = "Formula 1", .Desc = "Perfect Grand Prix Track Pack", .Laps = "0", .Slot = "15",
          .Tyre = "0", .LengthMeters = "0"}},
        {"a block without an author after one with", TrackWithHead("#GP2INFO|Name|Plain|#"), {.Name = "Plain"}},
    };
    TempDir dir;
    // Since the record is shared, the order of the cases matters: the zero words must clear the
    // name and author of row 3, and the last block must clear the event, description, slot and
    // tyre of the zero words.
    TGp2Info preview; // one record for all, as the dialog keeps it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "t.dat", c.bytes);
        fixtures::RecordingMessages messages;
        ReadPreviewInfo(dir / "t.dat", preview, messages);
        EXPECT_EQ(preview, c.preview);
        EXPECT_TRUE(messages.log.empty());
    }
}

TEST(InfoBlockTest, ReadingChangesNoFileAndAReadOnlyFileIsNotPreviewed) {
    TempDir dir;
    const std::filesystem::path file = dir / "t.dat";
    const io::Bytes bytes = TrackWithHead("#GP2INFO|Name|Imola|Laps|61|#");
    WriteBytes(file, bytes);
    // Mode and modification time, down to the nanosecond, would betray a reader that lifts the
    // file protection or rewrites the file even with the same bytes.
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    TGp2Info info;
    model::TTrackSlot slot;
    ReadTrackInfo(file, info, slot);
    fixtures::RecordingMessages messages;
    ReadPreviewInfo(file, info, messages);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(io::ReadWholeFile(file), bytes);

    io::SetReadOnly(file);
    TGp2Info preview{.Name = "stale"};
    ReadPreviewInfo(file, preview, messages);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File is read-only"});
    // The record is emptied even though the file is refused, so the previous track's details do
    // not stay on show beside the message.
    EXPECT_EQ(preview, TGp2Info{});
    EXPECT_TRUE(io::IsReadOnly(file));
    io::ClearReadOnly(file);
}

// The game loads no track file over 62,000 bytes. Both readers take a file of that size and
// refuse a larger one, naming it, before reading any of it: a sparse file of gigabytes whose
// first bytes hold a block is refused as quickly as a file one byte too long.
TEST(InfoBlockTest, AFileLargerThanTheGameLoadsIsRefusedUnread) {
    // The shift is done in 64 bits because 4 << 30 is 4,294,967,296, more than an int holds. The
    // pair at 62,000 and 62,001 fixes the limit as inclusive.
    struct Case {
        const char* what;
        std::int64_t size;
        bool refused;
    } const cases[] = {
        {"the largest the game loads", kMaxPatchedTrackFileSize, false},
        {"one byte more", kMaxPatchedTrackFileSize + 1, true},
        {"a sparse file of four gigabytes", std::int64_t{4} << 30, true},
    };
    TempDir dir;
    const std::filesystem::path file = dir / "big.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file, TrackWithHead("#GP2INFO|Name|Imola|Laps|61|#"));
        // Growing a file this way fills it with zeros, so the check words at its end are gone; the
        // block at the front is what still identifies the track.
        std::filesystem::resize_file(file, static_cast<std::uintmax_t>(c.size));
        const auto start = std::chrono::steady_clock::now();

        TGp2Info info;
        model::TTrackSlot slot = PreviousSlot();
        const std::string error = fixtures::ErrorOf([&] { ReadTrackInfo(file, info, slot); });
        TGp2Info preview{.Name = "stale", .Created = "kept", .Laps = "9"};
        fixtures::RecordingMessages messages;
        ReadPreviewInfo(file, preview, messages);

        // The limit spans both readers; reading four gigabytes into memory twice would overrun it,
        // while a look at the file size does not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        if (!c.refused) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(info.Name, "Imola");
            EXPECT_EQ(slot.Laps, 61);
            EXPECT_TRUE(messages.log.empty());
            // In the accepted case the preview's old Laps of 9 gives way to the block's 61.
            EXPECT_EQ(preview, (TGp2Info{.Name = "Imola", .Created = "kept", .Laps = "61"}));
            continue;
        }
        const std::string expected = file.string() + " is too large for a track file: it is " +
                                     std::to_string(c.size) + " bytes long, and the game loads none over 62000 bytes.";
        // Both readers give the same text: the first as an exception, the second as an error
        // message without throwing.
        EXPECT_EQ(error, expected);
        EXPECT_EQ(info, TGp2Info{});
        // The refusal comes before the slot or the record is touched, so a caller keeps what it
        // had.
        EXPECT_EQ(slot, PreviousSlot());
        EXPECT_EQ(messages.Errors(), std::vector<std::string>{expected});
        EXPECT_EQ(preview, TGp2Info{.Created = "kept"}); // nothing of the file shown before stays
    }
}

// A new block lists every key in the fixed order, empty ones included, and an empty Created is
// filled with the credit text. The content keeps its size because the block overwrites the bytes
// at the front instead of pushing them back. The comparison of the rest runs to the very end, so
// the plan leaves the old check words in place.
TEST(InfoBlockTest, WritingImolaGivesTheExactBlockAndChangesNothingElse) {
    const io::Bytes original = sandbox::BuildTrackFile(1);
    io::Bytes content = original;
    EXPECT_TRUE(PlanTrackInfo(content, TGp2Info{.Name = "Imola"}).empty());
    const std::string expected = "#GP2INFO|Name|Imola|Country||Created|" + kCreditText +
                                 "|Author||Year||Event||Desc||Laps||Slot||Tyre||LengthMeters||#";
    ASSERT_EQ(content.size(), original.size());
    EXPECT_EQ(std::string(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_TRUE(std::equal(content.begin() + static_cast<std::ptrdiff_t>(expected.size()), content.end(),
                           original.begin() + static_cast<std::ptrdiff_t>(expected.size())));
}

// Reads a block with ReadTrackInfo, changes what `change` says and writes it back.
TEST(InfoBlockTest, ARewriteKeepsWhatWasNotChanged) {
    // Reading shortens the name to 25 characters and turns "Ita\r\nly" into "Italy", so the record
    // alone cannot reproduce this block. The rewrite has to tell an unchanged value from an edited
    // one and keep the stored bytes for the former.
    const std::string head = "#GP2INFO|Name|" + kName30 + "|Country|Ita\r\nly|Created|" + kCreditText +
                             "|Author|Me|Year||Event||Desc|a\nb|Laps|61|Slot|3|Tyre|9|LengthMeters|5041"
                             "|LapRecord|1:23.456|LapRecordQualify|1:21.0|Split1|30.1|Split2|61.2|#";
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to a plain function pointer; kName30 can
        // still be used in them because it is not a local variable.
        void (*change)(TGp2Info&);
        std::string expected;
    } const cases[] = {
        {"unchanged: byte-identical (30-character name, control bytes, lap record fields)",
         [](TGp2Info&) {}, head},
        {"a changed lap count, the rest as it stood", [](TGp2Info& i) { i.Laps = "70"; },
         std::string(head).replace(head.find("|Laps|61"), 8, "|Laps|70")},
        {"a new name is written whole", [](TGp2Info& i) { i.Name = kName30 + "Z"; },
         std::string(head).replace(14, 30, kName30 + "Z")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const io::Bytes original = TrackWithHead(head);
        WriteBytes(dir / "t.dat", original);
        TGp2Info info;
        model::TTrackSlot slot;
        ASSERT_TRUE(ReadTrackInfo(dir / "t.dat", info, slot));
        c.change(info);
        io::Bytes content = original;
        EXPECT_TRUE(PlanTrackInfo(content, info).empty());
        ASSERT_EQ(content.size(), original.size());
        EXPECT_EQ(std::string(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(c.expected.size())),
                  c.expected);
        // The 31-character name makes the block one byte longer, and its closing "#" lands on the
        // first byte behind the old block. Past the longer of the two blocks nothing may differ.
        const std::size_t after = std::max(head.size(), c.expected.size());
        EXPECT_TRUE(std::equal(content.begin() + static_cast<std::ptrdiff_t>(after), content.end(),
                               original.begin() + static_cast<std::ptrdiff_t>(after)));
    }
}

TEST(InfoBlockTest, ABlockThatCannotBeWrittenSoundlyIsRefusedAndNothingChanges) {
    // Existing blocks are judged as well as new ones: in the second case the closing "#" stands at
    // offset 522 (21 bytes of head, 500 of description, then "|"), and it is refused although the
    // new record is short. A "|" inside a value would split it into two fields at the next read.
    // With the name "N" and nothing else given, a new block takes 184 bytes, more than the file of
    // 100.
    struct Case {
        const char* what;
        io::Bytes content;
        TGp2Info info;
    } const cases[] = {
        {"a key out of order", TrackWithHead("#GP2INFO|Name|N|Year|1990|Author|Me|#"), {.Name = "N"}},
        {"no closing before offset 512",
         TrackWithHead("#GP2INFO|Name|N|Desc|" + std::string(500, 'd') + "|#"), {.Name = "N"}},
        {"a block cut off by the end of the file", BytesOf("#GP2INFO|Name|Imola|Country|It"), {.Name = "Imola"}},
        {"a block that would end past offset 511", sandbox::BuildTrackFile(2),
         {.Name = "N", .Desc = std::string(512 - 183, 'd')}},
        {"a value holding |", sandbox::BuildTrackFile(2), {.Name = "a|b"}},
        {"a file too short for the block", io::Bytes(100, 0), {.Name = "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::Bytes content = c.content;
        EXPECT_FALSE(PlanTrackInfo(content, c.info).empty());
        // A refusal must leave the content as it was, so the checks have to be finished before the
        // first byte is written.
        EXPECT_EQ(content, c.content);
    }
    // One byte less than the case above fits: the block then ends at offset 511.
    io::Bytes content = sandbox::BuildTrackFile(2);
    // Everything but the description takes 184 bytes, so 328 characters give a block of 512 bytes,
    // offsets 0 to 511. The refused case has 329, which would put the "#" at offset 512.
    EXPECT_TRUE(PlanTrackInfo(content, {.Name = "N", .Desc = std::string(512 - 184, 'd')}).empty());
    EXPECT_EQ(content[511], '#');
}

} // namespace
} // namespace circuiteer::trackfile
