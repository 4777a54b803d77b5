#include "gp2exe/Gp2Data.h"

#include "gp2exe/NamesRegion.h"
#include "gp2exe/Recognition.h"
#include "io/AtomicFile.h"
#include "io/BlockReader.h"
#include "io/Bytes.h"
#include "io/Errors.h"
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

std::string TrimLeadingSpaces(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

bool OffsetsSet(const TGp2Offsets& offsets) {
    return offsets.NamesOffset > 0 && offsets.LapsOffset > 0;
}

// GP2.EXE opened for reading and writing after its read-only state is cleared, as the game's
// own "archive only" step did; nullopt (after the message) when it cannot be opened. An
// executable whose table offsets are unset is refused before anything about it changes.
std::optional<io::ByteFile> OpenGp2Exe(const std::string& gameDir, const TGp2Offsets& offsets,
                                       app::Messages& messages) {
    const std::filesystem::path path = io::ResolveGamePath(gameDir, kGp2ExeName);
    if (!io::FileExists(path)) {
        messages.Error(kGp2NotFound);
        return std::nullopt;
    }
    if (!OffsetsSet(offsets)) {
        messages.Error(kUnknownBuildMessage);
        return std::nullopt;
    }
    try {
        io::ClearReadOnly(path);
        return io::ByteFile::Open(path, io::OpenMode::ReadWrite);
    } catch (const io::IoError&) {
        messages.Error(kGp2NotFound);
        return std::nullopt;
    }
}

} // namespace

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

bool ImportGp2Data(const std::string& gameDir, const TGp2Offsets& offsets, app::TrackSet& set,
                   app::Messages& messages) {
    std::optional<io::ByteFile> exe = OpenGp2Exe(gameDir, offsets, messages);
    if (!exe) {
        return false;
    }

    io::BlockReader names(*exe, offsets.NamesOffset);
    for (app::TTrackSlot& slot : set.Slots) {
        slot.SetCircuit(ReadName(names));
    }
    names.Skip(kGapAfterList);
    for (int pass = 0; pass < 4; ++pass) { // the fourth country list is the one kept
        for (app::TTrackSlot& slot : set.Slots) {
            slot.SetCountry(ReadName(names));
        }
        names.Skip(kGapAfterList);
    }
    for (app::TTrackSlot& slot : set.Slots) {
        slot.SetCountryCopy(ReadName(names));
    }
    names.Skip(kGapAfterList);

    // Adjective list A: "Brazilian " (trailing spaces go); an empty entry sends the slot to
    // list B, whose entries are " San Marino" (leading spaces go).
    std::array<bool, app::kSlotCount> fromListB{};
    bool anyFromListB = false;
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        const std::string entry = ReadName(names);
        fromListB[k] = entry.empty();
        anyFromListB = anyFromListB || entry.empty();
        set.Slots[k].SetAdjective(TrimTrailingSpaces(entry));
    }
    if (anyFromListB) {
        names.Skip(kGapAfterList);
        for (std::size_t k = 0; k < set.Slots.size(); ++k) {
            app::TTrackSlot& slot = set.Slots[k];
            if (fromListB[k]) {
                slot.SetAdjective(ReadName(names));
            } else {
                names.Skip(1);
            }
            slot.SetAdjective(TrimLeadingSpaces(slot.Adjective.Str()));
        }
    }

    const io::Bytes laps = exe->Read(offsets.LapsOffset, 16);
    const io::Bytes records = exe->Read(LengthRecordOffset(offsets, 1), 16 * kLengthRecordSize);
    const io::Bytes tyres = exe->Read(kTyreWearOffset, 32);
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        app::TTrackSlot& slot = set.Slots[k];
        slot.Laps = laps[k];
        const std::size_t record = k * kLengthRecordSize;
        slot.Length = io::GetU16(records, record);
        slot.Laps = records[record + 2]; // the length record's count wins
        slot.TyreWear = io::GetU16(tyres, 2 * k);
    }
    exe->Close();
    return true;
}

std::size_t MeasureNamesRegion(std::span<const std::uint8_t> exe, std::size_t namesOffset) {
    io::MemoryReader reader(exe, namesOffset);
    for (int list = 1; list <= kNameLists; ++list) {
        for (int k = 0; k < app::kSlotCount; ++k) {
            io::ReadEntry(reader, 0);
        }
        reader.Skip(list == kNameLists ? kGapAfterLastList : kGapAfterList);
    }
    return reader.Position() - namesOffset;
}

bool ExportGp2Data(const std::string& gameDir, const TGp2Offsets& offsets,
                   const app::TrackSet& set, app::Messages& messages) {
    std::optional<io::ByteFile> file = OpenGp2Exe(gameDir, offsets, messages);
    if (!file) {
        return false;
    }
    io::Bytes exe = file->ReadAll();
    file->Close();

    const io::Bytes names = EncodeNamesRegion(set);
    std::size_t room = 0;
    try {
        room = MeasureNamesRegion(exe, static_cast<std::size_t>(offsets.NamesOffset));
    } catch (const io::IoError&) {
        room = 0; // a region that runs off the file has no room we can trust
    }
    if (names.size() > room) {
        messages.Error("The names do not fit into GP2.EXE: they need " + std::to_string(names.size()) +
                       " bytes, " + std::to_string(names.size() - room) +
                       " more than the game's names region holds (" + std::to_string(room) +
                       " bytes)." + app::kLineBreak + "Shorten some circuit, country or adjective "
                       "names. Nothing was written.");
        return false;
    }
    const auto inside = [&exe](std::int64_t at, std::size_t size) {
        return at >= 0 && static_cast<std::uint64_t>(at) + size <= exe.size();
    };
    if (!inside(offsets.LapsOffset, 16) ||
        !inside(LengthRecordOffset(offsets, 1), 16 * kLengthRecordSize) ||
        !inside(kTyreWearOffset, 32)) {
        throw io::IoError("GP2.EXE is too short for the tables of its build; nothing was written");
    }

    std::copy(names.begin(), names.end(), exe.begin() + offsets.NamesOffset);
    for (int n = 1; n <= app::kSlotCount; ++n) {
        const app::TTrackSlot& slot = set.Slot(n);
        exe[static_cast<std::size_t>(offsets.LapsOffset + n - 1)] = slot.Laps;
        const auto record = static_cast<std::size_t>(LengthRecordOffset(offsets, n));
        io::PutU16(exe, record, slot.Length);
        exe[record + 2] = slot.Laps; // bytes 3 to 6 belong to the game
        io::PutU16(exe, static_cast<std::size_t>(kTyreWearOffset + 2 * (n - 1)), slot.TyreWear);
    }
    io::ReplaceFileContent(file->Path(), exe);
    return true;
}

} // namespace circuiteer::gp2exe
