#include "gp2exe/Gp2Data.h"

#include "gp2exe/NamesRegion.h"
#include "gp2exe/Recognition.h"
#include "io/BlockReader.h"
#include "io/Bytes.h"
#include "io/Errors.h"
#include "io/System.h"
#include "io/GamePath.h"

#include <optional>

namespace circuiteer::gp2exe {

namespace {

constexpr std::size_t kNameMax = 25;

// One entry of the names region, folded and cut to 25 characters.
template <typename Reader> std::string ReadName(Reader& reader) {
    return io::ReadEntry(reader, kNameMax, &FoldDosLetter);
}

std::string TrimTrailingSpaces(std::string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// A text of spaces only has no first other character and gives an empty string; substr with npos
// would throw.
std::string TrimLeadingSpaces(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// The eight lists of the names region into the slots' names.
template <typename Reader> void ReadNames(Reader& names, model::TrackSet& set) {
    // An entry carries no slot number: its place in the list alone says whose name it is, so one
    // entry too many or too few moves every later name to a wrong slot.
    for (model::TTrackSlot& slot : set.Slots) {
        slot.SetCircuit(ReadName(names));
    }
    names.Skip(kGapAfterList);
    // Each pass overwrites the country of the pass before. The first three lists still have to be
    // read, because their entries differ in length and only reading them brings the reader to the
    // fourth.
    for (int pass = 0; pass < 4; ++pass) { // the fourth country list is the one kept
        for (model::TTrackSlot& slot : set.Slots) {
            slot.SetCountry(ReadName(names));
        }
        names.Skip(kGapAfterList);
    }
    for (model::TTrackSlot& slot : set.Slots) {
        slot.SetCountryCopy(ReadName(names));
    }
    names.Skip(kGapAfterList);

    // Adjective list A: "Brazilian " (trailing spaces go); an empty entry sends the slot to
    // list B, whose entries are " San Marino" (leading spaces go).
    std::array<bool, model::kSlotCount> fromListB{};
    bool anyFromListB = false;
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        const std::string entry = ReadName(names);
        // Tested before trimming: an entry made of spaces is not empty, so its slot does not turn
        // to list B.
        fromListB[k] = entry.empty();
        anyFromListB = anyFromListB || entry.empty();
        set.Slots[k].SetAdjective(TrimTrailingSpaces(entry));
    }
    // List B is the last thing read, so when no slot needs it the reader can stop after list A.
    if (anyFromListB) {
        names.Skip(kGapAfterList);
        for (std::size_t k = 0; k < set.Slots.size(); ++k) {
            model::TTrackSlot& slot = set.Slots[k];
            if (fromListB[k]) {
                slot.SetAdjective(ReadName(names));
            } else {
                // A slot named by list A is taken to have an empty entry in list B, which is just
                // its ending byte. Passing that one byte puts the reader at the next slot's entry.
                names.Skip(1);
            }
            slot.SetAdjective(TrimLeadingSpaces(slot.Adjective.Str()));
        }
    }
}

// Laps, lengths and tyre wear from the three tables.
void ReadTables(std::span<const std::uint8_t> laps, std::span<const std::uint8_t> records,
                std::span<const std::uint8_t> tyres, model::TrackSet& set) {
    // The tables count from 0, so slot 3 (k = 2) has its laps at byte 2 and its tyre wear at bytes
    // 4 and 5. In a length record the length takes bytes 0 and 1 and the lap count byte 2. The
    // spans must already cover sixteen slots, as nothing is checked here.
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        model::TTrackSlot& slot = set.Slots[k];
        slot.Laps = laps[k];
        const std::size_t record = k * kLengthRecordSize;
        slot.Length = io::GetU16(records, record);
        slot.Laps = records[record + 2]; // the length record's count wins
        slot.TyreWear = io::GetU16(tyres, 2 * k);
    }
}

// A table region of at least `size` bytes, or the error a read past the file's end raises.
void RequireTable(std::span<const std::uint8_t> table, std::size_t size) {
    if (table.size() < size) {
        throw io::IoError::ReadBeyondEnd();
    }
}

void DecodeTables(const TGp2DataRegions& regions, model::TrackSet& set) {
    RequireTable(regions.Laps, 16);
    RequireTable(regions.LengthRecords, 16 * kLengthRecordSize);
    RequireTable(regions.TyreWear, 32);
    ReadTables(regions.Laps, regions.LengthRecords, regions.TyreWear, set);
}

bool Inside(std::uint64_t fileSize, std::int64_t at, std::size_t size) {
    return at >= 0 && static_cast<std::uint64_t>(at) + size <= fileSize;
}

// Whether the three tables of the build lie inside a GP2.EXE of `fileSize` bytes.
bool TablesInside(std::uint64_t fileSize, const gp2exe::TGp2Offsets& offsets) {
    return Inside(fileSize, offsets.LapsOffset, 16) &&
           Inside(fileSize, LengthRecordOffset(offsets, 1), 16 * kLengthRecordSize) &&
           Inside(fileSize, kTyreWearOffset, 32);
}

// The slots as GP2.EXE content holds them (for describing a change).
std::optional<model::TrackSet> DecodeContent(const gp2exe::TGp2Offsets& offsets, const io::Bytes& exe) {
    if (!TablesInside(exe.size(), offsets)) {
        return std::nullopt;
    }
    model::TrackSet set;
    try {
        io::MemoryReader names(exe, static_cast<std::size_t>(offsets.NamesOffset));
        ReadNames(names, set);
    } catch (const io::IoError&) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> all(exe);
    ReadTables(all.subspan(static_cast<std::size_t>(offsets.LapsOffset), 16),
               all.subspan(static_cast<std::size_t>(LengthRecordOffset(offsets, 1)), 16 * kLengthRecordSize),
               all.subspan(kTyreWearOffset, 32), set);
    return set;
}

// Turns a failed measurement into 0, so that in NamesRoom the larger of two measures is the one
// that succeeded.
std::size_t MeasureOrZero(std::span<const std::uint8_t> exe, std::size_t namesOffset) {
    try {
        return MeasureNamesRegion(exe, namesOffset);
    } catch (const io::IoError&) {
        return 0; // a region that runs off the file has no room we can trust
    }
}

// The names region of a build's GP2.EXE is about 1.2 KB; a block this large holds any we
// would trust.
constexpr std::size_t kNamesBlock = 64 * 1024;

// The room of the names region of GP2.EXE `file` of the build `offsets`, measured on the block
// from its names offset on (kNamesBlock holds the rest of the file of every known build); 0
// when the walk runs off the block. Raises IoError when the block cannot be read.
std::size_t NamesRoomOfFile(const io::ByteFile& file, const gp2exe::TGp2Offsets& offsets) {
    if (offsets.NamesOffset >= file.Size()) {
        return 0;
    }
    return MeasureOrZero(file.Read(offsets.NamesOffset, static_cast<std::size_t>(std::min<std::int64_t>(
                                                              kNamesBlock, file.Size() - offsets.NamesOffset))),
                         0);
}

// The room of the untouched GP2.EXE in the backup folder: only a backup of the same size
// (`size`) counts, and one that cannot be read counts as none (0).
std::size_t NamesRoomOfBackup(const io::GameFolder& game, const std::filesystem::path& exePath,
                              const gp2exe::TGp2Offsets& offsets, std::int64_t size) {
    try {
        const io::ByteFile backup = io::ByteFile::Open(game.BackupPathOf(exePath), io::OpenMode::Read);
        return backup.Size() == size ? NamesRoomOfFile(backup, offsets) : 0;
    } catch (const io::IoError&) {
        return 0; // no backup, or none to read
    }
}

// GP2.EXE of a game opened for reading, with the offsets of its build and its real path.
struct TKnownExe {
    std::filesystem::path Path;
    gp2exe::TGp2Offsets Offsets;
    io::ByteFile File;
};

// GP2.EXE of `game`, when it is a recognised build; nullopt after adding the reasons to
// `problems` (see Gp2ExeImage::Load).
std::optional<TKnownExe> OpenKnownExe(const io::GameFolder& game, std::vector<std::string>& problems) {
    try {
        const std::filesystem::path resolved = game.Resolve(kGp2ExeName);
        if (!io::FileExists(resolved)) {
            problems.push_back(kGp2NotFound);
            return std::nullopt;
        }
        std::filesystem::path path = game.ResolveForWrite(kGp2ExeName);
        io::ByteFile file = io::ByteFile::Open(path, io::OpenMode::Read);
        const std::optional<gp2exe::TGp2Offsets> offsets = RecogniseGp2Exe(file);
        if (!offsets) {
            problems.push_back("GP2.EXE (" + std::to_string(file.Size()) +
                               " bytes) is not a version Circuiteer knows: its size matches no "
                               "known build, so the places of its tables are unknown.");
            return std::nullopt;
        }
        return TKnownExe{std::move(path), *offsets, std::move(file)};
    } catch (const io::IoError& e) {
        problems.push_back(e.what());
        return std::nullopt;
    }
}

// CheckGp2Data's findings for `set`, in a GP2.EXE of `fileSize` bytes whose names have `room`.
std::vector<std::string> DataProblems(const model::TrackSet& set, std::size_t room, std::uint64_t fileSize,
                                      const gp2exe::TGp2Offsets& offsets) {
    std::vector<std::string> problems;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& slot = set.Slot(n);
        const std::pair<const char*, std::string> names[] = {
            {"circuit", slot.Circuit.Str()},
            {"country", slot.Country.Str()},
            {"country copy", slot.CountryCopy.Str()},
            {"adjective", slot.Adjective.Str()}};
        for (const auto& [what, name] : names) {
            if (name.find('\0') != std::string::npos) {
                problems.push_back("Slot " + std::to_string(n) + ": the " + what + " name holds a "
                                   "zero byte, which would end it early in GP2.EXE and shift "
                                   "every name after it.");
            }
        }
    }

