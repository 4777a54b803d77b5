// The lap records: the conversions between stored values and the texts of the editor's edits,
// the records file, and the operations that exchange the records with the game and with
// records files.
#include "app/RecordsOperations.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "gamestate/Records.h"
#include "gamestate/StateFile.h"
#include "io/ByteFile.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <sys/stat.h>

using namespace circuiteer;
using namespace circuiteer::gamestate;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {

const std::string kBreak = model::kLineBreak;

// Built from a range, not from a C string, so NULs inside and behind a name stay in the result and
// can be compared.
std::string Text(std::span<const char> positions) { return std::string(positions.begin(), positions.end()); }
std::string Text(const io::Bytes& bytes, std::size_t from, std::size_t count) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}
std::string Nuls(std::size_t n) { return std::string(n, '\0'); }
std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// Answers file dialogs from a queue; an empty queue cancels.
class QueueChooser : public model::FileChooser {
public:
    std::optional<std::string> ChooseOpen(const model::TFileDialogRequest& request) override { return Next(request); }
    std::optional<std::string> ChooseSave(const model::TFileDialogRequest& request) override { return Next(request); }
    std::deque<std::string> answers;
    std::vector<model::TFileDialogRequest> requests;

private:
    std::optional<std::string> Next(const model::TFileDialogRequest& request) {
        // Recorded before the queue is looked at, so a cancelled dialog leaves its request too and
        // requests.at(n) is the n-th dialog shown, counted from 0.
        requests.push_back(request);
        if (answers.empty()) {
            return std::nullopt;
        }
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Sets the game folder and nothing else; the records stay at their defaults until an import or a
// load fills them.
app::AppState StateFor(const SandboxGame& game) {
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    return state;
}

// The game's records, imported without a word.
app::AppState ImportedState(const SandboxGame& game) {
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns one. A failed import is reported, but the test using the state goes on.
    EXPECT_TRUE(app::ImportRecords(state, messages));
    return state;
}

// Offset of a record in f1gstate.sav. Slots count from 1 and take 88 bytes each, Qual first and
// Race 44 bytes later: slot 3 Race is 2 * 88 + 44 = 220 bytes past RecordsOffset. Slot 0 would
// wrap around to a huge offset.
std::size_t RecordAt(int slot, RecordKind kind) {
    return static_cast<std::size_t>(StateFile::RecordsOffset) + static_cast<std::size_t>(slot - 1) * 88 +
           (kind == RecordKind::Race ? 44 : 0);
}

// Puts a record straight into a game's f1gstate.sav, with fresh check words.
void PutRecord(const SandboxGame& game, int slot, RecordKind kind, const io::Bytes& bytes44) {
    io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    std::copy(bytes44.begin(), bytes44.end(), sav.begin() + static_cast<std::ptrdiff_t>(RecordAt(slot, kind)));
    // Has to come after the copy, because the words cover the record's bytes; computed earlier
    // they would no longer match the file.
    io::SetCheckWords(sav);
    fixtures::WriteBytes(game / "f1gstate.sav", sav);
}

// Builds a stored record by hand, independently of TLapRecord::Encode, so the two can be checked
// against each other. The names are copied without a length check: a driver over 20 characters
// runs into the padding and then the team, a team over 12 into the time. Only the low 24 bits of
// the time are kept, and bytes not set here stay 0.
io::Bytes LapRecordBytes(const std::string& driver20, const std::string& team12, std::uint32_t time, std::uint16_t day) {
    io::Bytes r(44, 0);
    std::copy(driver20.begin(), driver20.end(), r.begin());
    std::copy(team12.begin(), team12.end(), r.begin() + 24);
    r[38] = static_cast<std::uint8_t>(time);
    r[39] = static_cast<std::uint8_t>(time >> 8);
    r[40] = static_cast<std::uint8_t>(time >> 16);
    r[42] = static_cast<std::uint8_t>(day);
    r[43] = static_cast<std::uint8_t>(day >> 8);
    return r;
}

// What the dialog does when it shows an entry: every edit's text goes through its change rule.
void View(TRecordEntry& entry) {
    StoreDriver(entry, ShownDriver(entry));
    StoreTeam(entry, ShownTeam(entry));
    StoreTime(entry, ShownTime(entry));
    // DayToText gives the same text for days a century apart, so StoreDate must notice that the
    // text is what the held day shows and leave the day alone. Parsed afresh, a day in 2080 would
    // come back as one in 1980.
    EXPECT_TRUE(StoreDate(entry, DayToText(entry.Date)));
}

void ViewAll(TRecordsTable& table) {
    // Both loops take references, because the stores have to reach the table itself and not a copy
    // of a pair.
    for (auto& pair : table.Slots) {
        for (TRecordEntry& entry : pair) {
            View(entry);
        }
    }
}

// 36525 days lead from 1 January 1978 to 1 January 2078, and the two years after that, neither a
// leap year, add 730. TextToDay never gives this day: its text 01-01-80 is read as 1980.
constexpr std::uint16_t kFirstDayOf2080 = 37255;

} // namespace

// ---- Conversions -------------------------------------------------------------------------

TEST(RecordsConversions, TextNumberReadsTheLeadingDigits) {
    // Leading spaces are skipped and reading stops at the first character that is no digit, so " 1
    // 2" gives 1 and not 12. With no digit to start from the result is 0, which is how blank
    // positions of an edit count.
    const std::vector<std::pair<std::string, int>> cases = {
        {" 5", 5}, {"5 ", 5}, {"  ", 0}, {"", 0}, {"007", 7}, {"12x3", 12}, {"x1", 0}, {" 1 2", 1}};
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(TextNumber(text), number) << "'" << text << "'";
    }
}

