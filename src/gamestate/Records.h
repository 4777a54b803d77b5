#pragma once

#include "gamestate/LapRecord.h"
#include "io/ByteFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::gamestate {

// The records table: for each of the sixteen track slots a qualifying and a race entry, as the
// Track Records Editor shows and edits them. Names keep one position more than the files store
// (written only by the name rule, StoreName); the lap time is kept as the three texts the time
// edit shows and as the stored value, which is recomputed from the texts before every write.

constexpr int kRecordSlots = 16;
constexpr std::size_t kDriverLength = 20; // positions stored in the files
constexpr std::size_t kTeamLength = 12;

enum class RecordKind { Qual = 0, Race = 1 };

struct TRecordEntry {
    std::array<char, kDriverLength + 1> Driver{};
    std::array<char, kTeamLength + 1> Team{};
    std::string TimeMinutes; // at most 3 characters
    std::string TimeSeconds;
    std::string TimeMillis;
    std::int32_t TimeValue = 0; // milliseconds
    std::int32_t Date = 0;      // day 0 is 1 January 1978
    // The text a time or date edit shows that names no lap time or day (StoreTime, StoreDate
    // refused it and the entry kept its value); empty when the edit shows what the entry holds.
    // While one is set the records are not written (see RefusedRecords).
    std::string RefusedTime;
    std::string RefusedDate;

    bool operator==(const TRecordEntry&) const = default;
};

struct TRecordsTable {
    std::array<std::array<TRecordEntry, 2>, kRecordSlots> Slots{};

    // Slot 1 ... 16.
    TRecordEntry& Entry(int slot, RecordKind kind) {
        return Slots.at(static_cast<std::size_t>(slot - 1)).at(static_cast<std::size_t>(kind));
    }
    const TRecordEntry& Entry(int slot, RecordKind kind) const {
        return Slots.at(static_cast<std::size_t>(slot - 1)).at(static_cast<std::size_t>(kind));
    }

    bool operator==(const TRecordsTable&) const = default;
};

// ---- Numbers and dates -------------------------------------------------------------------

// The number a text starts with: leading spaces skipped, then decimal digits up to the first
// other character; no digit gives 0 (" 5" and "5 " are 5, "  " is 0).
std::int32_t TextNumber(std::string_view text);

// Every year divisible by 4 is a leap year (true for 1978-2077, the years the texts name).
int DaysInMonth(int year, int month);

// "DD-MM-YY" of a day number (day 0 is 01-01-78; from 2078 on the text names a year a
// century earlier too, so a stored day is only converted back when the player changes it).
std::string DayToText(std::int32_t day);

// The day number of a "DD-MM-YY" text: YY below 78 is 20YY, else 19YY. DD is not compared with
// the month's length (31-02-99 is 3 March 1999, 00-01-99 is 31 December 1998); a month of 0 or
// above 12 gives 1 January of the year. "00-01-78" gives -1, which no stored date can hold
// (see kFirstDayText).
std::int32_t TextToDay(std::string_view text);

inline constexpr const char* kFirstDayText = "01-01-78";

// Why a date edit's text names no day a record holds: a month outside 1-12, a day outside the
// month (29-02 only in a leap year), or day -1 (00-01-78). nullopt for a real day.
std::optional<std::string> DateTextProblem(std::string_view text);

// ---- Times -------------------------------------------------------------------------------

// The largest time the 24-bit time field holds.
constexpr std::int32_t kMaxTimeValue = 0xFFFFFF;

// The texts of a time value: minutes without leading zeros, seconds of two digits,
// milliseconds of three (83,456 ms: "1", "23", "456").
void SetTimeTexts(TRecordEntry& entry, std::int32_t value);

// N(minutes) x 60000 + N(seconds) x 1000 + N(milliseconds).
std::int32_t TimeFromTexts(const TRecordEntry& entry);

// Minutes, ":", seconds, ".", milliseconds: the time edit's text ("1:23.456").
std::string ShownTime(const TRecordEntry& entry);

// A time of ten minutes or more has more minute digits than the time edit holds.
bool TimeFitsTheEdit(const TRecordEntry& entry);

// Why a time edit's text names no lap time a record holds: seconds from 60 on ("9:99.999").
// The text has one minute digit, so every time it names is within what the time field stores.
// nullopt for a real time.
std::optional<std::string> TimeTextProblem(std::string_view text);

// ---- The edits' rules --------------------------------------------------------------------
// Each Store* is what a change of the edit's text does. A text equal to what the entry shows
// already stores nothing, so showing a record and reading its texts back never changes it
// (a stored 2080 date stays 2080, a time of ten minutes stays as read).

// The text a name edit shows: all positions; when the last stored position is a space, the
// extra position and then every trailing space are dropped; the text ends before the first
// NUL.
std::string ShownName(std::span<const char> positions);
std::string ShownDriver(const TRecordEntry& entry);
std::string ShownTeam(const TRecordEntry& entry);

