#pragma once

#include "trackfile/Layout.h"
#include "io/ByteFile.h"
#include "model/Messages.h"
#include "model/TrackSet.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::io {
class OpenedFile;
}

namespace circuiteer::trackfile {

// The smallest track file (its offsets table and check bytes), and the largest one the game
// loads: the most the computer cars' setup and pit strategy patches change, and the most any
// reader of a track file takes.
constexpr std::int64_t kMinTrackFileSize = 4100;
constexpr std::int64_t kMaxPatchedTrackFileSize = 62000;

// Why a file of `size` bytes is not patched as a track file, or nullopt.
std::optional<std::string> PatchedTrackFileSizeProblem(std::int64_t size);

// Why `file`, `size` bytes long, is refused by the readers of track files (the info block
// readers below, the JAM check, the command line's info): it is larger than any track file the
// game loads. The text names the file. nullopt for a file of kMaxPatchedTrackFileSize bytes or
// less. The readers ask before they read anything, so even a sparse file of many gigabytes is
// refused at once.
std::optional<std::string> TrackFileTooLarge(const std::filesystem::path& file, std::int64_t size);

// What a track file's info block says about it: eleven texts, one per key, in the block's
// order. A reader sets only the fields it finds.
struct TGp2Info {
    std::string Name;
    std::string Country;
    std::string Created;
    std::string Author;
    std::string Year;
    std::string Event;
    std::string Desc;
    std::string Laps;
    std::string Slot;
    std::string Tyre;
    std::string LengthMeters;

    bool operator==(const TGp2Info&) const = default;
};

inline const std::string kCreditText =
    "Created by Track Editor written by Vorlund see (License.txt about distributing this track)";

// The block lives in the bytes the game does not read: keys and values are read no further
// than kInfoReadLimit, and a block that is written must end before kInfoBlockLimit, where
// track editors keep a second block.
constexpr std::size_t kInfoReadLimit = 4096;
constexpr std::size_t kInfoBlockLimit = 512;
// What the readers of an opened track file read of its start in one block: the info block's
// bytes and the offsets table after them (up to kLayoutPointerBase), so that a preview and a
// layout read of the same opened file share that read.
constexpr std::size_t kTrackFileHeadRead = static_cast<std::size_t>(kLayoutPointerBase);

// Reads the info block of a track file (or, without one, identifies the file by its check
// words through KnownTracks, the last matching row winning) into `info` and into the slot
// fields of `infoSlot`. Returns whether the file had a block or was a known track (InfoFound).
// Reads only; the file is not changed, its attributes included.
//
// The file is opened for reading alone, so a read-only track file reads like any other (the
// computer cars' dialogs read the block of the file they are about to patch, and only the
// patch's target is made writable). A missing or unreadable file raises io::IoError, and so
// does a file larger than the game loads (TrackFileTooLarge), before any of it is read. A "Laps",
// "Tyre" or "LengthMeters" value that is no integer raises io::ConversionError (the fields
// before it are kept); an empty one counts as absent. A file shorter than eight bytes has neither block nor check words: false, nothing
// changed.
bool ReadTrackInfo(const std::filesystem::path& file, TGp2Info& info, model::TTrackSlot& infoSlot);
// The same from a file already opened: its head (kTrackFileHeadRead) is kept by `file` for a
// layout read of the same file.
bool ReadTrackInfo(io::OpenedFile& file, TGp2Info& info, model::TTrackSlot& infoSlot);

// What the info block readers take of a track file: its first bytes (kInfoReadLimit at most,
// all of a shorter file), its last four bytes (the check words; empty for a file of under four
// bytes) and its size. The readers of a path read just these two regions, and the last four
// bytes only of a file without a block: only there do the check words say anything.
struct TTrackFileEnds {
    std::span<const std::uint8_t> Head;
    std::span<const std::uint8_t> Last4;
    std::int64_t Size = 0;
};
// The two regions of a track file's whole content held in memory.
TTrackFileEnds TrackFileEndsOf(std::span<const std::uint8_t> content);

// ReadTrackInfo over the bytes: all of its reading, without the file (no size limit, no I/O
// error); the same results and the same ConversionError.
bool ReadTrackInfoOfBytes(const TTrackFileEnds& file, TGp2Info& info, model::TTrackSlot& infoSlot);

// The info block a patch writes back: ReadTrackInfo's, or nullopt when a number field holds
// no number (the block does not read cleanly and is left as it is). IoError as ReadTrackInfo.
std::optional<TGp2Info> ReadTrackInfoToKeep(const std::filesystem::path& file);

// The track selection dialog's preview of a track file: the ten shown fields of `preview`
// are cleared first, then filled from the file's head (its first 4096 bytes at most) and its
// last four bytes; nothing else of the file is read, so a folder of many track files previews
// quickly. Problems go to `messages` or leave the fields empty; a file larger than the game
// loads is one of them (TrackFileTooLarge), said before any of it is read.
void ReadPreviewInfo(const std::filesystem::path& file, TGp2Info& preview, model::Messages& messages);
// The same from a file already opened: what the system said of it when it was opened decides
// (a name that could not be looked at, or no regular file, gives empty fields; a read-only one
// "File is read-only"); a file that could not be opened says why through `messages`. The head
// is read as kTrackFileHeadRead bytes, kept by `file` for a layout read after it.
void ReadPreviewInfo(io::OpenedFile& file, TGp2Info& preview, model::Messages& messages);
// The same fields read from a track file's content held in memory (a track inside a download).
TGp2Info PreviewInfoOfContent(std::span<const std::uint8_t> content);
// The same from the two regions ReadPreviewInfo reads of a file.
TGp2Info PreviewInfoOfBytes(const TTrackFileEnds& file);

// Writes the info block for `info` over the first bytes of a track file's `content` held in
// memory; the length of the content never changes and no byte after the block changes. The
// block is "#GP2INFO", then "|Key|value" for all eleven keys in their order (Created always
// kCreditText), then "|#".
//
// When the content already has a block, it must read cleanly to its closing "|#" before
// offset 512; every value of `info` that equals what a reader took from the old block is
// written back exactly as it stood there (full length, control bytes kept), and the fields
// that followed LengthMeters in the old block (LapRecord, Split1, ...) are written again,
// unchanged, before the closing "|#".
//
// Returns the problems found; when there are any, `content` is left as it was: an old block
// that does not read cleanly, a value holding "|", a block that would not end before offset
// 512 or would reach the four check bytes. The check words are not updated; callers store
// fresh ones (io::SetCheckWords) before writing the file through the transaction.
std::vector<std::string> PlanTrackInfo(io::Bytes& content, const TGp2Info& info);

} // namespace circuiteer::trackfile
