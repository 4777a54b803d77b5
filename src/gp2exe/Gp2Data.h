#pragma once

#include "app/Messages.h"
#include "app/TrackSet.h"
#include "gp2exe/Offsets.h"
#include "io/ByteFile.h"

#include <cstdint>
#include <string>

namespace circuiteer::gp2exe {

// Accented letters of the game's DOS character set folded to plain letters on import:
// 0x82 e, 0x84 a, 0x89 e, 0x8B i, 0x94 o, 0xA1 i, 0xA2 o, 0xA4 n, 0xE1 s; every other byte
// stays as it is.
std::uint8_t FoldDosLetter(std::uint8_t b);

// Reads names, laps, lengths and tyre wear of all sixteen slots from GP2.EXE. Returns whether
// GP2.EXE could be opened and read (the game's "imported" flag). "GP2.EXE not found!" when it
// cannot be opened; an executable whose offsets are unset (no known build) is refused with a
// message and not read at all.
bool ImportGp2Data(const std::string& gameDir, const TGp2Offsets& offsets, app::TrackSet& set,
                   app::Messages& messages);

// Writes names, laps, lengths and tyre wear of all sixteen slots into GP2.EXE. Returns whether
// the names were patched. The whole new content is built and checked first, then the file is
// replaced at once: names that would not fit in the installed names region, unset offsets or
// regions outside the file are refused with a message, and GP2.EXE stays as it was.
bool ExportGp2Data(const std::string& gameDir, const TGp2Offsets& offsets,
                   const app::TrackSet& set, app::Messages& messages);

// The number of bytes the names region of `exe` takes at `namesOffset`, found by walking its
// eight lists and the zero runs after them. Raises IoError when the walk leaves the file.
std::size_t MeasureNamesRegion(std::span<const std::uint8_t> exe, std::size_t namesOffset);

// The position of a slot's length record.
inline std::int64_t LengthRecordOffset(const TGp2Offsets& offsets, int slot) {
    return std::int64_t{offsets.LapsOffset} + 16 + kLengthRecordsGap +
           std::int64_t{kLengthRecordSize} * (slot - 1);
}

inline const std::string kUnknownBuildMessage =
    "GP2.EXE is not a version Circuiteer knows (its size matches no known build), so the "
    "places of its tables are unknown.\n\rNothing was read or written. Use Browse on the "
    "\"General Settings\" tab to pick a known GP2.EXE.";

} // namespace circuiteer::gp2exe
