#pragma once

#include "model/ShortString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace circuiteer::model {

constexpr int kSlotCount = 16;

// One race slot. The field order and sizes are those of the 896-byte on-disk record (the
// *.set file is sixteen of them back to back); Encode/Decode go field by field, and the
// padding bytes are carried along so that a record read and written back is byte-identical.
struct TTrackSlot {
    ShortString<255> TrackFile;
    ShortString<25> Circuit;
    std::uint8_t CircuitLen = 0;
    ShortString<25> Country;
    std::uint8_t CountryLen = 0;
    ShortString<25> CountryCopy;
    std::uint8_t CountryCopyLen = 0;
    ShortString<25> Adjective;
    std::uint8_t AdjectiveLen = 0;
    std::uint16_t Length = 0; // feet
    std::uint8_t Laps = 0;
    std::uint8_t Padding367 = 0;
    std::uint16_t TyreWear = 0;
    std::array<std::uint8_t, 2> Padding370{};
    std::uint32_t Reserved = 0;
    std::uint32_t BigImageChecked = 0;
    ShortString<255> BigImage;
    std::uint32_t FramedImageChecked = 0;
    ShortString<255> FramedImage;

    static constexpr std::size_t kSize = 896;

    void Encode(std::span<std::uint8_t, kSize> out) const;
    void Decode(std::span<const std::uint8_t, kSize> in);

    // Store a name and refresh its length mirror, as the readers of the game's names do.
    void SetCircuit(std::string_view text);
    void SetCountry(std::string_view text);
    void SetCountryCopy(std::string_view text);
    void SetAdjective(std::string_view text);

    bool operator==(const TTrackSlot&) const = default;
};

// Byte offsets of the record's fields.
namespace SlotOffset {
constexpr std::size_t TrackFile = 0;
constexpr std::size_t Circuit = 256;
constexpr std::size_t CircuitLen = 282;
constexpr std::size_t Country = 283;
constexpr std::size_t CountryLen = 309;
constexpr std::size_t CountryCopy = 310;
constexpr std::size_t CountryCopyLen = 336;
constexpr std::size_t Adjective = 337;
constexpr std::size_t AdjectiveLen = 363;
constexpr std::size_t Length = 364;
constexpr std::size_t Laps = 366;
constexpr std::size_t Padding367 = 367;
constexpr std::size_t TyreWear = 368;
constexpr std::size_t Padding370 = 370;
constexpr std::size_t Reserved = 372;
constexpr std::size_t BigImageChecked = 376;
constexpr std::size_t BigImage = 380;
constexpr std::size_t FramedImageChecked = 636;
constexpr std::size_t FramedImage = 640;
} // namespace SlotOffset

static_assert(SlotOffset::Circuit == SlotOffset::TrackFile + ShortString<255>::kSize);
static_assert(SlotOffset::FramedImage + ShortString<255>::kSize == TTrackSlot::kSize);

// The one set of sixteen slots the program edits, and its header.
struct TrackSet {
    std::array<TTrackSlot, kSlotCount> Slots{};
    ShortString<64> Name;
    ShortString<64> Description;
    ShortString<64> Creator;

    // Slot numbers run from 1 to 16.
    TTrackSlot& Slot(int number) { return Slots.at(static_cast<std::size_t>(number - 1)); }
    const TTrackSlot& Slot(int number) const {
        return Slots.at(static_cast<std::size_t>(number - 1));
    }

    bool operator==(const TrackSet&) const = default;
};

// Fills all sixteen slots from the default table (KnownTracks rows 1-16). Every TrackFile is
// emptied when clearTrackFiles is set and kept otherwise; image fields are always emptied.
// Padding and the bytes after each string's length are left as they are.
void ResetSlots(TrackSet& set, bool clearTrackFiles);

// Empties Name, Description and Creator.
void ResetHeader(TrackSet& set);

// Metres as the player types them to the game's feet, and back (1609 metres = 5280 feet).
// MetersToLength keeps the low 16 bits of the nearest integer; LengthToMeters rounds a half
// to the even neighbour.
std::uint16_t MetersToLength(std::int32_t meters);
std::int32_t LengthToMeters(std::uint16_t length);

// Integers stored into the 8- and 16-bit fields keep their low bits; no range is checked.
inline std::uint8_t Low8(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
inline std::uint16_t Low16(std::int64_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

} // namespace circuiteer::model
