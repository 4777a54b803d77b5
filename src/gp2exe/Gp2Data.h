#pragma once

#include "model/Messages.h"
#include "model/TrackSet.h"
#include "gp2exe/Offsets.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::gp2exe {

// Accented letters of the game's DOS character set folded to plain letters on import:
// 0x82 e, 0x84 a, 0x89 e, 0x8B i, 0x94 o, 0xA1 i, 0xA2 o, 0xA4 n, 0xE1 s; every other byte
// stays as it is.
std::uint8_t FoldDosLetter(std::uint8_t b);

// Reads names, laps, lengths and tyre wear of all sixteen slots from GP2.EXE, at the offsets
// of the build the file is now. Returns whether GP2.EXE could be opened and read (the game's
// "imported" flag). "GP2.EXE not found!" when it cannot be opened; an executable of no known
// build is refused with a message and not read at all. Reading changes nothing about the
// file, its read-only state included.
bool ImportGp2Data(const std::string& gameDir, model::TrackSet& set, model::Messages& messages);

// What the import reads of GP2.EXE, each region from its offset in the build: the names region
// (the bytes from the names offset on, as far as the walk needs them), the laps table (16
// bytes), the length records (16 of kLengthRecordSize) and the tyre wear table (32 bytes).
struct TGp2DataRegions {
    std::span<const std::uint8_t> Names;
    std::span<const std::uint8_t> Laps;
    std::span<const std::uint8_t> LengthRecords;
    std::span<const std::uint8_t> TyreWear;
};
// ImportGp2Data's reading of the regions into the slots: circuits, countries and adjectives
// from the names region, then laps, lengths and tyre wear. Raises IoError("Read beyond end of
// file") when the names run off their region (the names read before it kept) or a table is
// short (the names all read).
void DecodeGp2Data(const TGp2DataRegions& regions, model::TrackSet& set);
// The names region's part of it alone. ImportGp2Data reads the region a block at a time and
// asks this again after each block until the walk ends inside what was read.
void DecodeGp2Names(std::span<const std::uint8_t> names, model::TrackSet& set);

// GP2.EXE of a recognised build, whole in memory, for an operation that changes it. Only a
// file whose size is a known build can become one, so nothing can write into an executable
// whose layout we do not know.
class Gp2ExeImage {
public:
    // GP2.EXE of `game` as it is now; nullopt after adding the reasons to `problems`:
    // "GP2.EXE not found!", an unknown build, a name that exists in two cases, a link that
    // leads outside the game folder.
    static std::optional<Gp2ExeImage> Load(const io::GameFolder& game, std::vector<std::string>& problems);

    const gp2exe::TGp2Offsets& Offsets() const { return offsets_; }
    const std::filesystem::path& Path() const { return path_; } // real path
    const io::Bytes& Original() const { return *original_; }
    // The content to be written: a copy of the original made when first asked for (a check
    // that only reads the image never copies 5.7 MB).
    io::Bytes& Content() {
        if (!contentMade_) {
            content_ = *original_;
            contentMade_ = true;
        }
        return content_;
    }
    const io::Bytes& Content() const { return contentMade_ ? content_ : *original_; }

private:
    std::filesystem::path path_;
    gp2exe::TGp2Offsets offsets_;
    std::shared_ptr<const io::Bytes> original_; // shared with the operation's other readers
    io::Bytes content_;
    bool contentMade_ = false;
};

// Writes names, laps, lengths and tyre wear of the sixteen slots into the image, after
// checking them: every name free of zero bytes, the names inside the room of the game's names
// region (the larger of its extent in the image and in `backup`, the untouched GP2.EXE when
// there is one), every table inside the file. Returns the problems found; with any, the image
// is left as it was.
std::vector<std::string> PlanGp2Data(Gp2ExeImage& exe, const model::TrackSet& set, const io::Bytes* backup);
// The same checks without planning: the problems PlanGp2Data would find.
std::vector<std::string> CheckGp2Data(const Gp2ExeImage& exe, const model::TrackSet& set, const io::Bytes* backup);

// The same checks for the season check, on GP2.EXE of `game` as it is now, reading only what
// they need: the build from the file's size, and the names region of GP2.EXE and of the
// untouched one in the backup folder (the room the export measures), a block at a time — not
// the 5.7 MB of each. Returns whether GP2.EXE is a recognised build that could be read; the
// reasons it is not (those of Gp2ExeImage::Load: "GP2.EXE not found!", an unknown build, ...)
// or else the problems CheckGp2Data finds go into `problems`.
bool CheckGp2DataOfGame(const io::GameFolder& game, const model::TrackSet& set, std::vector<std::string>& problems);

// The untouched GP2.EXE that the backup folder of `game` keeps for `exe`, or nullptr when there
// is none or it cannot be read (the names' room is then that of GP2.EXE as it is). Read once
// per operation.
std::shared_ptr<const io::Bytes> ReadGp2ExeBackup(const io::GameFolder& game, const Gp2ExeImage& exe);

// One line per slot field that differs between two contents of GP2.EXE of the build
// `offsets` ("Slot 3 Circuit: Imola -> Monza"), for a dry run.
std::vector<std::string> DescribeGp2DataChanges(const gp2exe::TGp2Offsets& offsets, const io::Bytes& before,
                                                const io::Bytes& after);

// The names' room: how many bytes the sixteen slots' names may take in GP2.EXE, the larger of
// the names region's extent in `exe` and in `backup` (the untouched GP2.EXE, when there is one
// of the same size). A region that runs off its bytes has no room.
std::size_t NamesRoom(std::span<const std::uint8_t> exe, const gp2exe::TGp2Offsets& offsets,
                      std::span<const std::uint8_t> backup = {});
// The same for the game in `game`, reading only the region's block of GP2.EXE and of its backup;
// nullopt when GP2.EXE cannot be read or is no build Circuiteer knows.
std::optional<std::size_t> NamesRoom(const io::GameFolder& game);
// The bytes the names of `set` take in GP2.EXE.
std::size_t NamesNeeded(const model::TrackSet& set);

// The slots (1-16, rising) whose names, laps, length or tyre wear differ between two contents
// of GP2.EXE of the build `offsets`.
std::vector<int> ChangedSlots(const gp2exe::TGp2Offsets& offsets, const io::Bytes& before, const io::Bytes& after);

// The number of bytes the names region of `exe` takes at `namesOffset`, found by walking its
// eight lists and the zero runs after them. Raises IoError when the walk leaves the file.
std::size_t MeasureNamesRegion(std::span<const std::uint8_t> exe, std::size_t namesOffset);

// The position of a slot's length record.
inline std::int64_t LengthRecordOffset(const gp2exe::TGp2Offsets& offsets, int slot) {
    return std::int64_t{offsets.LapsOffset} + 16 + kLengthRecordsGap +
           std::int64_t{kLengthRecordSize} * (slot - 1);
}

inline const std::string kUnknownBuildMessage =
    "GP2.EXE is not a version Circuiteer knows (its size matches no known build), so the "
    "places of its tables are unknown.\n\rNothing was read or written. Use Browse on the "
    "\"General Settings\" tab to pick a known GP2.EXE.";

} // namespace circuiteer::gp2exe
