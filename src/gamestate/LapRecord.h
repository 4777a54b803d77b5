#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace circuiteer::gamestate {

// A stored lap record, the same 44 bytes in f1gstate.sav and in records files.
struct TLapRecord {
    std::array<char, 20> Driver{}; // ended by the first NUL or the end of the field
    std::array<char, 12> Team{};
    std::uint32_t TimeMs = 0;      // 24 bits are stored
    std::uint16_t Day = 0;         // days since 1 January 1978

    static constexpr std::size_t kSize = 44;

    // Reading ignores the padding and the time's fourth byte; writing stores zero there and
    // keeps the low 24 bits of the time.
    static TLapRecord Decode(std::span<const std::uint8_t, kSize> in);
    void Encode(std::span<std::uint8_t, kSize> out) const;

    bool operator==(const TLapRecord&) const = default;
};

// The qualifying record, then the race record.
struct TTrackRecords {
    TLapRecord Qual;
    TLapRecord Race;

    static constexpr std::size_t kSize = 88;

    static TTrackRecords Decode(std::span<const std::uint8_t, kSize> in);
    void Encode(std::span<std::uint8_t, kSize> out) const;

    bool operator==(const TTrackRecords&) const = default;
};

namespace LapRecordOffset {
constexpr std::size_t Driver = 0;
constexpr std::size_t Team = 24;
constexpr std::size_t Time = 38;
constexpr std::size_t TimeHigh = 41;
constexpr std::size_t Day = 42;
} // namespace LapRecordOffset

static_assert(LapRecordOffset::Day + 2 == TLapRecord::kSize);
static_assert(2 * TLapRecord::kSize == TTrackRecords::kSize);

} // namespace circuiteer::gamestate
