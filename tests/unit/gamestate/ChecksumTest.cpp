#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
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
        fixtures::WriteGp2Checksum(dir / "f.dat");
        const io::Bytes after = io::ReadWholeFile(dir / "f.dat");
        ASSERT_EQ(after.size(), c.content.size()) << c.what;
        EXPECT_TRUE(std::equal(c.content.begin(), c.content.end() - 4, after.begin())) << c.what;
        EXPECT_TRUE(std::equal(c.expectedTail.begin(), c.expectedTail.end(), after.end() - 4)) << c.what;

        // Recomputing without a change writes the same words again.
        fixtures::WriteGp2Checksum(dir / "f.dat");
        EXPECT_EQ(io::ReadWholeFile(dir / "f.dat"), after) << c.what;
        EXPECT_EQ(io::StoredCheckWords(after), io::ComputedCheckWords(after));
    }
}

// The rotating word is kept within 16 bits: a sum that carries into bit 16 loses the carry,
// before the next rotation as well as in the stored word. The values were worked out apart
// from this program.
TEST(WriteGp2Checksum, RotationCarriesAreDropped) {
    // Worked by hand, R = rotl16(R, 3) + b after R = b[0]:
    //   FE -> 00FE; rotl 07F0 + 00 = 07F0; rotl 3F80 + 7F = 3FFF; rotl FFF9 + 01 = FFFA;
    //   rotl FFD7 + FF = 1_00D6 (the carry dropped: 00D6); rotl 06B0 + 00 = 06B0.
    // Kept, the carry would come back into bit 3 with the rotation: 06B8.
    // Sum: FE + 00 + 7F + 01 + FF + 00 = 027D.
    const io::Bytes handWorked = {0xFE, 0x00, 0x7F, 0x01, 0xFF, 0x00};
    EXPECT_EQ(io::ComputeCheckWords(handWorked), (io::TCheckWords{0x027D, 0x06B0}));

    // 5000 bytes b[i] = (37 i + 11) mod 256, whose rotating word carries into bit 16 eight
    // times. Worked out with a few lines of Python that follow the steps above:
    //   R = b[0]
    //   for x in b[1:]: r = R & 0xFFFF; R = (((r << 3) | (r >> 13)) & 0xFFFF) + x
    // giving S = sum(b) & 0xFFFF = 0xBA24 and R & 0xFFFF = 0x67BD (rotating R with its carry
    // bit instead of r: 0xA73A).
    io::Bytes patterned(5000);
    for (std::size_t i = 0; i < patterned.size(); ++i) {
        patterned[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    EXPECT_EQ(io::ComputeCheckWords(patterned), (io::TCheckWords{0xBA24, 0x67BD}));

    // The same words stored in a file's last four bytes, sum word first, little-endian.
    TempDir dir;
    io::Bytes file = handWorked;
    file.insert(file.end(), {0, 0, 0, 0});
    WriteBytes(dir / "f.dat", file);
    fixtures::WriteGp2Checksum(dir / "f.dat");
    const io::Bytes after = io::ReadWholeFile(dir / "f.dat");
    EXPECT_EQ(io::Bytes(after.end() - 4, after.end()), (io::Bytes{0x7D, 0x02, 0xB0, 0x06}));
}

TEST(WriteGp2Checksum, AFileShorterThanFiveBytesIsRefusedAndLeftAlone) {
    for (std::size_t size : {0u, 1u, 4u}) {
        TempDir dir;
        const io::Bytes content(size, 0x42);
        WriteBytes(dir / "short.sav", content);
        try {
            fixtures::WriteGp2Checksum(dir / "short.sav");
            ADD_FAILURE() << size;
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find("at least 5 bytes"), std::string::npos);
        }
        EXPECT_EQ(io::ReadWholeFile(dir / "short.sav"), content);
    }
}

TEST(WriteGp2Checksum, AReadOnlyOrMissingFileRaisesTheStandardError) {
    TempDir dir;
    EXPECT_THROW(fixtures::WriteGp2Checksum(dir / "missing.sav"), io::IoError);
    WriteBytes(dir / "ro.sav", io::Bytes(10, 1));
    io::SetReadOnly(dir / "ro.sav");
    EXPECT_THROW(fixtures::WriteGp2Checksum(dir / "ro.sav"), io::IoError);
    EXPECT_EQ(io::ReadWholeFile(dir / "ro.sav"), io::Bytes(10, 1));
}

// A file is read a block at a time, large ones by a thread reading ahead: whatever the
// size around the block edges, the words are those over the bytes in memory.
TEST(ReadFileCheckWords, AgreeWithTheWordsOverTheBytesAtEverySize) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::uint32_t seed = 12345;
    for (const std::size_t size : {std::size_t{5}, kBlock + 3, 2 * kBlock + 4, 2 * kBlock + 5, 7 * kBlock + 1001}) {
        io::Bytes content(size);
        for (std::uint8_t& b : content) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        TempDir dir;
        WriteBytes(dir / "big.dat", content);
        const io::TFileCheckWords read = io::ReadFileCheckWords(dir / "big.dat");
        EXPECT_EQ(read.Size, static_cast<std::int64_t>(size));
        EXPECT_EQ(read.Computed.Sum, io::ComputedCheckWords(content).Sum) << size;
        EXPECT_EQ(read.Computed.Rotating, io::ComputedCheckWords(content).Rotating) << size;
        EXPECT_EQ(read.Stored.Sum, io::StoredCheckWords(content).Sum) << size;
    }
}