// Position p gets character p of the text while p <= L, a NUL at L + 1 and a space after it.
void StoreName(std::span<char> positions, std::string_view text);
// A name longer than the positions the files store (kDriverLength, kTeamLength) is refused:
// nothing is stored and false is returned (it is never cut).
bool StoreDriver(TRecordEntry& entry, std::string_view text);
bool StoreTeam(TRecordEntry& entry, std::string_view text);

// Why a name is refused for a record's field ("driver" holds 20 characters, "team" 12).
std::optional<std::string> DriverProblem(std::string_view text);
std::optional<std::string> TeamProblem(std::string_view text);

// Characters 1, 3-4 and 6-8 of the time edit's text (blanks as spaces) become the minutes,
// seconds and milliseconds texts; the time value is recomputed before a write. A text naming no
// lap time (TimeTextProblem) is refused: the texts stay, the text is kept as RefusedTime and
// false is returned.
bool StoreTime(TRecordEntry& entry, std::string_view text);

// The date edit's text as a day number. A text naming no day (DateTextProblem: 32-13-99,
// 29-02-99, 00-01-78) is refused: the date stays, the text is kept as RefusedDate and false is
// returned.
bool StoreDate(TRecordEntry& entry, std::string_view text);

// One line for each entry whose edit shows a refused time or date ("Slot 3 (Monza) Qual time
// 9:99.999: ..."), `circuit` naming each slot's track; empty when every record can be written.
std::vector<std::string> RefusedRecords(const TRecordsTable& table,
                                        const std::function<std::string(int)>& circuit);

// What "Reset all to" does to one entry: the time texts from the time edit's text (as the time
// rule takes them, without comparing), the time value from them, and the day.
void ResetEntry(TRecordEntry& entry, std::string_view timeText, std::int32_t day);

// The time value of every entry from its texts (before an export or a save).
void RecomputeTimeValues(TRecordsTable& table);

// ---- Stored forms ------------------------------------------------------------------------

// The entry as written: name positions 1-20 (1-12) with their trailing spaces turned into NUL
// bytes, the time's low 24 bits, the date's low 16 bits.
TLapRecord ToLapRecord(const TRecordEntry& entry);

// A stored record into an entry: the name bytes into positions 1-20 (1-12), the extra
// position keeping what it held; with `nulAsSpace` every NUL of the names becomes a space (as
// a records file is read). The time value and its texts, and the date, from the record.
void TakeLapRecord(TRecordEntry& entry, const TLapRecord& record, bool nulAsSpace);

// The sixteen TTrackRecords of a table, slot 1 first (1408 bytes), from the time values as
// they stand.
constexpr std::size_t kRecordsBlockSize = kRecordSlots * TTrackRecords::kSize;
io::Bytes EncodeRecordsBlock(const TRecordsTable& table);
// The table with the records of a block taken in (see TakeLapRecord).
void DecodeRecordsBlock(TRecordsTable& table,
                        std::span<const std::uint8_t, kRecordsBlockSize> block, bool nulAsSpace);

// One line per stored field that differs between two records blocks ("Slot 3 Qual time:
// 1:23.456 -> 3:00.000"), for a dry run.
std::vector<std::string>
DescribeRecordsChanges(std::span<const std::uint8_t, kRecordsBlockSize> before,
                       std::span<const std::uint8_t, kRecordsBlockSize> after);

// ---- Records files (*.REC) ---------------------------------------------------------------
// 2852 bytes: a 32-byte header (BE A1 3D 85 01, then zeros), the sixteen TTrackRecords, 32
// filler records, the check words over everything before them.

namespace RecordsFile {
constexpr std::size_t HeaderSize = 32;
constexpr std::array<std::uint8_t, 5> Signature{0xBE, 0xA1, 0x3D, 0x85, 0x01};
constexpr std::size_t RecordsOffset = HeaderSize;
constexpr std::size_t FillerOffset = RecordsOffset + kRecordsBlockSize; // 1440
constexpr std::size_t FillerCount = 32;
constexpr std::size_t Size = FillerOffset + FillerCount * TLapRecord::kSize + 4;
// What a load needs: the header and the sixteen records.
constexpr std::size_t MinimumSize = FillerOffset;
} // namespace RecordsFile
static_assert(RecordsFile::Size == 2852);
static_assert(RecordsFile::MinimumSize == 1440);

// The 44 bytes of each filler record: "No name", "No team", time bytes 00 00 00 80 and day
// 5054 (03-11-91).
std::array<std::uint8_t, TLapRecord::kSize> FillerRecord();

// The whole records file of a table, check words included.
io::Bytes EncodeRecordsFile(const TRecordsTable& table);

// Whether `content` is a records file a load may take: at least 1440 bytes, opening with the
// signature. Returns the reason when it is not (the file's name is the caller's).
std::optional<std::string> RecordsFileProblem(std::span<const std::uint8_t> content);

} // namespace circuiteer::gamestate
