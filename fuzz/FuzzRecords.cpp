// Any records file (*.REC) and any f1gstate.sav, held in memory: a records file is refused for
// its size or header alone; the records block taken stores back unchanged (times and dates
// byte for byte, names up to their trailing spaces); the check words computed in pieces, as
// a file read in blocks gives them, equal those of the whole.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "gamestate/Records.h"
#include "gamestate/StateFile.h"
#include "io/CheckWords.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzRecords";

// A table that no file holds, so a load that takes nothing shows.
gamestate::TRecordsTable Marked() {
    // Made on the heap and copied: "TRecordsTable table;" and "= TRecordsTable()" crash clang
    // 14's front end.
    const auto made = std::make_unique<gamestate::TRecordsTable>();
    // The copy, not the heap object, is filled and returned, so the unique_ptr frees its table at
    // the end of the function.
    gamestate::TRecordsTable table(*made);
    for (auto& pair : table.Slots) {
        for (gamestate::TRecordEntry& entry : pair) {
            gamestate::StoreName(entry.Driver, "marked");
            gamestate::SetTimeTexts(entry, 12345);
            // These two are set last, so they stand whatever SetTimeTexts put in the entry. An
            // untouched table is then known by its -7 and -3 as well as by its name.
            entry.TimeValue = -7;
            entry.Date = -3;
        }
    }
    return table;
}

// The records stored again: time and day bytes as read, names as read up to trailing spaces
// and NULs, which both end a name.
void CheckStoresBack(const gamestate::TRecordsTable& table, std::span<const std::uint8_t> block) {
    // Works on a copy, so the caller's table stays as it was loaded. The recompute comes before
    // the encoding, so the bytes compared below come from the recomputed table.
    gamestate::TRecordsTable again = table;
    gamestate::RecomputeTimeValues(again);
    const io::Bytes out = gamestate::EncodeRecordsBlock(again);
    // Checked first because the loop below indexes out without a bounds check, and the fixed-size
    // span at the end needs exactly this many bytes.
    FUZZ_CHECK(out.size() == gamestate::kRecordsBlockSize, kTarget, "the block's size");
    for (std::size_t r = 0; r < 2 * gamestate::kRecordSlots; ++r) {
        const std::size_t at = r * gamestate::TLapRecord::kSize;
        namespace O = gamestate::LapRecordOffset;
        // Three time bytes and two day bytes are compared exactly; the names get the looser
        // comparison below.
        for (const std::size_t i : {O::Time, O::Time + 1, O::Time + 2, O::Day, O::Day + 1}) {
            FUZZ_CHECK(out[at + i] == block[at + i], kTarget, "a time or date stored back changed");
        }
        // Turns every NUL into a space, then cuts the trailing spaces: "AB", NUL, space gives
        // "AB". A NUL inside a name counts as a space, so the letters after it must still come
        // back. For a blank name find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole text is erased and two blank names compare equal.
        const auto trimmed = [](std::span<const std::uint8_t> name) {
            std::string text(name.begin(), name.end());
            std::replace(text.begin(), text.end(), '\0', ' ');
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        };
        FUZZ_CHECK(trimmed(std::span(out).subspan(at + O::Driver, 20)) ==
                           trimmed(block.subspan(at + O::Driver, 20)) &&
                       trimmed(std::span(out).subspan(at + O::Team, 12)) == trimmed(block.subspan(at + O::Team, 12)),
                   kTarget, "a name stored back changed");
    }
    // A span of fixed extent may only be built from exactly that many bytes: out was checked
    // above, and both callers cut block to kRecordsBlockSize.
    const auto lines = gamestate::DescribeRecordsChanges(
        std::span<const std::uint8_t, gamestate::kRecordsBlockSize>(block.data(), block.size()),
        std::span<const std::uint8_t, gamestate::kRecordsBlockSize>(out.data(), out.size()));
    // The bound allows four lines for each of the 2 * kRecordSlots records.
    FUZZ_CHECK(lines.size() <= 2 * gamestate::kRecordSlots * 4, kTarget, "too many change lines");
}

// The check words computed in pieces (as a file is read in blocks) equal those of the whole.
void CheckWordsOf(std::span<const std::uint8_t> content) {
    if (content.size() < io::kMinimumCheckedSize) {
        try {
            (void)io::ComputedCheckWords(content);
            Fail(kTarget, "words of a file too short to hold them");
        } catch (const io::IoError&) {
        }
        return;
    }
    const std::span<const std::uint8_t> covered = content.first(content.size() - 4);
    io::CheckWordsSum pieces;
    // Pieces whose lengths the content itself gives, so every split gets tried.
    for (std::size_t at = 0, step = 1; at < covered.size(); at += step) {
        step = 1 + covered[at] % 61;
        pieces.Add(covered.subspan(at, std::min(step, covered.size() - at)));
    }
    const io::TCheckWords whole = io::ComputedCheckWords(content);
    FUZZ_CHECK(pieces.Words() == whole, kTarget, "the words computed in pieces differ from those of the whole");
    io::Bytes fresh(content.begin(), content.end());
    io::SetCheckWords(fresh);
    FUZZ_CHECK(io::StoredCheckWords(fresh) == whole &&
                   std::equal(fresh.begin(), fresh.end() - 4, content.begin()),
               kTarget, "fresh check words are not the words computed, or changed a covered byte");
}

// The block at `offset` of `content` taken as a load takes it, then stored back.
void TakeBlock(std::span<const std::uint8_t> content, std::size_t offset, bool nulAsSpace) {
    const auto block = content.subspan(offset, gamestate::kRecordsBlockSize);
    const std::span<const std::uint8_t, gamestate::kRecordsBlockSize> fixed(block.data(), block.size());
    gamestate::TRecordsTable table = Marked();
    gamestate::DecodeRecordsBlock(table, fixed, nulAsSpace);
    FUZZ_CHECK(gamestate::DescribeRecordsChanges(fixed, fixed).empty(), kTarget, "a block differs from itself");
    CheckStoresBack(table, block);
}

} // namespace

int FuzzRecords(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> content(data, size);

    // As a records file: refused for its size or header, or its block taken.
    const std::optional<std::string> problem = gamestate::RecordsFileProblem(content);
    const auto& signature = gamestate::RecordsFile::Signature;
    const bool shaped =
        size >= gamestate::RecordsFile::MinimumSize && std::equal(signature.begin(), signature.end(), data);
    FUZZ_CHECK(problem.has_value() != shaped, kTarget, "a records file refused against its size and header");
    if (!problem) {
        TakeBlock(content, gamestate::RecordsFile::RecordsOffset, true);
    }
    CheckWordsOf(content);

    // As the game's state file: the records block before its check words.
    const std::size_t minimum = gamestate::StateFile::RecordsOffset + gamestate::StateFile::RecordsSize + 4;
    if (size >= minimum) {
        TakeBlock(content, gamestate::StateFile::RecordsOffset, false);
    }
    return 0;
}

} // namespace circuiteer::fuzz

// Stands outside the namespace because it defines a global extern "C" function; without
// CIRCUITEER_FUZZ_ENTRY_POINT it expands to nothing.
CIRCUITEER_FUZZ_ENTRY(FuzzRecords)
