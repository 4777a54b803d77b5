#pragma once

#include "gp2exe/Offsets.h"
#include "io/ByteFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace circuiteer::season {

// GP2Lap, the run-time extension players start the game with, keeps a track list of its own
// in gp2lap.cfg in the game folder: for each slot the track file it makes the game load
// (keys f1ct01 ... f1ct16, game-relative DOS names; circuits\f1ctNN.dat when a key is
// missing), and CatchTrackInfos: when on (the default), the names, laps, length and tyre wear
// of a slot come from the info block at the start of that track file instead of GP2.EXE.
//
// The file is read as GP2Lap reads it, bytes as they are (no encoding, a zero byte is a byte):
// - a line ends at each LF and at each CR (a CR LF pair thus leaves an empty line between);
// - lines beginning with '[', ';' or '#' are skipped; sections mean nothing, keys are found
//   anywhere in the file;
// - a line holds a key when it is, after any blanks (spaces, tabs), the key's name in any case,
//   any blanks, then '='. The first line holding a key wins, whatever it holds: a later line
//   with the same key is ignored, even when the first one gives no value;
// - a string value (f1ctNN) is the text between the first and the last '"' of its line (no
//   escapes: '\' is literal). A line with fewer than two '"' gives no value: the key counts as
//   not set, and so does an empty value (""): the slot gets GP2Lap's default;
// - CatchTrackInfos takes a number: after the '=' and any blanks, an optional sign and decimal
//   digits, read as C's atoi reads them (what follows the digits is ignored): 0 turns it off,
//   any other number on. A value that starts with no digit (a word, a quoted "0") leaves the
//   key not set, and a key not set is on, the shipped default.
//
// What Circuiteer does not take as GP2Lap's list (each a Problem naming the key; the slot is
// then described by its default file, circuits\f1ctNN.dat, and never by a file it names):
// a value over 190 characters (GP2Lap's limit: what it makes of a longer one is not known), a
// name that is absolute or climbs out of the game folder ("..", a drive), one that lies in
// Circuiteer's backup folder or is one of its own files (io::ReservedNameProblem), and, when
// read from a game folder, one that leads outside it through a link.

constexpr const char* kGp2LapConfigName = "gp2lap.cfg";
constexpr std::size_t kGp2LapMaxValue = 190;
// The most of gp2lap.cfg that is read; a larger file is refused before any of it is read
// (GP2Lap's own is a few kilobytes).
constexpr std::int64_t kGp2LapMaxConfigSize = 1 << 20;
// What CatchTrackInfos reads of each track file, and GP2Lap's values for fields a block lacks.
constexpr std::size_t kCatchTrackInfosHead = 2000;
constexpr int kGp2LapDefaultLaps = 13;
constexpr int kGp2LapDefaultLengthMeters = 4310;
constexpr std::uint16_t kGp2LapDefaultTyre = 0x4EAC;

// Where one key stands in the file, so a writer changes its value and nothing else.
struct TGp2LapKey {
    std::string Value;            // the value as GP2Lap takes it ("" when not set)
    bool Set = false;             // a quoted value was found
    std::size_t Line = 0;         // the line holding the key (0-based, lines split as above), when found
    std::size_t ValueBegin = 0;   // byte offsets of the value between its quotes, when Set
    std::size_t ValueEnd = 0;
    bool Found = false;           // a line holds the key (quoted or not)
    // Why Circuiteer does not take the value (over 190 characters, leading out of the game or
    // into its backup folder), naming the key; empty when it does. Also in Problems.
    std::string Problem;
};

struct TGp2LapConfig {
    std::array<TGp2LapKey, 16> Tracks; // f1ct01 ... f1ct16
    bool CatchTrackInfos = true;
    // Problems with values GP2Lap cannot take as they stand (a value over 190 characters, a
    // name leading out of the game folder or into Circuiteer's backup folder ...), each naming
    // the key; such a slot is described by its default file.
    std::vector<std::string> Problems;

    // The game-relative name GP2Lap loads for `slot` (1-16): the key's value, or the default
    // when the key is missing, not set, empty or has a Problem.
    std::string TrackFileOf(int slot) const;
    // Whether the key of `slot` names a file other than the game's own slot file: `gameFile`
    // (the entry of GP2.EXE's track file list) or, when that is empty, the default. Names are
    // compared as DOS compares them (io::DosNameKey: case and '/' against '\' do not count).
    bool Redirects(int slot, std::string_view gameFile = {}) const;
};

// The key of a slot: "f1ct04".
std::string Gp2LapKeyName(int slot);

// The game's own name of a slot's track file as GP2Lap's default ("circuits\f1ct04.dat").
std::string DefaultGp2LapTrackFile(int slot);

