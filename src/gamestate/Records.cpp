/*
 * Holds the rules for editing, checking, storing and comparing the lap records of all slots. An
 * entry keeps its time twice, as three texts and as TimeValue: StoreTime changes the texts,
 * RecomputeTimeValues carries them over, and encoding writes TimeValue, so that step must come
 * between an edit and the encoding. A refused time or date leaves the old value standing and is
 * remembered for RefusedRecords to list. Tables become a block of record pairs and then a whole
 * file with header, fillers and check words. DescribeRecordsChanges works on two such blocks, not
 * on tables.
 */
#include "gamestate/Records.h"

#include "io/CheckWords.h"

#include <algorithm>
#include <limits>

namespace circuiteer::gamestate {

namespace {

// Characters from..from+count-1 (0-based) of a text, as far as it reaches.
std::string_view Part(std::string_view text, std::size_t from, std::size_t count) {
    // The test is needed because substr throws when the start lies beyond the end. A text that is
    // too short thus yields empty parts, which TextNumber reads as 0.
    return from >= text.size() ? std::string_view() : text.substr(from, count);
}

std::string TwoDigitsValidator(std::int32_t n) {
    // Negative numbers get no leading zero and keep their sign.
    return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

// The days of the months before month m (1-12) in a year that is not a leap year.
constexpr std::array<int, 12> kDaysBefore{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The text is followed by one NUL and then by spaces: "Ann" in 6 positions becomes A, n, n, NUL,
// space, space. A text that fills all positions has no NUL, and a longer one is cut.
void StoreNamePositions(std::span<char> positions, std::string_view text) {
    for (std::size_t p = 0; p < positions.size(); ++p) {
        positions[p] = p < text.size() ? text[p] : p == text.size() ? '\0' : ' ';
    }
}

// Rule D without the comparison with the shown text.
void TakeTimeText(TRecordEntry& entry, std::string_view text) {
    // The parts are taken by place, as in "1:23.456" giving "1", "23" and "456". The characters at
    // places 1 and 4 are skipped without being looked at.
    entry.TimeMinutes = std::string(Part(text, 0, 1));
    entry.TimeSeconds = std::string(Part(text, 2, 2));
    entry.TimeMillis = std::string(Part(text, 5, 3));
}

// Name positions 1..n as written: trailing spaces become NUL bytes.
template <std::size_t N> std::array<char, N> WrittenName(std::span<const char> positions) {
    // Exactly N positions are copied, so the span must hold at least that many. The loop runs back
    // from the end and stops at the first character that is not a space, so spaces inside a name
    // remain.
    std::array<char, N> out{};
    std::copy_n(positions.begin(), N, out.begin());
    for (std::size_t p = N; p > 0 && out[p - 1] == ' '; --p) {
        out[p - 1] = '\0';
    }
    return out;
}

std::optional<std::string> NameProblem(const char* field, std::size_t length, std::string_view text) {
    if (text.size() <= length) {
        return std::nullopt;
    }
    return "the " + std::string(field) + " holds " + std::to_string(length) + " characters, not " +
           std::to_string(text.size());
}

template <std::size_t N>
void TakeName(std::span<char> positions, const std::array<char, N>& stored, bool nulAsSpace) {
    // Positions beyond the first N are left as they were. With nulAsSpace, the NUL bytes of the
    // stored name turn into spaces, the reverse of what WrittenName does to the trailing ones.
    for (std::size_t p = 0; p < N; ++p) {
        positions[p] = nulAsSpace && stored[p] == '\0' ? ' ' : stored[p];
    }
}

} // namespace

// Leading spaces are skipped and reading stops at the first character that is no digit, so " 7x"
// gives 7, and both "" and "-5" give 0. There is no failure result; callers check ranges
// themselves.
std::int32_t TextNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The value is capped at the 32-bit maximum after each digit, so the next multiplication
        // by 10 stays well within 64 bits however long the text is.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'),
                                       std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(value);
}

// Every fourth year counts as a leap year, without the exception for centuries. That agrees with
// the calendar for 1978 to 2077, the years a two-digit date text can name. A month outside 1 to 12
// gets 31 days.
int DaysInMonth(int year, int month) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return 31;
    }
}

// Whole months are taken off until the rest fits into one. Day 5054 loses 4748 days for 1978 to
// 1990 and 304 for January to October 1991; the remaining 2 gives "03-11-91". Day -1 never enters
// the loop and shows as "00-01-78".
std::string DayToText(std::int32_t day) {
    int year = 1978;
    int month = 1;
    while (day >= DaysInMonth(year, month)) {
        day -= DaysInMonth(year, month);
        if (++month == 13) {
            month = 1;
            ++year;
        }
    }
    return TwoDigitsValidator(day + 1) + "-" + TwoDigitsValidator(month) + "-" + TwoDigitsValidator(year % 100);
}

