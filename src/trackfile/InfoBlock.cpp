#include "trackfile/InfoBlock.h"

#include "io/Errors.h"
#include "io/OpenedFile.h"
#include "io/System.h"
#include "model/KnownTracks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace circuiteer::trackfile {

// Both limits are inclusive: 4,100 and 62,000 bytes pass.
std::optional<std::string> PatchedTrackFileSizeProblem(std::int64_t size) {
    if (size >= kMinTrackFileSize && size <= kMaxPatchedTrackFileSize) {
        return std::nullopt;
    }
    return "The file is " + std::to_string(size) + " bytes long; a track file has " +
           std::to_string(kMinTrackFileSize) + " to " + std::to_string(kMaxPatchedTrackFileSize) + " bytes.";
}

// Tests the upper limit alone, so short files pass here and the readers deal with them by their
// own minimum.
std::optional<std::string> TrackFileTooLarge(const std::filesystem::path& file, std::int64_t size) {
    if (size <= kMaxPatchedTrackFileSize) {
        return std::nullopt;
    }
    return file.string() + " is too large for a track file: it is " + std::to_string(size) +
           " bytes long, and the game loads none over " + std::to_string(kMaxPatchedTrackFileSize) + " bytes.";
}

namespace {

constexpr std::string_view kMagic = "#GP2INFO";
constexpr std::string_view kNameKey = "|Name|";
// The marker takes 8 bytes and the key with its bars 6, which makes 14.
constexpr std::size_t kNameValueAt = 14; // after "#GP2INFO" and "|Name|"
constexpr std::size_t kSlotNameLimit = 25;

// The keys after "Name", in the only order a block may have them.
enum Field { Country, Created, Author, Year, Event, Desc, Laps, Slot, Tyre, LengthMeters, kFieldCount };
// Indexed by Field, as is kMembers below, so the enum and both tables must keep the same order.
// Name is absent from all three because it is handled apart.
constexpr std::array<std::string_view, kFieldCount> kKeys = {
    "Country", "Created", "Author", "Year", "Event", "Desc", "Laps", "Slot", "Tyre", "LengthMeters"};

// Member pointers let the loops below read or set field `f` of a TGp2Info without a case for each
// key.
std::string TGp2Info::*const kMembers[kFieldCount] = {
    &TGp2Info::Country, &TGp2Info::Created, &TGp2Info::Author, &TGp2Info::Year,
    &TGp2Info::Event,   &TGp2Info::Desc,    &TGp2Info::Laps,   &TGp2Info::Slot,
    &TGp2Info::Tyre,    &TGp2Info::LengthMeters};

// A block as it stands in the file: each value exactly as stored.
struct TRawBlock {
    std::optional<std::string> Name;
    // An empty optional means the key was not reached or not there; a key stored with no text
    // gives an empty string instead.
    std::array<std::optional<std::string>, kFieldCount> Values;
    // Read cleanly from "#GP2INFO|Name|" to the closing "|#", which ends before offset 512.
    bool Complete = false;
    // The fields after LengthMeters, from the "|" that ends its value up to the closing "|#".
    std::string Tail;
};

// Reads the bytes of a key or value up to the next "|", which is passed and not kept.
// Nothing when the head (the file's end, or offset 4096) comes first.
std::optional<std::string> ReadToBar(std::span<const std::uint8_t> head, std::size_t& pos) {
    // The clamp keeps the iterator inside the head when `pos` lies past its end. After a failure
    // `pos` is the head's size, so further calls fail too.
    const auto begin = head.begin() + static_cast<std::ptrdiff_t>(std::min(pos, head.size()));
    const auto bar = std::find(begin, head.end(), static_cast<std::uint8_t>('|'));
    if (bar == head.end()) {
        pos = head.size();
        return std::nullopt;
    }
    std::string text(begin, bar);
    pos = static_cast<std::size_t>(bar - head.begin()) + 1;
    return text;
}

// The length is tested before the comparison, so a head shorter than the text is a plain mismatch.
bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// `head` starts with "#GP2INFO". Keys are tried in their order, each once; a key that matches
// no remaining one ends the reading. Parsing goes on past LengthMeters only to find the
// closing "|#" and the fields kept after it.
TRawBlock ParseBlock(std::span<const std::uint8_t> head) {
    TRawBlock block;
    // Reading starts at offset 14 whether or not "|Name|" stands before it. A wrong key there
    // costs the block its Complete flag, not its values.
    std::size_t pos = kNameValueAt;
    block.Name = ReadToBar(head, pos);
    if (!block.Name) {
        return block;
    }
    // `at` is a position just after a bar, so a "#" there closes the block. It may sit at offset
    // 511 at the latest; a later one is read as the start of a key.
    const auto closesAt = [&](std::size_t at) {
        return at < head.size() && head[at] == '#' && at + 1 <= kInfoBlockLimit;
    };
    const bool nameKeyOk = StartsWith(head, kMagic.size(), kNameKey);
    std::size_t next = 0;
    while (true) {
        if (closesAt(pos)) {
            block.Complete = nameKeyOk;
            return block;
        }
        const std::optional<std::string> key = ReadToBar(head, pos);
        if (!key) {
            return block;
        }
        // `next` moves forward only. After Laps, a Tyre key skips Slot, which stays absent; a Slot
        // or second Laps after that matches nothing and ends the reading. Values read so far are
        // kept, but Complete stays false.
        while (next < kFieldCount && *key != kKeys[next]) {
            ++next;
        }
        if (next == kFieldCount) {
            return block;
        }
        std::optional<std::string> value = ReadToBar(head, pos);
        if (!value) {
            return block;
        }
        block.Values[next] = std::move(value);
        // Compares before it increments, so the loop ends once the value of LengthMeters has been
        // stored.
        if (next++ == LengthMeters) {
            break;
        }
    }
    // The fields after LengthMeters: any keys, each with a value, up to the closing "|#".
    const std::size_t tailBegin = pos - 1;
    // Each pass takes one key and one value. Running out of bars leaves both Tail and Complete
    // unset.
    while (!closesAt(pos)) {
        if (!ReadToBar(head, pos) || !ReadToBar(head, pos)) {
            return block;
        }
    }
    // The tail runs from the bar that ends LengthMeters up to, but without, the bar of the closing
    // "|#": "|Split1|x|#" gives "|Split1|x". With no further fields both ends coincide and the
    // tail is empty.
    block.Tail.assign(head.begin() + static_cast<std::ptrdiff_t>(tailBegin),
                      head.begin() + static_cast<std::ptrdiff_t>(pos - 1));
    block.Complete = nameKeyOk && pos + 1 <= kInfoBlockLimit;
    return block;
}

// A value as readers take it: bytes below 32 dropped (Author keeps them).
std::string WithoutControls(std::string_view raw) {
    std::string text;
    for (const char c : raw) {
        // Where char is signed, bytes from 128 up are negative and would be dropped as control
        // bytes without the cast.
        if (static_cast<unsigned char>(c) >= 32) {
            text.push_back(c);
        }
    }
    return text;
}

// Counts bytes, not displayed characters.
std::string Cut(std::string text, std::size_t limit) {
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

std::string Cooked(Field field, const std::string& raw) {
    return field == Author ? raw : WithoutControls(raw);
}

// The check words stored in the last four bytes; zero without them.
struct TStoredWords {
    std::uint16_t Sum = 0;
    std::uint16_t Rotating = 0;
};
TStoredWords StoredWords(const TTrackFileEnds& file) {
    if (file.Size < 4 || file.Last4.size() != 4) {
        return {};
    }
    return {static_cast<std::uint16_t>(file.Last4[0] | file.Last4[1] << 8),
            static_cast<std::uint16_t>(file.Last4[2] | file.Last4[3] << 8)};
}

bool HasBlock(std::span<const std::uint8_t> head) { return StartsWith(head, 0, kMagic); }

// A track file's two regions (see TTrackFileEnds), read from the opened file: the head in
// one block with the offsets table after it (kTrackFileHeadRead), and the last four bytes,
// which lie in that block for a file that is no longer. The check words identify only a file
// without a block, so the last four bytes of a file with one are not read (Last4 empty).
TTrackFileEnds ReadEnds(io::OpenedFile& file) {
    file.ThrowUnlessOpen();
    if (std::optional<std::string> tooLarge = TrackFileTooLarge(file.Path(), file.Size())) {
        throw io::IoError(*tooLarge);
    }
    TTrackFileEnds ends;
    ends.Size = file.Size();
    const std::span<const std::uint8_t> head =
        file.Region(0, static_cast<std::size_t>(std::min<std::int64_t>(ends.Size, kTrackFileHeadRead)));
    ends.Head = head.first(std::min(head.size(), kInfoReadLimit));
    if (ends.Size >= 4 && !HasBlock(ends.Head)) {
        ends.Last4 = file.Region(ends.Size - 4, 4);
    }
    return ends;
}

// Files shorter than this have neither a block nor check words worth comparing.
constexpr std::int64_t kShortestTrackFile = 8;

// The preview fields of a file from its head and last four bytes (see ReadPreviewInfo).
void PreviewFromHead(const TTrackFileEnds& file, TGp2Info& preview) {
    if (file.Size < kShortestTrackFile) {
        return;
    }
    if (HasBlock(file.Head)) {
        const TRawBlock block = ParseBlock(file.Head);
        if (block.Name) {
            preview.Name = WithoutControls(*block.Name);
        }
        for (int f = 0; f < kFieldCount; ++f) {
            if (block.Values[f] && f != Created) {
                preview.*kMembers[f] = Cooked(static_cast<Field>(f), *block.Values[f]);
            }
        }
        return;
    }
    const TStoredWords words = StoredWords(file);
    for (int row = 1; row <= model::kKnownTrackCount; ++row) {
        const model::TKnownTrack& known = model::KnownTrackRow(row);
        if (known.SumWord != words.Sum || known.RotatingWord != words.Rotating) {
            continue;
        }
        preview.Name = std::string(known.Circuit);
        preview.Country = std::string(known.Country);
        preview.Laps = io::IntToStr(known.Laps);
        preview.Tyre = io::IntToStr(known.TyreWear);
        preview.LengthMeters = io::IntToStr(known.LengthMeters);
        preview.Author = std::string(known.Author);
        preview.Year = std::string(known.Year);
        preview.Event = "Formula 1";
        preview.Slot = io::IntToStr(row <= 16 ? row : row - 16);
        preview.Desc = row <= 16 ? "Original GP2 Track" : "Perfect Grand Prix Track Pack";
        if (row == 20) {
            preview.Desc = "First non-Microprose track";
            preview.Slot = "10";
        }
    }
}

} // namespace

TTrackFileEnds TrackFileEndsOf(std::span<const std::uint8_t> content) {
    TTrackFileEnds ends;
    ends.Size = static_cast<std::int64_t>(content.size());
    ends.Head = content.first(std::min(content.size(), kInfoReadLimit));
    if (content.size() >= 4) {
        ends.Last4 = content.last(4);
    }
    return ends;
}

bool ReadTrackInfo(const std::filesystem::path& path, TGp2Info& info, model::TTrackSlot& infoSlot) {
    io::OpenedFile file = io::OpenedFile::Open(path);
    return ReadTrackInfo(file, info, infoSlot);
}

bool ReadTrackInfo(io::OpenedFile& file, TGp2Info& info, model::TTrackSlot& infoSlot) {
    return ReadTrackInfoOfBytes(ReadEnds(file), info, infoSlot);
}

bool ReadTrackInfoOfBytes(const TTrackFileEnds& file, TGp2Info& info, model::TTrackSlot& infoSlot) {
    if (file.Size < kShortestTrackFile) {
        return false;
    }
    if (HasBlock(file.Head)) {
        const TRawBlock block = ParseBlock(file.Head);
        if (!block.Name) {
            return true;
        }
        infoSlot.SetCircuit(Cut(WithoutControls(*block.Name), kSlotNameLimit));
        info.Name = infoSlot.Circuit.Str();
        for (int f = 0; f < kFieldCount; ++f) {
            const auto field = static_cast<Field>(f);
            if (!block.Values[f]) {
                continue;
            }
            const std::string value = Cooked(field, *block.Values[f]);
            const bool number = field == Laps || field == Tyre || field == LengthMeters;
            if (number && value.empty()) {
                continue; // an empty number is an absent field
            }
            switch (field) {
            case Country: {
                const std::string country = Cut(value, kSlotNameLimit);
                infoSlot.SetCountry(country);
                infoSlot.SetCountryCopy(country);
                infoSlot.SetAdjective(country);
                info.Country = country;
                continue;
            }
            case Laps:
                infoSlot.Laps = model::Low8(io::StrToInt(value));
                break;
            case Tyre:
                infoSlot.TyreWear = model::Low16(io::StrToInt(value));
                break;
            case LengthMeters:
                infoSlot.Length = model::MetersToLength(io::StrToInt(value));
                infoSlot.Reserved = 0;
                break;
            default:
                break;
            }
            info.*kMembers[f] = value;
        }
        return true;
    }
    const TStoredWords words = StoredWords(file);
    bool found = false;
    for (int row = 1; row <= model::kKnownTrackCount; ++row) {
        const model::TKnownTrack& known = model::KnownTrackRow(row);
        if (known.SumWord != words.Sum || known.RotatingWord != words.Rotating) {
            continue;
        }
        infoSlot.SetCircuit(known.Circuit);
        infoSlot.SetCountry(known.Country);
        infoSlot.SetCountryCopy(known.Country);
        infoSlot.SetAdjective(known.Adjective);
        infoSlot.Length = model::MetersToLength(known.LengthMeters);
        infoSlot.Laps = known.Laps;
        infoSlot.TyreWear = known.TyreWear;
        infoSlot.Reserved = 0;
        info.Name = std::string(known.Circuit);
        info.Country = std::string(known.Country);
        info.LengthMeters = io::IntToStr(known.LengthMeters);
        info.Laps = io::IntToStr(known.Laps);
        info.Tyre = io::IntToStr(known.TyreWear);
        info.Created = kCreditText;
        info.Author = std::string(known.Author);
        info.Event = "Formula 1";
        info.Year = std::string(known.Year);
        info.Slot = io::IntToStr(row <= 16 ? row : row - 16);
        found = true;
    }
    return found;
}

// The slot fields are a by-product and are discarded. The result of ReadTrackInfo is ignored as
// well: an unknown file without a block gives an empty TGp2Info, not nullopt, and a patch then
// writes a block with empty values.
std::optional<TGp2Info> ReadTrackInfoToKeep(const std::filesystem::path& file) {
    TGp2Info info;
    model::TTrackSlot infoSlot;
    try {
        ReadTrackInfo(file, info, infoSlot);
    } catch (const io::ConversionError&) {
        return std::nullopt;
    }
    return info;
}

void ReadPreviewInfo(const std::filesystem::path& path, TGp2Info& preview, model::Messages& messages) {
    io::OpenedFile file = io::OpenedFile::Open(path);
    ReadPreviewInfo(file, preview, messages);
}

void ReadPreviewInfo(io::OpenedFile& file, TGp2Info& preview, model::Messages& messages) {
    const std::string created = preview.Created;
    preview = TGp2Info{};
    preview.Created = created;
    // The one look at the file that its opening took answers both questions.
    const std::optional<io::sys::TFileStatus>& st = file.Status();
    if (!st || !st->IsFile()) {
        return;
    }
    if (!st->Writable) {
        messages.Error("File is read-only");
        return;
    }
    TTrackFileEnds ends;
    try {
        ends = ReadEnds(file);
    } catch (const io::IoError& e) {
        messages.Error(e.what());
        return;
    }
    PreviewFromHead(ends, preview);
}

TGp2Info PreviewInfoOfContent(std::span<const std::uint8_t> content) {
    return PreviewInfoOfBytes(TrackFileEndsOf(content));
}

TGp2Info PreviewInfoOfBytes(const TTrackFileEnds& file) {
    TGp2Info preview;
    PreviewFromHead(file, preview);
    return preview;
}

// Builds the whole block in a string and collects problems along the way; `content` is written
// once, at the end, when there are none.
std::vector<std::string> PlanTrackInfo(io::Bytes& content, const TGp2Info& info) {
    std::vector<std::string> problems;
    TRawBlock old;
    if (HasBlock(content)) {
        // Limits the parser to the same 4096 bytes that the file readers see.
        const std::span<const std::uint8_t> head(content.data(), std::min(content.size(), kInfoReadLimit));
        old = ParseBlock(head);
        // Rewriting a block that was only partly understood would lose the fields after the break.
        if (!old.Complete) {
            problems.push_back("The track file's info block does not read cleanly to its end before "
                               "offset 512; it is left as it is.");
            return problems;
        }
    }
    // A value the caller did not change is written back as it stood: it equals what either
    // reader took from the old block (control bytes dropped, perhaps cut to 25 characters).
    const auto valueOf = [](const std::string& given, const std::optional<std::string>& raw,
                            std::string (*cook)(const std::string&), bool cutToSlot) {
        // A stored name of 40 characters reaches the caller cut to 25. If those 25 come back
        // unchanged, all 40 are written again; any edit writes the given text instead. Name and
        // Country are the two fields compared in cut form.
        if (raw && (given == cook(*raw) || (cutToSlot && given == Cut(cook(*raw), kSlotNameLimit)))) {
            return *raw;
        }
        return given;
    };
    // Wrapped in a lambda because WithoutControls takes a string_view, and its address would not
    // fit the function pointer type that valueOf expects.
    const auto plain = [](const std::string& raw) { return WithoutControls(raw); };
    const auto asIs = [](const std::string& raw) { return raw; };

    std::string block(kMagic);
    const auto put = [&](std::string_view key, const std::string& value) {
        // A bar inside a value would be read back as its end and shift each key after it. Building
        // goes on after the problem is noted, so several bad values are reported at once.
        if (value.find('|') != std::string::npos) {
            problems.push_back("The info block's " + std::string(key) + " may not hold \"|\".");
        }
        block += '|';
        block += key;
        block += '|';
        block += value;
    };
    put("Name", valueOf(info.Name, old.Name, plain, true));
    for (int f = 0; f < kFieldCount; ++f) {
        const auto field = static_cast<Field>(f);
        // The old Created value is replaced even when the caller changed nothing.
        if (field == Created) {
            put(kKeys[f], kCreditText);
            continue;
        }
        // The unary plus turns each lambda into a plain function pointer, giving both branches one
        // type. Author is compared as stored because the readers keep its control bytes.
        put(kKeys[f], valueOf(info.*kMembers[f], old.Values[f], field == Author ? +asIs : +plain,
                              field == Country));
    }
    // The tail brings its own leading bar and ends without one, so it joins directly between the
    // last value and "|#".
    block += old.Tail;
    block += "|#";
    // The size includes the closing "|#", so a block of exactly 512 bytes has its "#" at offset
    // 511, the last place ParseBlock accepts.
    if (block.size() > kInfoBlockLimit) {
        problems.push_back("The info block would take " + io::IntToStr(static_cast<std::int64_t>(block.size())) +
                           " bytes; it must end before offset 512.");
    } else if (content.size() < block.size() + 4) {
        // The four extra bytes keep the block clear of the check words at the end.
        problems.push_back("The track file is too short to hold the info block.");
    }
    if (!problems.empty()) {
        return problems;
    }
    // A block shorter than the old one leaves some old bytes after its "|#". Readers stop at that
    // mark, so those bytes do not count as fields.
    std::copy(block.begin(), block.end(), content.begin());
    return problems;
}

} // namespace circuiteer::trackfile
