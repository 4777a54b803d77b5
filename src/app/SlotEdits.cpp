/*
 * Checks the text given for one field of a track slot or of the TrackSet header and stores it, or
 * returns a message saying why it was refused. ApplySlotEdit turns the key into a SlotField
 * through a constant table, and that field picks the rule: names are decoded and folded, numbers
 * go through ReadTypedNumber, image paths through ReadLatin1Text. A track file goes to
 * TakeTrackForSlot, which fills the whole slot. The Store functions check nothing themselves, so a
 * value has to be read and accepted before it is stored. What changes is the AppState or TrackSet
 * the caller passes in.
 */
#include "app/SlotEdits.h"

#include "app/FirstError.h"

#include "app/TrackSelection.h"
#include "model/Messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace circuiteer::app {

namespace {

struct TKey {
    std::string_view Key;
    SlotField Field;
};

// Both lookups and the key list in refusals read this table, and the list follows its order. A
// SlotField without a row here could not be reached by key, and KeyOfSlotField would give it an
// empty name.
constexpr std::array<TKey, 11> kKeys{{
    {"Circuit", SlotField::Circuit},
    {"Country", SlotField::Country},
    {"Adjective", SlotField::Adjective},
    {"Laps", SlotField::Laps},
    {"LengthMeters", SlotField::LengthMeters},
    {"TyreWear", SlotField::TyreWear},
    {"TrackFile", SlotField::TrackFile},
    {"BigImage", SlotField::BigImage},
    {"BigImageChecked", SlotField::BigImageChecked},
    {"FramedImage", SlotField::FramedImage},
    {"FramedImageChecked", SlotField::FramedImageChecked},
}};

// The letters that fold, as runs of consecutive code points: the first code point of a run and
// the plain letter of each. These are the characters outside printable ASCII whose canonical
// decomposition is one ASCII letter and non-spacing marks (À A, ḉ c, K for the Kelvin sign),
// and the letters that have no decomposition but a plain letter all the same (ß Ł ł Ø ø Đ đ ı).
struct TFoldRun {
    // Letters[i] is the plain letter of code point First + i, so a run may not skip a code point;
    // a gap starts a new run.
    char32_t First;
    std::string_view Letters;
};

// The runs do not overlap, so at most one holds a given character. U+00E9 lies in the run from
// 0x00E7 at index 2 of "ceeeeiiii", which is 'e'. U+00D7, the multiplication sign, falls between
// the runs from 0x00D1 and 0x00D8 and so has no plain letter.
constexpr TFoldRun kFoldRuns[] = {
    {0x00C0, "AAAAAA"},
    {0x00C7, "CEEEEIIII"},
    {0x00D1, "NOOOOO"},
    {0x00D8, "OUUUUY"},
    {0x00DF, "saaaaaa"},
    {0x00E7, "ceeeeiiii"},
    {0x00F1, "nooooo"},
    {0x00F8, "ouuuuy"},
    {0x00FF, "yAaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHh"},
    {0x0128, "IiIiIiIiIi"},
    {0x0134, "JjKk"},
    {0x0139, "LlLlLl"},
    {0x0141, "LlNnNnNn"},
    {0x014C, "OoOoOo"},
    {0x0154, "RrRrRrSsSsSsSsTtTt"},
    {0x0168, "UuUuUuUuUuUuWwYyYZzZzZz"},
    {0x01A0, "Oo"},
    {0x01AF, "Uu"},
    {0x01CD, "AaIiOoUuUuUuUuUu"},
    {0x01DE, "AaAa"},
    {0x01E6, "GgKkOoOo"},
    {0x01F0, "j"},
    {0x01F4, "Gg"},
    {0x01F8, "NnAa"},
    {0x0200, "AaAaEeEeIiIiOoOoRrRrUuUuSsTt"},
    {0x021E, "Hh"},
    {0x0226, "AaEeOoOoOoOoYy"},
    {0x1E00, "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOoOoOoPpPpRrRrRr"
             "RrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVvWwWwWwWwWwXxXxYyZzZzZzhtwy"},
    {0x1EA0, "AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEeEeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy"},
    {0x212A, "KA"},
};

std::string Number(std::int64_t value) { return std::to_string(value); }

std::string SlotPrefix(int n, SlotField field) {
    return "Slot " + std::to_string(n) + ": " + std::string(KeyOfSlotField(field));
}

// Code points of Latin-1 as their bytes.
std::string Latin1Bytes(std::u32string_view text) {
    // The cast below keeps the low eight bits only, so callers must first make sure that no code
    // point exceeds 0xFF. ReadLatin1Text refuses such text, and ApplySlotEdit folds names to ASCII
    // before it comes here.
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        bytes += static_cast<char>(static_cast<unsigned char>(c));
    }
    return bytes;
}

