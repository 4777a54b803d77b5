/*
 * Reads, checks and rewrites GP2Lap's track list, and reads the info block at the head of a track
 * file. ParseGp2LapConfig turns raw bytes into one record per slot with the byte offsets of its
 * value; ReadGp2LapConfig puts file checks before that and link checks after it, and the loads and
 * the kept read build on its result. SetGp2LapTracks parses the same way, then edits at those
 * offsets, so reading and writing agree on which line holds a key. A name that fails a check is
 * recorded as a problem on its slot, which then falls back to the default file, while a failing
 * file raises an error.
 */
#include "season/Gp2Lap.h"

#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "model/TrackSet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <tuple>

namespace circuiteer::season {

namespace {

// Lower case, because KeyOfLine lower-cases a name before it is compared with this.
constexpr std::string_view kCatchTrackInfosKey = "catchtrackinfos";

bool IsBlank(std::uint8_t b) { return b == ' ' || b == '\t'; }
bool IsLineEnd(std::uint8_t b) { return b == '\n' || b == '\r'; }

// One line of the file: [Begin, End), its line end not included.
struct TLine {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// Each line end byte closes a line by itself, so "a\r\nb" gives [0,1), [2,2) and [3,4). The empty
// line in the middle counts in the numbering that TGp2LapKey::Line uses. Bytes after the last line
// end form a line too, but a file that ends in a line end gets no extra empty one, and empty input
// gives no lines.
std::vector<TLine> SplitLines(std::span<const std::uint8_t> bytes) {
    std::vector<TLine> lines;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (IsLineEnd(bytes[at])) {
            lines.push_back({begin, at});
            begin = at + 1;
        }
    }
    if (begin < bytes.size()) {
        lines.push_back({begin, bytes.size()});
    }
    return lines;
}

// Where the text after the '=' of a key line begins, when the line holds a key: blanks, a name
// (ASCII letters and digits), blanks, '='. The name is given lower-cased.
std::optional<std::size_t> KeyOfLine(std::span<const std::uint8_t> bytes, const TLine& line, std::string& name) {
    std::size_t at = line.Begin;
    while (at < line.End && IsBlank(bytes[at])) {
        ++at;
    }
    if (at == line.End || bytes[at] == '[' || bytes[at] == ';' || bytes[at] == '#') {
        return std::nullopt;
    }
    // Lines skipped above leave the caller's string as it was, so `name` means something only when
    // an offset is returned.
    name.clear();
    while (at < line.End && std::isalnum(bytes[at]) != 0) {
        name.push_back(static_cast<char>(std::tolower(bytes[at])));
        ++at;
    }
    while (at < line.End && IsBlank(bytes[at])) {
        ++at;
    }
    // The scan stops at the first byte that is neither letter nor digit, so "f1ct04 x=" is no key
    // line: after the blank stands 'x', not '='.
    if (name.empty() || at == line.End || bytes[at] != '=') {
        return std::nullopt;
    }
    return at + 1;
}

// The slot of a track key's lower-cased name ("f1ct04" gives 4), or 0.
int SlotOfKey(const std::string& name) {
    // Both digits are required: "f1ct4" is too short and gives 0, and "f1ct00" passes this test
    // but fails the range check below.
    if (name.size() != 6 || !name.starts_with("f1ct") || !std::isdigit(static_cast<unsigned char>(name[4])) ||
        !std::isdigit(static_cast<unsigned char>(name[5]))) {
        return 0;
    }
    const int slot = (name[4] - '0') * 10 + (name[5] - '0');
    return slot >= 1 && slot <= model::kSlotCount ? slot : 0;
}

// CatchTrackInfos' value as atoi reads it, or nullopt when no digit follows the blanks.
std::optional<bool> NumberSwitch(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end) {
    while (at < end && IsBlank(bytes[at])) {
        ++at;
    }
    if (at < end && (bytes[at] == '+' || bytes[at] == '-')) {
        ++at;
    }
    if (at == end || !std::isdigit(bytes[at])) {
        return std::nullopt;
    }
    // Noting whether a digit other than '0' occurs, instead of building the number, means a long
    // run of digits cannot overflow. "-007x" gives true, "+0" gives false.
    bool nonzero = false;
    for (; at < end && std::isdigit(bytes[at]); ++at) {
        nonzero = nonzero || bytes[at] != '0';
    }
    return nonzero;
}

std::string Text(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(begin), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// Records the problem twice, on the key, where TrackFileOf sees it and falls back to the default,
// and in the list shown to the user. Value and its offsets stay as read, so a writer can still
// replace the refused name in place. The slot must be in range, or at() throws.
void AddProblem(TGp2LapConfig& config, int slot, const std::string& problem) {
    const std::string text = std::string(kGp2LapConfigName) + ": " + problem + "; Circuiteer takes GP2Lap's default for the "
                             "slot, " + DefaultGp2LapTrackFile(slot) + ".";
    TGp2LapKey& key = config.Tracks.at(static_cast<std::size_t>(slot - 1));
    key.Problem = text;
    config.Problems.push_back(text);
}

// A value as Circuiteer takes it, or the problem with it.
std::optional<std::string> NameProblem(const std::string& key, const std::string& value) {
    // Length comes first, so an overlong value is reported by its size and not quoted in the
    // message.
    if (value.size() > kGp2LapMaxValue) {
        return key + " is " + std::to_string(value.size()) + " characters long, and GP2Lap takes values of at most " +
               std::to_string(kGp2LapMaxValue);
    }
    // An empty value is no problem: TrackFileOf gives the default file for it without a message.
    if (value.empty()) {
        return std::nullopt;
    }
    if (value.find('\0') != std::string::npos) {
        return key + " holds a zero byte, which no file name holds"; // nor would GP2Lap read past it
    }
    if (!io::IsSafeGameRelativeName(value)) {
        return key + " names " + value + ", which is not a file inside the game folder";
    }
    if (const std::optional<std::string> reserved = io::ReservedNameProblem(value)) {
        return key + " names " + value + ": " + *reserved;
    }
    return std::nullopt;
}

// The line end the file uses first, CR LF when it has none.
std::string LineEndOf(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (IsLineEnd(bytes[at])) {
            // Two neighbouring line end bytes count as one line end when they differ, so "\r\n" is
            // returned whole, while "\n\n" is a line end and an empty line and gives "\n".
            if (at + 1 < bytes.size() && IsLineEnd(bytes[at + 1]) && bytes[at + 1] != bytes[at]) {
                return Text(bytes, at, at + 2);
            }
            return Text(bytes, at, at + 1);
        }
    }
    return "\r\n";
}

// Folds an empty value and one that does not convert into nullopt, so the caller's value_or
// supplies the default for both.
std::optional<int> NumberOf(const std::string& value) {
    if (value.empty()) {
        return std::nullopt;
    }
    try {
        return io::StrToInt(value);
    } catch (const io::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

std::string Gp2LapKeyName(int slot) {
    char name[16];
    // Padding to two digits gives the six characters SlotOfKey looks for: slot 4 becomes "f1ct04".
    std::snprintf(name, sizeof name, "f1ct%02d", slot);
    return name;
}

std::string DefaultGp2LapTrackFile(int slot) { return "circuits\\" + Gp2LapKeyName(slot) + ".dat"; }

std::string TGp2LapConfig::TrackFileOf(int slot) const {
    const TGp2LapKey& key = Tracks.at(static_cast<std::size_t>(slot - 1));
    if (key.Set && !key.Value.empty() && key.Problem.empty()) {
        return key.Value;
    }
    return DefaultGp2LapTrackFile(slot);
}

bool TGp2LapConfig::Redirects(int slot, std::string_view gameFile) const {
    const std::string own = gameFile.empty() ? DefaultGp2LapTrackFile(slot) : std::string(gameFile);
    // The slot's effective name is compared, so a missing or refused key can still redirect: it
    // stands for the default file, which differs from `gameFile` when the game's own list names
    // another.
    return io::DosNameKey(TrackFileOf(slot)) != io::DosNameKey(own);
}

TGp2LapConfig ParseGp2LapConfig(std::span<const std::uint8_t> bytes) {
    TGp2LapConfig config;
    bool catchSeen = false;
    const std::vector<TLine> lines = SplitLines(bytes);
    std::string name;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const TLine& line = lines[n];
        const std::optional<std::size_t> valueAt = KeyOfLine(bytes, line, name);
        if (!valueAt) {
            continue;
        }
        if (name == kCatchTrackInfosKey) {
            if (!catchSeen) {
                catchSeen = true;
                // The first such line settles the switch even when it holds no number:
                // `CatchTrackInfos="0"` starts with a quote, so it counts as on, and a later line
                // with 0 is ignored.
                config.CatchTrackInfos = NumberSwitch(bytes, *valueAt, line.End).value_or(true);
            }
            continue;
        }
        const int slot = SlotOfKey(name);
        if (slot == 0) {
            continue;
        }
        TGp2LapKey& key = config.Tracks.at(static_cast<std::size_t>(slot - 1));
        if (key.Found) {
            continue; // the first line with the key wins
        }
        // Set before the quotes are looked for, so a first line without a value still shuts out
        // later lines with the same key. Found without Set is the state SetGp2LapTracks repairs on
        // that line.
        key.Found = true;
        key.Line = n;
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(line.Begin);
        const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(line.End);
        const auto first = std::find(begin, end, static_cast<std::uint8_t>('"'));
        if (first == end) {
            continue;
        }
        // Searches backwards from the line's end and stops short of the opening quote. base()
        // points one past the quote found, or at first + 1 when there is none, which is how a lone
        // quote is told from an empty value.
        const auto last = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(first + 1),
                                    static_cast<std::uint8_t>('"'));
        if (last.base() == first + 1) {
            continue; // a lone quote: no value
        }
        key.Set = true;
        // For `f1ct04="a.dat"` at the start of the file the quotes are at 7 and 13, so the value
        // is [8, 13), with both quotes outside it.
        key.ValueBegin = static_cast<std::size_t>(first + 1 - bytes.begin());
        key.ValueEnd = static_cast<std::size_t>(last.base() - 1 - bytes.begin());
        key.Value = Text(bytes, key.ValueBegin, key.ValueEnd);
        if (const std::optional<std::string> problem = NameProblem(Gp2LapKeyName(slot), key.Value)) {
            AddProblem(config, slot, *problem);
        }
    }
    return config;
}

std::optional<TGp2LapConfig> ReadGp2LapConfig(const std::string& gameDir, io::Bytes* bytes) {
    const io::GameFolder game(gameDir);
    const std::filesystem::path path = game.Resolve(kGp2LapConfigName);
    io::sys::TFileStatus named;
    // Looks at the directory entry itself, not at what a link leads to, so that the link test
    // below can see one. A missing file is an ordinary answer here; any other error is raised.
    if (const int error = io::sys::StatusOf(path, named, false); error != 0) {
        if (error == ENOENT) {
            return std::nullopt;
        }
        throw io::IoError::ForFile(error, path);
    }
    if (named.Kind == io::sys::TFileStatus::TKind::Link) {
        throw io::IoError(path.string() + " is a link; Circuiteer reads GP2Lap's track list only from a file of the "
                                          "game folder, never through a link.");
    }
    if (!named.IsFile()) {
        throw io::IoError(path.string() + " is not a regular file.");
    }
    if (named.Size > kGp2LapMaxConfigSize) {
        throw io::IoError(path.string() + " is " + std::to_string(named.Size) + " bytes long, more than the " +
                          std::to_string(kGp2LapMaxConfigSize) + " bytes Circuiteer reads of GP2Lap's track list.");
    }
    io::ByteFile file = io::ByteFile::Open(path, io::OpenMode::Read);
    io::sys::TFileStatus opened;
    // The checks above were made on a path, which may name another file by the time it is opened.
    // Comparing device and inode through the open descriptor ties them to the file actually read,
    // and the size is tested again because the same file may have grown.
    if (io::sys::StatusOf(file.Descriptor(), opened) != 0 || opened.Identity.Device != named.Identity.Device ||
        opened.Identity.Inode != named.Identity.Inode || file.Size() > kGp2LapMaxConfigSize) {
        throw io::IoError(path.string() + " was replaced while Circuiteer read it; try again.");
    }
    io::Bytes content = file.ReadAll();
    file.Close();

    TGp2LapConfig config = ParseGp2LapConfig(content);
    // Filled once the content has been read and parsed; when there is no file or an error is
    // raised, the caller's buffer is left untouched.
    if (bytes != nullptr) {
        *bytes = std::move(content);
    }
    // Where each name leads once links are followed: never outside the game, nor into the
    // backup folder by way of a link.
    for (int slot = 1; slot <= model::kSlotCount; ++slot) {
        const TGp2LapKey& key = config.Tracks.at(static_cast<std::size_t>(slot - 1));
        // Keys without a usable value already stand for the default, and skipping those with a
        // problem keeps it to one message per slot.
        if (!key.Set || key.Value.empty() || !key.Problem.empty()) {
            continue;
        }
        std::error_code ec;
        const std::filesystem::path real = io::RealPath(game.Resolve(key.Value), ec);
        // A path that cannot be resolved leaves `inside` empty, so it is refused just like one
        // that leads outside.
        const std::filesystem::path inside = ec ? std::filesystem::path() : io::RelativeInside(real, game.Root());
        if (inside.empty()) {
            AddProblem(config, slot, Gp2LapKeyName(slot) + " names " + key.Value + ", which leads outside the game folder");
        } else if (const std::optional<std::string> reserved = io::ReservedNameProblem(inside.generic_string())) {
            // The name's text passed this test while parsing; it is repeated on the resolved path
            // because a link can lead into a reserved place under a harmless name.
            AddProblem(config, slot, Gp2LapKeyName(slot) + " names " + key.Value + ", which leads to " +
                                         inside.generic_string() + ": " + *reserved);
        }
    }
    return config;
}

// Empty content passes both tests, so an empty file counts as changeable.
bool Gp2LapConfigChangeable(std::span<const std::uint8_t> content) {
    return static_cast<std::int64_t>(content.size()) <= kGp2LapMaxConfigSize &&
           std::find(content.begin(), content.end(), std::uint8_t{0}) == content.end();
}

TGp2LapRead ReadGp2Lap(const std::string& gameDir, io::Bytes* bytes) {
    TGp2LapRead read;
    try {
        read.Config = ReadGp2LapConfig(gameDir, bytes);
    } catch (const io::IoError& e) {
        // Config stays empty here too, so callers need Problem to tell a list that could not be
        // read from a game that has none.
        read.Problem = e.what();
    }
    return read;
}

TGp2LapLoads Gp2LapLoadsOf(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles) {
    TGp2LapLoads loads;
    const std::optional<TGp2LapConfig> config = ReadGp2LapConfig(gameDir);
    if (!config) {
        // Without a list the defaults stand: Found and CatchTrackInfos are false and no slot is
        // loaded from elsewhere.
        return loads;
    }
    loads.Found = true;
    loads.CatchTrackInfos = config->CatchTrackInfos;
    loads.Problems = config->Problems;
    for (int slot = 1; slot <= model::kSlotCount; ++slot) {
        if (config->Redirects(slot, gameFiles.at(static_cast<std::size_t>(slot - 1)))) {
            loads.Elsewhere.at(static_cast<std::size_t>(slot - 1)) = config->TrackFileOf(slot);
        }
    }
    return loads;
}

// All names are checked before any byte is changed, so a bad one raises with no partial result. An
// empty name is accepted and written as "", which reads back as the default file. The result is a
// new buffer; writing it to disk is left to the caller.
io::Bytes SetGp2LapTracks(std::span<const std::uint8_t> bytes, const std::vector<std::pair<int, std::string>>& names) {
    std::map<int, std::string> wanted;
    for (const auto& [slot, name] : names) {
        if (slot < 1 || slot > model::kSlotCount) {
            throw io::IoError("GP2Lap's track list has no slot " + std::to_string(slot) + " (its slots are 1 to 16)");
        }
        const std::string key = Gp2LapKeyName(slot);
        if (name.size() > kGp2LapMaxValue) {
            throw io::IoError(key + ": " + name + " is " + std::to_string(name.size()) +
                              " characters long, and GP2Lap takes values of at most " + std::to_string(kGp2LapMaxValue));
        }
        // The explicit length 4 keeps the zero byte in the set; without it the view would end
        // before that byte. A quote or line end inside a name would change where the value ends
        // when the file is read again.
        if (name.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string::npos) {
            throw io::IoError(key + ": " + name + " holds a '\"', a line end or a zero byte, which GP2Lap cannot take");
        }
        // When a slot is given more than once, the last name wins.
        wanted[slot] = name;
    }
    const TGp2LapConfig config = ParseGp2LapConfig(bytes);
    const std::vector<TLine> lines = SplitLines(bytes);
    // Replacements of [begin, end), applied from the back so the offsets hold.
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> edits;
    std::string appended;
    const std::string lineEnd = LineEndOf(bytes);
    std::string ignored;
    for (const auto& [slot, name] : wanted) {
        const TGp2LapKey& key = config.Tracks.at(static_cast<std::size_t>(slot - 1));
        if (key.Set) {
            edits.emplace_back(key.ValueBegin, key.ValueEnd, name);
        } else if (key.Found) {
            const TLine& line = lines.at(key.Line);
            // The dereference relies on Found: the parser sets it only for a line on which
            // KeyOfLine gave an offset, and the same bytes split into the same lines here.
            const std::size_t valueAt = *KeyOfLine(bytes, line, ignored);
            // Everything after the '=' is replaced, so `f1ct04=abc` becomes `f1ct04="name"` and
            // its line end stays.
            edits.emplace_back(valueAt, line.End, "\"" + name + "\"");
        } else {
            appended += Gp2LapKeyName(slot) + "=\"" + name + "\"" + lineEnd;
        }
    }
    // Each edit lies in its own line, so they cannot overlap. Going from the highest offset down
    // matters because a new name may differ in length: putting 9 bytes in place of 5 moves all
    // that follows by 4.
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    io::Bytes out(bytes.begin(), bytes.end());
    for (const auto& [begin, end, text] : edits) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(begin), out.begin() + static_cast<std::ptrdiff_t>(end));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(begin), text.begin(), text.end());
    }
    if (!appended.empty()) {
        // Without this the first added key would join an unfinished last line and not be found as
        // a key.
        if (!out.empty() && !IsLineEnd(out.back())) {
            out.insert(out.end(), lineEnd.begin(), lineEnd.end());
        }
        out.insert(out.end(), appended.begin(), appended.end());
    }
    return out;
}

