/*
 * Turns a season manifest into JSON text and back, and holds the text, check-word and entry-name
 * checks that reading depends on. Reading goes from bytes to JSON to a filled manifest, and the
 * first rule broken ends it with an io::IoError, so a caller never receives a half-checked
 * manifest. The small readers at the top fetch one value each, check its type and range, and carry
 * `where` and `owner` along so the message can name the source and the slot or file at fault.
 * Functions that judge a single text return an optional instead of throwing, which lets the caller
 * word the refusal. Nothing is shared between calls.
 */
#include "season/Manifest.h"

#include "io/GameChanges.h"
#include "io/GamePath.h"

#include "io/Errors.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

namespace circuiteer::season {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxManifestFiles = 4096;
// Counted in bytes, not characters: a text of 4096 bytes passes, and one of 4097 is refused even
// if its UTF-8 shows fewer characters.
constexpr std::size_t kMaxManifestText = 4096; // bytes of a name, description, circuit ...

// `end` must be given in lower case, since only the tail of `text` is lowered before the
// comparison. The length test comes first because the subtraction would wrap round for a text
// shorter than `end`.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && io::AsciiLower(text.substr(text.size() - end.size())) == end;
}

// Being [[noreturn]], it lets the readers below use a value straight after its check, without a
// return on the failing branch.
[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
    throw io::IoError(where + ": " + what);
}

// The reference points into the parsed document, so it is good only while that document lives.
// `object` has to be known to be a JSON object already; ParseManifest checks that before reading
// members. A member that is present but null counts as found.
const Json& Field(const Json& object, const char* key, const std::string& where, const std::string& owner) {
    const auto it = object.find(key);
    if (it == object.end()) {
        Refuse(where, owner + " has no \"" + key + "\"");
    }
    return *it;
}

std::string TextField(const Json& object, const char* key, const std::string& where, const std::string& owner) {
    const Json& value = Field(object, key, where, owner);
    if (!value.is_string()) {
        Refuse(where, owner + "'s \"" + key + "\" is not a text");
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() > kMaxManifestText) {
        Refuse(where, owner + "'s \"" + key + "\" is longer than " + std::to_string(kMaxManifestText) + " bytes");
    }
    return text;
}

// Both bounds are inclusive. A number written with a fraction or exponent, such as 5.0, is held as
// floating point and is refused even when its value is whole.
std::int64_t IntegerField(const Json& object, const char* key, std::int64_t low, std::int64_t high,
                          const std::string& where, const std::string& owner) {
    const Json& value = Field(object, key, where, owner);
    if (!value.is_number_integer()) {
        Refuse(where, owner + "'s \"" + key + "\" is not a whole number");
    }
    // Unsigned values above the signed range do not fit the check below otherwise.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
        Refuse(where, owner + "'s \"" + key + "\" is not from " + std::to_string(low) + " to " + std::to_string(high));
    }
    // The conversion keeps the value here, because an unsigned number above `high` has already
    // been refused. Negative numbers arrive as signed and fall to the test against `low`.
    const std::int64_t number = value.get<std::int64_t>();
    if (number < low || number > high) {
        Refuse(where, owner + "'s \"" + key + "\" is not from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return number;
}

// True for an empty text, so the caller has to check the length itself.
bool IsLowerHex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence of two or more bytes at text[at], or 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // The second byte's usual range is 80 to BF, narrowed after four lead bytes. E0 and F0 raise
    // the lower end to shut out overlong forms, ED lowers the upper end to shut out surrogates,
    // and F4 does so to stop at U+10FFFF. Leads C0 and C1 could only start overlong forms, so they
    // are not accepted at all.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test must stay first: it keeps byte(at + 1) and the loop below from reading past
    // the end of a sequence that is cut short.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace


// Accepts a text that mixes UTF-8 with single-byte text. Well-formed sequences are copied whole
// and every other byte is converted alone. For "caf" followed by the lone byte E9, E9 announces
// three bytes but the text ends, so that byte goes to Latin1ToUtf8. Single-byte text that happens
// to form a valid sequence, such as C3 A9, is taken as UTF-8.
std::string MessageToUtf8(std::string_view text) {
    // ASCII alone is well-formed UTF-8 as it stands: most messages and paths are, and are
    // copied without being looked at sequence by sequence.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = Utf8SequenceAt(text, i); length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // ASCII bytes come this way too, since Utf8SequenceAt returns 0 for them.
            out += Latin1ToUtf8(text.substr(i, 1));
            ++i;
        }
    }
    return out;
}

