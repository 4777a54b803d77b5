/*
 * Converts lap records between their 44 stored bytes and the structure, and a track's pair of
 * records by handing each half to the single-record functions. The spans have fixed sizes, so no
 * length is tested at run time.
 */
#include "gamestate/LapRecord.h"

#include "io/Bytes.h"

#include <algorithm>

namespace circuiteer::gamestate {

TLapRecord TLapRecord::Decode(std::span<const std::uint8_t, kSize> in) {
    namespace O = LapRecordOffset;
    TLapRecord r;
    std::copy_n(in.begin() + O::Driver, r.Driver.size(), r.Driver.begin());
    std::copy_n(in.begin() + O::Team, r.Team.size(), r.Team.begin());
    // The lowest byte comes first: 00 46 01 gives 0x014600 = 83456 ms, which is 1:23.456.
    r.TimeMs = static_cast<std::uint32_t>(in[O::Time]) |
               (static_cast<std::uint32_t>(in[O::Time + 1]) << 8) |
               (static_cast<std::uint32_t>(in[O::Time + 2]) << 16);
    r.Day = io::GetU16(in, O::Day);
    return r;
}

void TLapRecord::Encode(std::span<std::uint8_t, kSize> out) const {
    namespace O = LapRecordOffset;
    // Zeroing everything first clears the gaps after the two names, bytes 20 to 23 and 36 to 37,
    // which no later line writes.
    std::fill(out.begin(), out.end(), 0);
    std::copy_n(Driver.begin(), Driver.size(), out.begin() + O::Driver);
    std::copy_n(Team.begin(), Team.size(), out.begin() + O::Team);
    out[O::Time] = static_cast<std::uint8_t>(TimeMs & 0xFF);
    out[O::Time + 1] = static_cast<std::uint8_t>((TimeMs >> 8) & 0xFF);
    out[O::Time + 2] = static_cast<std::uint8_t>((TimeMs >> 16) & 0xFF);
    out[O::TimeHigh] = 0;
    io::PutU16(out, O::Day, Day);
}

TTrackRecords TTrackRecords::Decode(std::span<const std::uint8_t, kSize> in) {
    return {TLapRecord::Decode(in.first<TLapRecord::kSize>()),
            TLapRecord::Decode(in.last<TLapRecord::kSize>())};
}

void TTrackRecords::Encode(std::span<std::uint8_t, kSize> out) const {
    Qual.Encode(out.first<TLapRecord::kSize>());
    Race.Encode(out.last<TLapRecord::kSize>());
}

} // namespace circuiteer::gamestate
