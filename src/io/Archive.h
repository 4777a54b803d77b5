#pragma once

#include "io/ByteFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace circuiteer::io {

// The one reader of archives (season packs, downloaded tracks), over libarchive. It reads an
// archive held in memory and checks every entry before anything of it is used:
//   - only regular files and folders: a link, a hard link or a device refuses the archive;
//   - every name relative and inside the archive: no "/" or "\" at its start, no drive letter,
//     no ".." component, no control character (UnsafeEntryNameProblem), then the caller's rule;
//   - no two names equal regardless of case, nor two folders spelt differently (CaseConflict);
//   - no encrypted entry;
//   - each entry within its bound, the whole within a total and within a ratio of the archive's
//     size, counted as the data is read: an entry that claims to be small but is not is refused
//     after at most its bound is read.
// Anything else raises IoError: "<where>: <what is wrong>", naming the entry.

// Which formats a reader takes: a season pack is a zip archive alone; a download may be zip,
// 7z or rar (as far as libarchive reads rar), or tar, plain or compressed.
enum class ArchiveFormats { Zip, Downloads };

struct TArchiveRules {
    ArchiveFormats Formats = ArchiveFormats::Zip;
    std::size_t MaxEntries = 4096;
    std::int64_t MaxTotal = 64LL << 20;
    std::int64_t MaxExpansionRatio = 100;
    // What the archive is called in a refusal: "a link; a pack holds only files and folders".
    std::string Holder = "an archive";
    // The most an entry may hold, and how that bound is said ("62000 bytes, the most a track
    // file the game loads holds").
    std::function<std::pair<std::int64_t, std::string>(const std::string& name)> EntryBound;
    // The caller's rule for names, after the safe-name check: why a name is refused, or nullopt.
    std::function<std::optional<std::string>(const std::string& name, bool folder)> NameProblem;
    // Entries that are listed but not read (their data is skipped, not counted): nested
    // archives and programs in a download.
    std::function<bool(const std::string& name)> Skip;
};

struct TArchiveFile {
    std::string Name; // as the archive gives it (UTF-8 where the archive says so)
    Bytes Content;
};

struct TArchiveContents {
    std::vector<TArchiveFile> Files;   // the regular files read, in the archive's order
    std::vector<std::string> Skipped;  // the names Skip left out
    std::vector<std::string> Names;    // every name, folders with a trailing "/"
};

TArchiveContents ReadArchive(std::span<const std::uint8_t> archive, const std::string& where,
                             const TArchiveRules& rules);

// Why an entry name cannot be taken from any archive (it would lead outside the folder it is
// unpacked into, or cannot be a file's name): empty, absolute ("/x", "\x", "C:x"), a ".."
// component, a control character. nullopt for every other name.
std::optional<std::string> UnsafeEntryNameProblem(std::string_view name);

// The first pair of names, in order, that are equal regardless of case or lie in folders
// whose names are equal regardless of case but spelt differently ("Jams/a.jam" beside
// "jams/b.jam"): on a file system that ignores case they would be one. nullopt when none.
std::optional<std::pair<std::string, std::string>> CaseConflict(const std::vector<std::string>& names);

// Writes an archive of regular files, in order, each with the same fixed time so that the same
// files give the same bytes. Names are written as UTF-8.
enum class ArchiveFormat { Zip, SevenZip };
Bytes WriteArchive(const std::vector<std::pair<std::string, const Bytes*>>& files, ArchiveFormat format);

// The kind of archive `bytes` start like, by their first bytes: "zip archive", "7z archive",
// "rar archive", "tar archive" (also compressed), or empty.
std::string ArchiveKindOf(std::span<const std::uint8_t> bytes);

// Whether this build reads and writes archives at all (the Windows cross build does not).
bool ArchivesAvailable();

} // namespace circuiteer::io