// Gives nullopt as soon as one character does not fit a single byte; nothing is replaced or
// dropped. Only leads C2 and C3 can encode U+0080 to U+00FF.
std::optional<std::string> Utf8ToLatin1(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size() &&
                   (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
            // The lead's low two bits become the top two bits of the result. For C3 A9: 3 shifted
            // left by 6 is C0, A9 gives 29, and together they make E9.
            out += static_cast<char>(((b & 0x03) << 6) | (static_cast<std::uint8_t>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Takes exactly four hex digits, one space and four hex digits, as in "1A2B 00FF", which gives
// 0x1A2B and 0x00FF. Lower-case digits are refused. The fixed length of 9 is what makes the reads
// at 0 and 5 stay inside the text.
std::optional<io::TCheckWords> ParseCheckWordsText(std::string_view text) {
    if (text.size() != 9 || text[4] != ' ') {
        return std::nullopt;
    }
    const auto word = [&](std::size_t at) -> std::optional<std::uint16_t> {
        unsigned value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char c = text[i];
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
            value = value * 16 + digit;
        }
        return static_cast<std::uint16_t>(value);
    };
    const auto sum = word(0);
    const auto rotating = word(5);
    if (!sum || !rotating) {
        return std::nullopt;
    }
    return io::TCheckWords{*sum, *rotating};
}

namespace {
// The longest name of a folder or file, and of a whole entry: what every file system of the
// players' takes (a longer one failed only at install, with "I/O error 36").
constexpr std::size_t kMaxEntryPartLength = 255;
constexpr std::size_t kMaxEntryNameLength = 1024;
} // namespace

// Returns nullopt for an acceptable name, so a true result means a problem. The texts are phrased
// to follow "is" in the caller's message. The checks run from the form of the name to its place in
// the season folder, and the later ones rely on the earlier: `parts` holds at least one element,
// and none is empty.
std::optional<std::string> EntryNameProblem(std::string_view name, bool isFolder) {
    // Only one trailing slash is dropped, so "tracks//" still fails on its empty component, and
    // "/" alone becomes an empty name.
    if (isFolder && !name.empty() && name.back() == '/') {
        name.remove_suffix(1);
    }
    if (name.empty()) {
        return std::string("an empty name");
    }
    if (name.front() == '/') {
        return std::string("an absolute name");
    }
    for (const char c : name) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b > 0x7E) {
            return std::string("a name with a character other than printable ASCII");
        }
        if (c == '\\') {
            return std::string("a name with \"\\\" (a folder separator elsewhere)");
        }
        if (c == ':') {
            return std::string("a name with \":\" (a drive letter)");
        }
    }
    // A slash at the end yields a last, empty part: "a/" splits into "a" and "". That is how a
    // file name ending in a slash gets refused below.
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t slash = name.find('/', at);
        parts.push_back(name.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
        if (slash == std::string_view::npos) {
            break;
        }
        at = slash + 1;
    }
    for (const std::string_view part : parts) {
        if (part == "..") {
            return std::string("a name that climbs out of the season folder (\"..\")");
        }
        if (part.empty() || part == ".") {
            return std::string("a name with an empty or \".\" component");
        }
    }
    for (const std::string_view part : parts) {
        if (part.size() > kMaxEntryPartLength) {
            return "a name with a part of " + std::to_string(part.size()) + " characters (at most " +
                   std::to_string(kMaxEntryPartLength) + " fit a folder or file name)";
        }
    }
    if (name.size() > kMaxEntryNameLength) {
        return "a name of " + std::to_string(name.size()) + " characters (at most " +
               std::to_string(kMaxEntryNameLength) + ")";
    }
    if (const std::optional<std::string> reserved = io::ReservedNameProblem(name)) {
        return "a name Circuiteer keeps for itself (" + *reserved + ")";
    }
    // Compared without regard to case so that "Tracks/X.DAT" enters the tracks branch and is
    // refused there, as that branch wants the exact spelling. It also keeps a JAM file out of the
    // tracks folder in any spelling.
    const bool underTracks = io::AsciiLower(parts.front()) == kTracksFolder;
    if (isFolder) {
        return std::nullopt;
    }
    if (parts.size() == 1 && (name == kManifestName || name == kSlotFileName || name == kHeaderFileName)) {
        return std::nullopt;
    }
    if (underTracks) {
        if (parts.front() == kTracksFolder && parts.size() == 2 && EndsWithNoCase(parts[1], ".dat") &&
            parts[1].size() > 4) {
            return std::nullopt;
        }
        return std::string("a name in tracks/ that is no track file directly inside it (tracks/NAME.DAT)");
    }
    // A JAM file may lie at any depth outside the tracks folder. The size test refuses a bare
    // ".jam" with nothing before the extension.
    if (EndsWithNoCase(parts.back(), ".jam") && parts.back().size() > 4) {
        return std::nullopt;
    }
    return std::string("a name that is none of season.json, season.set, season.snf, tracks/NAME.DAT or a JAM file");
}

// Members come out in the order they are set here, because ordered_json keeps insertion order. The
// texts must be valid UTF-8, as dump throws on anything else. A slot with Original but no
// OriginalWords would produce a manifest that ParseManifest refuses.
std::string ManifestJson(const TManifest& manifest) {
    Json doc;
    doc["format"] = manifest.Format;
    doc["name"] = manifest.Name;
    doc["description"] = manifest.Description;
    doc["creator"] = manifest.Creator;
    // ordered_json stores its members in a vector, so adding another key to `doc` can invalidate
    // this reference. All slots must be pushed before "files" is set; the same holds for `files`
    // and "fingerprint".
    Json& slots = doc["slots"] = Json::array();
    for (const TManifestSlot& slot : manifest.Slots) {
        Json s;
        s["slot"] = slot.Slot;
        s["circuit"] = slot.Circuit;
        s["country"] = slot.Country;
        s["laps"] = slot.Laps;
        s["trackFile"] = slot.TrackFile ? Json(*slot.TrackFile) : Json(nullptr);
        s["original"] = slot.Original ? Json(*slot.Original) : Json(nullptr);
        if (slot.OriginalWords) {
            s["originalCheckWords"] = io::CheckWordsText(*slot.OriginalWords);
        }
        slots.push_back(std::move(s));
    }
    Json& files = doc["files"] = Json::array();
    for (const TManifestFile& file : manifest.Files) {
        files.push_back(Json{{"path", file.Path}, {"size", file.Size}, {"sha256", file.Sha256}});
    }
    doc["fingerprint"] = manifest.Fingerprint;
    return doc.dump(2) + "\n";
}

TManifest ParseManifest(std::span<const std::uint8_t> bytes, const std::string& where) {
    return ParseManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), where);
}

