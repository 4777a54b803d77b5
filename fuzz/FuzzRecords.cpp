// Any records file (*.REC) and any f1gstate.sav: loading takes the records or refuses the file
// with a message and no change; what was taken stores back unchanged (times and dates byte for
// byte, names up to their trailing spaces); the check words read in blocks equal those
// computed in memory.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "app/AppState.h"
#include "app/RecordsOperations.h"
#include "io/CheckWords.h"
#include "gamestate/Records.h"
#include "gamestate/StateFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <memory>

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

// Tests both directions: words that were read need a content of at least kMinimumCheckedSize, and
// an IoError needs a shorter one. A failed check aborts instead of throwing, so the catch below
// cannot swallow it.
void CheckWordsOf(const std::filesystem::path& file, std::span<const std::uint8_t> content) {
    try {
        const io::TFileCheckWords words = io::ReadFileCheckWords(file);
        FUZZ_CHECK(content.size() >= io::kMinimumCheckedSize, kTarget, "words of a file too short to hold them");
        FUZZ_CHECK(words.Size == static_cast<std::int64_t>(content.size()), kTarget, "the size read");
        FUZZ_CHECK(words.Stored == io::StoredCheckWords(content) &&
                       words.Computed == io::ComputedCheckWords(content),
                   kTarget, "the words read in blocks differ from those in memory");
    } catch (const io::IoError&) {
        FUZZ_CHECK(content.size() < io::kMinimumCheckedSize, kTarget, "the words of a whole file refused");
    }
}

} // namespace

// Gives the same bytes to two readers, first as a records file the user picks, then as the state
// file in a game folder. Each half starts with a fresh state and a marked table, so nothing
// carries over from the other half or from an earlier input.
int FuzzRecords(const std::uint8_t* data, std::size_t size) {
    const io::Bytes content(data, data + size);

    // As a records file.
    static const std::filesystem::path recFile = ScratchDir() / "LEAGUE.REC";
    // The path is made once, but the file is replaced for every input, so it holds only the
    // current bytes.
    WriteScratchFile(recFile, content);
    {
        app::AppState state;
        state.Records = Marked();
        KeptMessages messages;
        // Answers the file dialog with the file just written, so the load runs without a user.
        FixedChooser chooser(recFile.string());
        const bool loaded = app::LoadRecordsFile(state, messages, chooser);
        const bool valid = !gamestate::RecordsFileProblem(content).has_value();
        FUZZ_CHECK(loaded == valid, kTarget, "a records file loaded against its check");
        // Holds both ways: a load that succeeds reports no error, and one that fails reports at
        // least one.
        FUZZ_CHECK(loaded == messages.errors.empty(), kTarget, "a load's message disagrees with its result");
        if (loaded) {
            const auto block = std::span(content).subspan(gamestate::RecordsFile::RecordsOffset,
                                                         gamestate::kRecordsBlockSize);
            // Starts from the same marks as the loaded table, so a field the decoder leaves alone
            // is equal in both and only a real difference in decoding shows.
            gamestate::TRecordsTable direct = Marked();
            gamestate::DecodeRecordsBlock(
                direct, std::span<const std::uint8_t, gamestate::kRecordsBlockSize>(block.data(), block.size()), true);
            FUZZ_CHECK(state.Records == direct, kTarget, "the load took other records than the block holds");
            CheckStoresBack(state.Records, block);
        } else {
            FUZZ_CHECK(state.Records == Marked(), kTarget, "a refused load changed the table");
        }
    }
    // Runs for refused files too, since the check words depend on the file's length and not on
    // whether its records were taken.
    CheckWordsOf(recFile, content);

    // As the game's state file.
    static const std::filesystem::path game = [] {
        const std::filesystem::path dir = ScratchDir() / "game";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    const std::filesystem::path sav = game / gamestate::StateFile::kName;
    WriteScratchFile(sav, content);
    {
        app::AppState state;
        // The folder is passed with its closing slash.
        state.Config.GameDir = game.string() + "/";
        state.Records = Marked();
        KeptMessages messages;
        const bool read = app::ReadGameRecords(state, messages);
        // Size alone decides here: a file of exactly this many bytes must be read and one a byte
        // shorter refused, whatever the bytes are. This also keeps the subspan below inside the
        // content.
        const std::size_t minimum = gamestate::StateFile::RecordsOffset + gamestate::StateFile::RecordsSize + 4;
        FUZZ_CHECK(read == (size >= minimum), kTarget, "the state file's records read against its size");
        FUZZ_CHECK(read == messages.errors.empty(), kTarget, "a read's message disagrees with its result");
        if (read) {
            const auto block = std::span(content).subspan(gamestate::StateFile::RecordsOffset,
                                                         gamestate::kRecordsBlockSize);
            gamestate::TRecordsTable direct = Marked();
            // The last argument is false here and true for a records file; each direct decode has
            // to use the one that matches its reader.
            gamestate::DecodeRecordsBlock(
                direct, std::span<const std::uint8_t, gamestate::kRecordsBlockSize>(block.data(), block.size()), false);
            FUZZ_CHECK(state.Records == direct, kTarget, "the read took other records than the block holds");
            CheckStoresBack(state.Records, block);
        } else {
            FUZZ_CHECK(state.Records == Marked(), kTarget, "a refused read changed the table");
        }
    }
    return 0;
}

} // namespace circuiteer::fuzz

// Stands outside the namespace because it defines a global extern "C" function; without
// CIRCUITEER_FUZZ_ENTRY_POINT it expands to nothing.
CIRCUITEER_FUZZ_ENTRY(FuzzRecords)
