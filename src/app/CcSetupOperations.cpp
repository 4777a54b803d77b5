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
        if (content.size() < io::kMinimumCheckedSize) {
            return std::nullopt;
        }
        return content;
    } catch (const io::IoError&) {
        return std::nullopt;
    }
}

} // namespace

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
    cache.Entry(slot) = *entry;
    return true;
}

std::optional<TCcSetupEntry> ExportCcSetupFile(const std::string& gameDir, const std::filesystem::path& file,
                                               const trackfile::TCcSetup& setup, model::Messages& messages,
                                               const TWriteOptions& options) {
    std::vector<std::string> problems;
    io::Bytes content;
    try {
        content = io::ReadBoundedFile(file, trackfile::kMaxTrackFileSize, file.string());
        // Read before the change: the change alters the check words a known track is found by.
        // A block that does not read cleanly is left as it is.
        const std::optional<trackfile::TGp2Info> info = trackfile::ReadTrackInfoToKeep(file);
        for (const std::string& p : trackfile::PatchCcSetup(content, setup, info ? &*info : nullptr)) {
            problems.push_back(file.string() + ": " + p);
        }
    } catch (const io::IoError& e) {
        problems.push_back(e.what());
    }
    if (!WritePlayerFile(gameDir, file, content, true, messages, options, std::move(problems))) {
        return std::nullopt;
    }
    return EntryOf(file, content, setup);
}

bool WriteCcSetup(const AppState& state, TCcSetupCache& cache, int slot, const trackfile::TCcSetup& setup,
                  model::Messages& messages, const TWriteOptions& options) {
    const std::optional<std::filesystem::path> file = CcSetupTrackFile(state, slot);
    TCcSetupEntry& entry = cache.Entry(slot);
    const std::optional<io::Bytes> content = file ? ReadTrackContent(*file) : std::nullopt;
    bool present = false;
    if (entry.Read && file && content && entry.File == *file) {
        const io::TCheckWords words = io::StoredCheckWords(*content);
        present = entry.Size == static_cast<std::int64_t>(content->size()) && entry.Sum == words.Sum &&
                  entry.Rotating == words.Rotating;
    }
    if (!present) {
        messages.Error(ProblemsText({"The setup of slot " + std::to_string(slot) +
                                     " was not read from its present track file; use Import first."}));
        return false;
    }
    const std::optional<TCcSetupEntry> written = ExportCcSetupFile(state.GameDir(), *file, setup, messages, options);
    if (!written) {
        return false;
    }
    entry = *written;
    return true;
}

} // namespace circuiteer::app
