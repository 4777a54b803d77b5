#pragma once

#include "app/AppState.h"
#include "model/TrackSet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace circuiteer::app {

// The edit rules of a slot page and of the TrackSet header: what each edit takes from the
// player and what it stores. The window's edits and `circuiteer-cli edit` both go by them.

// The fields of a slot the slot page edits, named as the record names them.
enum class SlotField {
    Circuit,
    Country,
    Adjective,
    Laps,
    LengthMeters, // the length as metres; the record keeps feet (Length)
    TyreWear,
    TrackFile,
    BigImage,
    FramedImage,
    BigImageChecked,
    FramedImageChecked,
};

// How many characters an edit takes: the game's names, the file names of a slot, the header.
constexpr std::size_t kSlotNameChars = 25;
constexpr std::size_t kSlotPathChars = 255;
constexpr std::size_t kHeaderChars = 64;

// The largest number each number edit takes; the smallest is 0.
constexpr std::int64_t kMaxLaps = 255;
// The largest length in metres whose feet fit the 16-bit length field (19970 m is 65532 ft;
// 19971 m would round to 65536 ft, which the field cannot hold).
constexpr std::int64_t kMaxLengthMeters = 19970;
constexpr std::int64_t kMaxTyreWear = 65535;

// The field of a key ("Laps", "TrackFile" ...; the case must match), and the key of a field.
std::optional<SlotField> SlotFieldOfKey(std::string_view key);
std::string_view KeyOfSlotField(SlotField field);
// Every key, comma-separated, for messages and help.
std::string SlotFieldKeys();

// ---- numbers ---------------------------------------------------------------------------------

enum class TypedNumberState {
    Empty,      // nothing typed yet: taken while typing, stores nothing
    NotDigits,  // anything but the digits 0-9 (no sign, no blank)
    OutOfRange, // more than `maximum`, or more than ten digits
    Taken,
};
struct TTypedNumber {
    TypedNumberState State = TypedNumberState::Empty;
    std::int64_t Value = 0; // when Taken
};

// A number edit takes digits only, at most `maximum`: exactly what its field stores, so
// nothing typed wraps into another value.
TTypedNumber ReadTypedNumber(std::string_view text, std::int64_t maximum);

// The maximum of a number field (Laps, LengthMeters, TyreWear); 0 for the others.
std::int64_t SlotNumberMaximum(SlotField field);

// ---- names -----------------------------------------------------------------------------------

// The game keeps its names in its DOS character set, and the import folds that set's accented
// letters to plain ones; so a name the player types takes printable ASCII, and an accented
// letter becomes its plain letter (é e, ñ n, ü u, ß s, Ł L ...). The character a typed `c`
// is stored as: itself when printable ASCII, its plain letter, or nullopt when it has none
// (and the name edit refuses it).
std::optional<char> PlainLetter(char32_t c);

// A typed name with every character that has a plain letter folded to it; the rest kept.
std::u32string FoldTypedName(std::u32string_view text);

// ---- storing ---------------------------------------------------------------------------------

// What a slot page edit shows of `field` (the text fields and numbers): names and file names
// as stored (single bytes), numbers in decimal, the length as the metres it stands for. Given
// back to StoreSlotText / StoreSlotNumber, it is what the edit stores when the page is filled.
std::string ShownSlotText(const model::TTrackSlot& slot, SlotField field);
// What a slot page edit stores when its text changes: `bytes` is the edit's text as single
// bytes (typed, or set by the program from what it shows). Circuit and Adjective keep their
// length mirrors as they are; a country also becomes the country copy.
void StoreSlotText(model::TTrackSlot& slot, SlotField field, std::string_view bytes);
// What a number edit stores for a value it took (within SlotNumberMaximum): laps and tyre
// wear as they are, metres as the feet they stand for.
void StoreSlotNumber(model::TTrackSlot& slot, SlotField field, std::int64_t value);

// ---- the command line's edits ------------------------------------------------------------------

// Slot `n`'s field `key` set to `value`, typed as UTF-8, under the rules of its edit, as if
// the player had typed it into the window: names folded and refused as the name edits do and
// at most 25 characters; numbers within their range; BigImage and FramedImage Latin-1 text of
// at most 255 characters; BigImageChecked and FramedImageChecked "on" or "off". TrackFile=PATH
// is the slot's track button choosing PATH (taken as a path of this machine; a relative one
// from the current folder): the file's info block taken over as TakeTrackForSlot does, the
// name made relative to GameDir when the file lies inside it; an empty TrackFile empties the
// slot's track file. Returns the refusal, naming the slot and field, and changes nothing then.
std::optional<std::string> ApplySlotEdit(AppState& state, int n, std::string_view key,
                                         std::string_view value);

// The header's Name, Description or Creator set to `value`, typed as UTF-8: Latin-1 text of at
// most 64 characters, as the header edits take it. Returns the refusal, naming the field.
std::optional<std::string> ApplyHeaderEdit(model::TrackSet& set, std::string_view key,
                                           std::string_view value);

// UTF-8 text as code points; nullopt when it is not well-formed UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);

} // namespace circuiteer::app