    const std::size_t needed = NamesNeeded(set);
    if (needed > room) {
        problems.push_back("The names do not fit into GP2.EXE: they need " + std::to_string(needed) +
                           " bytes, " + std::to_string(needed - room) +
                           " more than the game's names region holds (" + std::to_string(room) +
                           " bytes)." + model::kLineBreak + "Shorten some circuit, country or "
                           "adjective names.");
    }
    if (!TablesInside(fileSize, offsets)) {
        problems.push_back("GP2.EXE is too short for the tables of its build.");
    }
    return problems;
}

} // namespace

// Replaces an accented letter of the DOS character set by one plain letter and passes every other
// byte through, so a name keeps its length (0xE1 gives a single "s"). The accent cannot be
// recovered from the result. DecodeContent folds both contents it compares, so 0x82 turned into
// "e" does not show as a change.
std::uint8_t FoldDosLetter(std::uint8_t b) {
    switch (b) {
    case 0x82:
    case 0x89:
        return 'e';
    case 0x84:
        return 'a';
    case 0x8B:
    case 0xA1:
        return 'i';
    case 0x94:
    case 0xA2:
        return 'o';
    case 0xA4:
        return 'n';
    case 0xE1:
        return 's';
    default:
        return b;
    }
}

bool ImportGp2Data(const std::string& gameDir, model::TrackSet& set, model::Messages& messages) {
    std::optional<io::ByteFile> exe;
    try {
        exe.emplace(io::ByteFile::Open(io::ResolveGamePath(gameDir, kGp2ExeName), io::OpenMode::Read));
    } catch (const io::IoError&) {
        messages.Error(kGp2NotFound);
        return false;
    }
    const std::optional<gp2exe::TGp2Offsets> offsets = RecogniseGp2Exe(*exe);
    if (!offsets) {
        messages.Error(kUnknownBuildMessage);
        return false;
    }
    // The names region: the file from the names offset on, in one block (kNamesBlock holds the
    // rest of the file of every known build); a walk that runs off its end raises its error.
    const std::int64_t left = exe->Size() - offsets->NamesOffset;
    if (left <= 0) {
        throw io::IoError::ReadBeyondEnd();
    }
    const io::Bytes names =
        exe->Read(offsets->NamesOffset, static_cast<std::size_t>(std::min<std::int64_t>(left, kNamesBlock)));
    DecodeGp2Names(names, set);
    const io::Bytes laps = exe->Read(offsets->LapsOffset, 16);
    const io::Bytes records = exe->Read(LengthRecordOffset(*offsets, 1), 16 * kLengthRecordSize);
    const io::Bytes tyres = exe->Read(kTyreWearOffset, 32);
    exe->Close();
    DecodeTables({names, laps, records, tyres}, set);
    return true;
}

