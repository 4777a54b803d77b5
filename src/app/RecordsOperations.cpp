/*
 * Moves the lap records table between memory (`state.Records`), the records block of the game's
 * state file and separate records files. The three game reads share `ReadStateFileRecords`, while
 * the two writers first recompute the time values from their texts and then encode the table.
 * Export gathers its problems in one `GameWrite` and commits only after they pass, whereas saving
 * a records file hands the encoded bytes to `WritePlayerFile`. A reset changes only the table in
 * memory, so it reaches a file with the next export or save.
 */
#include "app/RecordsOperations.h"

#include "app/GameOperations.h"

#include "app/GameWrite.h"
#include "io/CheckWords.h"
#include "gamestate/GameSettingsFile.h"
#include "gamestate/Records.h"
#include "gamestate/StateFile.h"
#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"

#include <algorithm>
#include <optional>

namespace circuiteer::app {

namespace {

using gamestate::StateFile::RecordsOffset;
using gamestate::StateFile::RecordsSize;

// The records block and the four check bytes after it.
constexpr std::int64_t kStateFileRecordsMinimum = RecordsOffset + RecordsSize + 4;

// Calls can be nested for a longer message: `LoadRecordsFile` builds three lines (path, reason,
// outcome) from two calls.
std::string Lines(const std::string& first, const std::string& second) {
    return first + model::kLineBreak + second;
}

// An I/O error's text, followed by the file when the text does not name it already.
std::string AboutFile(const io::IoError& e, const std::filesystem::path& file) {
    // The search is for the path exactly as `file.string()` spells it, so an error text that
    // spells the same file differently still gets the path appended.
    const std::string text = e.what();
    return text.find(file.string()) == std::string::npos ? text + ": " + file.string() : text;
}

constexpr const char* kRecordsFilter = "GP2 Records File|*.REC";

} // namespace

model::TFileDialogRequest LoadRecordsRequest() {
    return {kRecordsFilter, "Load Records File", ".REC", ""};
}

model::TFileDialogRequest SaveRecordsRequest() {
    return {kRecordsFilter, "Save Records File", ".REC", ""};
}

std::filesystem::path WithRecordsExtension(const std::filesystem::path& name) {
    // An empty path or one ending in a separator has no file name and comes back unchanged, so no
    // file called just ".REC" arises. Any extension counts, not only ".REC": "LEAGUE.1" stays as
    // it is.
    if (name.has_filename() && !name.has_extension()) {
        std::filesystem::path with = name;
        // `+=` appends to the text of the last component; `/=` would make ".REC" a separate
        // component below a folder "LEAGUE".
        with += ".REC";
        return with;
    }
    return name;
}

namespace {

// The records block of f1gstate.sav into the table; the file read, or nullopt after an error.
std::optional<std::filesystem::path> ReadStateFileRecords(AppState& state,
                                                          model::Messages& messages) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return std::nullopt;
    }
    std::filesystem::path path;
    try {
        // Opening the folder and resolving the name can both throw, and either failure is reported
        // as a missing state file with the reason on the second line. `path` is declared outside
        // the block because the steps below need it.
        const io::GameFolder game(state.GameDir());
        path = game.Resolve(gamestate::StateFile::kName);
    } catch (const io::IoError& e) {
        messages.Error(Lines(kStateFileNotFound, e.what()));
        return std::nullopt;
    }
    if (!io::FileExists(path)) {
        messages.Error(Lines(kStateFileNotFound, path.string()));
        return std::nullopt;
    }
    try {
        // Read-only is enough: a game file that is read-only can still be imported.
        const io::ByteFile file = io::ByteFile::Open(path, io::OpenMode::Read);
        // The minimum counts the four check bytes too, so a file that ends right behind the
        // records block is refused although the block itself could be read.
        if (file.Size() < kStateFileRecordsMinimum) {
            messages.Error(path.string() + " is " + std::to_string(file.Size()) +
                           " bytes long, too short to hold the game's records (" +
                           std::to_string(kStateFileRecordsMinimum) +
                           " bytes at least); nothing was read.");
            return std::nullopt;
        }
        const io::Bytes block = file.Read(RecordsOffset, static_cast<std::size_t>(RecordsSize));
        // The copy starts from the current table, not an empty one, so whatever decoding does not
        // fill keeps its present value.
        gamestate::TRecordsTable scratch = state.Records;
        // The span has a fixed extent, so `block.size()` must equal `kRecordsBlockSize` exactly;
        // `RecordsSize` and that constant have to stay equal. The last argument is true only for
        // records files, where NUL bytes in names become spaces.
        gamestate::DecodeRecordsBlock(
            scratch,
            std::span<const std::uint8_t, gamestate::kRecordsBlockSize>(block.data(), block.size()),
            false);
        state.Records = scratch;
        return path;
    } catch (const io::IoError& e) {
        messages.Error(AboutFile(e, path));
        return std::nullopt;
    }
}

} // namespace

