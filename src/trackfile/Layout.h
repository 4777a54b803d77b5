#pragma once

#include "io/Errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::io {
class OpenedFile;
}

namespace circuiteer::trackfile {

// A track's layout: the list of sections the game drives along, read from the track data and
// the pit lane data of a track file, and the outline they draw.
//
// The offsets table at 4096 holds seven 32-bit values: two unknown, then the positions of the
// check bytes, the object data, the track data, the computer cars' setup and the pit lane data,
// the last five counting from 4128. The track data begins with a header: the start heading
// (65,536 = a full turn, clockwise), the start gradient, three start coordinates, the start
// width, the pole side, a "pits" word, the right and left verge widths, a kerb byte and a byte
// after it, then a run of 16-bit kerb words. How many kerb words there are is not stored: the
// header ends where the section list begins, at the first record that is a command.
//
// A list is a run of records of two bytes b1 b2 and what follows them:
//   FF FF           ends the list;
//   b2 >= 0x80      command b2: its first argument is b1, then n - 1 signed 16-bit arguments
//                   (n from the command table; 0xC5 takes 8 when the pits word has bit 0x200,
//                   else 7); a command byte not in the table makes the list unreadable;
//   b2 == 0         a section of b1 length units (16 feet each), a signed 16-bit curvature, a
//                   signed 16-bit gradient change, 16-bit flags, a right and a left verge
//                   width (a byte each): 10 bytes in all.
// Commands belong to the section after them; commands left before FF FF form a section of
// length 0. Any other b2 makes the list unreadable.
//
// Each section is an arc of a circle (a straight when its curvature is 0): along one length
// unit the heading turns by curvature / 65,536 of a full turn, to the right when positive.
// The pit lane is a list of the same records; it leaves the track at the start of the section
// carrying command 0x86 and rejoins it near the start of the section carrying 0x87.

constexpr double kMetresPerLengthUnit = 4.8768; // 16 feet
constexpr std::int64_t kLayoutTableAt = 4096;
constexpr std::int64_t kLayoutPointerBase = 4128;
constexpr std::int64_t kTrackDataPointerAt = 4112;
constexpr std::int64_t kPitLaneDataPointerAt = 4120;
// The fixed part of the header, up to the first kerb word.
constexpr std::size_t kLayoutHeaderFixedSize = 20;
// The most kerb words a header is looked through for the start of the section list.
constexpr std::size_t kMaxKerbWords = 64;
// An outline that misses closing by more than this share of the lap is not drawn.
constexpr double kMaxClosureShare = 0.02;

constexpr std::uint8_t kPitLaneLeavesCommand = 0x86;
constexpr std::uint8_t kPitLaneRejoinsCommand = 0x87;
constexpr std::uint16_t kPitsWordLongC5 = 0x200;

// The number of arguments of command `code` (the first one being the record's b1), given the
// header's pits word; nullopt for a byte that is not a command the game knows.
std::optional<int> CommandArgumentCount(std::uint8_t code, std::uint16_t pitsWord);

struct TTrackCommand {
    std::uint8_t Code = 0;
    std::vector<std::int16_t> Args; // the first is the record's b1 (0-255)
    bool operator==(const TTrackCommand&) const = default;
};

struct TTrackSection {
    std::uint8_t Length = 0; // length units
    std::int16_t Curvature = 0;
    std::int16_t GradientChange = 0;
    std::uint16_t Flags = 0;
    std::uint8_t RightVerge = 0;
    std::uint8_t LeftVerge = 0;
    std::vector<TTrackCommand> Commands; // the commands in front of the section
    bool operator==(const TTrackSection&) const = default;

    bool Carries(std::uint8_t code) const;
};

struct TLayoutHeader {
    std::uint16_t StartHeading = 0;
    std::int16_t StartGradient = 0;
    std::int16_t StartX = 0;
    std::int16_t StartY = 0;
    std::int16_t StartZ = 0;
    std::int16_t StartWidth = 0;
    std::int16_t PoleSide = 0;
    std::uint16_t Pits = 0;
    std::uint8_t RightVerge = 0;
    std::uint8_t LeftVerge = 0;
    std::uint8_t Kerb = 0;
    std::uint8_t AfterKerb = 0;
    std::vector<std::uint16_t> KerbWords;
    bool operator==(const TLayoutHeader&) const = default;