TEST(RecordsConversions, DayNumbersAndTextsCountFromTheFirstOfJanuary1978) {
    struct Case {
        std::string text;
        std::int32_t day;
        bool both; // DayToText gives the text back
    };
    // Years 78 to 99 are read as 19xx and 00 to 77 as 20xx, so the day numbers run from 0 to
    // 36524. 1 January 1999 is 21 * 365 + 5 leap days = 7670. TextToDay refuses nothing: a day
    // past the month's end runs on, as 7670 + 31 + 30 = 7731 shows for 31-02-99. Refusing such
    // texts is left to DateTextProblem and StoreDate.
    const std::vector<Case> cases = {
        {"01-01-78", 0, true},      {"01-01-99", 7670, true},  {"31-12-77", 36524, true},
        {"03-11-91", 5054, true},   {"29-02-96", 6633, true},  {"01-03-96", 6634, true},
        {"31-02-99", 7731, false},  // 3 March 1999: the day is not compared with the month
        {"00-01-99", 7669, false},  // 31 December 1998
        {"15-00-99", 7670, false},  // no month: 1 January
        {"15-13-99", 7670, false},  {" 1- 3-96", 6634, false}, {"00-01-78", -1, false},
        {"  -  -  ", 8035, false},  // every number 0: 1 January 2000
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToDay(c.text), c.day) << c.text;
        // The other rows are texts that DayToText would write differently, with zeros for blanks
        // or as another date, so only the way in is checked for them.
        if (c.both) {
            EXPECT_EQ(DayToText(c.day), c.text) << c.day;
        }
    }
    // From 2078 on the two-digit year names the century before as well.
    EXPECT_EQ(DayToText(36525), "01-01-78");
    EXPECT_EQ(DayToText(kFirstDayOf2080), "01-01-80");
    // The largest day a record's 16 bits hold. 65535 - 36525 = 29010 days after 1 January 2078;
    // the expected text takes every fourth year as a leap year, 2100 included, so 79 years use 79
    // * 365 + 20 = 28855 and the remaining 155 days lead to 5 June 2157.
    EXPECT_EQ(DayToText(65535), "05-06-57");
}

TEST(RecordsConversions, TimeValuesAndTheirTexts) {
    struct Case {
        std::int32_t value;
        std::string minutes, seconds, millis, shown;
        bool fits;
    };
    // The value is in milliseconds: 83456 = 1 * 60000 + 23 * 1000 + 456. Seconds are padded to two
    // digits and milliseconds to three, while minutes get as many digits as they need. The last
    // row is the 24-bit limit, 279 * 60000 + 37215 = 16777215.
    const std::vector<Case> cases = {
        {5, "0", "00", "005", "0:00.005", true},
        {59999, "0", "59", "999", "0:59.999", true},
        {83456, "1", "23", "456", "1:23.456", true},
        {3005, "0", "03", "005", "0:03.005", true},
        {600000, "10", "00", "000", "10:00.000", false}, // ten minutes: two minute digits
        {kMaxTimeValue, "279", "37", "215", "279:37.215", false},
    };
    for (const Case& c : cases) {
        TRecordEntry e;
        SetTimeTexts(e, c.value);
        EXPECT_EQ(e.TimeMinutes, c.minutes) << c.value;
        EXPECT_EQ(e.TimeSeconds, c.seconds) << c.value;
        EXPECT_EQ(e.TimeMillis, c.millis) << c.value;
        EXPECT_EQ(ShownTime(e), c.shown);
        // A time the edit cannot show in full is still held whole in its three texts, so the value
        // computed from them is right even where this is false.
        EXPECT_EQ(TimeFitsTheEdit(e), c.fits) << c.value;
        EXPECT_EQ(TimeFromTexts(e), c.value);
    }
}

TEST(RecordsConversions, TheTimeEditsTextGivesTheTimeTexts) {
    // The edit's text is cut by position: one minute character, two for seconds, three for
    // milliseconds, blanks kept as typed. Each part is then read as a plain number, not as a
    // decimal fraction, so "1:2 .45 " is 60000 + 2000 + 45 = 62045 and not 62450.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string, std::int32_t>> cases = {
        {"1:23.456", "1", "23", "456", 83456},
        {"1:2 .45 ", "1", "2 ", "45 ", 62045},
        {" : 5.  7", " ", " 5", "  7", 5007},
        {" :  .   ", " ", "  ", "   ", 0},
        {"9:59.999", "9", "59", "999", 599999}, // the longest lap the edit takes
    };
    for (const auto& [text, minutes, seconds, millis, value] : cases) {
        TRecordEntry e;
        EXPECT_TRUE(StoreTime(e, text)) << text;
        EXPECT_EQ(e.TimeMinutes, minutes) << text;
        EXPECT_EQ(e.TimeSeconds, seconds) << text;
        EXPECT_EQ(e.TimeMillis, millis) << text;
        // StoreTime touches the three texts only. Code that encodes records after an edit has to
        // run RecomputeTimeValues first, or the old TimeValue is what gets written.
        EXPECT_EQ(e.TimeValue, 0) << "only recomputed before a write";
        EXPECT_EQ(TimeFromTexts(e), value) << text;
    }
}

// ---- Names -------------------------------------------------------------------------------

