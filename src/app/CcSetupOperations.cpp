/*
 * Reads the setup out of a slot's track file and patches a setup back into one, while a cache
 * remembers what each slot's file held. Reading resolves the slot's path, loads the content,
 * decodes the setup and keeps it with the file's path, size and check words. Writing goes through
 * ChangeCcSetupFile, whose callback works on the content ChangePlayerFile supplies and refuses the
 * write by returning problems. A slot must be read before WriteCcSetup accepts it, because the
 * cached path, size and check words are compared with the present file.
 */
#include "app/CcSetupOperations.h"

#include "app/GameWrite.h"
#include "io/CheckWords.h"
#include "io/AtomicFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/TrackCopy.h"

namespace circuiteer::app {

namespace {

// The size and check words come from the same bytes the setup was decoded from, so a later
// comparison can tell whether the file still holds that content.
TCcSetupEntry EntryOf(const std::filesystem::path& file, const io::Bytes& content, const trackfile::TCcSetup& setup) {
    TCcSetupEntry entry;
    entry.Setup = setup;
    entry.Read = true;
    entry.File = file;
    entry.Size = static_cast<std::int64_t>(content.size());
    const io::TCheckWords words = io::StoredCheckWords(content);
    entry.Sum = words.Sum;
    entry.Rotating = words.Rotating;
    return entry;
}

std::optional<io::Bytes> ReadTrackContent(const std::filesystem::path& file) {
    try {
        if (!io::FileExists(file)) {
            return std::nullopt;
        }
        // A file larger than the game loads is read and shown all the same (the dialog says
        // so); only an export refuses it.
        io::Bytes content = io::ReadBoundedFile(file, trackfile::kMaxTrackFileSize, file.string());
        // EntryOf later takes the stored check words from this content, so anything below the
        // minimum checked size counts as unreadable.
        if (content.size() < io::kMinimumCheckedSize) {
            return std::nullopt;
        }
        return content;
    } catch (const io::IoError&) {
        return std::nullopt;
    }
}

} // namespace

// A name that ResolveTrackFilePath refuses with an IoError becomes nullopt here, so callers test
// the result instead of catching.
std::optional<std::filesystem::path> CcSetupTrackFile(const AppState& state, int slot) {
    try {
        return io::ResolveTrackFilePath(state.GameDir(), state.Set.Slot(slot).TrackFile.Str());
    } catch (const io::IoError&) {
        return std::nullopt;
    }
}

std::optional<TCcSetupEntry> ReadCcSetupFile(const std::filesystem::path& file, model::Messages& messages) {
    const std::optional<io::Bytes> content = ReadTrackContent(file);
    if (!content) {
        return std::nullopt;
    }
    std::string problem;
    const std::optional<trackfile::TCcSetup> setup = trackfile::ReadCcSetupContent(*content, problem);
    if (!setup) {
        messages.Error(file.string() + model::kLineBreak + problem);
        return std::nullopt;
    }
    return EntryOf(file, *content, *setup);
}

bool ReadCcSetup(const AppState& state, TCcSetupCache& cache, int slot, model::Messages& messages) {
    const std::optional<std::filesystem::path> file = CcSetupTrackFile(state, slot);
    if (!file) {
        return false;
    }
    const std::optional<TCcSetupEntry> entry = ReadCcSetupFile(*file, messages);
    if (!entry) {
        return false;
    }
    // The entry is replaced as a whole, so setup, path and check words in the cache belong to one
    // and the same read.
    cache.Entry(slot) = *entry;
    return true;
}

std::optional<TCcSetupEntry> ChangeCcSetupFile(const std::string& gameDir, const std::filesystem::path& file,
                                               const TCcSetupChange& change, model::Messages& messages,
                                               const TWriteOptions& options) {
    io::Bytes written;
    trackfile::TCcSetup setup;
    // Decoding, the caller's change and the patch all run inside this callback, on the same
    // content. The first stage that fails returns its problems and ends the write; `setup` and
    // `written` carry the result out for the new entry.
    const bool wrote = ChangePlayerFile(
        gameDir, file, trackfile::kMaxTrackFileSize, true,
        [&](io::Bytes& content) -> std::vector<std::string> {
            std::string problem;
            const std::optional<trackfile::TCcSetup> read = trackfile::ReadCcSetupContent(content, problem);
            if (!read) {
                return {file.string() + ": " + problem};
            }
            setup = *read;
            // The caller starts from the setup just decoded, so it can alter a few values and
            // leave the rest as the file has them.
            std::vector<std::string> problems = change(content, setup);
            if (!problems.empty()) {
                return problems;
            }
            // Read before the change: the change alters the check words a known track is
            // found by. A block that does not read cleanly is left as it is.
            const std::optional<trackfile::TGp2Info> info = trackfile::ReadTrackInfoToKeep(file);
            for (const std::string& p : trackfile::PatchCcSetup(content, setup, info ? &*info : nullptr)) {
                problems.push_back(file.string() + ": " + p);
            }
            // Copied after the patch, so that the returned entry carries the new check words. The
            // old ones would make the next export of the slot look like a changed file.
            written = content;
            return problems;
        },
        messages, options);
    if (!wrote) {
        return std::nullopt;
    }
    return EntryOf(file, written, setup);
}

std::optional<TCcSetupEntry> ExportCcSetupFile(const std::string& gameDir, const std::filesystem::path& file,
                                               const trackfile::TCcSetup& setup, model::Messages& messages,
                                               const TWriteOptions& options) {
    return ChangeCcSetupFile(
        gameDir, file,
        [&setup](const io::Bytes&, trackfile::TCcSetup& planned) -> std::vector<std::string> {
            // The decoded setup is replaced completely, yet the file's own setup must still decode
            // before this runs, or the export is refused.
            planned = setup;
            return {};
        },
        messages, options);
}

bool WriteCcSetup(const AppState& state, TCcSetupCache& cache, int slot, const trackfile::TCcSetup& setup,
                  model::Messages& messages, const TWriteOptions& options) {
    const std::optional<std::filesystem::path> file = CcSetupTrackFile(state, slot);
    TCcSetupEntry& entry = cache.Entry(slot);
    const std::string notRead =
        "The setup of slot " + std::to_string(slot) + " was not read from its present track file; use Import first.";
    // Paths are compared as text: if a.dat was read and the slot now names b.dat, the export stops
    // before ChangeCcSetupFile is called.
    if (!entry.Read || !file || entry.File != *file) {
        messages.Error(ProblemsText({notRead}));
        return false;
    }
    // The file must be the one read, as it is under the game's lock: another Circuiteer may
    // have put another track there since.
    const std::optional<TCcSetupEntry> written = ChangeCcSetupFile(
        state.GameDir(), *file,
        [&](const io::Bytes& content, trackfile::TCcSetup& planned) -> std::vector<std::string> {
            const io::TCheckWords words = io::StoredCheckWords(content);
            // Size alone would let a different track of equal length pass, so both check words
            // must match as well.
            if (entry.Size != static_cast<std::int64_t>(content.size()) || entry.Sum != words.Sum ||
                entry.Rotating != words.Rotating) {
                return {notRead};
            }
            planned = setup;
            return {};
        },
        messages, options);
    // A dry run also ends here, leaving the cache as it was.
    if (!written) {
        return false;
    }
    entry = *written;
    return true;
}

} // namespace circuiteer::app
