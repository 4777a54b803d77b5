/*
 * Reads, checks and replaces the season year held in GP2.EXE, and words the outcome for messages.
 * PlanSeasonYear ties the parts together: it reads the present bytes, tests them and the wanted
 * year, and changes the buffer only when no problem was gathered. Everything written here goes to
 * memory, not to the file.
 */
#include "gp2exe/SeasonYear.h"

#include "gp2exe/Recognition.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstdio>

namespace circuiteer::gp2exe {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string HexBytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        char hex[4];
        // Going through unsigned char stops sign extension: 0xE9 prints as E9, where a negative
        // char would give FFFFFFE9 and be cut to fit the buffer.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

} // namespace

std::string ReadSeasonYear(const io::ByteFile& exe, const gp2exe::TGp2Offsets& offsets) {
    const io::Bytes bytes = exe.Read(offsets.YearOffset, kSeasonYearSize);
    return std::string(bytes.begin(), bytes.end());
}

std::string ReadSeasonYear(std::span<const std::uint8_t> exe, const gp2exe::TGp2Offsets& offsets) {
    // The sign is tested before the cast. An offset of -1 would become the largest size_t, wrap to
    // 3 when 4 is added, and pass the size test.
    if (offsets.YearOffset < 0 || static_cast<std::size_t>(offsets.YearOffset) + kSeasonYearSize > exe.size()) {
        throw io::IoError::ReadBeyondEnd();
    }
    const auto first = exe.begin() + offsets.YearOffset;
    return std::string(first, first + kSeasonYearSize);
}

bool IsFourDigits(std::string_view text) {
    return text.size() == kSeasonYearSize && std::all_of(text.begin(), text.end(), IsDigit);
}

std::optional<std::string> SeasonYearProblem(std::string_view year) {
    const std::string range = "four digits from " + std::to_string(kFirstSeasonYear) + " to " +
                              std::to_string(kLastSeasonYear);
    if (year.empty()) {
        return "There is no year to write into GP2.EXE: its season year is " + range + ".";
    }
    // The digit test must come first: std::stoi throws on text without a leading number. "1899"
    // passes it and then fails the range.
    if (!IsFourDigits(year) || std::stoi(std::string(year)) < kFirstSeasonYear ||
        std::stoi(std::string(year)) > kLastSeasonYear) {
        return "\"" + ShownBytes(year) + "\" is not a season year GP2.EXE can take: give " + range + ".";
    }
    return std::nullopt;
}

std::vector<std::string> PlanSeasonYear(io::Bytes& exe, const gp2exe::TGp2Offsets& offsets, std::string_view year) {
    std::vector<std::string> problems;
    std::string now;
    try {
        now = ReadSeasonYear(exe, offsets);
    } catch (const io::IoError&) {
        problems.push_back("GP2.EXE (" + std::to_string(exe.size()) + " bytes) ends before its season year at offset " +
                           std::to_string(offsets.YearOffset) + ".");
    }
    // After a failed read `now` is empty, so this test is skipped rather than adding a second,
    // misleading problem.
    if (problems.empty() && !IsFourDigits(now)) {
        problems.push_back("GP2.EXE holds no season year at offset " + std::to_string(offsets.YearOffset) +
                           ": the four bytes there (" + HexBytes(now) +
                           ") are not ASCII digits, so a year written there would overwrite something else.");
    }
    // Checked even when the file has a problem already, so the caller gets both reasons at once.
    if (const auto problem = SeasonYearProblem(year)) {
        problems.push_back(*problem);
    }
    if (problems.empty()) {
        // Both checks have passed, so this replaces four bytes with four and nothing after them
        // moves.
        std::copy(year.begin(), year.end(), exe.begin() + offsets.YearOffset);
    }
    return problems;
}

std::string DescribeSeasonYearChange(std::string_view before, std::string_view after) {
    const std::string shownBefore = ShownBytes(before);
    if (before == after) {
        return std::string(kGp2ExeName) + ": year " + shownBefore + ", unchanged";
    }
    return std::string(kGp2ExeName) + ": year " + shownBefore + " -> " + ShownBytes(after);
}

std::string ShownBytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // Bytes from 0x80 up fail one of these comparisons whether char is signed or not, so they
        // go to hex too: '1', '9', 0x00 shows as 19<00>.
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(c);
        } else {
            text += "<" + HexBytes(std::string_view(&c, 1)) + ">";
        }
    }
    return text;
}

} // namespace circuiteer::gp2exe