TEST(RecordsNames, TypedNamesAreStoredShownAndExportedByTheirRules) {
    struct Case {
        std::string typed;
        std::string positions; // the 21 driver positions after typing
        std::string shown;
        std::string exported; // the 20 bytes written
    };
    const std::string twenty = "Abcdefghij-klmnopqrs";
    // Typing puts a NUL right behind the name and spaces in the positions left over. The export
    // writes NULs from that first NUL on, so the spaces behind it never reach a file, while spaces
    // typed before it do.
    const std::vector<Case> cases = {
        {"ABC", "ABC" + Nuls(1) + Spaces(17), "ABC", "ABC" + Nuls(17)},
        {"AB  ", "AB  " + Nuls(1) + Spaces(16), "AB  ", "AB  " + Nuls(16)}, // typed spaces stay
        {"", Nuls(1) + Spaces(20), "", Nuls(20)},
        {twenty, twenty + Nuls(1), twenty, twenty}, // twenty characters: no NUL written
    };
    for (const Case& c : cases) {
        TRecordEntry e;
        // With every position filled beforehand, a leftover of the earlier name would show up as
        // an x in the 21 positions compared below.
        e.Driver.fill('x'); // anything held before
        EXPECT_TRUE(StoreDriver(e, c.typed)) << c.typed;
        EXPECT_EQ(Text(e.Driver), c.positions) << c.typed;
        EXPECT_EQ(ShownDriver(e), c.shown) << c.typed;
        EXPECT_EQ(Text(ToLapRecord(e).Driver), c.exported) << c.typed;
    }
    TRecordEntry e;
    StoreTeam(e, "Williams  ");
    // The team follows the same rule in 13 positions: ten typed characters, the NUL and two
    // spaces. Twelve of them are written.
    EXPECT_EQ(Text(e.Team), "Williams  " + Nuls(1) + Spaces(2));
    EXPECT_EQ(Text(ToLapRecord(e).Team), "Williams  " + Nuls(2));
}

TEST(RecordsNames, ARecordsFileNamesNulsBecomeSpacesAndExportAsNulsAgain) {
    TRecordEntry e;
    TLapRecord stored;
    const std::string driver = "D.Hill";
    std::copy(driver.begin(), driver.end(), stored.Driver.begin());
    // The last argument says that the record comes from a records file, where NULs turn into
    // spaces on the way in. A record from the game is taken with false and keeps its bytes, as the
    // last lines of this test show.
    TakeLapRecord(e, stored, true);
    EXPECT_EQ(Text(e.Driver), "D.Hill" + Spaces(14) + Nuls(1)); // the 21st keeps what it held
    // The spaces that fill the field are not shown here, although a typed "AB  " keeps its own:
    // there a NUL marks where the name ends, while this name is padded through all 20 positions.
    EXPECT_EQ(ShownDriver(e), "D.Hill");
    EXPECT_EQ(Text(e.Team), Spaces(12) + Nuls(1));
    EXPECT_EQ(ShownTeam(e), ""); // a name of spaces shows empty
    // The padding goes out as NULs again, so taking a record from a file and writing it back does
    // not alter its names.
    EXPECT_EQ(ToLapRecord(e).Driver, stored.Driver);
    EXPECT_EQ(ToLapRecord(e).Team, stored.Team);

    TakeLapRecord(e, stored, false); // from the game: the bytes as they are
    EXPECT_EQ(Text(e.Driver), "D.Hill" + Nuls(14) + Nuls(1));
}

TEST(RecordsNames, ANameLongerThanItsFieldIsRefusedNotCut) {
    TRecordEntry e;
    ASSERT_TRUE(StoreDriver(e, "D.Hill"));
    ASSERT_TRUE(StoreTeam(e, "Williams"));
    const TRecordEntry before = e;
    EXPECT_FALSE(StoreDriver(e, "Abcdefghij-klmnopqrsZ")); // 21 characters
    EXPECT_FALSE(StoreTeam(e, "Williams-Rena"));          // 13
    // Compares the whole entry, so neither a shortened name nor a half-finished store could pass
    // unseen.
    EXPECT_TRUE(e == before);                              // nothing stored, nothing cut
    EXPECT_TRUE(StoreTeam(e, "Williams-Ren"));             // 12 fit
    EXPECT_EQ(ShownTeam(e), "Williams-Ren");
    EXPECT_EQ(DriverProblem("Abcdefghij-klmnopqrsZ"), "the driver holds 20 characters, not 21");
    EXPECT_EQ(TeamProblem("Williams-Rena"), "the team holds 12 characters, not 13");
    EXPECT_FALSE(DriverProblem("Abcdefghij-klmnopqrs").has_value());
}

// ---- Times and dates that do not exist ----------------------------------------------------