TManifest ParseManifest(std::string_view text, const std::string& where) {
    // Checked before parsing, so an oversized text costs no parsing work or memory.
    if (text.size() > kMaxManifestSize) {
        Refuse(where, "the manifest is larger than " + std::to_string(kMaxManifestSize) + " bytes");
    }
    // The last argument turns exceptions off: a syntax error gives a discarded value, which is
    // reported below as an IoError like every other refusal.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        Refuse(where, "the manifest is not JSON");
    }
    if (!doc.is_object()) {
        Refuse(where, "the manifest is not a JSON object");
    }
    TManifest manifest;
    // Read before the other members, so a manifest of another format is refused for its format and
    // not for a member it lacks.
    const Json& format = Field(doc, "format", where, "the manifest");
    if (!format.is_number_integer() || format.get<std::int64_t>() != kManifestFormat) {
        Refuse(where, "the manifest's format " + format.dump() + " is not one Circuiteer knows (" +
                          std::to_string(kManifestFormat) + ")");
    }
    manifest.Name = TextField(doc, "name", where, "the manifest");
    manifest.Description = TextField(doc, "description", where, "the manifest");
    manifest.Creator = TextField(doc, "creator", where, "the manifest");
    manifest.Fingerprint = TextField(doc, "fingerprint", where, "the manifest");

    const Json& slots = Field(doc, "slots", where, "the manifest");
    // The exact size has to hold before the loop, as indexing a const JSON array past its end is
    // undefined.
    if (!slots.is_array() || slots.size() != manifest.Slots.size()) {
        Refuse(where, "the manifest's \"slots\" is not a list of 16 slots");
    }
    for (std::size_t i = 0; i < manifest.Slots.size(); ++i) {
        const std::string owner = "slot " + std::to_string(i + 1);
        const Json& s = slots[i];
        if (!s.is_object()) {
            Refuse(where, owner + " of the manifest is not a JSON object");
        }
        TManifestSlot& slot = manifest.Slots[i];
        slot.Slot = static_cast<int>(IntegerField(s, "slot", 1, 16, where, owner));
        // The number must match the position: the first entry has to say 1 and the last 16.
        // Reordered or repeated slots are refused here.
        if (slot.Slot != static_cast<int>(i + 1)) {
            Refuse(where, owner + " of the manifest says it is slot " + std::to_string(slot.Slot));
        }
        slot.Circuit = TextField(s, "circuit", where, owner);
        slot.Country = TextField(s, "country", where, owner);
        slot.Laps = static_cast<int>(IntegerField(s, "laps", 0, 255, where, owner));
        // The key must be present even when the slot has no file of its own; null says so, as
        // ManifestJson writes it.
        const Json& trackFile = Field(s, "trackFile", where, owner);
        if (!trackFile.is_null()) {
            slot.TrackFile = TextField(s, "trackFile", where, owner);
            // EntryNameProblem alone would also accept season.json or a JAM file, so the tracks
            // prefix is asked for separately. The prefix test ignores case, but "Tracks/A.DAT" is
            // still refused by the second test.
            if (!io::AsciiLower(*slot.TrackFile).starts_with(std::string(kTracksFolder) + "/") ||
                EntryNameProblem(*slot.TrackFile)) {
                Refuse(where, owner + "'s trackFile '" + *slot.TrackFile + "' is no track file of the pack (tracks/NAME.DAT)");
            }
        }
        // An original and its check words come as a pair: the words are required when the original
        // is a number, and refused when it is null.
        const Json& original = Field(s, "original", where, owner);
        if (!original.is_null()) {
            slot.Original = static_cast<int>(IntegerField(s, "original", 1, 16, where, owner));
            const std::string words = TextField(s, "originalCheckWords", where, owner);
            slot.OriginalWords = ParseCheckWordsText(words);
            if (!slot.OriginalWords) {
                Refuse(where, owner + "'s originalCheckWords '" + words + "' are not two words of four hex digits");
            }
        } else if (s.contains("originalCheckWords")) {
            Refuse(where, owner + " has originalCheckWords but no original");
        }
    }

    const Json& files = Field(doc, "files", where, "the manifest");
    if (!files.is_array() || files.size() > kMaxManifestFiles) {
        Refuse(where, "the manifest's \"files\" is not a list of at most " + std::to_string(kMaxManifestFiles) + " files");
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string owner = "file " + std::to_string(i + 1) + " of the manifest";
        const Json& f = files[i];
        if (!f.is_object()) {
            Refuse(where, owner + " is not a JSON object");
        }
        TManifestFile file;
        file.Path = TextField(f, "path", where, owner);
        if (const auto problem = EntryNameProblem(file.Path)) {
            Refuse(where, owner + ", '" + file.Path + "', is " + *problem);
        }
        // EntryNameProblem accepts season.json as an entry of the season, so it needs its own
        // refusal here: a manifest cannot list its own SHA-256.
        if (file.Path == kManifestName) {
            Refuse(where, owner + " is the manifest itself");
        }
        // From here on messages name the file by its path, which has passed the name check and is
        // printable ASCII. The upper bound is 2 to the power of 40, or 1099511627776 bytes.
        file.Size = IntegerField(f, "size", 0, std::int64_t{1} << 40, where, "file '" + file.Path + "'");
        file.Sha256 = TextField(f, "sha256", where, "file '" + file.Path + "'");
        if (file.Sha256.size() != 64 || !IsLowerHex(file.Sha256)) {
            Refuse(where, "file '" + file.Path + "' has no SHA-256 of 64 lower-case hex digits");
        }
        // Copied before `file` is moved into the manifest, which leaves its Path unspecified.
        paths.push_back(file.Path);
        manifest.Files.push_back(std::move(file));
    }
    // Needs the complete list, so it runs after the loop. Two paths that differ only in case would
    // land on one file where the file system ignores case.
    if (const auto conflict = CaseConflict(paths)) {
        Refuse(where, "the manifest lists '" + conflict->first + "' and '" + conflict->second +
                          "', the same name regardless of case");
    }
    return manifest;
}

} // namespace circuiteer::season
