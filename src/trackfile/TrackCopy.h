#pragma once

#include "app/Messages.h"
#include "app/TrackSet.h"
#include "gp2exe/Offsets.h"

#include <filesystem>
#include <string>

namespace circuiteer::trackfile {

inline const std::string kCopyError = "File copy error : Something went wrong";

enum class CopyResult { Copied, Skipped, Failed };

// Copies `source` over `destination` through a buffer of our own (no file in the current
// directory is ever used). A source that cannot be opened, or a destination whose folder does
// not exist, is skipped without a message. A read-only source and a read-only destination lose
// their read-only state first, as the game's "archive only" step did. The destination is
// replaced whole; an I/O failure shows "File copy error : Something went wrong" and leaves it
// as it was.
CopyResult CopyTrackFile(const std::filesystem::path& source,
                         const std::filesystem::path& destination, app::Messages& messages);

// Copies each slot's track file over the game's file for that slot, slots 1 to 16 in order,
// each finished before the next begins, and returns how many were copied. A slot without a
// track file, or whose game file name is empty or would lead outside the game directory, is
// skipped.
int ExportTrackFiles(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                     const app::TrackSet& set, app::Messages& messages);

inline std::string TracksExportedText(int count) {
    return std::to_string(count) + "/16 tracks exported ok";
}

} // namespace circuiteer::trackfile
