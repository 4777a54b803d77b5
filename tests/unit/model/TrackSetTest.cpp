/*
 * Pins down the unit conversions, the fixed-width text, the slot record layout and the reset
 * functions of a track set. Conversions are checked against worked values, including ones that
 * wrap at 8 or 16 bits. Slots are decoded from and encoded to raw bytes, which ties the checked
 * fields to fixed offsets. The reset tests fill a set with other values first, then compare it
 * with the known tracks table that the defaults must agree with.
 */
#include "model/KnownTracks.h"
#include "model/TrackSet.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace circuiteer;

TEST(LengthConversion, FollowsTheWorkedExamples) {
    // The expected values fit a mile of 1609 metres and 5280 feet: 4326 * 5280 / 1609 is about
    // 14195.9, which rounds to 14196.
    EXPECT_EQ(model::MetersToLength(4326), 14196);
    EXPECT_EQ(model::MetersToLength(20000), 95); // 65631 kept in 16 bits
    EXPECT_EQ(model::MetersToLength(0), 0);
    EXPECT_EQ(model::MetersToLength(-1), 0xFFFD); // -3 wraps
    EXPECT_EQ(model::LengthToMeters(14196), 4326);
    // Exact halves go to the even neighbour.
    EXPECT_EQ(model::LengthToMeters(2640), 804);
    // 7920 * 1609 / 5280 is 2413.5 and goes up to 2414, while 13200 gives 4022.5 and goes down to
    // 4022.
    EXPECT_EQ(model::LengthToMeters(7920), 2414);
    EXPECT_EQ(model::LengthToMeters(13200), 4022);
    // The round trip may lose a foot or two.
    EXPECT_EQ(model::LengthToMeters(14190), 4324);
    // 4324 metres come to about 14189.4, so one unit is lost on the way back.
    EXPECT_EQ(model::MetersToLength(model::LengthToMeters(14190)), 14189);
}

TEST(FieldWraps, KeepTheLowBits) {
    // 300 - 256 is 44, and -1 has all its bits set, so it gives the largest value the width can
    // hold.
    EXPECT_EQ(model::Low8(300), 44);
    EXPECT_EQ(model::Low8(-1), 255);
    EXPECT_EQ(model::Low16(70000), 4464);
    EXPECT_EQ(model::Low16(-1), 65535);
}

TEST(ShortString, CutsAtCapacityAndKeepsLeftovers) {
    model::ShortString<25> s;
    s.Assign("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"); // 30 characters
    EXPECT_EQ(s.Str(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    s.Assign("Imola");
    EXPECT_EQ(s.Str(), "Imola");
    EXPECT_EQ(s.Len, 5);
    // The second Assign wrote its five characters over A to E, so index 5 still holds the F of the
    // longer text.
    EXPECT_EQ(std::string(s.Chars.data() + 5, 3), "FGH"); // leftovers stay, unread
}

TEST(TTrackSlot, RecordRoundTripIsByteIdenticalWithPaddingAndLeftovers) {
    std::array<std::uint8_t, model::TTrackSlot::kSize> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1}); // nothing is zero, padding included
    model::TTrackSlot slot;
    slot.Decode(bytes);
    std::array<std::uint8_t, model::TTrackSlot::kSize> out{};
    slot.Encode(out);
    // The whole record is compared, so bytes that belong to no named value must survive the trip
    // as well.
    EXPECT_EQ(out, bytes);

    // Fields land at their offsets.
    EXPECT_EQ(slot.Length, bytes[364] | (bytes[365] << 8));
    EXPECT_EQ(slot.Laps, bytes[366]);
    EXPECT_EQ(slot.Padding367, bytes[367]);
    EXPECT_EQ(slot.TyreWear, bytes[368] | (bytes[369] << 8));
    EXPECT_EQ(slot.FramedImage.Len, bytes[640]);
}

