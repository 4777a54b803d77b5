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

// The header file beside a slot file: its extension replaced by ".snf", or ".snf" added. Where
// a file of that name exists in another case ("FOO.SNF" beside "FOO.SET"), that file.
std::filesystem::path CompanionName(const std::filesystem::path& slotFile);

// What a save takes over into every slot besides the edits: the country copy is the country,
// or "GB" for exactly "Great Britain"; the length is the one the metres shown stand for;
// Reserved is 0.
void PrepareSlotsForSave(TrackSet& set);

// Writes both files of the set as it stands (EncodeAids first) as one transaction: afterwards
// both are old or both new.
void SaveTrackSetFiles(const std::filesystem::path& slotFile, const TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t headerReserved);
// Reads the slot file and its companion whole into scratch, checks them (a slot file of 14336
// bytes or more, a header file of 210 or more, neither larger than a TrackSet file can be;
// a chosen ".snf" is refused, being a companion itself), and only then replaces the set, the
// settings (DecodeAids) and the kept byte: a load that fails changes nothing. Reading needs
// no write permission.
void LoadTrackSetFiles(const std::filesystem::path& slotFile, TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t& headerReserved);
// The load's checks and decoding over the two files' contents (`slotFile` and `companion`
// name them in the errors): the same errors in the same order, the slot file's size first, and
// nothing changed by a load that fails. LoadTrackSetFiles reads the companion only for a slot
// file long enough, handing over no header bytes otherwise.
void LoadTrackSetContents(std::span<const std::uint8_t> slots, const std::filesystem::path& slotFile,
                          std::span<const std::uint8_t> header, const std::filesystem::path& companion,
                          TrackSet& set, model::TGameSettings& settings, std::uint8_t& headerReserved);

} // namespace circuiteer::model
