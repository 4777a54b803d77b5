#pragma once

#include "io/ByteFile.h"
#include "model/GameSettings.h"
#include "model/TrackSet.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::season {

// The season fingerprint: a short code two players of a league read to each other to know
// that their games run the same season. It covers what the game itself uses, as the game
// reads it: the sixteen installed track files, GP2.EXE's names, laps, lengths, tyre wear and
// track file list, and the settings both ends of a link race must share. Reading a season
// never writes anything.

// The eight lists of the names region, in the order the region keeps them.
constexpr int kSeasonNameLists = 8;

// One slot as the game uses it.
struct TSeasonSlot {
    // The slot's entry in each of the eight lists of the names region (circuit, the country
    // four times, the country copy, adjective lists A and B): the bytes up to the entry's zero
    // byte, unfolded and uncut. Bytes a longer name of an earlier export left behind the zero
    // byte are not read.
    std::array<std::string, kSeasonNameLists> Names;
    std::uint8_t Laps = 0;        // the laps table
    std::uint8_t RecordLaps = 0;  // the lap count in the slot's length record
    std::uint16_t Length = 0;     // the length record's length
    std::uint16_t TyreWear = 0;
    // The entry of GP2.EXE's track file list, as the game names the file (the code takes it
    // upper-cased: DOS compares names so).
    std::string TrackFileName;
    // The track file the entry names, found as the game finds it (case-insensitively under the
    // game folder). A file that is not there is a finding, not an error: the slot's code then
    // stands for "no track file", and TrackProblem says why.
    bool TrackFound = false;
    std::string TrackProblem;
    io::Bytes Track;

    const std::string& Circuit() const { return Names[0]; }
    bool operator==(const TSeasonSlot&) const = default;
};

// The settings both players of a link race must share, as the game keeps them.
struct TSeasonSettings {
    std::uint8_t FuelQual = 0; // as shown (GP2.EXE holds one less)
    std::uint8_t FuelPrac = 0;
    std::uint8_t QuickRaceLength = 0;  // f1gstate.sav
    std::uint8_t MultiplayerTurns = 0; // f1gstate.sav
    // The season year's four bytes in GP2.EXE, as they are: the game takes the opposition's
    // level from that season.
    std::string Year;
    bool operator==(const TSeasonSettings&) const = default;
};

struct TSeason {
    std::array<TSeasonSlot, model::kSlotCount> Slots;
    TSeasonSettings Settings;

    TSeasonSlot& Slot(int n) { return Slots.at(static_cast<std::size_t>(n - 1)); }
    const TSeasonSlot& Slot(int n) const { return Slots.at(static_cast<std::size_t>(n - 1)); }
    bool operator==(const TSeason&) const = default;
};

// The season installed in a game folder. Raises io::IoError naming the file when the folder,
// GP2.EXE (missing, of no known build, its tables or track file list unreadable) or
// f1gstate.sav cannot be read. A missing track file is a finding of its slot.
TSeason ReadInstalledSeason(const std::string& gameDir);

// The season the game would run after Export All of `set` with `settings`: GP2.EXE's tables
// planned in memory as the export plans them, each slot's track file from the set's source
// (or the game's own file when the slot names none), the settings as the export writes them.
// Raises io::IoError with the export's problems when the export would refuse. Writes nothing.
TSeason SeasonOfSet(const std::string& gameDir, const model::TrackSet& set, const model::TGameSettings& settings);

// The tables the fingerprint gives a code each, in the order the full text lists them.
enum class SeasonTable { Names, Laps, Lengths, TyreWear, TrackFiles, Settings };
constexpr int kSeasonTables = 6;
// "names", "laps", … : the table's key in the full text.
std::string_view TableKey(SeasonTable table);
// "names table", "laps table", "track file list", "settings table": how messages name it.
std::string_view TableTitle(SeasonTable table);

// The version word that starts the full text. Version 1 left the season year out; its lines
// are recognised and named as such.
constexpr std::string_view kFingerprintPrefix = "GP2FP2";
constexpr std::string_view kEarlierFingerprintPrefix = "GP2FP1";
// The code letters: no 0, O, 1 or I, which a voice or a font mixes up.
constexpr std::string_view kCodeLetters = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

struct TFingerprint {
    std::string Code; // "XXXX-XXXX-XXXX", twelve code letters: sixty bits of the season's digest
    std::array<std::string, model::kSlotCount> SlotCodes; // four code letters each
    std::array<std::string, kSeasonTables> TableCodes;    // four code letters each
    // One line: "GP2FP2 XXXX-XXXX-XXXX s1=ABCD … s16=ABCD names=ABCD laps=ABCD lengths=ABCD
    // tyrewear=ABCD trackfiles=ABCD settings=ABCD".
    std::string Full;
};

TFingerprint Fingerprint(const TSeason& season);

// What comparing one's own fingerprint with another player's full text found.
struct TFingerprintComparison {
    // Set when the text cannot be read, saying which part ("slot 12 is missing").
    std::string ParseError;
    // Each slot ("slot 7") and table ("laps table") whose code differs, slots first.
    std::vector<std::string> Differences;

    bool Match() const { return ParseError.empty() && Differences.empty(); }
};

// Reads `fullText` (blanks of any kind and number between its parts, code letters in either
// case, the dashes of the main code optional) and compares it with `mine`.
TFingerprintComparison CompareFingerprint(const TFingerprint& mine, std::string_view fullText);

} // namespace circuiteer::season