TEST(TTrackSlot, EncodesKnownValuesAtTheirOffsets) {
    model::TTrackSlot slot;
    slot.TrackFile.Assign("circuits\\f1ct01.dat");
    slot.SetCircuit("Interlagos");
    slot.Length = 14196;
    slot.Laps = 71;
    slot.TyreWear = 20140;
    slot.BigImageChecked = 1;
    std::array<std::uint8_t, model::TTrackSlot::kSize> out{};
    slot.Encode(out);
    // The path has 19 characters. A text begins with its length byte, so its characters start one
    // byte later.
    EXPECT_EQ(out[0], 19);
    EXPECT_EQ(out[1], 'c');
    EXPECT_EQ(out[256], 10);
    EXPECT_EQ(out[257], 'I');
    // SetCircuit also fills a separate length field, which follows the 1 + 25 bytes of the circuit
    // text: 256 + 26 is 282.
    EXPECT_EQ(out[282], 10);
    EXPECT_EQ(out[364], 14196 & 0xFF);
    // 14196 is 0x3774, so the low byte 0x74 comes first and 0x37 second.
    EXPECT_EQ(out[365], 14196 >> 8);
    EXPECT_EQ(out[366], 71);
    EXPECT_EQ(out[368], 20140 & 0xFF);
    EXPECT_EQ(out[376], 1);
}

TEST(ResetSlots, FillsTheDefaultsAndClearsTrackFilesOnlyWhenAsked) {
    model::TrackSet set;
    for (model::TTrackSlot& slot : set.Slots) {
        slot.TrackFile.Assign("mine.dat");
        slot.BigImage.Assign("big.bmp");
        slot.FramedImage.Assign("framed.bmp");
        slot.BigImageChecked = 1;
        slot.FramedImageChecked = 1;
        slot.Reserved = 7;
        slot.Padding367 = 0xAB;
    }

    model::ResetSlots(set, false);
    for (const model::TTrackSlot& slot : set.Slots) {
        EXPECT_EQ(slot.TrackFile.Str(), "mine.dat");
        EXPECT_TRUE(slot.BigImage.Empty());
        EXPECT_TRUE(slot.FramedImage.Empty());
        EXPECT_EQ(slot.BigImageChecked, 0u);
        EXPECT_EQ(slot.FramedImageChecked, 0u);
        EXPECT_EQ(slot.Reserved, 0u);
        EXPECT_EQ(slot.Padding367, 0xAB); // padding is left alone
    }
    const model::TTrackSlot& s1 = set.Slot(1);
    EXPECT_EQ(s1.Circuit.Str(), "Interlagos");
    EXPECT_EQ(s1.Country.Str(), "Brazil");
    EXPECT_EQ(s1.Adjective.Str(), "Brazilian");
    EXPECT_EQ(s1.Laps, 71);
    EXPECT_EQ(s1.Length, 14196);
    EXPECT_EQ(s1.TyreWear, 20140);
    EXPECT_EQ(s1.CircuitLen, 10);
    EXPECT_EQ(set.Slot(8).CountryCopy.Str(), "Great Britain");
    EXPECT_EQ(set.Slot(8).CountryCopyLen, 13);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(set.Slot(k).Circuit.Str(), model::KnownTrackRow(k).Circuit);
        EXPECT_EQ(set.Slot(k).Length, model::MetersToLength(model::KnownTrackRow(k).LengthMeters));
    }

    model::ResetSlots(set, true);
    for (const model::TTrackSlot& slot : set.Slots) {
        EXPECT_TRUE(slot.TrackFile.Empty());
    }
}

TEST(ResetHeader, EmptiesTheHeader) {
    model::TrackSet set;
    set.Name.Assign("League 96");
    set.Description.Assign("d");
    set.Creator.Assign("c");
    model::ResetHeader(set);
    EXPECT_TRUE(set.Name.Empty());
    EXPECT_TRUE(set.Description.Empty());
    EXPECT_TRUE(set.Creator.Empty());
}

TEST(KnownTracks, KeepsItsEmptyRowsInPlace) {
    // Rows are looked up by number, so removing an empty one would shift the rows behind it, such
    // as Melbourne in row 32.
    for (int row : {22, 25, 27, 31}) {
        EXPECT_EQ(model::KnownTrackRow(row).SumWord, 0);
        EXPECT_TRUE(model::KnownTrackRow(row).Circuit.empty());
    }
    EXPECT_EQ(model::KnownTrackRow(18).Adjective, "Argentine "); // the trailing blank is data
    EXPECT_EQ(model::KnownTrackRow(32).Circuit, "Melbourne");
}
