#include "fixtures/Fixtures.h"
#include "gamestate/Checksum.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

TEST(WriteGp2Checksum, WorkedExamples) {
    const struct {
        const char* what;
        io::Bytes content;
        io::Bytes expectedTail;
    } cases[] = {
        {"abc", {0x61, 0x62, 0x63, 9, 9, 9, 9}, {0x26, 0x01, 0xB3, 0x1B}},
        // Exactly five bytes: both words are b[0].
        {"five bytes", {0x9C, 1, 2, 3, 4}, {0x9C, 0x00, 0x9C, 0x00}},
        // 300 x 0xFF: the sum is kept modulo 65536 (76500 -> 10964).
        {"300 x FF", [] { io::Bytes b(304, 0xFF); return b; }(), {0xD4, 0x2A}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteBytes(dir / "f.dat", c.content);
        gamestate::WriteGp2Checksum(dir / "f.dat");
        const io::Bytes after = io::ReadWholeFile(dir / "f.dat");
        ASSERT_EQ(after.size(), c.content.size()) << c.what;
        EXPECT_TRUE(std::equal(c.content.begin(), c.content.end() - 4, after.begin())) << c.what;
        EXPECT_TRUE(std::equal(c.expectedTail.begin(), c.expectedTail.end(), after.end() - 4)) << c.what;

        // Recomputing without a change writes the same words again.
        gamestate::WriteGp2Checksum(dir / "f.dat");
        EXPECT_EQ(io::ReadWholeFile(dir / "f.dat"), after) << c.what;
        EXPECT_EQ(gamestate::StoredCheckWords(after), gamestate::ComputedCheckWords(after));
    }
}

TEST(WriteGp2Checksum, RotationCarriesAreDropped) {
    // A rotating word driven through every bit pattern still equals the modulo-65536 sum.
    io::Bytes covered(5000);
    for (std::size_t i = 0; i < covered.size(); ++i) {
        covered[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    std::uint32_t r = covered[0];
    for (std::size_t k = 1; k < covered.size(); ++k) {
        r = ((((r & 0xFFFF) << 3) | ((r & 0xFFFF) >> 13)) + covered[k]);
    }
    EXPECT_EQ(gamestate::ComputeCheckWords(covered).Rotating, r & 0xFFFF);
}

TEST(WriteGp2Checksum, AFileShorterThanFiveBytesIsRefusedAndLeftAlone) {
    for (std::size_t size : {0u, 1u, 4u}) {
        TempDir dir;
        const io::Bytes content(size, 0x42);
        WriteBytes(dir / "short.sav", content);
        try {
            gamestate::WriteGp2Checksum(dir / "short.sav");
            ADD_FAILURE() << size;
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find("at least 5 bytes"), std::string::npos);
        }
        EXPECT_EQ(io::ReadWholeFile(dir / "short.sav"), content);
    }
}

TEST(WriteGp2Checksum, AReadOnlyOrMissingFileRaisesTheStandardError) {
    TempDir dir;
    EXPECT_THROW(gamestate::WriteGp2Checksum(dir / "missing.sav"), io::IoError);
    WriteBytes(dir / "ro.sav", io::Bytes(10, 1));
    io::SetReadOnly(dir / "ro.sav");
    EXPECT_THROW(gamestate::WriteGp2Checksum(dir / "ro.sav"), io::IoError);
    EXPECT_EQ(io::ReadWholeFile(dir / "ro.sav"), io::Bytes(10, 1));
}