TEST(RecordsValues, ATimeOrDateThatDoesNotExistIsRefusedAndTheRecordKept) {
    struct Case {
        std::string text;
        bool date;
        bool taken;
        std::string reason; // part of the refusal
    };
    // For 32-13-99 both parts are wrong and the month is the one named, since without a month
    // there is no day count to hold the day against. 00-01-78 gets a reason of its own: it comes
    // out as day -1, ahead of the first day that can be stored.
    const std::vector<Case> cases = {
        {"9:99.999", false, false, "seconds are below 60, not 99"},
        {"0:60.000", false, false, "not 60"},
        {"9:59.999", false, true, ""},
        {"1:5 .  7", false, true, ""},
        {"32-13-99", true, false, "no month 13"},
        {"15-00-99", true, false, "no month 0"},
        {"32-01-99", true, false, "January 1999 has days 1 to 31, no day 32"},
        {"31-04-99", true, false, "April 1999 has days 1 to 30, no day 31"},
        {"29-02-99", true, false, "February 1999 has days 1 to 28, no day 29"},
        {"00-01-99", true, false, "no day 0"},
        {"00-01-78", true, false, "31 December 1977"},
        {"29-02-96", true, true, ""},
        {"29-02-00", true, true, ""}, // 2000 is a leap year
        {"31-12-77", true, true, ""},
        {" 1- 3-96", true, true, ""},
    };
    for (const Case& c : cases) {
        TRecordEntry e;
        // The texts and TimeValue are set to the same time by hand, because SetTimeTexts and
        // TimeValue are separate parts of an entry. This gives a consistent record to compare with
        // after a refusal.
        SetTimeTexts(e, 83456);
        e.TimeValue = 83456;
        e.Date = 7670;
        const TRecordEntry before = e;
        const bool stored = c.date ? StoreDate(e, c.text) : StoreTime(e, c.text);
        EXPECT_EQ(stored, c.taken) << c.text;
        const std::optional<std::string> problem = c.date ? DateTextProblem(c.text) : TimeTextProblem(c.text);
        EXPECT_EQ(problem.has_value(), !c.taken) << c.text;
        if (c.taken) {
            // A time is shown again just as typed, blanks included. A date is held as a day number
            // and comes back in full form, so " 1- 3-96" has to be compared as 01-03-96.
            EXPECT_EQ(c.date ? DayToText(e.Date) : ShownTime(e), c.date ? DayToText(TextToDay(c.text)) : c.text);
            EXPECT_TRUE(e.RefusedTime.empty() && e.RefusedDate.empty()) << c.text;
            continue;
        }
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
        // The record keeps every value; only the refused text is kept beside it.
        EXPECT_EQ(e.Date, before.Date) << c.text;
        EXPECT_EQ(ShownTime(e), ShownTime(before)) << c.text;
        // The refused text has to outlive the call, since RefusedRecords reads it later to stop an
        // export or a save.
        EXPECT_EQ(c.date ? e.RefusedDate : e.RefusedTime, c.text);
        // Showing the record's own value again withdraws the refused text.
        EXPECT_TRUE(c.date ? StoreDate(e, DayToText(e.Date)) : StoreTime(e, ShownTime(e)));
        // The copy was made with nothing refused, so equality here also proves that the refused
        // text is gone, not merely that the values are unchanged.
        EXPECT_TRUE(e == before) << c.text;
    }
}

TEST(RecordsValues, RefusedRecordsNameTheSlotTheCircuitAndTheRecord) {
    TRecordsTable table;
    EXPECT_FALSE(StoreTime(table.Entry(3, RecordKind::Qual), "9:99.999"));
    EXPECT_FALSE(StoreDate(table.Entry(16, RecordKind::Race), "32-13-99"));
    // An empty circuit name leaves out the parentheses, which is why slot 16 is named without them
    // below.
    const auto circuit = [](int slot) { return slot == 3 ? std::string("Interlagos") : std::string(); };
    // The problems come in slot order, each naming the refused text as typed, so that a user can
    // find the edit.
    EXPECT_EQ(RefusedRecords(table, circuit),
              (std::vector<std::string>{
                  "Slot 3 (Interlagos) Qual time 9:99.999 is no lap time: a lap time's seconds are below 60, not 99",
                  "Slot 16 Race date 32-13-99 is no day: there is no month 13"}));
    // A read replaces the record and its refused texts.
    TakeLapRecord(table.Entry(3, RecordKind::Qual), TLapRecord{}, false);
    // Resetting an entry drops its refused texts too. Were they kept, an export would still be
    // refused over a text that the record no longer has.
    ResetEntry(table.Entry(16, RecordKind::Race), "3:00.000", 7670);
    EXPECT_TRUE(RefusedRecords(table, circuit).empty());
}

// ---- Viewing changes nothing --------------------------------------------------------------

TEST(RecordsViewing, ShowingEveryEntryAndReadingItsTextsBackChangesNothing) {
    // The four records are ones a careless store would change: text behind a name's NUL, names
    // that fill their fields, times of ten minutes and more, and days from 2078 on. They fill
    // slots 1 and 2, Qual before Race; the rest of the 16 * 88 = 1408 bytes stays zero.
    io::Bytes block(kRecordsBlockSize, 0);
    const auto put = [&block](std::size_t at, const io::Bytes& r) { std::copy(r.begin(), r.end(), block.begin() + static_cast<std::ptrdiff_t>(at)); };
    put(0, LapRecordBytes("A.Senna" + Nuls(1) + "junk", "McLaren", 83456, kFirstDayOf2080));
    put(44, LapRecordBytes("Twenty-characters-xy", "Twelve-chars", 12 * 60000 + 345, 65535));
    put(88, LapRecordBytes("", "", 0, 0));
    put(132, LapRecordBytes("N.Piquet", "Brabham", kMaxTimeValue, 36525));
    TRecordsTable table;
    // The last argument is false because the block is in the game's form, so NULs are kept. The
    // junk behind the first name can come back out only if nothing turns it into padding.
    DecodeRecordsBlock(table, std::span<const std::uint8_t, kRecordsBlockSize>(block.data(), block.size()), false);
    const TRecordsTable read = table;

    ViewAll(table);
    // Runs before the comparison because the stores leave TimeValue alone; the values recomputed
    // from the texts must equal those read, even for times too long for the edit.
    RecomputeTimeValues(table);
    EXPECT_TRUE(table == read);
    // The decoded tables being equal is not enough. The encoded bytes have to match as well, since
    // those are what an export writes.
    EXPECT_EQ(EncodeRecordsBlock(table), block);
    EXPECT_EQ(table.Entry(1, RecordKind::Qual).Date, kFirstDayOf2080); // not 1980
}

TEST(RecordsViewing, DayMinusOneIsRefusedAndTheDateKept) {
    TRecordEntry e;
    e.Date = 7670;
    // Day -1 would become 65535 in the record's unsigned 16 bits, a date in the next century. Day
    // 0, just after it, is the lowest day taken.
    EXPECT_FALSE(StoreDate(e, "00-01-78"));
    EXPECT_EQ(e.Date, 7670);
    EXPECT_TRUE(StoreDate(e, "01-01-78"));
    EXPECT_EQ(e.Date, 0);
}

// ---- Records files -----------------------------------------------------------------------

