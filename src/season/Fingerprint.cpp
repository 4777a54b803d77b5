#include "season/Fingerprint.h"

#include "gamestate/GameSettingsFile.h"
#include "gamestate/StateFile.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/NamesRegion.h"
#include "gp2exe/Recognition.h"
#include "gp2exe/SeasonYear.h"
#include "io/BlockReader.h"
#include "io/Bytes.h"
#include "io/Errors.h"
#include "io/System.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"
#include "season/Digest.h"
#include "season/ExportPlan.h"
#include "season/Gp2Lap.h"
#include "trackfile/TrackCopy.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace circuiteer::season {

namespace {

// ---- Reading the season ------------------------------------------------------------------

constexpr std::size_t kWholeEntry = std::numeric_limits<std::size_t>::max();
// The largest f1gstate.sav taken (the game's own is a few kilobytes).
constexpr std::int64_t kStateFileLimit = 1 << 20;

std::string Joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += (text.empty() ? "" : "\n") + problem;
    }
    return text;
}

// GP2.EXE of the game as it is now, or IoError naming it.
gp2exe::Gp2ExeImage LoadExe(const io::GameFolder& game) {
    std::vector<std::string> problems;
    std::optional<gp2exe::Gp2ExeImage> exe = gp2exe::Gp2ExeImage::Load(game, problems);
    if (!exe) {
        if (problems.size() == 1 && problems[0] == gp2exe::kGp2NotFound) {
            throw io::IoError("GP2.EXE not found in the game folder " + game.Dir());
        }
        throw io::IoError(Joined(problems));
    }
    return std::move(*exe);
}

// f1gstate.sav of the game, whole, or IoError naming it.
io::Bytes ReadStateFile(const io::GameFolder& game) {
    const std::filesystem::path path = game.Resolve(gamestate::StateFile::kName);
    if (!io::FileExists(path)) {
        throw io::IoError("F1GSTATE.SAV not found in the game folder " + game.Dir());
    }
    io::Bytes sav = io::ReadBoundedFile(path, kStateFileLimit, path.string());
    if (static_cast<std::int64_t>(sav.size()) < gamestate::StateFile::MinimumSize) {
        throw io::IoError(path.string() + " is " + std::to_string(sav.size()) +
                          " bytes long, too short for the game's settings (" +
                          std::to_string(gamestate::StateFile::MinimumSize) + " bytes at least)");
    }
    return sav;
}

// The sixteen entries of the track file list as the game reads them: each up to its zero
// byte, uncut. The five bytes before the list are zero in every known build; anything else
// means the list is not where the build keeps it.
std::array<std::string, model::kSlotCount> ReadTrackFileList(const gp2exe::Gp2ExeImage& exe) {
    const io::Bytes& content = exe.Content();
    const auto at = static_cast<std::size_t>(exe.Offsets().TrackFilesOffset);
    const std::string unreadable = exe.Path().string() + ": the track file list at offset " +
                                   std::to_string(at) + " cannot be read";
    if (at + 5 > content.size() ||
        std::any_of(content.begin() + static_cast<std::ptrdiff_t>(at),
                    content.begin() + static_cast<std::ptrdiff_t>(at + 5), [](std::uint8_t b) { return b != 0; })) {
        throw io::IoError(unreadable + " (it does not start with five zero bytes)");
    }
    std::array<std::string, model::kSlotCount> names;
    try {
        io::MemoryReader reader(content, at + 5);
        for (std::string& name : names) {
            name = io::ReadEntry(reader, kWholeEntry);
        }
    } catch (const io::IoError&) {
        throw io::IoError(unreadable + " (it runs off the end of the file)");
    }
    return names;
}

