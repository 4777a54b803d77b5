#pragma once

#include "io/ByteFile.h"
#include "gp2exe/Offsets.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::gp2exe {

// GP2.EXE holds the year of the season whose opposition level the game uses: four bytes at
// the build's YearOffset, one ASCII digit each, most significant first ("1994" is the bytes
// 0x31 0x39 0x39 0x34), with no terminator and no length byte.
constexpr std::size_t kSeasonYearSize = 4;

// The years a season year may be set to (the range of the dialog's spinner).
constexpr int kFirstSeasonYear = 1900;
constexpr int kLastSeasonYear = 2100;

// The four bytes at YearOffset, each byte one character, digit or not. Raises IoError
// ("Read beyond end of file") when they do not lie inside the file.
std::string ReadSeasonYear(const io::ByteFile& exe, const gp2exe::TGp2Offsets& offsets);
std::string ReadSeasonYear(std::span<const std::uint8_t> exe, const gp2exe::TGp2Offsets& offsets);

// Whether `text` is exactly four ASCII digits.
bool IsFourDigits(std::string_view text);

// Why `year` cannot be written as the season year, or nullopt when it can: it must be
// exactly four ASCII digits naming a year from 1900 to 2100.
std::optional<std::string> SeasonYearProblem(std::string_view year);

// Puts `year` into the content of GP2.EXE of the build `offsets`, after checking it and the
// four bytes at YearOffset: only a valid year is written, and only over four ASCII digits
// (anything else there means this is no place the game keeps its year). Returns the problems
// found; with any, the content is left as it was.
std::vector<std::string> PlanSeasonYear(io::Bytes& exe, const gp2exe::TGp2Offsets& offsets, std::string_view year);

// The dry run's line: "GP2.EXE: year 1994 -> 1996" (or "..., unchanged").
std::string DescribeSeasonYearChange(std::string_view before, std::string_view after);

// Bytes for a message: printable ASCII as it is, every other byte as <XX> in hex, so a NUL
// or control byte shows plainly.
std::string ShownBytes(std::string_view bytes);

} // namespace circuiteer::gp2exe