void DecodeGp2Names(std::span<const std::uint8_t> names, model::TrackSet& set) {
    io::MemoryReader reader(names, 0);
    ReadNames(reader, set);
}

void DecodeGp2Data(const TGp2DataRegions& regions, model::TrackSet& set) {
    DecodeGp2Names(regions.Names, set);
    DecodeTables(regions, set);
}

std::optional<Gp2ExeImage> Gp2ExeImage::Load(const io::GameFolder& game, std::vector<std::string>& problems) {
    std::optional<TKnownExe> exe = OpenKnownExe(game, problems);
    if (!exe) {
        return std::nullopt;
    }
    Gp2ExeImage image;
    image.path_ = std::move(exe->Path);
    image.offsets_ = exe->Offsets;
    try {
        // A known build's size: at most 5.7 MB. Read once per operation (the check, the plan
        // and the commit's comparison of an export share it).
        image.original_ = io::ReadWholeFileShared(image.path_);
        if (static_cast<std::int64_t>(image.original_->size()) != exe->File.Size()) {
            problems.push_back("GP2.EXE (" + image.path_.string() + ") changed while it was read.");
            return std::nullopt;
        }
    } catch (const io::IoError& e) {
        problems.push_back(e.what());
        return std::nullopt;
    }
    return image;
}