TEST(RecordsFile, FillerRecordBytes) {
    // The 44 bytes are the driver with its padding (24), the team with its padding (14), four time
    // bytes and the day 0x13BE = 5054, low byte first. The high time byte is 0x80 here, where
    // TLapRecord::Encode writes 0, so a filler cannot be made by encoding a record. The length 4
    // is given because the first NUL would otherwise end the literal.
    const std::string expected = "No name" + Nuls(17) + "No team" + Nuls(7) + std::string("\0\0\0\x80", 4) + "\xBE\x13";
    const auto filler = FillerRecord();
    EXPECT_EQ(std::string(filler.begin(), filler.end()), expected);
    EXPECT_EQ(DayToText(0x13BE), "03-11-91");
}

TEST(RecordsFile, LayoutHeaderRecordsFillersAndCheckWords) {
    TRecordsTable table;
    StoreDriver(table.Entry(16, RecordKind::Race), "Last");
    StoreTime(table.Entry(16, RecordKind::Race), "1:23.456");
    // Without this the typed 1:23.456 would be only in the texts, and the file would carry the
    // entry's old TimeValue.
    RecomputeTimeValues(table);
    const io::Bytes file = EncodeRecordsFile(table);
    // 32 bytes of header, 16 pairs of 88 bytes, 32 fillers of 44 bytes and 4 bytes of check words:
    // 32 + 1408 + 1408 + 4 = 2852.
    ASSERT_EQ(file.size(), 2852u);
    EXPECT_EQ(Text(file, 0, 32), std::string("\xBE\xA1\x3D\x85\x01", 5) + Nuls(27));
    const io::Bytes block = EncodeRecordsBlock(table);
    EXPECT_EQ(io::Bytes(file.begin() + 32, file.begin() + 1440), block);
    // Slot 16 Race is the last real record: 15 pairs of 88 bytes come before its pair, and Qual
    // takes the first 44 bytes of it.
    EXPECT_EQ(Text(file, 32 + 15 * 88 + 44, 4), "Last");
    const auto filler = FillerRecord();
    for (std::size_t n = 0; n < 32; ++n) {
        EXPECT_EQ(Text(file, 1440 + n * 44, 44), std::string(filler.begin(), filler.end())) << n;
    }
    EXPECT_EQ(io::StoredCheckWords(file), io::ComputedCheckWords(file));
}

TEST(RecordsFile, ALoadTakesOnlyAFileWithTheHeaderAndSixteenRecords) {
    const io::Bytes file = EncodeRecordsFile(TRecordsTable{});
    EXPECT_FALSE(RecordsFileProblem(file).has_value());
    // 1440 bytes are the header and the sixteen pairs, 32 + 1408. The fillers and the check words
    // behind them are not needed for a load, so a file cut right there is still taken, and one
    // byte less is not.
    EXPECT_FALSE(RecordsFileProblem(std::span(file).first(1440)).has_value());
    EXPECT_NE(RecordsFileProblem(std::span(file).first(1439))->find("1439 bytes long"), std::string::npos);
    io::Bytes wrong = file;
    // Changes the last of the five nonzero header bytes, so a check that looked at fewer of them
    // would let this file through.
    wrong[4] = 0x02;
    EXPECT_NE(RecordsFileProblem(wrong)->find("header"), std::string::npos);
}

TEST(RecordsFile, DefaultExtension) {
    EXPECT_EQ(app::WithRecordsExtension("LEAGUE"), std::filesystem::path("LEAGUE.REC"));
    // The dot in the folder's name is not an extension of the file; searching the whole path for a
    // dot would leave this name without .REC.
    EXPECT_EQ(app::WithRecordsExtension("dir.x/LEAGUE"), std::filesystem::path("dir.x/LEAGUE.REC"));
    // An extension that is there already stays as typed, lower case included, and no second one is
    // added.
    EXPECT_EQ(app::WithRecordsExtension("a.rec"), std::filesystem::path("a.rec"));
    EXPECT_EQ(app::LoadRecordsRequest().DefaultExt, ".REC");
    EXPECT_EQ(app::SaveRecordsRequest().Filter, "GP2 Records File|*.REC");
}

// ---- The game's records ------------------------------------------------------------------

TEST(RecordsGame, ImportReadsTheSixteenPairsAndNamesTheFile) {
    SandboxGame game;
    app::AppState state = StateFor(game);
    RecordingMessages messages;
    ASSERT_TRUE(app::ImportRecords(state, messages));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{app::kRecordsImported + kBreak + (game / "f1gstate.sav").string()});
    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    for (int slot = 1; slot <= 16; ++slot) {
        for (const RecordKind kind : {RecordKind::Qual, RecordKind::Race}) {
            // Decoded straight from the file at an offset worked out by RecordAt, so a mix-up of
            // slots or of Qual and Race in the import cannot hide behind the same mix-up here.
            const TLapRecord stored = TLapRecord::Decode(
                std::span<const std::uint8_t, 44>(sav.data() + RecordAt(slot, kind), 44));
            const TRecordEntry& e = state.Records.Entry(slot, kind);
            EXPECT_EQ(ToLapRecord(e), stored) << slot;
            // An import has to set both forms of the time. If they disagreed, recomputing before
            // the next write would change a record that nobody edited.
            EXPECT_EQ(TimeFromTexts(e), e.TimeValue);
            EXPECT_FALSE(ShownDriver(e).empty());
        }
    }
    EXPECT_EQ(ShownDriver(state.Records.Entry(1, RecordKind::Qual)), "M.Schumacher");
}

