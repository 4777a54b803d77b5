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
//
// Players start the game through GP2Lap (see Gp2Lap.h). When the game folder holds a
// gp2lap.cfg, the season is the one GP2Lap makes the game run: a slot whose key names another
// file than GP2.EXE's entry is that file (its bytes and its name stand in the slot's code and
// the track file list's), and with CatchTrackInfos the values GP2Lap takes from the info block
// at the start of each slot's file stand in place of GP2.EXE's: Name for the circuit (the
// names region's first list), Country for the country (its four country lists), Laps, the
// length (LengthMeters x 3282 / 1000) and Tyre for the laps, lengths and tyre wear tables.
// The canonical form is the same either way, so what GP2Lap ignores in gp2lap.cfg (comments,
// other sections, the keys' case, blanks) and a gp2lap.cfg that changes nothing leave every
// code as it is without one; so does a game without gp2lap.cfg.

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
    // Under GP2Lap, when its list makes the game load another file than TrackFileName: that
    // file, as gp2lap.cfg names it; then the fields below are about it. Empty otherwise.
    std::string Gp2LapTrackFile;
    // The track file the entry names, found as the game finds it (case-insensitively under the
    // game folder). A file that is not there is a finding, not an error: the slot's code then
    // stands for "no track file", and TrackProblem says why.
    bool TrackFound = false;
    std::string TrackProblem;
    io::Bytes Track;
    // The names, laps, length and tyre wear above are GP2Lap's from the track's info block
    // (CatchTrackInfos), not GP2.EXE's.
    bool InfoCaught = false;

    const std::string& Circuit() const { return Names[0]; }
    // The file the game loads for the slot: GP2Lap's when it loads another, else GP2.EXE's.
    const std::string& LoadedTrackFile() const { return Gp2LapTrackFile.empty() ? TrackFileName : Gp2LapTrackFile; }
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
    // The game folder's gp2lap.cfg was followed (GP2Lap's list and, when on, CatchTrackInfos),
    // and what in it Circuiteer did not take (Gp2Lap.h: each names the key).
    bool Gp2Lap = false;
    bool CatchTrackInfos = false;
    std::vector<std::string> Gp2LapProblems;

    TSeasonSlot& Slot(int n) { return Slots.at(static_cast<std::size_t>(n - 1)); }
    const TSeasonSlot& Slot(int n) const { return Slots.at(static_cast<std::size_t>(n - 1)); }
    bool operator==(const TSeason&) const = default;
};

// The season installed in a game folder. Raises io::IoError naming the file when the folder,
// GP2.EXE (missing, of no known build, its tables or track file list unreadable),
// f1gstate.sav or gp2lap.cfg (a link, too large: ReadGp2LapConfig) cannot be read. A missing
// track file is a finding of its slot.
TSeason ReadInstalledSeason(const std::string& gameDir);

// The season the game would run after Export All of `set` with `settings`: GP2.EXE's tables
// planned in memory as the export plans them, each slot's track file from the set's source
// (or the game's own file when the slot names none), the settings as the export writes them;
// under GP2Lap, the files its gp2lap.cfg names as they are (or as the plan writes them).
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
