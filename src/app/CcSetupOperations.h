#pragma once

#include "app/AppState.h"
#include "app/GameOperations.h"
#include "model/Messages.h"
#include "model/TrackSet.h"
#include "trackfile/CcSetup.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace circuiteer::app {

// One slot's setup as last read or written, and the file it came from: the path and the
// content's size and check words, so a slot whose file changed since is not exported.
struct TCcSetupEntry {
    trackfile::TCcSetup Setup;
    bool Read = false;
    std::filesystem::path File;
    std::int64_t Size = 0;
    std::uint16_t Sum = 0;
    std::uint16_t Rotating = 0;
};

// The sixteen slots' setups, slot 1 first, all zero at start.
struct TCcSetupCache {
    std::array<TCcSetupEntry, model::kSlotCount> Entries{};
    TCcSetupEntry& Entry(int slot) { return Entries.at(static_cast<std::size_t>(slot - 1)); }
    const TCcSetupEntry& Entry(int slot) const { return Entries.at(static_cast<std::size_t>(slot - 1)); }
};

// The host path of slot `slot`'s track file: a name with a colon unchanged, any other inside
// GameDir. nullopt for an empty or unsafe name.
std::optional<std::filesystem::path> CcSetupTrackFile(const AppState& state, int slot);

// Reads the setup of a track file (no file attribute changes). A file that cannot be read is
// nullopt without a message; a region outside the file is reported through `messages`.
std::optional<TCcSetupEntry> ReadCcSetupFile(const std::filesystem::path& file, model::Messages& messages);

// Reads slot `slot`'s setup into the cache; returns whether it was read (the entry keeps its
// values otherwise).
bool ReadCcSetup(const AppState& state, TCcSetupCache& cache, int slot, model::Messages& messages);

// Writes `setup` into a track file by the patch sequence: its info block (or its KnownTracks
// row) read before the change, the region written, the info block written back, the check
// words recomputed. A file inside the game folder `gameDir` goes through the game's
// transaction (lock, backup); any other through ReplaceFileContent. Every problem is reported
// and nothing written. On success (no dry run) returns the entry now held by the file.
std::optional<TCcSetupEntry> ExportCcSetupFile(const std::string& gameDir, const std::filesystem::path& file,
                                               const trackfile::TCcSetup& setup, model::Messages& messages,
                                               const TWriteOptions& options = {});

// Changes the setup of a track file as it is once the game folder's lock is held: `change`
// gets the content read under the lock and the setup read from it, sets what it changes and
// returns the problems that refuse the write. Written as ExportCcSetupFile writes.
using TCcSetupChange = std::function<std::vector<std::string>(const io::Bytes& content, trackfile::TCcSetup& setup)>;
std::optional<TCcSetupEntry> ChangeCcSetupFile(const std::string& gameDir, const std::filesystem::path& file,
                                               const TCcSetupChange& change, model::Messages& messages,
                                               const TWriteOptions& options = {});

inline const std::string kCcSetupRead = "File read successfully";
inline const std::string kCcSetupPatched = "File patched successfully";

// Export of a slot: refused unless its setup was read from its present file; afterwards the
// cache holds what was written. Returns whether the file was written.
bool WriteCcSetup(const AppState& state, TCcSetupCache& cache, int slot, const trackfile::TCcSetup& setup,
                  model::Messages& messages, const TWriteOptions& options = {});

} // namespace circuiteer::app