// The size of the code point decides the number of bytes: six bits go into each continuation byte
// and the rest into the lead byte. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A character for a message: itself, or its code point when it would not show.
std::string Shown(char32_t c) {
    // Sixteen bytes hold "U+", up to eight hex digits and the terminating zero.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // Control characters, DEL and the range 0x80 to 0x9F would leave nothing readable between the
    // quotes, so the code point stands alone.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return code;
    }
    return "'" + Utf8Of(c) + "' (" + code + ")";
}

// Text of at most `limit` characters, each at most `highest`: its single bytes, or the refusal.
struct TTextRead {
    std::string Bytes;
    std::optional<std::string> Refusal;
};

// The limit counts decoded characters, not UTF-8 bytes: "é" is two bytes in `value` but counts
// once, and it is stored as one byte. Decoding therefore has to come before the length check.
TTextRead ReadLatin1Text(const std::string& what, std::string_view value, std::size_t limit) {
    const std::optional<std::u32string> text = DecodeUtf8(value);
    if (!text) {
        return {{}, what + " is not UTF-8 text"};
    }
    if (text->size() > limit) {
        return {{}, what + " '" + std::string(value) + "' has " + std::to_string(text->size()) +
                        " characters; it holds at most " + std::to_string(limit)};
    }
    for (const char32_t c : *text) {
        if (c > 0xFF) {
            return {{}, what + " '" + std::string(value) + "' holds " + Shown(c) +
                            ", which is no Latin-1 character"};
        }
    }
    return {Latin1Bytes(*text), std::nullopt};
}


} // namespace

std::optional<SlotField> SlotFieldOfKey(std::string_view key) {
    for (const TKey& k : kKeys) {
        if (k.Key == key) {
            return k.Field;
        }
    }
    return std::nullopt;
}

std::string_view KeyOfSlotField(SlotField field) {
    for (const TKey& k : kKeys) {
        if (k.Field == field) {
            return k.Key;
        }
    }
    return {};
}

std::string SlotFieldKeys() {
    std::string keys;
    for (const TKey& k : kKeys) {
        keys += (keys.empty() ? "" : ", ") + std::string(k.Key);
    }
    return keys;
}

// The checks run in a fixed order: digits are established before the length test, and the length
// before the arithmetic, so the sum below needs no overflow check.
TTypedNumber ReadTypedNumber(std::string_view text, std::int64_t maximum) {
    if (text.empty()) {
        return {TypedNumberState::Empty, 0};
    }
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {TypedNumberState::NotDigits, 0};
    }
    // Ten digits reach at most 9999999999, which fits 64 bits easily. Leading zeros count too:
    // "00000000001" has eleven digits and is out of range although its value is 1.
    if (text.size() > 10) {
        return {TypedNumberState::OutOfRange, 0};
    }
    std::int64_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    if (value > maximum) {
        return {TypedNumberState::OutOfRange, value};
    }
    return {TypedNumberState::Taken, value};
}

std::int64_t SlotNumberMaximum(SlotField field) {
    switch (field) {
    case SlotField::Laps: return kMaxLaps;
    case SlotField::LengthMeters: return kMaxLengthMeters;
    case SlotField::TyreWear: return kMaxTyreWear;
    default: return 0;
    }
}

std::optional<char> PlainLetter(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) {
        return static_cast<char>(c);
    }
    for (const TFoldRun& run : kFoldRuns) {
        // The lower bound is tested first because char32_t is unsigned: for a character before the
        // run, the subtraction would wrap to a huge number.
        if (c >= run.First && c - run.First < run.Letters.size()) {
            return run.Letters[c - run.First];
        }
    }
    return std::nullopt;
}

// Folding replaces one character by one, so the length stays the same and a length check made
// before it still holds. A character without a plain letter passes through, so a caller that needs
// pure ASCII must test with PlainLetter as well.
std::u32string FoldTypedName(std::u32string_view text) {
    std::u32string folded(text);
    for (char32_t& c : folded) {
        if (const std::optional<char> plain = PlainLetter(c)) {
            c = static_cast<unsigned char>(*plain);
        }
    }
    return folded;
}

