#pragma once

#include "model/TrackSet.h"
#include "model/GameSettings.h"
#include "io/ByteFile.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace circuiteer::model {

// A TrackSet is kept as two files with one base name: the slot file (*.set), the sixteen
// 896-byte slot records back to back, and the header file (*.snf), 210 bytes: Name,
// Description and Creator (65 bytes each), the fourteen game settings bytes and one kept
// byte. Neither has a signature, a version or a checksum.
constexpr std::size_t kSlotFileSize = kSlotCount * TTrackSlot::kSize; // 14336
constexpr std::size_t kHeaderFileSize = 210;

io::Bytes EncodeSlotFile(const TrackSet& set);
// Reads the records in order; a file shorter than 14336 bytes raises "Read beyond end of file"
// with the records before the missing one already taken. Bytes after the 14336th are ignored.
void DecodeSlotFile(std::span<const std::uint8_t> file, TrackSet& set);

io::Bytes EncodeHeaderFile(const TrackSet& set, const model::TGameSettings& settings,
                           std::uint8_t headerReserved);
void DecodeHeaderFile(std::span<const std::uint8_t> file, TrackSet& set,
                      model::TGameSettings& settings, std::uint8_t& headerReserved);

// The header file beside a slot file: its extension replaced by ".snf", or ".snf" added.
std::filesystem::path CompanionName(const std::filesystem::path& slotFile);

// Writes both files of the set as it stands (EncodeAids first), each replaced whole.
void SaveTrackSetFiles(const std::filesystem::path& slotFile, const TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t headerReserved);
// Reads the slot file, then its companion (then DecodeAids). Both are opened for reading and
// writing, so a read-only file is refused.
void LoadTrackSetFiles(const std::filesystem::path& slotFile, TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t& headerReserved);

} // namespace circuiteer::model