// Names, laps, lengths, tyre wear and settings from the contents of GP2.EXE and f1gstate.sav.
void ReadTables(const gp2exe::Gp2ExeImage& exe, const io::Bytes& sav, TSeason& season) {
    const io::Bytes& content = exe.Content();
    const gp2exe::TGp2Offsets& offsets = exe.Offsets();
    try {
        io::MemoryReader names(content, static_cast<std::size_t>(offsets.NamesOffset));
        for (int list = 0; list < kSeasonNameLists; ++list) {
            for (TSeasonSlot& slot : season.Slots) {
                slot.Names[static_cast<std::size_t>(list)] = io::ReadEntry(names, kWholeEntry);
            }
            if (list + 1 < kSeasonNameLists) {
                names.Skip(gp2exe::kGapAfterList);
            }
        }
    } catch (const io::IoError&) {
        throw io::IoError(exe.Path().string() + ": the names region at offset " +
                          std::to_string(offsets.NamesOffset) + " runs off the end of the file");
    }
    const auto inside = [&content](std::int64_t at, std::size_t size) {
        return at >= 0 && static_cast<std::uint64_t>(at) + size <= content.size();
    };
    const std::int64_t records = gp2exe::LengthRecordOffset(offsets, 1);
    if (!inside(offsets.LapsOffset, model::kSlotCount) ||
        !inside(records, model::kSlotCount * gp2exe::kLengthRecordSize) ||
        !inside(gp2exe::kTyreWearOffset, 2 * model::kSlotCount)) {
        throw io::IoError(exe.Path().string() + " is too short for the tables of its build");
    }
    for (int n = 1; n <= model::kSlotCount; ++n) {
        TSeasonSlot& slot = season.Slot(n);
        slot.Laps = content[static_cast<std::size_t>(offsets.LapsOffset + n - 1)];
        const auto record = static_cast<std::size_t>(gp2exe::LengthRecordOffset(offsets, n));
        slot.Length = io::GetU16(content, record);
        slot.RecordLaps = content[record + 2];
        slot.TyreWear = io::GetU16(content, static_cast<std::size_t>(gp2exe::kTyreWearOffset + 2 * (n - 1)));
    }
    const model::TGameSettings settings = gamestate::SettingsFromFiles(content, sav);
    std::string year;
    try {
        year = gp2exe::ReadSeasonYear(std::span<const std::uint8_t>(content), offsets);
    } catch (const io::IoError&) {
        throw io::IoError(exe.Path().string() + " is too short for the season year of its build");
    }
    season.Settings = {settings.FuelQual, settings.FuelPrac, settings.QuickRaceLength, settings.MultiplayerTurns, year};
}

// The content planned for a game file by an export not yet written, or nullptr.
using PlannedContent = std::function<const io::Bytes*(const std::string& name)>;

// A slot's track file `name` read as the game finds it, into the slot's fields. With
// `confined`, a file whose real path lies outside the game folder is not read (gp2lap.cfg's
// names are the player's text, not the game's own list).
void ReadSlotTrack(const io::GameFolder& game, const std::string& name, const PlannedContent& planned, bool confined,
                   TSeasonSlot& slot) {
    slot.TrackFound = false;
    slot.Track.clear();
    if (name.empty()) {
        slot.TrackProblem = "the game's track file list names no file for this slot";
        return;
    }
    if (!io::IsSafeGameRelativeName(name)) {
        slot.TrackProblem = "'" + name + "' is not a file name inside the game folder";
        return;
    }
    if (const io::Bytes* content = planned ? planned(name) : nullptr) {
        slot.Track = *content;
        slot.TrackFound = true;
        slot.TrackProblem.clear();
        return;
    }
    const std::filesystem::path path = game.Resolve(name);
    if (confined) {
        std::error_code ec;
        const std::filesystem::path real = io::RealPath(path, ec);
        const std::filesystem::path inside = ec ? std::filesystem::path() : io::RelativeInside(real, game.Root());
        if (inside.empty()) {
            slot.TrackProblem = name + " leads outside the game folder";
            return;
        }
        if (const std::optional<std::string> reserved = io::ReservedNameProblem(inside.generic_string())) {
            slot.TrackProblem = name + " leads to " + inside.generic_string() + ": " + *reserved;
            return;
        }
    }
    io::sys::TFileStatus st;
    if (io::sys::StatusOf(path, st) != 0) {
        slot.TrackProblem = name + " not found";
        return;
    }
    if (!st.IsFile()) {
        slot.TrackProblem = path.string() + " is not a regular file";
        return;
    }
    slot.Track = io::ReadBoundedFile(path, io::kMaxWholeFileSize, path.string());
    slot.TrackFound = true;
    slot.TrackProblem.clear();
}

// Each slot's track file: the file its list entry names, where the game finds it.
void ReadTracks(const io::GameFolder& game, const std::array<std::string, model::kSlotCount>& list,
                const PlannedContent& planned, TSeason& season) {
    for (int n = 1; n <= model::kSlotCount; ++n) {
        TSeasonSlot& slot = season.Slot(n);
        slot.TrackFileName = list.at(static_cast<std::size_t>(n - 1));
        ReadSlotTrack(game, slot.TrackFileName, planned, false, slot);
    }
}