bool ReadGameRecords(AppState& state, model::Messages& messages) {
    return ReadStateFileRecords(state, messages).has_value();
}

std::optional<std::filesystem::path> ReadGameRecordsFile(AppState& state, model::Messages& messages) {
    return ReadStateFileRecords(state, messages);
}

bool ImportRecords(AppState& state, model::Messages& messages) {
    const std::optional<std::filesystem::path> read = ReadStateFileRecords(state, messages);
    if (!read) {
        return false;
    }
    messages.Information(Lines(kRecordsImported, read->string()));
    return true;
}

std::vector<std::string> RefusedRecords(const AppState& state) {
    // The records table does not supply the circuit names; the callback fetches them from the
    // track set, slot by slot.
    return gamestate::RefusedRecords(state.Records, [&state](int slot) { return state.Set.Slot(slot).Circuit.Str(); });
}

// `SaveRecordsFile` does not run this check itself, so a caller that wants refused records to stop
// a save must call this first.
bool RecordsCanBeSaved(const AppState& state, model::Messages& messages) {
    const std::vector<std::string> refused = RefusedRecords(state);
    if (refused.empty()) {
        return true;
    }
    std::string text;
    for (const std::string& line : refused) {
        text += line + model::kLineBreak;
    }
    messages.Error(text + "Nothing was saved.");
    return false;
}

bool ExportRecords(AppState& state, model::Messages& messages, const TWriteOptions& options) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return false;
    }
    // This runs before any check, so the values in memory are refreshed even when the export is
    // then refused or is a dry run.
    gamestate::RecomputeTimeValues(state.Records);
    GameWrite write(state.GameDir(), options);
    std::optional<gamestate::TStateFileImage> sav;
    const std::vector<std::string> refused = RefusedRecords(state);
    // Refused records are added to the list instead of ending the export here, so the player sees
    // them together with problems of the folder or the state file.
    write.problems.insert(write.problems.end(), refused.begin(), refused.end());
    if (write.Ready()) {
        const std::filesystem::path where = write.Game().Resolve(gamestate::StateFile::kName);
        if (io::FileExists(where)) {
            sav = gamestate::LoadStateFileForChange(write.Game(), write.problems);
        } else {
            write.problems.push_back(Lines(kStateFileNotFound, where.string()));
        }
    }
    // Below this point `sav` is dereferenced without a test. Every path that leaves it empty must
    // therefore make `Check` return false, which is why a missing state file adds a problem above.
    if (!write.Check(messages)) {
        return false;
    }
    // The old block has to be copied before the new one overwrites it, because a dry run describes
    // the difference between the two.
    const io::Bytes before(sav->Content.begin() + RecordsOffset,
                           sav->Content.begin() + RecordsOffset + RecordsSize);
    const io::Bytes block = gamestate::EncodeRecordsBlock(state.Records);
    std::copy(block.begin(), block.end(), sav->Content.begin() + RecordsOffset);
    // The check words depend on the content, so they are set after the records are in place and
    // before the image is handed over for writing.
    io::SetCheckWords(sav->Content);
    write.Changes().Replace(sav->Path, sav->Content);
    if (write.DryRun()) {
        using Block = std::span<const std::uint8_t, gamestate::kRecordsBlockSize>;
        write.ReportDryRun(messages,
                           gamestate::DescribeRecordsChanges(Block(before.data(), before.size()),
                                                             Block(block.data(), block.size())));
        // A dry run returns false like a refusal, because the result tells whether the file was
        // written.
        return false;
    }
    if (!write.Commit(messages)) {
        return false;
    }
    messages.Information(Lines(kRecordsExported, sav->Path.string()));
    return true;
}

bool ResetAllRecords(AppState& state, model::Messages& messages, std::string_view timeText,
                     std::string_view dateText) {
    // Day -1 ("00-01-78") is the one day the texts name that no stored date can hold.
    const std::int32_t day = gamestate::TextToDay(dateText);
    // Days count from 0 for 1 January 1978, so "00-01-78", one day earlier, gives -1.
    if (day < 0) {
        messages.Error("The date " + std::string(dateText) +
                       " is 31 December 1977, the day before the first "
                       "day a record can hold (" +
                       gamestate::kFirstDayText + "); nothing was reset.");
        return false;
    }
    // Every record would get these values: a time or a day that does not exist is refused.
    std::vector<std::string> problems;
    // Time and date are both examined before anything is reported, so two wrong texts appear in
    // one message.
    if (const auto problem = gamestate::TimeTextProblem(timeText)) {
        problems.push_back("The time " + std::string(timeText) + " of \"Reset all to\" is no lap time: " + *problem);
    }
    if (const auto problem = gamestate::DateTextProblem(dateText)) {
        problems.push_back("The date " + std::string(dateText) + " of \"Reset all to\" is no day: " + *problem);
    }
    if (!problems.empty()) {
        std::string text;
        for (const std::string& line : problems) {
            text += line + model::kLineBreak;
        }
        messages.Error(text + "Nothing was reset: all 32 records keep their times and dates.");
        return false;
    }
    if (!messages.Confirm(kResetQuestion)) {
        return false;
    }
    // Sixteen slots with two entries each give the 32 records. The time is passed on as text, the
    // date as the day number already worked out.
    for (auto& pair : state.Records.Slots) {
        for (gamestate::TRecordEntry& entry : pair) {
            gamestate::ResetEntry(entry, timeText, day);
        }
    }
    return true;
}

