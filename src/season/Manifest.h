#pragma once

#include "model/ShortString.h"

#include "io/Archive.h"
#include "io/CheckWords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::season {

// The manifest of a season pack and of an installed season (season.json): what the season is,
// where each slot's track comes from, and every other file with its size and SHA-256.
//
//   { "format": 1, "name": "...", "description": "...", "creator": "...",
//     "slots": [ { "slot": 1, "circuit": "...", "country": "...", "laps": 71,
//                  "trackFile": "tracks/X.DAT" or null, "original": 3 or null,
//                  "originalCheckWords": "SSSS RRRR" (only with "original") }, ... 16 ],
//     "files": [ { "path": "season.set", "size": 14336, "sha256": "<64 hex>" }, ... ],
//     "fingerprint": "..." }
//
// Texts are UTF-8; the game's single-byte texts go in as Latin-1 (byte n is U+00nn).
// A slot with "original": k takes the game's own track of slot k, which every copy of the game
// holds: the pack does not carry it, the installing player's game supplies it, recognised by
// its check words.
constexpr int kManifestFormat = 1;
constexpr const char* kManifestName = "season.json";
constexpr const char* kSlotFileName = "season.set";
constexpr const char* kHeaderFileName = "season.snf";
constexpr const char* kTracksFolder = "tracks";
// The largest manifest read.
constexpr std::size_t kMaxManifestSize = 1 << 20;

struct TManifestSlot {
    int Slot = 0;
    std::string Circuit; // UTF-8
    std::string Country; // UTF-8
    int Laps = 0;
    std::optional<std::string> TrackFile; // a path inside the pack ("tracks/X.DAT")
    std::optional<int> Original;          // the game's own track of that slot (1-16)
    std::optional<io::TCheckWords> OriginalWords;

    bool operator==(const TManifestSlot&) const = default;
};

struct TManifestFile {
    std::string Path;
    std::int64_t Size = 0;
    std::string Sha256; // lower-case hex

    bool operator==(const TManifestFile&) const = default;
};

struct TManifest {
    int Format = kManifestFormat;
    std::string Name;        // UTF-8
    std::string Description; // UTF-8
    std::string Creator;     // UTF-8
    std::array<TManifestSlot, 16> Slots{};
    std::vector<TManifestFile> Files;
    std::string Fingerprint;

    bool operator==(const TManifest&) const = default;
};

// The manifest as JSON text (UTF-8, indented, ending with a line feed).
std::string ManifestJson(const TManifest& manifest);

// Reads and checks a manifest: JSON, a known format, every field present with its type and
// range, sixteen slots numbered 1-16, a slot taking either a pack file or an original (with
// its check words), every file path a name a pack may hold (not season.json itself), no two
// equal regardless of case, sizes and SHA-256 texts well formed. Anything else raises
// io::IoError: "<where>: <what is wrong>", naming the field or slot.
TManifest ParseManifest(std::string_view text, const std::string& where);
// The same over the bytes of a season.json as read.
TManifest ParseManifest(std::span<const std::uint8_t> bytes, const std::string& where);

// Single-byte game text as UTF-8 (model::Latin1ToUtf8), and back: nullopt for text that is
// not UTF-8 or holds a character above U+00FF.
using model::Latin1ToUtf8;
std::optional<std::string> Utf8ToLatin1(std::string_view text);
// A message as UTF-8: messages mix host paths (UTF-8) with game text (one byte a character),
// so each well-formed UTF-8 sequence is kept and every other byte is taken as Latin-1.
std::string MessageToUtf8(std::string_view text);

// What an entry of a pack may be called: season.json, season.set, season.snf, a track file
// directly in tracks/ ending in ".dat", or a JAM file (a name ending in ".jam" outside
// tracks/) below any folders. Every name is relative, printable ASCII, "/" between folders,
// with no "\", no ":", no empty, "." or ".." component. `isFolder` allows a folder entry
// (its trailing "/" taken off first). Why a name is refused, or nullopt.
std::optional<std::string> EntryNameProblem(std::string_view name, bool isFolder = false);

// The names an archive may not hold side by side (see io/Archive.h).
using io::CaseConflict;

// "SSSS RRRR" (io::CheckWordsText) read back.
std::optional<io::TCheckWords> ParseCheckWordsText(std::string_view text);

} // namespace circuiteer::season