// The season as GP2Lap makes the game run it (see the header): its files in place of the
// list's, then, with CatchTrackInfos, the values of each slot's info block.
void FollowGp2Lap(const io::GameFolder& game, const TGp2LapConfig& config, const PlannedContent& planned,
                  TSeason& season) {
    season.Gp2Lap = true;
    season.CatchTrackInfos = config.CatchTrackInfos;
    season.Gp2LapProblems = config.Problems;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        TSeasonSlot& slot = season.Slot(n);
        if (config.Redirects(n, slot.TrackFileName)) {
            slot.Gp2LapTrackFile = config.TrackFileOf(n);
            ReadSlotTrack(game, slot.Gp2LapTrackFile, planned, true, slot);
        }
        if (!config.CatchTrackInfos || !slot.TrackFound) {
            continue;
        }
        const std::optional<TCaughtTrackInfo> caught = CatchTrackInfo(slot.Track);
        if (!caught) {
            continue;
        }
        slot.InfoCaught = true;
        // GP2Lap's names go where the game takes them as text: up to a zero byte.
        const auto text = [](const std::string& value) { return value.substr(0, value.find('\0')); };
        if (!caught->Name.empty()) {
            slot.Names[0] = text(caught->Name);
        }
        if (!caught->Country.empty()) {
            for (std::size_t list = 1; list <= 4; ++list) {
                slot.Names[list] = text(caught->Country);
            }
        }
        slot.Laps = model::Low8(caught->Laps);
        slot.Length = caught->Length;
        slot.TyreWear = caught->Tyre;
    }
}

// ---- The codes ---------------------------------------------------------------------------
//
// The canonical form fed to SHA-256 is a sequence of fields, each its length as four bytes
// (least significant first) followed by its bytes. Numbers are fields of their bytes, least
// significant first (one byte for laps and settings, two for lengths and tyre wear).
//
//   slot digest:   "GP2FP2 slot", found (1 or 0), the track file's bytes (none when not
//                  found), the eight names, laps, record laps, length, tyre wear, the track
//                  file list entry upper-cased
//   table digest:  "GP2FP2 " + the table's key, then the table's fields of slots 1 to 16 in
//                  the order above (settings: FuelQual as shown, FuelPrac, QuickRaceLength,
//                  MultiplayerTurns, the season year's four bytes)
//   season digest: "GP2FP2 season", the sixteen slot digests, the six table digests
//
// A code is the digest's leading bits, five to a code letter, most significant first:
// twelve letters for the season, four for a slot or a table. Neither the game folder nor the
// case of its file names nor bytes the game does not read enter any of them.
//
// Settings: FuelQual, FuelPrac, QuickRaceLength and MultiplayerTurns shape the sessions both
// ends of a link race run (fuel loads, race distance, turns), and the season year the
// opposition's level, so they must agree. The aid
// masks are each player's own choice. FuelLoadPatch ("Show CCs fuel load") only changes what
// the screen shows, and RecordsPatchA/B ("Always save track records") only what a player's
// own game saves to disk: neither changes the race, so players may differ in them.

class Canonical {
public:
    explicit Canonical(std::string_view tag) { Field(std::string(kFingerprintPrefix) + " " + std::string(tag)); }

