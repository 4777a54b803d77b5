#pragma once

#include "season/Manifest.h"
#include "gp2exe/Offsets.h"
#include "io/ByteFile.h"
#include "io/CheckWords.h"
#include "io/GameFolder.h"
#include "model/TrackSet.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::season {

// A season pack is a zip archive (written and read by libarchive) that carries a TrackSet to
// another player: season.json (the manifest, see Manifest.h), season.set and season.snf (the
// set, each slot's TrackFile pointing at the pack's copy, "tracks\NAME.DAT", or empty for a
// slot that takes the game's own track), tracks/NAME.DAT (every track the set names that is no
// original of the game) and the JAM files those tracks name under their game-relative names
// ("gamejams/x.jam"), except the JAMs the game's own tracks name: every copy of the game has
// those.
constexpr const char* kPackExtension = ".gp2season";

// What a pack may hold. A track file is at most what the game loads; any other entry a few
// megabytes; the whole a bounded size, expanded at most a bounded ratio from the archive. The
// reader counts what it takes, so an entry that claims to be small but is not is refused
// after reading at most its bound.
constexpr std::int64_t kMaxPackEntrySize = 4LL << 20;
constexpr std::int64_t kMaxPackTotalSize = 64LL << 20;
constexpr std::int64_t kMaxPackFileSize = 64LL << 20;
constexpr std::int64_t kMaxExpansionRatio = 100;
constexpr std::size_t kMaxPackEntries = 4096;

// One file that may be the game's own track of a slot: the backup Circuiteer keeps of the file
// the game's track file list names for the slot, or that file in the game folder.
struct TOriginalTrack {
    std::filesystem::path Path;
    io::Bytes Content;
    io::TCheckWords Words; // stored in the file and computed over it alike
};

// The game's own tracks, slot 1 first: for each slot, the backup (when Circuiteer keeps one)
// then the file in the game folder, each only when it reads as a track file whose stored check
// words are the ones its content computes to. `Names` are the game's track file list.
struct TGameTracks {
    std::string GameDir;
    gp2exe::Gp2TrackFileList Names;
    std::array<std::vector<TOriginalTrack>, 16> Candidates;

    // The game's own track of a slot: its backup, else the file in the game folder.
    const TOriginalTrack* Original(int slot) const;
    // Which slot's own track `content` is: its check words intact (stored as computed) and
    // those of that slot's original, slot `prefer` looked at first; nullopt for a track that
    // is none of the game's own. The one test of "one of the game's own tracks".
    std::optional<int> OwnTrackSlot(std::span<const std::uint8_t> content, int prefer) const;
};

// What a slot's track file is to the game, as the season table says it: "game's own" (the slot
// names none), "no game", "missing", "found, does not fit the game", or "found, fits the game"
// and ", game original" when its check words are those of one of `originals` (the game's own
// tracks, when known); `Why` says it in a sentence, naming the file.
struct TSlotFileState {
    std::string State;
    std::string Why;
};
TSlotFileState SlotFileState(const std::string& gameDir, int n, const std::string& trackFile,
                             const TGameTracks* originals);

// Reads the game's track file list from its GP2.EXE (refusing an executable of no known build
// or without a list) and the candidates of each slot. With `WordsOnly` the candidates keep
// their check words and not their bytes: enough to tell the game's own tracks (OwnTrackSlot),
// not to pack them, for a reader that holds them long (the window's season table).
enum class TrackBytes { Kept, WordsOnly };
TGameTracks ReadGameTracks(const io::GameFolder& game, TrackBytes bytes = TrackBytes::Kept);
TGameTracks ReadGameTracks(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& names,
                           TrackBytes bytes = TrackBytes::Kept);

// Builds the pack of the TrackSet `slotFile` (+ its *.snf) against the game: a slot whose track
// file has the check words of a game original k is recorded as "original": k and not packed; an
// empty slot stays empty; every other track file is read (where io::ResolveTrackFilePath says,
// 4,100 to 62,000 bytes, with a JAM list) and packed with the JAMs it names that no original
// names. Everything is checked before the archive is made: a track file missing or not one, a
// JAM missing in the game folder (and not beside its track) or leading outside it (naming track and JAM) refuse the pack,
// every problem named in one io::IoError. The archive made is read back with the checks of
// ReadPack. `fingerprint` goes into the manifest as given.
struct TBuiltPack {
    io::Bytes Archive;
    TManifest Manifest;
};
// `besideJams`: JAMs a track from elsewhere has beside it or in its folder of the track library
// (its game-relative name, its content), as Export All would bring them; such a JAM is taken
// from there, before the game folder's file of that name.
TBuiltPack BuildPack(const TGameTracks& game, const std::filesystem::path& slotFile, const std::string& fingerprint,
                     const std::vector<std::pair<std::string, io::Bytes>>& besideJams = {});

// Writes a pack the player named: into a game folder (when `out` lies in one) as a change of
// that game under its lock, anywhere else in place of the file, atomically either way.
void WritePackFile(const std::string& configuredGameDir, const std::filesystem::path& out, const io::Bytes& archive);

// What a pack holds, every check passed.
struct TPackContents {
    std::string PackName; // for messages
    TManifest Manifest;
    std::string ManifestText;
    model::TrackSet Set;
    std::map<std::string, io::Bytes> Files; // every entry but the manifest, by its name in the pack
};

// Adds a track file under tracks/ to `files` (names in a pack or season folder): the file's own
// name without folders and extension, made plain (letters, digits, "_" and "-"), with ".DAT";
// a different file of that name regardless of case gets "-2", "-3" ... Returns the name used
// (an equal file of the same name is used again).
std::string AddTrackFile(std::map<std::string, io::Bytes>& files, const std::string& trackFile, const io::Bytes& content);

// Reads a pack from memory and checks everything before returning: a zip archive, each entry
// a regular file or folder with a name EntryNameProblem allows and no two names equal
// regardless of case, each entry and the whole within their sizes, read with a count so
// nothing past a bound is taken; the manifest present and valid, every file it lists present
// with that size and SHA-256, no entry it does not list; season.set and season.snf of their
// sizes; no slot taking both a track file of the pack and an original; each slot's TrackFile the manifest's (with "\" for "/"), naming a track file the pack
// holds, or empty where the slot takes an original. Anything else raises io::IoError:
// "Season pack <packName>: <entry or slot>: <why>".
TPackContents ReadPack(std::span<const std::uint8_t> archive, const std::string& packName);
// The same for a file (at most kMaxPackFileSize bytes).
TPackContents ReadPackFile(const std::filesystem::path& pack);

} // namespace circuiteer::season
