#pragma once

#include <cstdint>

namespace circuiteer::gamestate {

// The regions of f1gstate.sav the program touches. Every region lies before the file's four
// check bytes, so a usable file holds at least kStateFileMinimumSize bytes.
namespace StateFile {
constexpr const char* kName = "f1gstate.sav";
constexpr std::int64_t QuickRaceLengthOffset = 647;
constexpr std::int64_t RecordsOffset = 649;
constexpr std::int64_t RecordsSize = 16 * 88; // sixteen TTrackRecords, slot 1 first
constexpr std::int64_t MultiplayerTurnsOffset = 6464;
constexpr std::int64_t MinimumSize = MultiplayerTurnsOffset + 1 + 4;
} // namespace StateFile

static_assert(StateFile::RecordsOffset + StateFile::RecordsSize == 2057);
static_assert(StateFile::MinimumSize == 6469);

} // namespace circuiteer::gamestate