    void Field(std::span<const std::uint8_t> bytes) {
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const std::uint8_t length[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                        static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
        sha_.Add(length);
        sha_.Add(bytes);
    }
    void Field(std::string_view text) {
        Field(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    void U8(std::uint8_t value) { Field(std::span<const std::uint8_t>(&value, 1)); }
    void U16(std::uint16_t value) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
        Field(bytes);
    }
    TSha256 Finish() { return sha_.Finish(); }

private:
    Sha256 sha_;
};

// DOS compares file names without regard to case: the list's entries are taken upper-cased.
std::string DosName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return name;
}

void AddTableFields(Canonical& out, SeasonTable table, const TSeasonSlot& slot) {
    switch (table) {
    case SeasonTable::Names:
        for (const std::string& name : slot.Names) {
            out.Field(name);
        }
        break;
    case SeasonTable::Laps:
        out.U8(slot.Laps);
        out.U8(slot.RecordLaps);
        break;
    case SeasonTable::Lengths:
        out.U16(slot.Length);
        break;
    case SeasonTable::TyreWear:
        out.U16(slot.TyreWear);
        break;
    case SeasonTable::TrackFiles:
        // GP2Lap's name as DOS reads it ("/" and "\\" alike); GP2.EXE's entry as before.
        out.Field(slot.Gp2LapTrackFile.empty() ? DosName(slot.TrackFileName) : io::DosNameKey(slot.Gp2LapTrackFile));
        break;
    case SeasonTable::Settings:
        break;
    }
}

constexpr std::array<SeasonTable, kSeasonTables> kTables = {SeasonTable::Names, SeasonTable::Laps,
                                                           SeasonTable::Lengths, SeasonTable::TyreWear,
                                                           SeasonTable::TrackFiles, SeasonTable::Settings};

TSha256 SlotDigest(const TSeasonSlot& slot) {
    Canonical out("slot");
    out.U8(slot.TrackFound ? 1 : 0);
    out.Field(slot.TrackFound ? std::span<const std::uint8_t>(slot.Track) : std::span<const std::uint8_t>());
    for (const SeasonTable table : kTables) {
        AddTableFields(out, table, slot);
    }
    return out.Finish();
}

TSha256 TableDigest(const TSeason& season, SeasonTable table) {
    Canonical out(TableKey(table));
    if (table == SeasonTable::Settings) {
        out.U8(season.Settings.FuelQual);
        out.U8(season.Settings.FuelPrac);
        out.U8(season.Settings.QuickRaceLength);
        out.U8(season.Settings.MultiplayerTurns);
        out.Field(season.Settings.Year);
    }
    for (const TSeasonSlot& slot : season.Slots) {
        AddTableFields(out, table, slot);
    }
    return out.Finish();
}

std::string CodeOf(const TSha256& digest, std::size_t letters) {
    std::string code;
    for (std::size_t k = 0; k < letters; ++k) {
        unsigned value = 0;
        for (std::size_t bit = 5 * k; bit < 5 * k + 5; ++bit) {
            value = (value << 1) | ((digest[bit / 8] >> (7 - bit % 8)) & 1u);
        }
        code.push_back(kCodeLetters[value]);
    }
    return code;
}

constexpr std::size_t kMainLetters = 12;
constexpr std::size_t kPartLetters = 4;

// ---- Reading another player's text -------------------------------------------------------

std::string Upper(std::string_view text) { return DosName(std::string(text)); }

// A piece of the player's text for a message, not too long to read. A control character is
// shown as \xNN, never passed on: a pasted escape sequence must not reach the terminal.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 24;
    std::string shown;
    for (const char c : text.substr(0, kShown)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
        } else {
            shown += c;
        }
    }
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (at < text.size()) {
        while (at < text.size() && blank(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !blank(text[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(text.substr(start, at - start));
        }
    }
    return words;
}

// The code letters of `given` (upper-cased) or a message naming `what`: "slot 7's code".
std::optional<std::string> ReadCode(std::string_view given, std::size_t letters, const std::string& what,
                                    std::string& error) {
    const std::string code = Upper(given);
    for (const char c : code) {
        if (kCodeLetters.find(c) == std::string_view::npos) {
            error = what + " " + Quoted(given) + " holds a character that is no code letter (" + Quoted(std::string_view(&c, 1)) +
                    "; the code letters are " + std::string(kCodeLetters) + ")";
            return std::nullopt;
        }
    }
    if (code.size() != letters) {
        error = what + " " + Quoted(given) + " is " + std::to_string(code.size()) + " code letters long, not " +
                std::to_string(letters);
        return std::nullopt;
    }
    return code;
}

} // namespace

std::string_view TableKey(SeasonTable table) {
    switch (table) {
    case SeasonTable::Names:
        return "names";
    case SeasonTable::Laps:
        return "laps";
    case SeasonTable::Lengths:
        return "lengths";
    case SeasonTable::TyreWear:
        return "tyrewear";
    case SeasonTable::TrackFiles:
        return "trackfiles";
    case SeasonTable::Settings:
        return "settings";
    }
    return "";
}

std::string_view TableTitle(SeasonTable table) {
    switch (table) {
    case SeasonTable::Names:
        return "names table";
    case SeasonTable::Laps:
        return "laps table";
    case SeasonTable::Lengths:
        return "lengths table";
    case SeasonTable::TyreWear:
        return "tyre wear table";
    case SeasonTable::TrackFiles:
        return "track file list";
    case SeasonTable::Settings:
        return "settings table";
    }
    return "";
}

TSeason ReadInstalledSeason(const std::string& gameDir) {
    const io::GameFolder game(gameDir);
    const gp2exe::Gp2ExeImage exe = LoadExe(game);
    const io::Bytes sav = ReadStateFile(game);
    TSeason season;
    ReadTables(exe, sav, season);
    ReadTracks(game, ReadTrackFileList(exe), {}, season);
    if (const std::optional<TGp2LapConfig> gp2lap = ReadGp2LapConfig(gameDir)) {
        FollowGp2Lap(game, *gp2lap, {}, season);
    }
    return season;
}

TSeason SeasonOfSet(const std::string& gameDir, const model::TrackSet& set, const model::TGameSettings& settings) {
    const io::GameFolder game(gameDir);
    // Export All's own plan, from the game's track file list as the export reads it.
    gp2exe::Gp2TrackFileList exportList;
    {
        const gp2exe::Gp2ExeImage exe = LoadExe(game);
        gp2exe::ReadGp2TrackFiles(gameDir, exe.Offsets(), exportList);
    }
    std::vector<std::string> problems;
    io::GameChanges changes(game);
    model::TGameSettings written = settings;
    TSeasonExportPlan plan = PlanSeasonExport(game, exportList, set, written, true, changes, problems);
    if (!problems.empty()) {
        throw io::IoError("Export All of this TrackSet would be refused:\n" + Joined(problems));
    }

    // The season as the planned files hold it.
    gp2exe::Gp2ExeImage& exe = *plan.Exe;
    exe.Content() = *changes.Planned(exe.Path());
    TSeason season;
    ReadTables(exe, *changes.Planned(plan.Sav->Path), season);
    const PlannedContent planned = [&game, &changes](const std::string& name) -> const io::Bytes* {
        try {
            return changes.Planned(game.ResolveForWrite(name));
        } catch (const io::IoError&) {
            return nullptr; // no copy goes there: the export would have refused one
        }
    };
    ReadTracks(game, ReadTrackFileList(exe), planned, season);
    // The season export plans no change of gp2lap.cfg (only Export All's answer to its question
    // does): GP2Lap's list as it is decides what the game runs of the planned files.
    if (const std::optional<TGp2LapConfig> gp2lap = ReadGp2LapConfig(gameDir)) {
        FollowGp2Lap(game, *gp2lap, planned, season);
    }
    return season;
}

TFingerprint Fingerprint(const TSeason& season) {
    TFingerprint fp;
    Canonical whole("season");
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const TSha256 digest = SlotDigest(season.Slot(n));
        whole.Field(digest);
        fp.SlotCodes.at(static_cast<std::size_t>(n - 1)) = CodeOf(digest, kPartLetters);
    }
    for (std::size_t t = 0; t < kTables.size(); ++t) {
        const TSha256 digest = TableDigest(season, kTables[t]);
        whole.Field(digest);
        fp.TableCodes.at(t) = CodeOf(digest, kPartLetters);
    }
    const std::string code = CodeOf(whole.Finish(), kMainLetters);
    fp.Code = code.substr(0, 4) + "-" + code.substr(4, 4) + "-" + code.substr(8, 4);

    fp.Full = std::string(kFingerprintPrefix) + " " + fp.Code;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        fp.Full += " s" + std::to_string(n) + "=" + fp.SlotCodes.at(static_cast<std::size_t>(n - 1));
    }
    for (std::size_t t = 0; t < kTables.size(); ++t) {
        fp.Full += " " + std::string(TableKey(kTables[t])) + "=" + fp.TableCodes.at(t);
    }
    return fp;
}

