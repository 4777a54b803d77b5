#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace circuiteer::io {

// Replaces the whole content of one file the player named (a TrackSet, a records file,
// config.ini) with `content`, which the caller has built and checked completely beforehand:
// the new content is staged beside the file, flushed and renamed over it (see Transaction.h),
// keeping its permissions and, where we may, its owner. A link is followed: its target is
// replaced. A failure leaves the old file untouched; a folder that takes no new file is
// refused. A read-only file is refused with "File access denied", unless `makeWritable`: then
// the new file gets the owner's write permission with its content, in the same rename.
// Temporary files of this file that a stopped earlier save left beside it are removed first.
void ReplaceFileContent(const std::filesystem::path& path, std::span<const std::uint8_t> content,
                        bool makeWritable = false);

// Replaces several files of one folder (a TrackSet's *.set and *.snf) as one transaction under
// that folder's lock: afterwards, crash or not, they are all old or all new (a change a crash
// interrupted is completed by the next call in that folder).
void ReplaceFilesTogether(const std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>>& files);

// What a reader of such files does first: under their folder's lock, completes a change that a
// crash or a failure left unfinished there and removes the stray temporary files of `files`.
void RecoverFilesTogether(const std::vector<std::filesystem::path>& files);

} // namespace circuiteer::io
