#pragma once

#include "app/AppState.h"
#include "app/GameOperations.h"
#include "model/Messages.h"
#include "trackfile/PitStrategy.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace circuiteer::app {

inline const std::string kPitFileError = "File Error";

// The strategy dialog's program-wide data: one plan and one block position per slot (slot 1
// first), all zero at the start, and the file each position was found in.
struct TPitStrategyCaches {
    std::array<trackfile::TPitStrategy, model::kSlotCount> Cache{};
    std::array<std::int32_t, model::kSlotCount> PitBlockPos{};
    std::array<std::filesystem::path, model::kSlotCount> FoundIn{};
};

// The host path of slot `slot`'s (1-16) track file.
std::filesystem::path PitTrackFile(const AppState& state, int slot);

// Reads the slot's strategy block into the cache and remembers its position. Reads only: no
// attribute of the file changes. A file that cannot be read: "File Error" and, on the next
// line, the file and why; nothing changes.
// NotFound is cleared first; when the block is not found it is set and the values and the
// position stay as they were. Returns whether the block was read.
bool ReadPitStrategy(const AppState& state, TPitStrategyCaches& caches, int slot, model::Messages& messages);

// Writes the slot's cached plan at its block position, with the info block read before and
// written back and fresh check words: a file inside the game folder through the game's
// transaction (made writable, backed up first), any other file replaced where it lies.
// Refused, nothing written: a slot whose block was not found in its present file, a block or
// file that fails the checks, percentages that do not add up to exactly 100. Returns whether
// it wrote; afterwards the cache holds what was written.
bool WritePitStrategy(const AppState& state, TPitStrategyCaches& caches, int slot, model::Messages& messages,
                      const TWriteOptions& options = {});

// The same for one track file the command line names: found by scan, `change` applied to
// what was read. `plan` receives what was read (and, when written, what was written).
bool ReadPitStrategyFile(const std::filesystem::path& file, trackfile::TPitStrategy& plan,
                         std::int64_t& block, model::Messages& messages);
bool WritePitStrategyFile(const std::string& gameDir, const std::filesystem::path& file, std::int64_t block,
                          const trackfile::TPitStrategy& plan, model::Messages& messages,
                          const TWriteOptions& options = {});

// Changes the plan of one track file as it is when the game folder's lock is held: the block
// is found by scan in the content read under the lock, `change` gets its position and the
// plan read there and returns the problems that refuse the write; the plan it leaves must
// pass trackfile::PitPlanProblems. `written` receives the plan written. A change made
// meanwhile by another Circuiteer is never lost.
bool ChangePitStrategyFile(const std::string& gameDir, const std::filesystem::path& file,
                           const std::function<std::vector<std::string>(std::int64_t block, trackfile::TPitStrategy&)>& change,
                           trackfile::TPitStrategy& written, model::Messages& messages,
                           const TWriteOptions& options = {});

} // namespace circuiteer::app