std::string ShownSlotText(const model::TTrackSlot& slot, SlotField field) {
    switch (field) {
    case SlotField::Circuit: return slot.Circuit.Str();
    case SlotField::Country: return slot.Country.Str();
    case SlotField::Adjective: return slot.Adjective.Str();
    case SlotField::Laps: return std::to_string(slot.Laps);
    case SlotField::LengthMeters: return std::to_string(model::LengthToMeters(slot.Length));
    case SlotField::TyreWear: return std::to_string(slot.TyreWear);
    case SlotField::TrackFile: return slot.TrackFile.Str();
    case SlotField::BigImage: return slot.BigImage.Str();
    case SlotField::FramedImage: return slot.FramedImage.Str();
    // These are the same two words ApplySlotEdit accepts for the check boxes, so the shown text
    // can be given back to it.
    case SlotField::BigImageChecked: return slot.BigImageChecked != 0 ? "on" : "off";
    case SlotField::FramedImageChecked: return slot.FramedImageChecked != 0 ? "on" : "off";
    }
    return {};
}

void StoreSlotText(model::TTrackSlot& slot, SlotField field, std::string_view bytes) {
    switch (field) {
    case SlotField::Circuit: slot.Circuit.Assign(bytes); break;
    case SlotField::Country:
        slot.SetCountry(bytes);
        // The copy is taken from the country as the slot now holds it, not from `bytes`, so
        // SetCountry has to run first.
        slot.SetCountryCopy(slot.Country.Str());
        break;
    case SlotField::Adjective: slot.Adjective.Assign(bytes); break;
    case SlotField::TrackFile: slot.TrackFile.Assign(bytes); break;
    case SlotField::BigImage: slot.BigImage.Assign(bytes); break;
    case SlotField::FramedImage: slot.FramedImage.Assign(bytes); break;
    default: break;
    }
}

// The value must already lie within SlotNumberMaximum, since it is narrowed here without a check
// or a refusal. For the two check boxes, anything but 0 is stored as 1.
void StoreSlotNumber(model::TTrackSlot& slot, SlotField field, std::int64_t value) {
    switch (field) {
    case SlotField::Laps: slot.Laps = model::Low8(value); break;
    case SlotField::LengthMeters: slot.Length = model::MetersToLength(static_cast<std::int32_t>(value)); break;
    case SlotField::TyreWear: slot.TyreWear = model::Low16(value); break;
    case SlotField::BigImageChecked: slot.BigImageChecked = value != 0 ? 1 : 0; break;
    case SlotField::FramedImageChecked: slot.FramedImageChecked = value != 0 ? 1 : 0; break;
    default: break;
    }
}