std::optional<TCaughtTrackInfo> CatchTrackInfo(std::span<const std::uint8_t> head) {
    if (head.size() < kCatchTrackInfosHead) {
        return std::nullopt; // GP2Lap skips a shorter file
    }
    // GP2Lap reads the 2,000 bytes as text: a zero byte ends them.
    std::span<const std::uint8_t> text = head.first(kCatchTrackInfosHead);
    text = text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), std::uint8_t{0}) - text.begin()));
    std::size_t pos = 0;
    // The bytes up to the next '|' (passed), or to the end of the text.
    const auto next = [&text, &pos]() {
        const auto begin = text.begin() + static_cast<std::ptrdiff_t>(pos);
        const auto bar = std::find(begin, text.end(), static_cast<std::uint8_t>('|'));
        std::string part(begin, bar);
        pos = bar == text.end() ? text.size() : static_cast<std::size_t>(bar - text.begin()) + 1;
        return std::pair(std::move(part), bar != text.end());
    };
    if (text.empty() || text[0] != '#') {
        return std::nullopt;
    }
    pos = 1;
    const auto [first, barred] = next();
    // The '|' after the tag is required: "#GP2INFO" alone, with nothing following, is no block.
    if (!barred || io::AsciiLower(first) != "gp2info") {
        return std::nullopt;
    }
    std::map<std::string, std::string> values; // lower-cased tag: the first value given
    // Tested where a tag would start, so a '#' inside a value does not end the block.
    while (pos < text.size() && text[pos] != '#') {
        auto [tag, tagEnded] = next();
        if (!tagEnded) {
            break; // a tag without a value
        }
        auto [value, valueEnded] = next();
        // try_emplace leaves an existing entry alone, which makes the first value of a tag win. It
        // runs before the cut-off test, so a value ended by the text's end is still kept.
        values.try_emplace(io::AsciiLower(tag), std::move(value));
        if (!valueEnded) {
            break;
        }
    }
    TCaughtTrackInfo caught;
    const auto field = [&values](const char* tag) -> std::string {
        const auto it = values.find(tag);
        return it == values.end() ? std::string() : it->second;
    };
    caught.Name = field("name");
    caught.Country = field("country");
    caught.Laps = NumberOf(field("laps")).value_or(kGp2LapDefaultLaps);
    caught.LengthMeters = NumberOf(field("lengthmeters")).value_or(kGp2LapDefaultLengthMeters);
    // The product is taken in 64 bits, since an int would overflow above 654,321 metres. 4310
    // gives 14145; 20000 gives 65640, of which the low 16 bits are 104.
    caught.Length = model::Low16(static_cast<std::int64_t>(caught.LengthMeters) * 3282 / 1000);
    caught.Tyre = model::Low16(NumberOf(field("tyre")).value_or(kGp2LapDefaultTyre));
    return caught;
}

bool SameTrackFile(const std::string& gameDir, const std::string& a, const std::string& b) {
    try {
        // One error code per path, so the second lookup cannot overwrite a failure of the first.
        std::error_code one;
        std::error_code two;
        const std::filesystem::path first = io::RealPath(io::ResolveTrackFilePath(gameDir, a), one);
        const std::filesystem::path second = io::RealPath(io::ResolveTrackFilePath(gameDir, b), two);
        return !one && !two && first == second;
    } catch (const io::IoError&) {
        return false;
    }
}

} // namespace circuiteer::season