TEST(RecordsGame, ViewingEveryRecordThenExportingLeavesTheGameByteIdentical) {
    SandboxGame game;
    // Twelve minutes do not fit the edit's one minute digit and the day is in 2080, so viewing has
    // two chances to alter this record. The next one adds text behind the NUL and the largest
    // 16-bit day.
    PutRecord(game, 5, RecordKind::Qual, LapRecordBytes("J.Villeneuve", "Williams", 12 * 60000 + 1, kFirstDayOf2080));
    PutRecord(game, 6, RecordKind::Race, LapRecordBytes("E.Irvine" + Nuls(2) + "left", "Jordan", 99, 65535));
    // Has to follow both PutRecord calls, as it is the state that the export must reproduce.
    const auto before = fixtures::Snapshot(game.Path());
    app::AppState state = ImportedState(game);
    ViewAll(state.Records);
    RecordingMessages messages;
    EXPECT_TRUE(app::ExportRecords(state, messages));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{app::kRecordsExported + kBreak + (game / "f1gstate.sav").string()});
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before); // no backup either: nothing changed
}

TEST(RecordsGame, ExportWritesTheEditsWithValidCheckWordsAndKeepsABackup) {
    SandboxGame game;
    // Read before the export, since it serves twice: for the bytes that must not change and for
    // what the backup must hold.
    const io::Bytes original = io::ReadWholeFile(game / "f1gstate.sav");
    app::AppState state = ImportedState(game);
    TRecordEntry& e = state.Records.Entry(3, RecordKind::Race);
    StoreDriver(e, "AB  ");
    StoreTeam(e, "Twelve-chars");
    StoreTime(e, "1:02.003");
    // Asserted because a refused date would also make the export below refuse, and that failure
    // would not show its cause.
    ASSERT_TRUE(StoreDate(e, "31-12-77"));
    RecordingMessages messages;
    ASSERT_TRUE(app::ExportRecords(state, messages));

    const io::Bytes sav = io::ReadWholeFile(game / "f1gstate.sav");
    ASSERT_EQ(sav.size(), original.size());
    EXPECT_EQ(io::StoredCheckWords(sav), io::ComputedCheckWords(sav));
    const std::size_t at = RecordAt(3, RecordKind::Race);
    // 1:02.003 is 60000 + 2000 + 3 = 62003, and 31-12-77 is 2077, day 36524. The two spaces typed
    // after AB are written, with NULs behind them.
    EXPECT_EQ(Text(sav, at, 44), Text(LapRecordBytes("AB  ", "Twelve-chars", 62003, 36524), 0, 44));
    // The last four bytes are left out because the check words there change with the record.
    // Adding 4 to i, not subtracting it from the unsigned size, keeps the condition right for a
    // very short file.
    for (std::size_t i = 0; i + 4 < sav.size(); ++i) { // nothing else changed
        if (i < at || i >= at + 44) {
            ASSERT_EQ(sav[i], original[i]) << i;
        }
    }
    EXPECT_EQ(io::ReadWholeFile(game / "CIRCBACK" / "f1gstate.sav"), original);
}

TEST(RecordsGame, ExportRefusesWhatItCannotWriteAndWritesNothing) {
    const std::vector<std::string> cases = {"missing", "read-only", "short"};
    for (const std::string& c : cases) {
        SandboxGame game;
        // The import comes before the damage, so it succeeds and the refusal below can only be the
        // export's.
        app::AppState state = ImportedState(game);
        const std::filesystem::path sav = game / "f1gstate.sav";
        if (c == "missing") {
            std::filesystem::remove(sav);
        } else if (c == "read-only") {
            io::SetReadOnly(sav);
        } else {
            std::filesystem::resize_file(sav, 3000);
        }
        // Taken once the file is damaged, so the comparison covers the export alone, and a backup
        // folder left behind by a refused export would show as a difference.
        const auto before = fixtures::Snapshot(game.Path());
        RecordingMessages messages;
        EXPECT_FALSE(app::ExportRecords(state, messages)) << c;
        ASSERT_EQ(messages.log.size(), 1u) << c;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error);
        const std::string& text = messages.log[0].text;
        const std::string said = c == "missing" ? app::kStateFileNotFound
                                 : c == "read-only" ? "File access denied"
                                                    : "F1GSTATE.SAV is 3000 bytes long";
        EXPECT_NE(text.find(said), std::string::npos) << text;
        if (c != "short") {
            EXPECT_NE(text.find(sav.string()), std::string::npos) << text;
        }
        // Expected in all three cases, so that the user is told the state of the game and not only
        // the cause.
        EXPECT_NE(text.find("Nothing was written."), std::string::npos) << text;
        EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before) << c;
    }
}

TEST(RecordsGame, ARefusedTimeOrDateRefusesExportAndSaveNamingTheRecord) {
    SandboxGame game;
    app::AppState state = ImportedState(game);
    // Only slot 3 gets a circuit name, so the expected text shows both forms: slot 3 with the name
    // in parentheses and slot 7 without.
    state.Set.Slot(3).SetCircuit("Interlagos");
    EXPECT_FALSE(StoreTime(state.Records.Entry(3, RecordKind::Qual), "9:99.999"));
    EXPECT_FALSE(StoreDate(state.Records.Entry(7, RecordKind::Race), "29-02-99"));
    const auto before = fixtures::Snapshot(game.Path());
    RecordingMessages messages;
    EXPECT_FALSE(app::ExportRecords(state, messages));
    // Asks the same question as the export without choosing or writing a file. Both go through the
    // refused records, and just the closing sentence differs.
    EXPECT_FALSE(app::RecordsCanBeSaved(state, messages));
    const std::string refused = "Slot 3 (Interlagos) Qual time 9:99.999 is no lap time: a lap time's seconds are "
                                "below 60, not 99" + kBreak + "Slot 7 Race date 29-02-99 is no day: February 1999 "
                                "has days 1 to 28, no day 29" + kBreak;
    // Each call gives one message that lists both records. Stopping at the first problem would
    // make the user correct and retry one record at a time.
    EXPECT_EQ(messages.Errors(),
              (std::vector<std::string>{refused + "Nothing was written.", refused + "Nothing was saved."}));
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before); // no write, no backup

    // Once the edits show values a record holds, both go ahead.
    TRecordEntry& qual = state.Records.Entry(3, RecordKind::Qual);
    EXPECT_TRUE(StoreTime(qual, "1:59.999"));
    EXPECT_TRUE(StoreDate(state.Records.Entry(7, RecordKind::Race), "28-02-99"));
    // Drops the two refusals before the successful calls, so the log starts empty for them.
    messages.log.clear();
    EXPECT_TRUE(app::RecordsCanBeSaved(state, messages));
    EXPECT_TRUE(app::ExportRecords(state, messages));
    // The export recomputed the value from the texts: 60000 + 59 * 1000 + 999 = 119999. StoreTime
    // alone would have left the imported one, and qual still refers to the entry in the table.
    EXPECT_EQ(qual.TimeValue, 119999);
}