std::int32_t TextToDay(std::string_view text) {
    const std::int32_t dd = TextNumber(Part(text, 0, 2));
    const std::int32_t mm = TextNumber(Part(text, 3, 2));
    const std::int32_t yy = TextNumber(Part(text, 6, 2));
    // Two-digit years from 78 on belong to the 1900s and the others to the 2000s, so 77 means
    // 2077.
    const std::int32_t year = yy < 78 ? 2000 + yy : 1900 + yy;
    // The second term counts the leap days of earlier years: 1980 has none before it (3 / 4 = 0),
    // 1981 has one. For "03-11-91" this line gives 13 * 365 + 3 = 4748, and the lines below add
    // 304 and 2 to reach 5054.
    std::int32_t day = (year - 1978) * 365 + (year - 1977) / 4;
    // With an impossible month the result stays at 1 January of the year. Day 0 gives the day
    // before the month begins, so "00-01-78" is -1; DateTextProblem relies on this.
    if (mm >= 1 && mm <= 12) {
        day += kDaysBefore[static_cast<std::size_t>(mm - 1)];
        // The table is for ordinary years, so from March on a leap year needs its own extra day.
        if (mm >= 3 && year % 4 == 0) {
            ++day;
        }
        day += dd - 1;
    }
    return day;
}

// 65007 ms becomes "1", "05" and "007". The minutes are not limited to one digit: 600000 ms gives
// "10", which TimeFitsTheEdit then rejects.
void SetTimeTexts(TRecordEntry& entry, std::int32_t value) {
    const std::int32_t seconds = (value % 60000) / 1000;
    const std::int32_t millis = value % 1000;
    entry.TimeMinutes = std::to_string(value / 60000);
    entry.TimeSeconds = (seconds < 10 ? "0" : "") + std::to_string(seconds);
    entry.TimeMillis = (millis < 10 ? "00" : millis < 100 ? "0" : "") + std::to_string(millis);
}

// This turns the texts of SetTimeTexts back into the same value; an empty text counts as 0.
std::int32_t TimeFromTexts(const TRecordEntry& entry) {
    // Each text holds at most three characters (the edit's or a time value's), so this stays
    // far inside 32 bits.
    return TextNumber(entry.TimeMinutes) * 60000 + TextNumber(entry.TimeSeconds) * 1000 +
           TextNumber(entry.TimeMillis);
}

std::string ShownTime(const TRecordEntry& entry) {
    return entry.TimeMinutes + ":" + entry.TimeSeconds + "." + entry.TimeMillis;
}

bool TimeFitsTheEdit(const TRecordEntry& entry) {
    return entry.TimeMinutes.size() <= 1 && entry.TimeSeconds.size() <= 2 &&
           entry.TimeMillis.size() <= 3;
}

// A scratch entry is used for cutting, so the caller's entry is not touched. Just the seconds can
// be out of range: one minute digit and three millisecond digits have no value to refuse, and
// missing digits count as 0.
std::optional<std::string> TimeTextProblem(std::string_view text) {
    TRecordEntry entry;
    TakeTimeText(entry, text);
    const std::int32_t seconds = TextNumber(entry.TimeSeconds);
    if (seconds >= 60) {
        return "a lap time's seconds are below 60, not " + std::to_string(seconds);
    }
    // One minute digit: at most 9:59.999, far inside what the time field stores.
    static_assert(9 * 60000 + 59999 <= kMaxTimeValue);
    return std::nullopt;
}

