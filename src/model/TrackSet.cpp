/*
 * Moves a track slot between its fields and its fixed-size byte record, resets slots and header,
 * and converts track lengths between metres and the stored unit. Encode and Decode mirror each
 * other field by field, so a field changed in one must change in the other. The four name setters
 * keep a second length byte in step with each text, and ResetSlots fills slots through them and
 * MetersToLength.
 */
#include "model/TrackSet.h"

#include "model/KnownTracks.h"
#include "io/Bytes.h"

namespace circuiteer::model {

namespace {

// The window is one byte longer than the text capacity, for the leading length byte: 26 bytes for
// At<25>, 256 for At<255>.
template <std::size_t N>
std::span<std::uint8_t> At(std::span<std::uint8_t, TTrackSlot::kSize> b, std::size_t offset) {
    return b.subspan(offset, ShortString<N>::kSize);
}

template <std::size_t N>
std::span<const std::uint8_t> At(std::span<const std::uint8_t, TTrackSlot::kSize> b,
                                 std::size_t offset) {
    return b.subspan(offset, ShortString<N>::kSize);
}

} // namespace

// Each second length byte is written from its own field, not from the text, so a text changed
// without its setter goes out with the old one. Padding and Reserved are written as held, which
// preserves what Decode read.
void TTrackSlot::Encode(std::span<std::uint8_t, kSize> out) const {
    namespace O = SlotOffset;
    TrackFile.Encode(At<255>(out, O::TrackFile));
    Circuit.Encode(At<25>(out, O::Circuit));
    out[O::CircuitLen] = CircuitLen;
    Country.Encode(At<25>(out, O::Country));
    out[O::CountryLen] = CountryLen;
    CountryCopy.Encode(At<25>(out, O::CountryCopy));
    out[O::CountryCopyLen] = CountryCopyLen;
    Adjective.Encode(At<25>(out, O::Adjective));
    out[O::AdjectiveLen] = AdjectiveLen;
    io::PutU16(out, O::Length, Length);
    out[O::Laps] = Laps;
    out[O::Padding367] = Padding367;
    io::PutU16(out, O::TyreWear, TyreWear);
    out[O::Padding370] = Padding370[0];
    out[O::Padding370 + 1] = Padding370[1];
    io::PutU32(out, O::Reserved, Reserved);
    io::PutU32(out, O::BigImageChecked, BigImageChecked);
    BigImage.Encode(At<255>(out, O::BigImage));
    io::PutU32(out, O::FramedImageChecked, FramedImageChecked);
    FramedImage.Encode(At<255>(out, O::FramedImage));
}

void TTrackSlot::Decode(std::span<const std::uint8_t, kSize> in) {
    namespace O = SlotOffset;
    TrackFile.Decode(At<255>(in, O::TrackFile));
    Circuit.Decode(At<25>(in, O::Circuit));
    CircuitLen = in[O::CircuitLen];
    Country.Decode(At<25>(in, O::Country));
    CountryLen = in[O::CountryLen];
    CountryCopy.Decode(At<25>(in, O::CountryCopy));
    CountryCopyLen = in[O::CountryCopyLen];
    Adjective.Decode(At<25>(in, O::Adjective));
    AdjectiveLen = in[O::AdjectiveLen];
    Length = io::GetU16(in, O::Length);
    Laps = in[O::Laps];
    Padding367 = in[O::Padding367];
    TyreWear = io::GetU16(in, O::TyreWear);
    Padding370 = {in[O::Padding370], in[O::Padding370 + 1]};
    Reserved = io::GetU32(in, O::Reserved);
    BigImageChecked = io::GetU32(in, O::BigImageChecked);
    BigImage.Decode(At<255>(in, O::BigImage));
    FramedImageChecked = io::GetU32(in, O::FramedImageChecked);
    FramedImage.Decode(At<255>(in, O::FramedImage));
}

void TTrackSlot::SetCircuit(std::string_view text) {
    Circuit.Assign(text);
    // Taken from Circuit after the assignment, not from text: 30 characters are cut to 25, and
    // both lengths must say 25.
    CircuitLen = Circuit.Len;
}

void TTrackSlot::SetCountry(std::string_view text) {
    Country.Assign(text);
    CountryLen = Country.Len;
}

void TTrackSlot::SetCountryCopy(std::string_view text) {
    CountryCopy.Assign(text);
    CountryCopyLen = CountryCopy.Len;
}

void TTrackSlot::SetAdjective(std::string_view text) {
    Adjective.Assign(text);
    AdjectiveLen = Adjective.Len;
}

// Without clearTrackFiles each slot keeps its track file while everything describing it returns to
// the defaults. The padding bytes are left alone either way.
void ResetSlots(TrackSet& set, bool clearTrackFiles) {
    for (int k = 1; k <= kSlotCount; ++k) {
        const TKnownTrack& row = KnownTrackRow(k);
        TTrackSlot& slot = set.Slot(k);
        if (clearTrackFiles) {
            slot.TrackFile.Assign("");
        }
        slot.SetCircuit(row.Circuit);
        slot.SetCountry(row.Country);
        slot.SetCountryCopy(row.Country);
        slot.SetAdjective(row.Adjective);
        slot.Length = MetersToLength(row.LengthMeters);
        slot.Laps = row.Laps;
        slot.TyreWear = row.TyreWear;
        slot.Reserved = 0;
        slot.BigImage.Assign("");
        slot.FramedImage.Assign("");
        slot.BigImageChecked = 0;
        slot.FramedImageChecked = 0;
    }
}

void ResetHeader(TrackSet& set) {
    set.Name.Assign("");
    set.Description.Assign("");
    set.Creator.Assign("");
}

namespace {

// Floor division for a positive divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division in C++ truncates towards zero, so a negative inexact quotient is one too high: -7 /
    // 2 gives -3, the floor is -4.
    if ((a % b != 0) && (a < 0)) {
        --q;
    }
    return q;
}

} // namespace

std::uint16_t MetersToLength(std::int32_t meters) {
    // Nearest integer to meters * 5280 / 1609; the quotient is never exactly halfway.
    const std::int64_t num = static_cast<std::int64_t>(meters) * 5280;
    // Adds one half before flooring, with everything doubled to stay in integers. 4326 m: 45684169
    // / 3218 floors to 14196.
    const std::int64_t nearest = FloorDiv(2 * num + 1609, 2 * 1609);
    return Low16(nearest);
}

std::int32_t LengthToMeters(std::uint16_t length) {
    const std::int64_t num = static_cast<std::int64_t>(length) * 1609;
    std::int64_t q = num / 5280;
    const std::int64_t twiceRest = 2 * (num % 5280);
    // Rounds to nearest, an exact half going to the even number: 2640 is 804.5 m and gives 804,
    // 7920 is 2413.5 m and gives 2414.
    if (twiceRest > 5280 || (twiceRest == 5280 && (q & 1) != 0)) {
        ++q;
    }
    return static_cast<std::int32_t>(q);
}

} // namespace circuiteer::model