TEST(RecordsGame, AFailedImportChangesNothingDatesIncluded) {
    const std::vector<std::string> cases = {"missing", "short", "no game folder"};
    for (const std::string& c : cases) {
        SandboxGame game;
        app::AppState state = ImportedState(game);
        // Edits that are in no file yet. An import that filled part of the table before failing
        // would overwrite them, and they could not be read back from the game.
        StoreDate(state.Records.Entry(1, RecordKind::Qual), "24-12-95");
        StoreDriver(state.Records.Entry(1, RecordKind::Race), "Edited");
        const TRecordsTable before = state.Records;
        if (c == "missing") {
            std::filesystem::remove(game / "f1gstate.sav");
        } else if (c == "short") {
            std::filesystem::resize_file(game / "f1gstate.sav", 2060); // the check words would overlap
        } else {
            state.Config.GameDir = (game / "gone/").string();
        }
        RecordingMessages messages;
        EXPECT_FALSE(app::ImportRecords(state, messages)) << c;
        EXPECT_TRUE(state.Records == before) << c;
        // One message for each failure, with no success text beside it.
        ASSERT_EQ(messages.log.size(), 1u) << c;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error);
        if (c == "missing") {
            EXPECT_EQ(messages.log[0].text, app::kStateFileNotFound + kBreak + (game / "f1gstate.sav").string());
        } else if (c == "short") {
            EXPECT_NE(messages.log[0].text.find((game / "f1gstate.sav").string() + " is 2060 bytes long"),
                      std::string::npos);
        } else {
            EXPECT_NE(messages.log[0].text.find(app::kStateFileNotFound), std::string::npos);
            EXPECT_NE(messages.log[0].text.find("gone"), std::string::npos);
        }
    }
}

// ---- Records files and Reset all ---------------------------------------------------------

TEST(RecordsLoadSave, ASavedFileLoadsBackAndExportsTheSameRecords) {
    SandboxGame game;
    fixtures::TempDir folder;
    app::AppState state = ImportedState(game);
    // Kept as encoded bytes, because a load turns the names' NULs into spaces: the entries differ
    // from the imported ones in memory and are equal only once written out again.
    const io::Bytes block = EncodeRecordsBlock(state.Records);
    QueueChooser chooser;
    chooser.answers = {(folder / "LEAGUE").string()};
    RecordingMessages messages;
    ASSERT_TRUE(app::SaveRecordsFile(state, messages, chooser));
    const std::filesystem::path file = folder / "LEAGUE.REC"; // the extension added
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{app::kRecordsSaved + kBreak + file.string()});
    EXPECT_EQ(chooser.requests.at(0).Title, "Save Records File");
    const io::Bytes saved = io::ReadWholeFile(file);
    EXPECT_EQ(saved, EncodeRecordsFile(state.Records));
    EXPECT_EQ(io::StoredCheckWords(saved), io::ComputedCheckWords(saved));

    messages.answer = true;
    // The reset moves the table away from what was saved, so the load has to bring the times and
    // dates back; without it, a load that did nothing would pass.
    ASSERT_TRUE(app::ResetAllRecords(state, messages, "3:00.000", "01-01-99"));
    // The save took the first answer off the queue, so the load needs its own. Left empty, the
    // queue would cancel the dialog.
    chooser.answers = {file.string()};
    messages.log.clear();
    ASSERT_TRUE(app::LoadRecordsFile(state, messages, chooser));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{app::kRecordsLoaded + kBreak + file.string()});
    EXPECT_EQ(chooser.requests.at(1).Title, "Load Records File");
    EXPECT_EQ(EncodeRecordsBlock(state.Records), block);
}