std::optional<std::string> DateTextProblem(std::string_view text) {
    static constexpr std::array<const char*, 12> kMonths{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const std::int32_t dd = TextNumber(Part(text, 0, 2));
    const std::int32_t mm = TextNumber(Part(text, 3, 2));
    const std::int32_t yy = TextNumber(Part(text, 6, 2));
    const int year = yy < 78 ? 2000 + yy : 1900 + yy;
    // The month is tested first because it later serves as the index into the month names.
    if (mm < 1 || mm > 12) {
        return "there is no month " + std::to_string(mm);
    }
    // "00-01-78" is the one text with a valid month that falls below 0. It is caught here so that
    // it gets this explanation and not the general one about the days of a month.
    if (TextToDay(text) < 0) {
        return std::string("it would be 31 December 1977, the day before the first day a record "
                           "can hold (") +
               kFirstDayText + ")";
    }
    const int days = DaysInMonth(year, mm);
    // "29-02-80" passes since 1980 has 29 days in February; "29-02-79" is refused with "February
    // 1979 has days 1 to 28, no day 29".
    if (dd < 1 || dd > days) {
        return std::string(kMonths[static_cast<std::size_t>(mm - 1)]) + " " + std::to_string(year) +
               " has days 1 to " + std::to_string(days) + ", no day " + std::to_string(dd);
    }
    return std::nullopt;
}

// A space in the last position but one marks a padded name: the last character is dropped whatever
// it is, then the spaces before it. Without that space nothing is trimmed. In both cases the text
// ends at the first NUL, so A, n, n, NUL, space, space shows as "Ann".
std::string ShownName(std::span<const char> positions) {
    std::string text(positions.begin(), positions.end());
    if (positions.size() >= 2 && positions[positions.size() - 2] == ' ') {
        text.pop_back();
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
    }
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

std::string ShownDriver(const TRecordEntry& entry) {
    return ShownName(entry.Driver);
}
std::string ShownTeam(const TRecordEntry& entry) {
    return ShownName(entry.Team);
}

void StoreName(std::span<char> positions, std::string_view text) {
    StoreNamePositions(positions, text);
}

std::optional<std::string> DriverProblem(std::string_view text) {
    return NameProblem("driver", kDriverLength, text);
}

std::optional<std::string> TeamProblem(std::string_view text) {
    return NameProblem("team", kTeamLength, text);
}

// A text that is too long changes nothing and, unlike a refused time or date, is not remembered in
// the entry. The return value is the only sign of it.
bool StoreDriver(TRecordEntry& entry, std::string_view text) {
    if (DriverProblem(text)) {
        return false;
    }
    // When the text equals what is shown, the positions stay as they are, so the bytes after the
    // name are not rewritten by an edit that changed nothing.
    if (text != ShownDriver(entry)) {
        StoreNamePositions(entry.Driver, text);
    }
    return true;
}

bool StoreTeam(TRecordEntry& entry, std::string_view text) {
    if (TeamProblem(text)) {
        return false;
    }
    if (text != ShownTeam(entry)) {
        StoreNamePositions(entry.Team, text);
    }
    return true;
}

bool StoreTime(TRecordEntry& entry, std::string_view text) {
    // An unchanged text is accepted without being parsed. This matters for stored times of ten
    // minutes or more: "10:05.000" cut by fixed places would give a different time.
    if (text == ShownTime(entry)) {
        entry.RefusedTime.clear();
        return true;
    }
    if (TimeTextProblem(text)) {
        // The earlier time stays in the texts, and the rejected input is kept apart for the
        // report. The next accepted text clears it.
        entry.RefusedTime = std::string(text);
        return false;
    }
    // TimeValue is not touched here, so until RecomputeTimeValues runs, ToLapRecord would still
    // write the old time.
    TakeTimeText(entry, text);
    entry.RefusedTime.clear();
    return true;
}

bool StoreDate(TRecordEntry& entry, std::string_view text) {
    // The shown year has two digits, so a stored day in 2080 reads as "80" and parsing it again
    // would yield 1980. Accepting the unchanged text first preserves such a day.
    if (text == DayToText(entry.Date)) {
        entry.RefusedDate.clear();
        return true;
    }
    if (DateTextProblem(text)) {
        entry.RefusedDate = std::string(text);
        return false;
    }
    // The date has a single form in the entry, so unlike the time it needs no later step before
    // encoding.
    entry.Date = TextToDay(text);
    entry.RefusedDate.clear();
    return true;
}

std::vector<std::string> RefusedRecords(const TRecordsTable& table,
                                        const std::function<std::string(int)>& circuit) {
    std::vector<std::string> lines;
    // Slots are numbered from 1 for Entry and for the circuit function. That function may be
    // empty, or return an empty name; the parentheses are then left out.
    for (int slot = 1; slot <= kRecordSlots; ++slot) {
        for (const RecordKind kind : {RecordKind::Qual, RecordKind::Race}) {
            const TRecordEntry& entry = table.Entry(slot, kind);
            const std::string name = circuit ? circuit(slot) : std::string();
            const std::string head = "Slot " + std::to_string(slot) +
                                     (name.empty() ? std::string() : " (" + name + ")") +
                                     (kind == RecordKind::Qual ? " Qual" : " Race");
            if (!entry.RefusedTime.empty()) {
                // The entry keeps the refused text but not the reason, so the check is run again
                // to obtain it.
                lines.push_back(head + " time " + entry.RefusedTime + " is no lap time: " +
                                TimeTextProblem(entry.RefusedTime).value_or("refused"));
            }
            if (!entry.RefusedDate.empty()) {
                lines.push_back(head + " date " + entry.RefusedDate + " is no day: " +
                                DateTextProblem(entry.RefusedDate).value_or("refused"));
            }
        }
    }
    return lines;
}

// Neither argument is checked, so callers must pass a valid time text and day. The names stay, and
// TimeValue is set at once, so no RecomputeTimeValues is needed afterwards.
void ResetEntry(TRecordEntry& entry, std::string_view timeText, std::int32_t day) {
    TakeTimeText(entry, timeText);
    entry.TimeValue = TimeFromTexts(entry);
    entry.Date = day;
    entry.RefusedTime.clear();
    entry.RefusedDate.clear();
}

void RecomputeTimeValues(TRecordsTable& table) {
    for (auto& pair : table.Slots) {
        for (TRecordEntry& entry : pair) {
            entry.TimeValue = TimeFromTexts(entry);
        }
    }
}

// The time comes from TimeValue, not from the texts. It is cut to 24 bits and the day to 16, so a
// time of 16777216 would become 0 and a day of -1 would become 65535.
TLapRecord ToLapRecord(const TRecordEntry& entry) {
    TLapRecord record;
    record.Driver = WrittenName<kDriverLength>(entry.Driver);
    record.Team = WrittenName<kTeamLength>(entry.Team);
    record.TimeMs = static_cast<std::uint32_t>(entry.TimeValue) & 0xFFFFFFu;
    record.Day = static_cast<std::uint16_t>(static_cast<std::uint32_t>(entry.Date) & 0xFFFFu);
    return record;
}

void TakeLapRecord(TRecordEntry& entry, const TLapRecord& record, bool nulAsSpace) {
    TakeName(std::span<char>(entry.Driver), record.Driver, nulAsSpace);
    TakeName(std::span<char>(entry.Team), record.Team, nulAsSpace);
    entry.TimeValue = static_cast<std::int32_t>(record.TimeMs & 0xFFFFFFu);
    SetTimeTexts(entry, entry.TimeValue);
    entry.Date = record.Day;
    // Refused texts belong to the edits of the former record, so they must not survive the loading
    // of a new one.
    entry.RefusedTime.clear();
    entry.RefusedDate.clear();
}

// Each slot takes 88 bytes, the qualifying record before the race record. The race record of the
// second slot thus starts at 88 + 44 = 132.
io::Bytes EncodeRecordsBlock(const TRecordsTable& table) {
    io::Bytes block(kRecordsBlockSize, 0);
    for (std::size_t slot = 0; slot < table.Slots.size(); ++slot) {
        const TTrackRecords pair{ToLapRecord(table.Slots[slot][0]),
                                 ToLapRecord(table.Slots[slot][1])};
        pair.Encode(std::span<std::uint8_t, TTrackRecords::kSize>(
            block.data() + slot * TTrackRecords::kSize, TTrackRecords::kSize));
    }
    return block;
}

// The names take over the stored bytes, with NUL bytes turned into spaces on request; every time
// and date in the table is replaced, along with any refused text.
void DecodeRecordsBlock(TRecordsTable& table,
                        std::span<const std::uint8_t, kRecordsBlockSize> block, bool nulAsSpace) {
    for (std::size_t slot = 0; slot < table.Slots.size(); ++slot) {
        const TTrackRecords pair =
            TTrackRecords::Decode(std::span<const std::uint8_t, TTrackRecords::kSize>(
                block.data() + slot * TTrackRecords::kSize, TTrackRecords::kSize));
        TakeLapRecord(table.Slots[slot][0], pair.Qual, nulAsSpace);
        TakeLapRecord(table.Slots[slot][1], pair.Race, nulAsSpace);
    }
}

// The bytes are set directly because TLapRecord::Encode would store 0 in the time's fourth byte,
// which has to be 0x80 here. The low byte of the day comes first: 0x13BE = 5054.
std::array<std::uint8_t, TLapRecord::kSize> FillerRecord() {
    std::array<std::uint8_t, TLapRecord::kSize> filler{};
    const std::string_view name = "No name";
    const std::string_view team = "No team";
    std::copy(name.begin(), name.end(), filler.begin() + LapRecordOffset::Driver);
    std::copy(team.begin(), team.end(), filler.begin() + LapRecordOffset::Team);
    filler[LapRecordOffset::TimeHigh] = 0x80;
    filler[LapRecordOffset::Day] = 0xBE; // day 5054, 03-11-91
    filler[LapRecordOffset::Day + 1] = 0x13;
    return filler;
}

io::Bytes EncodeRecordsFile(const TRecordsTable& table) {
    io::Bytes file(RecordsFile::Size, 0);
    std::copy(RecordsFile::Signature.begin(), RecordsFile::Signature.end(), file.begin());
    const io::Bytes block = EncodeRecordsBlock(table);
    std::copy(block.begin(), block.end(), file.begin() + RecordsFile::RecordsOffset);
    const auto filler = FillerRecord();
    for (std::size_t n = 0; n < RecordsFile::FillerCount; ++n) {
        std::copy(filler.begin(), filler.end(),
                  file.begin() + RecordsFile::FillerOffset + n * filler.size());
    }
    // The check words cover the header, the records and the fillers, so they are set after all of
    // those are in place.
    io::SetCheckWords(file);
    return file;
}

std::optional<std::string> RecordsFileProblem(std::span<const std::uint8_t> content) {
    // The length is tested before the header, since the comparison reads as many bytes as the
    // signature has. Longer content is accepted, and the check words are not compared here.
    if (content.size() < RecordsFile::MinimumSize) {
        return "it is " + std::to_string(content.size()) +
               " bytes long, shorter than the header and "
               "the sixteen records of a records file (" +
               std::to_string(RecordsFile::MinimumSize) + " bytes)";
    }
    if (!std::equal(RecordsFile::Signature.begin(), RecordsFile::Signature.end(),
                    content.begin())) {
        return std::string("it does not start with the header of a records file (BE A1 3D 85 01)");
    }
    return std::nullopt;
}

namespace {

std::string TimeText(std::uint32_t ms) {
    TRecordEntry entry;
    // Decoded times have at most 24 bits, so the conversion to a signed number cannot make them
    // negative.
    SetTimeTexts(entry, static_cast<std::int32_t>(ms));
    return ShownTime(entry);
}

template <std::size_t N> std::string NameText(const std::array<char, N>& name) {
    // Without a NUL the whole field is taken. The quotes added below make an empty name or
    // trailing spaces visible.
    const std::string text(name.begin(), std::find(name.begin(), name.end(), '\0'));
    return "'" + text + "'";
}

} // namespace

std::vector<std::string>
DescribeRecordsChanges(std::span<const std::uint8_t, kRecordsBlockSize> before,
                       std::span<const std::uint8_t, kRecordsBlockSize> after) {
    std::vector<std::string> lines;
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(kRecordSlots); ++slot) {
        for (std::size_t kind = 0; kind < 2; ++kind) {
            const std::size_t at = slot * TTrackRecords::kSize + kind * TLapRecord::kSize;
            const auto a = before.subspan(at).first<TLapRecord::kSize>();
            const auto b = after.subspan(at).first<TLapRecord::kSize>();
            // The raw bytes are compared, not the decoded records, so a difference in bytes that
            // decoding ignores is noticed too.
            if (std::equal(a.begin(), a.end(), b.begin())) {
                continue;
            }
            const std::string head =
                "Slot " + std::to_string(slot + 1) + (kind == 0 ? " Qual " : " Race ");
            const TLapRecord x = TLapRecord::Decode(a);
            const TLapRecord y = TLapRecord::Decode(b);
            const std::size_t count = lines.size();
            const auto name = [&](const char* field, const std::string& from,
                                  const std::string& to) {
                // Names can differ as stored and yet look alike, for example "Ann" followed by NUL
                // bytes in one and by a NUL and spaces in the other; the note explains such a
                // line.
                lines.push_back(head + field + ": " + from + " -> " + to +
                                (from == to ? " (the bytes after the name)" : ""));
            };
            if (x.Driver != y.Driver) {
                name("driver", NameText(x.Driver), NameText(y.Driver));
            }
            if (x.Team != y.Team) {
                name("team", NameText(x.Team), NameText(y.Team));
            }
            if (x.TimeMs != y.TimeMs) {
                lines.push_back(head + "time: " + TimeText(x.TimeMs) + " -> " + TimeText(y.TimeMs));
            }
            if (x.Day != y.Day) {
                // The day number is printed as well because the two-digit year alone does not tell
                // the century.
                lines.push_back(head + "date: " + DayToText(x.Day) + " (day " +
                                std::to_string(x.Day) + ") -> " + DayToText(y.Day) + " (day " +
                                std::to_string(y.Day) + ")");
            }
            // No line was added although the bytes differ, so the difference lies in bytes that
            // Decode skips, and Encode writes 0 there. This keeps each changed record from going
            // unmentioned.
            if (lines.size() == count) {
                lines.push_back(head + "unused bytes: set to 0");
            }
        }
    }
    return lines;
}

} // namespace circuiteer::gamestate