TFingerprintComparison CompareFingerprint(const TFingerprint& mine, std::string_view fullText) {
    TFingerprintComparison result;
    const std::vector<std::string_view> words = Words(fullText);
    if (words.empty() || Upper(words[0]) != kFingerprintPrefix) {
        if (!words.empty() && Upper(words[0]) == kEarlierFingerprintPrefix) {
            result.ParseError = "the text is a fingerprint of an earlier Circuiteer (" + Quoted(words[0]) +
                                "), which leaves the season year out; ask for the line this version prints (" +
                                std::string(kFingerprintPrefix) + ")";
        } else if (!words.empty() && Upper(words[0]).starts_with("GP2FP")) {
            result.ParseError = "the text is a fingerprint of another kind (" + Quoted(words[0]) + "); this "
                                "Circuiteer reads " + std::string(kFingerprintPrefix);
        } else {
            result.ParseError = "the text does not start with " + std::string(kFingerprintPrefix);
        }
        return result;
    }
    if (words.size() < 2 || words[1].find('=') != std::string_view::npos) {
        result.ParseError = "the main code (XXXX-XXXX-XXXX after " + std::string(kFingerprintPrefix) + ") is missing";
        return result;
    }
    std::string given(words[1]);
    std::string undashed;
    std::copy_if(given.begin(), given.end(), std::back_inserter(undashed), [](char c) { return c != '-'; });
    const std::optional<std::string> theirCode = ReadCode(undashed, kMainLetters, "the main code", result.ParseError);
    if (!theirCode) {
        // Name the code as it was given, dashes and all.
        const std::string shownUndashed = Quoted(undashed);
        if (const std::size_t at = result.ParseError.find(shownUndashed); at != std::string::npos) {
            result.ParseError.replace(at, shownUndashed.size(), Quoted(given));
        }
        return result;
    }

    std::array<std::optional<std::string>, model::kSlotCount> slots;
    std::array<std::optional<std::string>, kSeasonTables> tables;
    for (std::size_t w = 2; w < words.size(); ++w) {
        const std::string_view word = words[w];
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) {
            result.ParseError = Quoted(word) + " is no part of a fingerprint (each part after the main code "
                                "reads KEY=CODE, as s7=ABCD or laps=ABCD)";
            return result;
        }
        const std::string key = Upper(word.substr(0, equals));
        const std::string_view value = word.substr(equals + 1);
        std::optional<std::string>* slotOrTable = nullptr;
        std::string what;
        if (key.size() >= 2 && key.size() <= 3 && key[0] == 'S' &&
            std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; }) && key[1] != '0') {
            const int n = std::stoi(key.substr(1));
            if (n >= 1 && n <= model::kSlotCount) {
                slotOrTable = &slots.at(static_cast<std::size_t>(n - 1));
                what = "slot " + std::to_string(n);
            }
        }
        for (std::size_t t = 0; t < kTables.size() && slotOrTable == nullptr; ++t) {
            if (key == Upper(TableKey(kTables[t]))) {
                slotOrTable = &tables.at(t);
                what = "the " + std::string(TableTitle(kTables[t]));
            }
        }
        if (slotOrTable == nullptr) {
            result.ParseError = Quoted(word) + " names no slot (s1 to s16) and no table of a fingerprint";
            return result;
        }
        if (slotOrTable->has_value()) {
            result.ParseError = what + " is given twice";
            return result;
        }
        const std::optional<std::string> code = ReadCode(value, kPartLetters, what + "'s code", result.ParseError);
        if (!code) {
            return result;
        }
        *slotOrTable = code;
    }

    std::vector<std::string> missing;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (!slots[k]) {
            missing.push_back("slot " + std::to_string(k + 1) + " is missing");
        }
    }
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!tables[t]) {
            missing.push_back("the " + std::string(TableTitle(kTables[t])) + " is missing");
        }
    }
    if (!missing.empty()) {
        for (const std::string& m : missing) {
            result.ParseError += (result.ParseError.empty() ? "" : "; ") + m;
        }
        return result;
    }

    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (*slots[k] != mine.SlotCodes[k]) {
            result.Differences.push_back("slot " + std::to_string(k + 1));
        }
    }
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (*tables[t] != mine.TableCodes[t]) {
            result.Differences.push_back(std::string(TableTitle(kTables[t])));
        }
    }
    std::string myCode;
    std::copy_if(mine.Code.begin(), mine.Code.end(), std::back_inserter(myCode), [](char c) { return c != '-'; });
    if (result.Differences.empty() && *theirCode != myCode) {
        // Each part's code is short, so two different parts may still share one; the main
        // code is long enough to tell.
        result.Differences.push_back("the season as a whole (its main code differs, though no slot or table "
                                     "code does)");
    }
    return result;
}

} // namespace circuiteer::season