    // The header's length in the file.
    std::size_t Size() const { return kLayoutHeaderFixedSize + 2 * KerbWords.size(); }
};

// A lap's length as the doors give it: to a tenth of a metre (map --json, info --json, track show).
double ShownLengthMeters(double metres);

// A point of a map, in metres: x to the east, y to the north.
struct TMapPoint {
    double X = 0;
    double Y = 0;
};

struct TTrackLayout {
    TLayoutHeader Header;
    std::vector<TTrackSection> Sections;
    std::vector<TTrackSection> PitSections;

    // The outline from the start/finish line round the lap: a point at every length unit (and
    // at every section's end), the first being the start. The last lies where the lap ends,
    // ClosureMeters from the first.
    std::vector<TMapPoint> Outline;
    // The pit lane from where it leaves the track to its end; empty when the track has none
    // (no pit lane list, or no section carrying 0x86).
    std::vector<TMapPoint> PitOutline;
    // Why the pit lane is not drawn although the file has a pit lane list, or "".
    std::string PitLaneProblem;
    double StartHeading = 0; // radians, clockwise from north
    double LengthMeters = 0; // the sum of the sections' lengths
    double ClosureMeters = 0;
    double NetTurns = 0; // the sections' net turn in full turns (+1 clockwise, 0 figure-of-eight)
};

// A layout that cannot be read; its text says why ("the section list runs past the track
// data"). An IoError, so every door shows it as it shows a file it cannot read.
class LayoutError : public io::IoError {
public:
    explicit LayoutError(const std::string& text) : io::IoError(text) {}
};

// Reads the layout of a track file's bytes. Every region lies inside the file, after the
// offsets table and before the four check bytes; every list ends inside its region (the track
// data up to the next region the table names, the pit lane data up to the check bytes).
// Raises LayoutError, saying why, for a file whose layout cannot be read: too short for its
// table, a pointer outside the file, a header without a section list, an unknown command byte,
// a list without its end, no sections, or an outline missing closing by more than 2 % of the
// lap. Never a wrong picture.
// With LayoutDetail::Measure the list is read with the same checks, but no section is kept,
// the outline holds only the start and the lap's end (the lap is measured and its closure
// checked alike, to the bit) and the pit lane is not read: for a length, not a picture.
enum class LayoutDetail { Outline, Measure };
TTrackLayout ReadTrackLayout(std::span<const std::uint8_t> file, LayoutDetail detail = LayoutDetail::Outline);

// The same for a file on disk: the offsets table and each list's region read in a block each
// (not the whole file), refused before reading when it is larger than a track file the game
// loads. The message names the file.
TTrackLayout ReadTrackLayoutFile(const std::filesystem::path& file, LayoutDetail detail = LayoutDetail::Outline);
// The same from a file already opened: a file that could not be opened raises the open's
// IoError; the regions come through `file`, so the offsets table that a preview of the same
// opened file read with its head (kTrackFileHeadRead) is not read again.
TTrackLayout ReadTrackLayoutFile(io::OpenedFile& file, LayoutDetail detail = LayoutDetail::Outline);


// The records of one list, as the reader reads them back: each section's commands, then the
// section, and FF FF at the end (a trailing section of length 0 gives its commands only).
// For building track files (the sandbox, the tests) and for the reader's own tests.
std::vector<std::uint8_t> EncodeSectionList(const std::vector<TTrackSection>& sections);
std::vector<std::uint8_t> EncodeLayoutHeader(const TLayoutHeader& header);

// Walks `sections` from `start` with heading `heading` (radians, clockwise from north): the
// points at every length unit and every section's end, the first being `start`. `heading`
// becomes the heading at the end. When `sectionStarts` is given it receives, for every
// section, the index of the point where it begins.
std::vector<TMapPoint> WalkSections(const std::vector<TTrackSection>& sections, TMapPoint start,
                                    double& heading, std::vector<std::size_t>* sectionStarts = nullptr);

} // namespace circuiteer::trackfile
