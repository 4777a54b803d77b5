/*
 * Packs a set, its header texts and the game settings into the two TrackSet files and unpacks them
 * again. The encoders build whole files in memory, and the decoders read the same offsets back, so
 * a change on one side needs the same change on the other. Saving hands both buffers over
 * together. Loading first completes an interrupted save, then reads, checks sizes, decodes into
 * copies and only at the end assigns them to the caller's objects.
 */
#include "model/TrackSetFiles.h"

#include "io/AtomicFile.h"
#include "io/GamePath.h"
#include "io/GameFolder.h"
#include "io/Errors.h"

namespace circuiteer::model {

namespace {

// Three 65-byte texts come first, so the settings begin at 3 * 65 = 195. Their 14 bytes end at
// 209, where the kept byte closes the 210-byte file.
constexpr std::size_t kSettingsAt = 195;
constexpr std::size_t kReservedAt = 209;

// The byte order here is the file format and must match SettingsFromBytes. The aid masks go out as
// they stand, so EncodeAids has to run beforehand.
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
    // Record k begins at k * 896: the last one, k = 15, covers bytes 13440 to 14335.
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        set.Slots[k].Encode(std::span<std::uint8_t, TTrackSlot::kSize>(out.data() + k * TTrackSlot::kSize,
                                                                       TTrackSlot::kSize));
    }
    return out;
}

void DecodeSlotFile(std::span<const std::uint8_t> file, TrackSet& set) {
    for (std::size_t k = 0; k < set.Slots.size(); ++k) {
        // The test comes before the fixed-size span is made, which must not reach past the data. A
        // 1000-byte file passes for k = 0 (896 needed) and throws at k = 1 (1792 needed).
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
    // Checked before the first field is decoded, so a short file leaves all three outputs as they
    // were.
    if (file.size() < kHeaderFileSize) {
        throw io::IoError::ReadBeyondEnd();
    }
    set.Name.Decode(file.subspan(0, 65));
    set.Description.Decode(file.subspan(65, 65));
    set.Creator.Decode(file.subspan(130, 65));
    SettingsFromBytes(file.subspan(kSettingsAt, 14), settings);
    headerReserved = file[kReservedAt];
    // Works on the masks just read, so it has to follow SettingsFromBytes.
    model::DecodeAids(settings);
}

std::filesystem::path CompanionName(const std::filesystem::path& slotFile) {
    std::filesystem::path companion = slotFile;
    companion.replace_extension(".snf");
    std::error_code ec;
    if (std::filesystem::exists(companion, ec)) {
        return companion;
    }
    // "FOO.SET" may have its "FOO.SNF": the first match regardless of case, by name.
    const std::filesystem::path folder = companion.has_parent_path() ? companion.parent_path() : ".";
    const std::string wanted = io::AsciiLower(companion.filename().string());
    std::string best;
    // A folder that cannot be listed ends the loop through ec instead of throwing, and the plain
    // ".snf" name is returned. Taking the smallest name makes the choice independent of listing
    // order: of "Foo.SNF" and "FOO.snf" the second wins, as 'O' sorts before 'o'.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (io::AsciiLower(name) == wanted && (best.empty() || name < best)) {
            best = name;
        }
    }
    return best.empty() ? companion : companion.parent_path() / best;
}

// SaveTrackSetFiles takes the set as const and does not do this itself, so call it before saving.
void PrepareSlotsForSave(TrackSet& set) {
    for (TTrackSlot& slot : set.Slots) {
        // Exactly "Great Britain": same letters, same case, same length.
        slot.SetCountryCopy(slot.Country.Str() == "Great Britain" ? std::string("GB") : slot.Country.Str());
        // Snaps the feet to a whole number of metres: 10000 feet show as 3047 metres, which
        // convert back to 9999 feet. A further save leaves 9999 alone.
        slot.Length = MetersToLength(LengthToMeters(slot.Length));
        slot.Reserved = 0;
    }
}

void SaveTrackSetFiles(const std::filesystem::path& slotFile, const TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t headerReserved) {
    // For a ".snf" name CompanionName can return the same path, and the slot records and the
    // header would then be meant for one file.
    if (io::AsciiLower(slotFile.extension().string()) == ".snf") {
        throw io::IoError(slotFile.string() + " is the name of a TrackSet's companion file; save the "
                          "TrackSet under a name ending in .set");
    }
    // Must precede EncodeHeaderFile, which copies the masks as they are. It works on the caller's
    // settings, hence the non-const parameter.
    model::EncodeAids(settings);
    io::ReplaceFilesTogether({{slotFile, EncodeSlotFile(set)},
                              {CompanionName(slotFile), EncodeHeaderFile(set, settings, headerReserved)}});
}

void LoadTrackSetFiles(const std::filesystem::path& slotFile, TrackSet& set,
                       model::TGameSettings& settings, std::uint8_t& headerReserved) {
    if (io::AsciiLower(slotFile.extension().string()) == ".snf") {
        throw io::IoError(slotFile.string() + " is a TrackSet's companion file, not a TrackSet: "
                          "choose its .set file");
    }
    // A TrackSet's files are 14336 and 210 bytes; a much larger file is none of ours.
    constexpr std::int64_t kSetFileMaxSize = 1 << 20;
    // A save that a crash or a failure interrupted is completed first: the pair is read as
    // both old or both new, never one of each.
    const std::filesystem::path companion = CompanionName(slotFile);
    io::RecoverFilesTogether({slotFile, companion});
    const io::Bytes slots = io::ReadBoundedFile(slotFile, kSetFileMaxSize, slotFile.string());
    // A slot file too short is refused before its companion is looked at.
    const io::Bytes header = slots.size() < kSlotFileSize
                                 ? io::Bytes()
                                 : io::ReadBoundedFile(companion, kSetFileMaxSize, companion.string());
    LoadTrackSetContents(slots, slotFile, header, companion, set, settings, headerReserved);
}

void LoadTrackSetContents(std::span<const std::uint8_t> slots, const std::filesystem::path& slotFile,
                          std::span<const std::uint8_t> header, const std::filesystem::path& companion,
                          TrackSet& set, model::TGameSettings& settings, std::uint8_t& headerReserved) {
    // Has to come before the header test: LoadTrackSetFiles passes an empty header for a short
    // slot file, and the error would otherwise blame the companion.
    if (slots.size() < kSlotFileSize) {
        throw io::IoError(slotFile.string() + " is " + std::to_string(slots.size()) +
                          " bytes long; a TrackSet file holds " + std::to_string(kSlotFileSize) +
                          ". Nothing was loaded.");
    }
    if (header.size() < kHeaderFileSize) {
        throw io::IoError(companion.string() + " is " + std::to_string(header.size()) +
                          " bytes long; a TrackSet's companion file holds " +
                          std::to_string(kHeaderFileSize) + ". Nothing was loaded.");
    }
    // The copies start from the current values, and the caller's objects are assigned only after
    // both decoders have returned, so an exception from either leaves them untouched.
    TrackSet loaded = set;
    model::TGameSettings loadedSettings = settings;
    std::uint8_t loadedReserved = headerReserved;
    DecodeSlotFile(slots, loaded);
    DecodeHeaderFile(header, loaded, loadedSettings, loadedReserved);
    set = loaded;
    settings = loadedSettings;
    headerReserved = loadedReserved;
}

} // namespace circuiteer::model
