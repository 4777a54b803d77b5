/*
 * Pins the bytes of a 44-byte lap record: driver at 0, team at 24, a 24-bit time at 38 and a
 * 16-bit day at 42, both little-endian, with zeros written between them. A pair is two such
 * records back to back.
 */
#include "gamestate/LapRecord.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace circuiteer::gamestate;

TEST(TLapRecord, ReadsTheLowThreeTimeBytesAndWritesZeroPadding) {
    std::array<std::uint8_t, TLapRecord::kSize> in{};
    // Counting up from 0x41 makes the bytes distinct and nonzero, so a field read from a wrong
    // offset or padding copied through would show.
    std::iota(in.begin(), in.end(), std::uint8_t{0x41}); // padding and the time's high byte set
    const TLapRecord r = TLapRecord::Decode(in);
    EXPECT_EQ(std::string(r.Driver.data(), 20), std::string(in.begin(), in.begin() + 20));
    EXPECT_EQ(std::string(r.Team.data(), 12), std::string(in.begin() + 24, in.begin() + 36));
    EXPECT_EQ(r.TimeMs, in[38] + 256u * in[39] + 65536u * in[40]);
    EXPECT_EQ(r.Day, in[42] + 256u * in[43]);

    std::array<std::uint8_t, TLapRecord::kSize> out{};
    r.Encode(out);
    for (std::size_t i : {20u, 21u, 22u, 23u, 36u, 37u, 41u}) {
        EXPECT_EQ(out[i], 0) << i;
    }
    EXPECT_EQ(TLapRecord::Decode(out), r);
}

TEST(TLapRecord, KeepsTheLow24BitsOfATimeAndThe16BitsOfADay) {
    TLapRecord r;
    // The top byte 0x01 does not fit the three stored bytes and is dropped, so the time reads back
    // as 0xABCDEF.
    r.TimeMs = 0x01ABCDEF;
    r.Day = 7670; // 01-01-99
    std::array<std::uint8_t, TLapRecord::kSize> out{};
    r.Encode(out);
    EXPECT_EQ(out[38], 0xEF);
    EXPECT_EQ(out[39], 0xCD);
    EXPECT_EQ(out[40], 0xAB);
    EXPECT_EQ(out[41], 0x00);
    EXPECT_EQ(TLapRecord::Decode(out).TimeMs, 0xABCDEFu);
    EXPECT_EQ(out[42] | (out[43] << 8), 7670);
}

TEST(TTrackRecords, QualifyingComesFirst) {
    TTrackRecords pair;
    pair.Qual.TimeMs = 80000;
    pair.Race.TimeMs = 83000;
    std::array<std::uint8_t, TTrackRecords::kSize> out{};
    pair.Encode(out);
    EXPECT_EQ(out[38] | (out[39] << 8) | (out[40] << 16), 80000);
    EXPECT_EQ(out[44 + 38] | (out[44 + 39] << 8) | (out[44 + 40] << 16), 83000);
    EXPECT_EQ(TTrackRecords::Decode(out), pair);
}