bool LoadRecordsFile(AppState& state, model::Messages& messages, model::FileChooser& chooser) {
    const std::optional<std::string> chosen = chooser.ChooseOpen(LoadRecordsRequest());
    if (!chosen) {
        return false;
    }
    // The name is tried first exactly as chosen: an existing file "LEAGUE" is loaded even when
    // "LEAGUE.REC" lies beside it.
    std::filesystem::path path = *chosen;
    // A name typed without its extension finds the records file of that name.
    if (!io::FileExists(path) && io::FileExists(WithRecordsExtension(path))) {
        path = WithRecordsExtension(path);
    }
    if (!io::FileExists(path)) {
        messages.Error(Lines(kRecordsFileNotFound, path.string()));
        return false;
    }
    try {
        const io::ByteFile file = io::ByteFile::Open(path, io::OpenMode::Read);
        // At most `MinimumSize` bytes are read. A shorter file gives a shorter `head`, which the
        // check below can refuse with a proper message instead of the read failing; bytes beyond
        // the minimum are ignored.
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(
            file.Size(), static_cast<std::int64_t>(gamestate::RecordsFile::MinimumSize)));
        const io::Bytes head = file.Read(0, count);
        // This must pass before the span below is built, since a span made from a raw pointer
        // checks no bounds and a short `head` would be read past its end.
        if (const auto problem = gamestate::RecordsFileProblem(head)) {
            messages.Error(path.string() + " is not a records file: " + *problem +
                           ". Nothing was loaded.");
            return false;
        }
        gamestate::TRecordsTable scratch = state.Records;
        gamestate::DecodeRecordsBlock(
            scratch,
            std::span<const std::uint8_t, gamestate::kRecordsBlockSize>(
                head.data() + gamestate::RecordsFile::RecordsOffset, gamestate::kRecordsBlockSize),
            true);
        state.Records = scratch;
    } catch (const io::IoError& e) {
        messages.Error(Lines(Lines(path.string(), e.what()), "Nothing was loaded."));
        return false;
    }
    messages.Information(Lines(kRecordsLoaded, path.string()));
    return true;
}

bool SaveRecordsFile(AppState& state, model::Messages& messages, model::FileChooser& chooser) {
    // The time values are refreshed before the dialog opens, so they stay refreshed even when the
    // player cancels.
    gamestate::RecomputeTimeValues(state.Records);
    const std::optional<std::string> chosen = chooser.ChooseSave(SaveRecordsRequest());
    if (!chosen) {
        return false;
    }
    // A cancelled dialog gives no value and ends silently above; an empty name is an answer and
    // gets an error. `WithRecordsExtension` would leave it empty.
    if (chosen->empty()) {
        messages.Error(Lines(kRecordsFileNotSaved, "No file name was given."));
        return false;
    }
    const std::filesystem::path path = WithRecordsExtension(*chosen);
    // A records file saved into a game folder is written as a game file (its lock, a backup of
    // a file it replaces); a link from there to outside the game is refused.
    class NotSaved : public model::Messages {
    public:
        // Puts the failure line and the file's path in front of each error `WritePlayerFile`
        // reports, while information and questions pass through unchanged. It holds a reference to
        // the caller's `Messages`, so it must not outlive this call.
        NotSaved(model::Messages& to, std::string first) : to_(to), first_(std::move(first)) {}
        void Error(const std::string& text) override { to_.Error(Lines(first_, text)); }
        void Information(const std::string& text) override { to_.Information(text); }
        bool Confirm(const std::string& text) override { return to_.Confirm(text); }

    private:
        model::Messages& to_;
        std::string first_;
    } notSaved(messages, Lines(kRecordsFileNotSaved, path.string()));
    if (!WritePlayerFile(state.GameDir(), path, gamestate::EncodeRecordsFile(state.Records), false, notSaved, {})) {
        return false;
    }
    messages.Information(Lines(kRecordsSaved, path.string()));
    return true;
}

} // namespace circuiteer::app
