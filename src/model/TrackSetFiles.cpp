#include "model/TrackSetFiles.h"

#include "io/AtomicFile.h"
#include "io/GameFolder.h"
#include "io/Errors.h"

namespace circuiteer::model {

namespace {

constexpr std::size_t kSettingsAt = 195;
constexpr std::size_t kReservedAt = 209;

void SettingsBytes(const model::TGameSettings& s, std::span<std::uint8_t> out) {
    std::copy(s.AidMasks.begin(), s.AidMasks.end(), out.begin());
    out[5] = s.FuelLoadPatch;
    out[6] = s.RecordsPatchA[0];
    out[7] = s.RecordsPatchA[1];
    out[8] = s.RecordsPatchB[0];
    out[9] = s.RecordsPatchB[1];
    out[10] = s.FuelQual;
    out[11] = s.FuelPrac;
    out[12] = s.QuickRaceLength;
    out[13] = s.MultiplayerTurns;
}

void SettingsFromBytes(std::span<const std::uint8_t> in, model::TGameSettings& s) {
    std::copy(in.begin(), in.begin() + 5, s.AidMasks.begin());
    s.FuelLoadPatch = in[5];
    s.RecordsPatchA = {in[6], in[7]};
    s.RecordsPatchB = {in[8], in[9]};
    s.FuelQual = in[10];
    s.FuelPrac = in[11];
    s.QuickRaceLength = in[12];
    s.MultiplayerTurns = in[13];
}

} // namespace

io::Bytes EncodeSlotFile(const TrackSet& set) {
    io::Bytes out(kSlotFileSize);
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        set.Slots[k].Encode(std::span<std::uint8_t, TTrackSlot::kSize>(out.data() + k * TTrackSlot::kSize,
                                                                       TTrackSlot::kSize));
    }
    return out;
}

void DecodeSlotFile(std::span<const std::uint8_t> file, TrackSet& set) {
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        if (file.size() < (k + 1) * TTrackSlot::kSize) {
            throw io::IoError::ReadBeyondEnd();
        }
        set.Slots[k].Decode(std::span<const std::uint8_t, TTrackSlot::kSize>(
            file.data() + k * TTrackSlot::kSize, TTrackSlot::kSize));
    }
}

io::Bytes EncodeHeaderFile(const TrackSet& set, const model::TGameSettings& settings,
                           std::uint8_t headerReserved) {
    io::Bytes out(kHeaderFileSize);
    set.Name.Encode(std::span(out).subspan(0, 65));
    set.Description.Encode(std::span(out).subspan(65, 65));
    set.Creator.Encode(std::span(out).subspan(130, 65));
    SettingsBytes(settings, std::span(out).subspan(kSettingsAt, 14));
    out[kReservedAt] = headerReserved;
    return out;
}

void DecodeHeaderFile(std::span<const std::uint8_t> file, TrackSet& set,
                      model::TGameSettings& settings, std::uint8_t& headerReserved) {
    if (file.size() < kHeaderFileSize) {
        throw io::IoError::ReadBeyondEnd();
    }
    set.Name.Decode(file.subspan(0, 65));
    set.Description.Decode(file.subspan(65, 65));
    set.Creator.Decode(file.subspan(130, 65));
    SettingsFromBytes(file.subspan(kSettingsAt, 14), settings);
    headerReserved = file[kReservedAt];
    model::DecodeAids(settings);
}

std::filesystem::path CompanionName(const std::filesystem::path& slotFile) {
    std::filesystem::path companion = slotFile;
    companion.replace_extension(".snf");
    return companion;
}

void SaveTrackSetFiles(const std::filesystem::path& slotFile, const TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t headerReserved) {
    io::ReplaceFilesTogether({{slotFile, EncodeSlotFile(set)},
                              {CompanionName(slotFile), EncodeHeaderFile(set, settings, headerReserved)}});
}

void LoadTrackSetFiles(const std::filesystem::path& slotFile, TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t& headerReserved) {
    // A TrackSet's files are 14336 and 210 bytes; a much larger file is none of ours.
    constexpr std::int64_t kSetFileMaxSize = 1 << 20;
    DecodeSlotFile(io::ReadBoundedFile(slotFile, kSetFileMaxSize, slotFile.string()), set);
    DecodeHeaderFile(io::ReadBoundedFile(CompanionName(slotFile), kSetFileMaxSize,
                                         CompanionName(slotFile).string()),
                     set, settings, headerReserved);
}

} // namespace circuiteer::model
