#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace circuiteer::io {

// Replaces the whole content of a file with `content`, which the caller has built and checked
// completely beforehand. The new content goes to a temporary file in the same folder, is
// flushed to disk and renamed over the old file, which keeps its permissions (and, where we
// may, its owner). Where the folder does not let us create the temporary file, the file is
// rewritten in place instead. A failure before the rename leaves the old file untouched.
//
// A read-only file is refused with "File access denied": callers that may replace one clear
// its read-only state first, as the game's own "archive only" step did.
void ReplaceFileContent(const std::filesystem::path& path, std::span<const std::uint8_t> content);

// Test hook: called with the destination path just before the new content is committed (the
// rename or the in-place write). A hook that throws simulates a failure at that point.
using ReplaceHook = void (*)(const std::filesystem::path&);
void SetReplaceHookForTesting(ReplaceHook hook);

} // namespace circuiteer::io