// Reads a gp2lap.cfg's bytes. Never raises for what is in the file: odd lines are skipped as
// GP2Lap skips them. Only the names' text is checked here (not where links lead).
TGp2LapConfig ParseGp2LapConfig(std::span<const std::uint8_t> bytes);

// The gp2lap.cfg of a game folder (any case, as io::ResolveGamePath finds it), or nullopt when
// the folder has none. Raises io::IoError naming the file when it is a link (never read
// through, wherever it leads), not a regular file, larger than kGp2LapMaxConfigSize (refused
// before reading), replaced while it was read, or unreadable. A key whose name leads outside
// the game folder through a link, or into the backup folder, gets a Problem.
// With `bytes`, the file's content as read is kept there (for a change that rewrites it).
std::optional<TGp2LapConfig> ReadGp2LapConfig(const std::string& gameDir, io::Bytes* bytes = nullptr);

// ReadGp2LapConfig's answer kept, the error's text included: the list, or nothing when the
// game has none; `Problem` is why it could not be read, empty when it was. One read serves an
// operation's steps under one lock (Export All's question and its season check).
struct TGp2LapRead {
    std::optional<TGp2LapConfig> Config;
    std::string Problem;
};
TGp2LapRead ReadGp2Lap(const std::string& gameDir, io::Bytes* bytes = nullptr);

// Whether Circuiteer changes a gp2lap.cfg of these bytes: a text file (no zero byte: what else
// such a file holds is unknown) of at most kGp2LapMaxConfigSize bytes. The export's plan and the
// restore's trust in a kept copy go by it.
bool Gp2LapConfigChangeable(std::span<const std::uint8_t> content);

// What GP2Lap makes the game in `gameDir` load, slot by slot, against the game's own slot
// files `gameFiles` (GP2.EXE's track file list; an empty entry counts as the default): for the
// window's and the command line's descriptions of a season. Raises as ReadGp2LapConfig.
struct TGp2LapLoads {
    bool Found = false; // the game folder has a gp2lap.cfg
    bool CatchTrackInfos = false;
    // Per slot, the file GP2Lap loads in place of the game's own, or "" where it loads that one.
    std::array<std::string, 16> Elsewhere;
    std::vector<std::string> Problems;
};
TGp2LapLoads Gp2LapLoadsOf(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles);

// Whether two track file names of a slot (a slot's own and the one GP2Lap loads) lead to the
// same file of the game folder, links followed; false when either leads nowhere.
bool SameTrackFile(const std::string& gameDir, const std::string& a, const std::string& b);

// The file's bytes with the keys of `slots` set to `names` (game-relative DOS names): each
// key's value replaced between its quotes; a key whose first line gives no quoted value gets
// one on that line, in place of what follows its '='; a missing key added at the end on a line
// of its own (with the file's own line ends, CR LF when it has none). Every other byte stays as
// it was. Raises io::IoError for a slot outside 1-16 or a name GP2Lap cannot take (over 190
// characters, a '"', a line end or a zero byte).
io::Bytes SetGp2LapTracks(std::span<const std::uint8_t> bytes, const std::vector<std::pair<int, std::string>>& names);

// What CatchTrackInfos gives for a slot from the first 2,000 bytes of its track file: nullopt
// when the file is shorter or does not begin with an info block (then GP2.EXE's tables hold).
//
// GP2Lap reads the block by its own rules, not the track editors' (trackfile/InfoBlock.h, whose
// keys must stand in one order, spelled exactly, read up to offset 4096): '#', then '|'-separated
// tags and values, the first tag GP2INFO; tags in any case and any order, the first of each
// tag winning, others ignored; a tag "#" (the closing "|#") ends the block, and so do the end of
// the 2,000 bytes and a zero byte (GP2Lap reads them as text); a value cut off there ends where
// they end. Name and Country are taken as the bytes stand (empty: GP2.EXE's name holds); Laps,
// LengthMeters and Tyre are integers as io::StrToInt reads them, and an empty value or one
// that is no integer counts as absent (the default).
struct TCaughtTrackInfo {
    std::string Name;
    std::string Country;
    int Laps = kGp2LapDefaultLaps;
    int LengthMeters = kGp2LapDefaultLengthMeters;
    // LengthMeters in the game's unit (x 3282 / 1000, rounded down, low 16 bits).
    std::uint16_t Length = static_cast<std::uint16_t>(kGp2LapDefaultLengthMeters * 3282 / 1000);
    std::uint16_t Tyre = kGp2LapDefaultTyre;
};
std::optional<TCaughtTrackInfo> CatchTrackInfo(std::span<const std::uint8_t> head);

} // namespace circuiteer::season
