#include "trackfile/TrackCopy.h"

#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"

#include <optional>

namespace circuiteer::trackfile {

CopyResult CopyTrackFile(const std::filesystem::path& source,
                         const std::filesystem::path& destination, app::Messages& messages) {
    std::optional<io::ByteFile> in;
    try {
        io::ClearReadOnly(source);
        in.emplace(io::ByteFile::Open(source, io::OpenMode::ReadWrite));
    } catch (const io::IoError&) {
        return CopyResult::Skipped;
    }
    std::error_code ec;
    const std::filesystem::path folder =
        destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec) || std::filesystem::is_directory(destination, ec)) {
        return CopyResult::Skipped;
    }
    try {
        const io::Bytes content = in->ReadAll();
        in->Close();
        if (io::FileExists(destination)) {
            io::ClearReadOnly(destination);
        }
        io::ReplaceFileContent(destination, content);
    } catch (const io::IoError&) {
        messages.Error(kCopyError);
        return CopyResult::Failed;
    }
    return CopyResult::Copied;
}

int ExportTrackFiles(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                     const app::TrackSet& set, app::Messages& messages) {
    int count = 0;
    for (int n = 1; n <= app::kSlotCount; ++n) {
        const std::string& gameName = gameFiles.at(static_cast<std::size_t>(n - 1));
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        // A name read from GP2.EXE is game-relative; anything else is never written to.
        if (trackFile.empty() || !io::IsSafeGameRelativeName(gameName)) {
            continue;
        }
        const std::filesystem::path source = io::ResolveTrackFilePath(gameDir, trackFile);
        const std::filesystem::path destination = io::ResolveGamePath(gameDir, gameName);
        if (CopyTrackFile(source, destination, messages) == CopyResult::Copied) {
            ++count;
        }
    }
    return count;
}

} // namespace circuiteer::trackfile
