#pragma once

#include "model/Messages.h"
#include "gp2exe/Offsets.h"
#include "io/ByteFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace circuiteer::gp2exe {

// One known build of GP2.EXE, recognised by its exact size in bytes.
struct TGp2Build {
    std::int64_t Size;
    gp2exe::TGp2Offsets Offsets;
};

// The 5702937-byte build comes in two variants told apart by one byte: 'U' (0x55) at this
// offset means the names region starts at 5682445, anything else at 5682444.
constexpr std::int64_t kVariantBuildSize = 5702937;
constexpr std::int64_t kVariantByteOffset = 5671742;
constexpr std::uint8_t kVariantByteU = 0x55;
constexpr std::int32_t kVariantNamesOffsetU = 5682445;

extern const std::array<TGp2Build, 6> KnownBuilds;

// The offsets of a known size; for the variant build `variantByte` picks the names offset.
std::optional<gp2exe::TGp2Offsets> OffsetsForSize(std::int64_t size, std::uint8_t variantByte = 0);

constexpr const char* kGp2ExeName = "GP2.EXE";
inline const std::string kGp2NotFound = "GP2.EXE not found!";

struct TDetectResult {
    bool Opened = false;    // GP2.EXE could be opened for reading
    std::int64_t Size = 0;  // its size when opened
    bool Recognised = false; // the size is one of the known builds
};

// The offsets of the build an open GP2.EXE is, from its size now (and, for the variant build,
// its variant byte); nullopt for a size that matches no known build.
std::optional<gp2exe::TGp2Offsets> RecogniseGp2Exe(const io::ByteFile& exe);

// Opens GameDir + "GP2.EXE" for reading and, for a known size, sets all five offsets. A file
// that cannot be opened is reported as "GP2.EXE not found!" and changes nothing; an unknown
// size changes nothing and says nothing. Reading needs no write permission, so a read-only
// GP2.EXE is recognised like any other.
TDetectResult DetectGp2Version(const std::string& gameDir, gp2exe::TGp2Offsets& offsets,
                               model::Messages& messages);

// Fills `list` from the track file name list of GP2.EXE: five guard bytes that must all be
// zero, then sixteen zero-terminated names, each cut to its first 20 characters. The list
// stays empty, silently, when the file cannot be opened, the offset is unset (no build was
// recognised), the file is no known build now, or a guard byte is not zero. The list is read
// at the offset of the build the file is now.
void ReadGp2TrackFiles(const std::string& gameDir, const gp2exe::TGp2Offsets& offsets,
                       Gp2TrackFileList& list);

// The list's reading from the bytes at its offset: the five guard bytes, then the sixteen
// names, each cut to its first 20 characters; every name empty when a guard byte is not zero.
// Raises IoError("Read beyond end of file") when the list runs off `bytes`. ReadGp2TrackFiles
// reads the guard, then the names a block at a time until the list ends inside them.
Gp2TrackFileList DecodeGp2TrackFiles(std::span<const std::uint8_t> bytes);

} // namespace circuiteer::gp2exe
