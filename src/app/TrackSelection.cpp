#include "app/TrackSelection.h"

#include "trackfile/TrackCopy.h"

#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "model/KnownTracks.h"
#include "trackfile/InfoBlock.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

namespace circuiteer::app {

namespace {

namespace fs = std::filesystem;

// The path with symbolic links, "." and ".." resolved as far as it exists, and the rest
// normalised by its text; the components without empty ones (a trailing separator).
std::vector<fs::path> RealComponents(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    fs::path real = fs::weakly_canonical(absolute, ec);
    if (ec) {
        real = absolute.lexically_normal();
    }
    std::vector<fs::path> parts;
    for (const fs::path& part : real) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// Slot n's values for a file that says nothing about itself: its default circuit, laps,
// tyre wear and length, no country, no adjective, every length mirror 0.
model::TTrackSlot FallbackSlot(int n) {
    const model::TKnownTrack& row = model::KnownTrackRow(n);
    model::TTrackSlot slot;
    slot.Circuit.Assign(row.Circuit);
    slot.Length = model::MetersToLength(row.LengthMeters);
    slot.Laps = row.Laps;
    slot.TyreWear = row.TyreWear;
    return slot;
}

// "a, b and c" (or "a, b or c").
std::string Joined(const std::vector<std::string>& items, const std::string& last = " and ") {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? std::string() : i + 1 == items.size() ? last : ", ") + items[i];
    }
    return text;
}

// Whether the file starts with an info block ("#GP2INFO"), as opposed to being identified by
// the check words of a track the game knows.
bool StartsWithInfoBlock(const fs::path& file) {
    static constexpr std::string_view kMagic = "#GP2INFO";
    try {
        const io::ByteFile f = io::ByteFile::Open(file, io::OpenMode::Read);
        if (f.Size() < static_cast<std::int64_t>(kMagic.size())) {
            return false;
        }
        const io::Bytes head = f.Read(0, kMagic.size());
        return std::string(head.begin(), head.end()) == kMagic;
    } catch (const io::IoError&) {
        return false;
    }
}

// What slot n took from the file named `name`, read as `info` into `slot`.
TTakenTrack DescribeTaken(int n, const std::string& name, bool found, bool hasBlock,
                          const trackfile::TGp2Info& info, const model::TTrackSlot& slot) {
    TTakenTrack taken;
    const std::string laps = std::to_string(slot.Laps) + " laps";
    const std::string length = "length " + std::to_string(model::LengthToMeters(slot.Length)) + " m";
    const std::string wear = "tyre wear " + std::to_string(slot.TyreWear);
    const std::string circuit = "circuit \"" + slot.Circuit.Str() + "\"";
    const std::string slotName = "Slot " + std::to_string(n);
    // A block that names no circuit gives nothing: the slot keeps its defaults.
    if (found && hasBlock && !info.Name.empty()) {
        taken.Source = TTakenTrack::From::InfoBlock;
        taken.Taken.push_back(circuit);
        if (!info.Country.empty()) {
            taken.Taken.push_back("country \"" + slot.Country.Str() + "\"");
        }
        (info.Laps.empty() ? taken.Defaulted : taken.Taken).push_back(info.Laps.empty() ? "laps" : laps);
        (info.LengthMeters.empty() ? taken.Defaulted : taken.Taken).push_back(info.LengthMeters.empty() ? "length" : length);
        (info.Tyre.empty() ? taken.Defaulted : taken.Taken).push_back(info.Tyre.empty() ? "tyre wear" : wear);
        taken.Text = slotName + " took " + Joined(taken.Taken) + " from the info block of " + name + ".";
        if (!taken.Defaulted.empty()) {
            taken.Text += " The block names no " + Joined(taken.Defaulted, " or ") + ": slot " + std::to_string(n) + "'s default" +
                          (taken.Defaulted.size() == 1 ? " stands" : "s stand") + " in.";
        }
    } else if (found && !hasBlock) {
        taken.Source = TTakenTrack::From::KnownTrack;
        taken.Taken = {circuit, "country \"" + slot.Country.Str() + "\"", laps, length, wear};
        taken.Text = slotName + " took " + Joined(taken.Taken) + ": " + name +
                     " has no info block and is a track the game knows.";
    } else {
        taken.Source = TTakenTrack::From::Defaults;
        taken.Defaulted = {"circuit", "laps", "length", "tyre wear"};
        taken.Text = name + " says nothing about itself (no info block Circuiteer can use, no track the game knows): " +
                     "slot " + std::to_string(n) + " took its defaults, " + Joined({circuit, laps, length, wear}) + ", and no country.";
    }
    return taken;
}

} // namespace

std::string TrackFileNameFor(const std::string& gameDir, const std::string& chosenPath) {
    if (gameDir.empty() || chosenPath.empty()) {
        return chosenPath;
    }
    const std::vector<fs::path> game = RealComponents(io::GameDirPath(gameDir));
    const std::vector<fs::path> file = RealComponents(fs::path(chosenPath));
    if (game.empty() || file.size() <= game.size()) {
        return chosenPath;
    }
    for (std::size_t i = 0; i < game.size(); ++i) {
        if (game[i] != file[i]) {
            return chosenPath;
        }
    }
    std::string relative;
    for (std::size_t i = game.size(); i < file.size(); ++i) {
        if (!relative.empty()) {
            relative += '\\';
        }
        relative += file[i].string();
    }
    return relative;
}

bool TakeTrackForSlot(AppState& state, int n, const std::string& chosenPath,
                      model::Messages& messages, TTakenTrack* taken) {
    if (n < 1 || n > model::kSlotCount || chosenPath.empty()) {
        return false;
    }
    const std::string name = TrackFileNameFor(state.GameDir(), chosenPath);
    if (name.size() > model::ShortString<255>::kCapacity) {
        messages.Error("The track file " + chosenPath + " was not taken: its name has " +
                       std::to_string(name.size()) + " characters, and a slot holds at most " +
                       std::to_string(model::ShortString<255>::kCapacity) + ".");
        return false;
    }

    if (const std::optional<std::string> problem = io::NoRegularFileProblem(fs::path(chosenPath))) {
        messages.Error("The track file " + chosenPath +
                       (problem->starts_with("is ") ? " " + *problem : std::string(" was not found")) + "; slot " +
                       std::to_string(n) + " is unchanged.");
        return false;
    }

    model::TTrackSlot read = FallbackSlot(n);
    trackfile::TGp2Info info;
    bool found = false;
    try {
        found = trackfile::ReadTrackInfo(fs::path(chosenPath), info, read);
    } catch (const std::exception& e) {
        messages.Error("The track file " + chosenPath + " could not be read; slot " +
                       std::to_string(n) + " is unchanged." + model::kLineBreak + e.what());
        return false;
    }
    // The rule every reader of a slot's track applies (the season check, Export All): a file
    // that is no track file the game loads is refused now, not when the season is exported.
    if (const trackfile::TTrackSource source = trackfile::ReadTrackSource(state.GameDir(), n, chosenPath);
        !source.Problem.empty()) {
        messages.Error("The track file " + chosenPath + " was not taken; slot " + std::to_string(n) +
                       " is unchanged." + model::kLineBreak + source.Problem);
        return false;
    }
    if (!found) {
        read = FallbackSlot(n);
    }
    read.TrackFile.Assign(name);
    state.InfoSlot = read;
    state.InfoFound = found;
    state.Set.Slot(n) = read;
    if (taken != nullptr) {
        *taken = DescribeTaken(n, name, found, StartsWithInfoBlock(chosenPath), info, read);
    }
    return true;
}

} // namespace circuiteer::app