std::optional<std::string> ApplySlotEdit(AppState& state, int n, std::string_view key,
                                         std::string_view value) {
    // The slot number is checked before Slot(n) is called, and before the key, so a wrong number
    // is reported first when both are wrong.
    if (n < 1 || n > model::kSlotCount) {
        return "Slot " + std::to_string(n) + ": there are slots 1 to " + std::to_string(model::kSlotCount) +
               " only";
    }
    const std::optional<SlotField> field = SlotFieldOfKey(key);
    if (!field) {
        return "Slot " + std::to_string(n) + ": '" + std::string(key) + "' is no field of a slot; the fields are " +
               SlotFieldKeys();
    }
    const std::string what = SlotPrefix(n, *field);
    model::TTrackSlot& slot = state.Set.Slot(n);
    switch (*field) {
    case SlotField::Circuit:
    case SlotField::Country:
    case SlotField::Adjective: {
        const std::optional<std::u32string> text = DecodeUtf8(value);
        if (!text) {
            return what + " is not UTF-8 text";
        }
        // Characters are counted as typed; each one becomes a single stored byte after folding, so
        // this is also the stored length.
        if (text->size() > kSlotNameChars) {
            return what + " '" + std::string(value) + "' has " + std::to_string(text->size()) +
                   " characters; a name holds at most " + std::to_string(kSlotNameChars);
        }
        for (const char32_t c : *text) {
            // The test runs on the text before folding, so the refusal can show the character the
            // player typed.
            if (!PlainLetter(c)) {
                return what + " '" + std::string(value) + "' holds " + Shown(c) +
                       ", which the game cannot show (names take printable ASCII; an accented "
                       "letter becomes its plain letter)";
            }
        }
        // Past the loop, each character folds to printable ASCII, so turning it into bytes loses
        // nothing: "São" is stored as "Sao".
        StoreSlotText(slot, *field, Latin1Bytes(FoldTypedName(*text)));
        return std::nullopt;
    }
    case SlotField::Laps:
    case SlotField::LengthMeters:
    case SlotField::TyreWear: {
        const std::int64_t maximum = SlotNumberMaximum(*field);
        const TTypedNumber number = ReadTypedNumber(value, maximum);
        const std::string range = "0 to " + Number(maximum);
        // Each state but Taken returns a refusal, an empty value included. For Laps, "300" is all
        // digits but above 255, so slot 3 answers "Slot 3: Laps 300 is out of range 0 to 255".
        switch (number.State) {
        case TypedNumberState::Empty: return what + " is empty; give a whole number from " + range;
        case TypedNumberState::NotDigits:
            return what + " '" + std::string(value) + "' is not a whole number from " + range;
        case TypedNumberState::OutOfRange: return what + " " + std::string(value) + " is out of range " + range;
        case TypedNumberState::Taken: break;
        }
        StoreSlotNumber(slot, *field, number.Value);
        return std::nullopt;
    }
    case SlotField::BigImage:
    case SlotField::FramedImage: {
        TTextRead read = ReadLatin1Text(what, value, kSlotPathChars);
        if (read.Refusal) {
            return read.Refusal;
        }
        StoreSlotText(slot, *field, read.Bytes);
        return std::nullopt;
    }
    case SlotField::BigImageChecked:
    case SlotField::FramedImageChecked:
        if (value != "on" && value != "off") {
            return what + " '" + std::string(value) + "' is neither on nor off";
        }
        StoreSlotNumber(slot, *field, value == "on" ? 1 : 0);
        return std::nullopt;
    case SlotField::TrackFile: {
        // Only the file name is cleared here; circuit, laps, length and the other fields keep
        // their values. TakeTrackForSlot returns false for an empty path, so this case cannot be
        // left to it.
        if (value.empty()) {
            StoreSlotText(slot, *field, "");
            return std::nullopt;
        }
        // As the track selection dialog hands over a chosen file: its complete path.
        std::error_code ec;
        std::filesystem::path chosen = std::filesystem::absolute(std::filesystem::path(std::string(value)), ec);
        if (ec) {
            chosen = std::string(value);
        }
        TFirstError messages;
        // On success this replaces the whole slot, not just its file name, so edits made earlier
        // to the same slot's names, numbers or images are lost. Edits meant to override the
        // track's own values must come after TrackFile. On failure the slot is untouched.
        if (!TakeTrackForSlot(state, n, chosen.string(), messages)) {
            return what + ": " + messages.error.value_or("the track file " + chosen.string() + " was not taken");
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<std::string> ApplyHeaderEdit(model::TrackSet& set, std::string_view key, std::string_view value) {
    // The header fields share one type, so a pointer picks the target and a single path below
    // checks and stores. Null marks an unknown key; the case must match.
    model::ShortString<64>* field = key == "Name"          ? &set.Name
                                    : key == "Description" ? &set.Description
                                    : key == "Creator"     ? &set.Creator
                                                           : nullptr;
    if (field == nullptr) {
        return "'" + std::string(key) + "' is no field of the TrackSet header; the fields are Name, Description, Creator";
    }
    TTextRead read = ReadLatin1Text(std::string(key), value, kHeaderChars);
    if (read.Refusal) {
        return read.Refusal;
    }
    field->Assign(read.Bytes);
    return std::nullopt;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes. It catches overlong forms: 0xC0 0xAF
        // decodes to 0x2F, which is below 0x80, and is refused.
        char32_t least = 0;
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            more = 1, c = b0 & 0x1F, least = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            more = 2, c = b0 & 0x0F, least = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            more = 3, c = b0 & 0x07, least = 0x10000;
        } else {
            // A continuation byte with no lead byte before it, or a byte from 0xF8 up, cannot
            // start a character.
            return std::nullopt;
        }
        // Since i is below the size, the subtraction cannot wrap. The test keeps the loop below
        // from reading past the end when the text stops inside a character.
        if (text.size() - i - 1 < more) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: 0xC3 leaves 3, and 0xA9 then gives (3 << 6) |
            // 0x29 = 0xE9.
            c = (c << 6) | (b & 0x3F);
        }
        // Besides overlong forms, this refuses values above the last Unicode code point and the
        // surrogates, which stand for no character of their own.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        out += c;
        i += more + 1;
    }
    return out;
}

} // namespace circuiteer::app