TEST(RecordsLoadSave, ACancelledOrFailedLoadChangesNothingDatesIncluded) {
    fixtures::TempDir folder;
    const io::Bytes good = EncodeRecordsFile(TRecordsTable{});
    io::Bytes wrongHeader = good;
    // Breaks the first header byte and nothing else; the length stays good, so the header is the
    // one reason to refuse this file.
    wrongHeader[0] = 0;
    fixtures::WriteBytes(folder / "short.REC", io::Bytes(good.begin(), good.begin() + 1439));
    fixtures::WriteBytes(folder / "other.REC", wrongHeader);
    // A folder can carry the extension too. It exists but cannot be read as a file, and is
    // reported like a missing one.
    std::filesystem::create_directory(folder / "folder.REC");
    struct Case {
        std::optional<std::string> answer;
        std::string message; // empty: none
    };
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {(folder / "missing.REC").string(), app::kRecordsFileNotFound + kBreak + (folder / "missing.REC").string()},
        {(folder / "short.REC").string(), (folder / "short.REC").string() + " is not a records file: it is 1439 bytes long"},
        {(folder / "other.REC").string(), (folder / "other.REC").string() + " is not a records file: it does not start"},
        {(folder / "folder.REC").string(), app::kRecordsFileNotFound},
    };
    for (const Case& c : cases) {
        SandboxGame game;
        // Each case starts from a new import, so a load that changed the table in one case cannot
        // affect the next.
        app::AppState state = ImportedState(game);
        StoreDate(state.Records.Entry(4, RecordKind::Race), "01-01-95");
        const TRecordsTable before = state.Records;
        QueueChooser chooser;
        if (c.answer) {
            chooser.answers = {*c.answer};
        }
        RecordingMessages messages;
        EXPECT_FALSE(app::LoadRecordsFile(state, messages, chooser));
        EXPECT_TRUE(state.Records == before) << c.message;
        if (c.message.empty()) {
            // Cancelling is the user's choice and not a failure: the load returns false but says
            // nothing.
            EXPECT_TRUE(messages.log.empty());
        } else {
            ASSERT_EQ(messages.log.size(), 1u);
            EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error);
            // rfind from position 0 tests that the text starts with the expected one, leaving the
            // rest of the sentence free.
            EXPECT_EQ(messages.log[0].text.rfind(c.message, 0), 0u) << messages.log[0].text;
        }
    }
}

TEST(RecordsLoadSave, ASaveThatCannotBeWrittenSaysSoAndNamesTheFile) {
    fixtures::TempDir folder;
    // A default state is enough, since saving takes the records from memory and needs no game
    // folder.
    app::AppState state;
    QueueChooser chooser;
    // The parent folder does not exist and saving does not create it, so the write fails after the
    // user has already chosen a name.
    const std::filesystem::path file = folder / "no such folder" / "X.REC";
    chooser.answers = {file.string()};
    RecordingMessages messages;
    EXPECT_FALSE(app::SaveRecordsFile(state, messages, chooser));
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_EQ(messages.log[0].text.rfind(app::kRecordsFileNotSaved + kBreak, 0), 0u);
    EXPECT_NE(messages.log[0].text.find(file.string()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(RecordsReset, SetsEveryTimeAndDateAfterYesAndNothingAfterNo) {
    SandboxGame game;
    app::AppState state = ImportedState(game);
    const TRecordsTable before = state.Records;
    RecordingMessages messages;
    messages.answer = false;
    EXPECT_FALSE(app::ResetAllRecords(state, messages, "3:00.000", "01-01-99"));
    // The question goes into the same log as the other messages. After a no, nothing follows it.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{app::kResetQuestion});
    EXPECT_TRUE(state.Records == before);

    messages.answer = true;
    ASSERT_TRUE(app::ResetAllRecords(state, messages, "3:00.000", "01-01-99"));
    for (int slot = 1; slot <= 16; ++slot) {
        for (const RecordKind kind : {RecordKind::Qual, RecordKind::Race}) {
            const TRecordEntry& e = state.Records.Entry(slot, kind);
            EXPECT_EQ(e.TimeValue, 180000);
            EXPECT_EQ(e.Date, 7670);
            EXPECT_EQ(ShownTime(e), "3:00.000");
            // A reset replaces times and dates but leaves the names, so a record still says who
            // held it.
            EXPECT_EQ(e.Driver, before.Entry(slot, kind).Driver);
        }
    }

    messages.log.clear();
    // The answer is still yes from above, so only the check of the date can stop this reset. The
    // time is a good one and must not be stored on its own either: the entry keeps 180000, not
    // 60000.
    EXPECT_FALSE(app::ResetAllRecords(state, messages, "1:00.000", "00-01-78"));
    ASSERT_EQ(messages.log.size(), 1u); // refused before the question
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error);
    EXPECT_EQ(state.Records.Entry(1, RecordKind::Qual).TimeValue, 180000);
}

TEST(RecordsReset, ATimeOrDateThatDoesNotExistIsRefusedBeforeTheQuestion) {
    SandboxGame game;
    app::AppState state = ImportedState(game);
    const TRecordsTable before = state.Records;
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"9:99.999", "01-01-99", "The time 9:99.999 of \"Reset all to\" is no lap time: a lap time's seconds are below 60, not 99"},
        {"3:00.000", "32-13-99", "The date 32-13-99 of \"Reset all to\" is no day: there is no month 13"},
        {"3:00.000", "29-02-99", "The date 29-02-99 of \"Reset all to\" is no day: February 1999 has days 1 to 28, no day 29"},
    };
    for (const auto& [time, date, said] : cases) {
        RecordingMessages messages;
        EXPECT_FALSE(app::ResetAllRecords(state, messages, time, date)) << time << " " << date;
        // The whole text is compared, which fixes that the edit is named by its label and that the
        // user learns that all the records were kept.
        EXPECT_EQ(messages.Errors(), std::vector<std::string>{said + kBreak +
                                                              "Nothing was reset: all 32 records keep their times and dates."});
        // A question would add an entry to the log, so one entry means the check ran first and the
        // user was not asked to confirm something impossible.
        EXPECT_EQ(messages.log.size(), 1u) << "refused before the question";
        EXPECT_TRUE(state.Records == before);
    }
    RecordingMessages messages;
    // The upper edge of what is taken: 9 * 60000 + 59999 = 599999, and 29 February in 2000, a leap
    // year. The answer is left at its default here, which therefore has to be yes.
    ASSERT_TRUE(app::ResetAllRecords(state, messages, "9:59.999", "29-02-00"));
    EXPECT_EQ(state.Records.Entry(16, RecordKind::Race).TimeValue, 599999);
    EXPECT_EQ(DayToText(state.Records.Entry(16, RecordKind::Race).Date), "29-02-00");
}
