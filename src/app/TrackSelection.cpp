#include "app/TrackSelection.h"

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
                      model::Messages& messages) {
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

    std::error_code ec;
    if (!fs::is_regular_file(fs::path(chosenPath), ec)) {
        messages.Error("The track file " + chosenPath + " was not found; slot " +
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
    if (!found) {
        read = FallbackSlot(n);
    }
    read.TrackFile.Assign(name);
    state.InfoSlot = read;
    state.InfoFound = found;
    state.Set.Slot(n) = read;
    return true;
}

} // namespace circuiteer::app