// Walks all the lists with their gaps, the one after the last list included, and returns the bytes
// passed: from 1000 to 2200 is 1200. The reader throws io::IoError when the region runs off the
// end, which MeasureOrZero catches.
std::size_t MeasureNamesRegion(std::span<const std::uint8_t> exe, std::size_t namesOffset) {
    io::MemoryReader reader(exe, namesOffset);
    for (int list = 1; list <= kNameLists; ++list) {
        for (int k = 0; k < model::kSlotCount; ++k) {
            // The text is not wanted, only how far the reader moves.
            io::ReadEntry(reader, 0);
        }
        reader.Skip(list == kNameLists ? kGapAfterLastList : kGapAfterList);
    }
    return reader.Position() - namesOffset;
}

// Names exported earlier may be shorter than the game's own, which makes the region look smaller
// than it is: with 1100 bytes measured in the file and 1200 in the backup, the room is 1200. A
// backup of another size is ignored, as the names offset need not fit it.
std::size_t NamesRoom(std::span<const std::uint8_t> exe, const gp2exe::TGp2Offsets& offsets,
                      std::span<const std::uint8_t> backup) {
    const auto at = static_cast<std::size_t>(offsets.NamesOffset);
    std::size_t room = MeasureOrZero(exe, at);
    if (!backup.empty() && backup.size() == exe.size()) {
        room = std::max(room, MeasureOrZero(backup, at)); // the game's own names fit
    }
    return room;
}

std::optional<std::size_t> NamesRoom(const io::GameFolder& game) {
    std::vector<std::string> problems; // none is said here: no room known
    std::optional<TKnownExe> exe = OpenKnownExe(game, problems);
    if (!exe) {
        return std::nullopt;
    }
    try {
        const std::size_t room = NamesRoomOfFile(exe->File, exe->Offsets);
        return std::max(room, NamesRoomOfBackup(game, exe->Path, exe->Offsets, exe->File.Size()));
    } catch (const io::IoError&) {
        return std::nullopt;
    }
}

// Encodes the names just to count them, so the figure is exactly the number of bytes PlanGp2Data
// copies.
std::size_t NamesNeeded(const model::TrackSet& set) { return EncodeNamesRegion(set).size(); }

std::vector<std::string> CheckGp2Data(const Gp2ExeImage& exe, const model::TrackSet& set, const io::Bytes* backup) {
    const std::size_t room = NamesRoom(exe.Original(), exe.Offsets(),
                                       backup != nullptr ? std::span<const std::uint8_t>(*backup)
                                                         : std::span<const std::uint8_t>());
    return DataProblems(set, room, exe.Original().size(), exe.Offsets());
}

bool CheckGp2DataOfGame(const io::GameFolder& game, const model::TrackSet& set, std::vector<std::string>& problems) {
    std::optional<TKnownExe> exe = OpenKnownExe(game, problems);
    if (!exe) {
        return false;
    }
    const std::int64_t size = exe->File.Size();
    std::size_t room = 0;
    try {
        room = NamesRoomOfFile(exe->File, exe->Offsets);
        exe->File.Close();
    } catch (const io::IoError& e) {
        problems.push_back(e.what());
        return false;
    }
    room = std::max(room, NamesRoomOfBackup(game, exe->Path, exe->Offsets, size)); // the game's own names fit
    const std::vector<std::string> found = DataProblems(set, room, static_cast<std::uint64_t>(size), exe->Offsets);
    problems.insert(problems.end(), found.begin(), found.end());
    return true;
}

// A backup that is missing, not a plain file, too large or unreadable gives nullptr, which
// CheckGp2Data takes as no backup. The size is tested first, so an oversized file is never read.
std::shared_ptr<const io::Bytes> ReadGp2ExeBackup(const io::GameFolder& game, const Gp2ExeImage& exe) {
    const std::filesystem::path backup = game.BackupPathOf(exe.Path());
    io::sys::TFileStatus st;
    if (io::sys::StatusOf(backup, st) != 0 || !st.IsFile() || st.Size > io::kMaxWholeFileSize) {
        return nullptr;
    }
    try {
        return io::ReadWholeFileShared(backup);
    } catch (const io::IoError&) {
        return nullptr;
    }
}

// All or nothing: with any problem the content stays as it was, and the problems are returned.
std::vector<std::string> PlanGp2Data(Gp2ExeImage& exe, const model::TrackSet& set, const io::Bytes* backup) {
    std::vector<std::string> problems = CheckGp2Data(exe, set, backup);
    if (!problems.empty()) {
        return problems;
    }
    const gp2exe::TGp2Offsets& offsets = exe.Offsets();
    const io::Bytes names = EncodeNamesRegion(set);
    io::Bytes& content = exe.Content();
    // The check above found the names no longer than the room, and the room was measured inside a
    // file of this size, so the copy cannot run past its end. When the new names are shorter, the
    // rest of the old region keeps its bytes.
    std::copy(names.begin(), names.end(), content.begin() + offsets.NamesOffset);
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& slot = set.Slot(n);
        // The lap count is stored in two tables and both get the same value; ReadTables keeps the
        // one from the length record. Slots count from 1 and the table from 0, hence n - 1.
        content[static_cast<std::size_t>(offsets.LapsOffset + n - 1)] = slot.Laps;
        const auto record = static_cast<std::size_t>(LengthRecordOffset(offsets, n));
        io::PutU16(content, record, slot.Length);
        content[record + 2] = slot.Laps; // bytes 3 to 6 belong to the game
        io::PutU16(content, static_cast<std::size_t>(kTyreWearOffset + 2 * (n - 1)), slot.TyreWear);
    }
    return problems;
}

// Compares decoded values, not bytes, so a difference outside the seven fields is not reported.
// The list is empty when no slot differs and also when either content cannot be decoded.
std::vector<int> ChangedSlots(const gp2exe::TGp2Offsets& offsets, const io::Bytes& before, const io::Bytes& after) {
    std::vector<int> slots;
    const std::optional<model::TrackSet> old = DecodeContent(offsets, before);
    const std::optional<model::TrackSet> now = DecodeContent(offsets, after);
    if (!old || !now) {
        return slots;
    }
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& a = old->Slot(n);
        const model::TTrackSlot& b = now->Slot(n);
        if (a.Circuit.Str() != b.Circuit.Str() || a.Country.Str() != b.Country.Str() ||
            a.CountryCopy.Str() != b.CountryCopy.Str() || a.Adjective.Str() != b.Adjective.Str() || a.Laps != b.Laps ||
            a.Length != b.Length || a.TyreWear != b.TyreWear) {
            slots.push_back(n);
        }
    }
    return slots;
}

std::vector<std::string> DescribeGp2DataChanges(const gp2exe::TGp2Offsets& offsets, const io::Bytes& before,
                                                const io::Bytes& after) {
    std::vector<std::string> lines;
    const std::optional<model::TrackSet> old = DecodeContent(offsets, before);
    const std::optional<model::TrackSet> now = DecodeContent(offsets, after);
    if (!old || !now) {
        // Without decoded slots no field can be named, so any differing byte gives one general
        // line.
        if (before != after) {
            lines.push_back("GP2.EXE: its tables change");
        }
        return lines;
    }
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& a = old->Slot(n);
        const model::TTrackSlot& b = now->Slot(n);
        // Adds a line only for a field that differs, such as "Slot 3 Laps: 53 -> 60"; numbers are
        // passed as text so that one helper serves all seven fields.
        const auto line = [&lines, n](const char* field, const std::string& from, const std::string& to) {
            if (from != to) {
                lines.push_back("Slot " + std::to_string(n) + " " + field + ": " + from + " -> " + to);
            }
        };
        line("Circuit", a.Circuit.Str(), b.Circuit.Str());
        line("Country", a.Country.Str(), b.Country.Str());
        line("CountryCopy", a.CountryCopy.Str(), b.CountryCopy.Str());
        line("Adjective", a.Adjective.Str(), b.Adjective.Str());
        line("Laps", std::to_string(a.Laps), std::to_string(b.Laps));
        line("Length", std::to_string(a.Length), std::to_string(b.Length));
        line("TyreWear", std::to_string(a.TyreWear), std::to_string(b.TyreWear));
    }
    return lines;
}

} // namespace circuiteer::gp2exe
