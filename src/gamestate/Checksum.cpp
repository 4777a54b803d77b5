/*
 * Computes, reads and stores the two 16-bit check words that fill the last four bytes of a file: a
 * plain sum, then a rotating sum, both over all the bytes before them. The functions on spans work
 * on content already in memory, while ReadFileCheckWords goes through a file in blocks and gives
 * the same result. WriteGp2Checksum loads a whole file, renews its words and replaces its content.
 */
#include "gamestate/Checksum.h"

#include "io/AtomicFile.h"
#include "io/Bytes.h"
#include "io/Errors.h"

#include <algorithm>

namespace circuiteer::gamestate {

namespace {

// Besides refusing short files, this keeps the callers' "size - 4" from wrapping below zero.
void RequireCheckedSize(std::size_t size) {
    if (size < kMinimumCheckedSize) {
        throw io::IoError("The file is " + std::to_string(size) +
                          " bytes long; check words need a file of at least 5 bytes");
    }
}

} // namespace

// The rotating word is turned left by 3 bits before each byte is added. For bytes 1, 2, 3 the sum
// is 6, and the rotating word goes 1, 8 + 2 = 10, 80 + 3 = 83. No bytes at all give 0 and 0.
TCheckWords ComputeCheckWords(std::span<const std::uint8_t> covered) {
    std::uint32_t sum = 0;
    std::uint16_t rot = covered.empty() ? 0 : covered[0];
    sum += covered.empty() ? 0 : covered[0];
    for (std::size_t k = 1; k < covered.size(); ++k) {
        sum += covered[k];
        // The shift and the addition are done in int; the cast drops what exceeds 16 bits.
        rot = static_cast<std::uint16_t>(((rot << 3) | (rot >> 13)) + covered[k]);
    }
    return {static_cast<std::uint16_t>(sum & 0xFFFF), rot};
}

TCheckWords ComputedCheckWords(std::span<const std::uint8_t> file) {
    RequireCheckedSize(file.size());
    return ComputeCheckWords(file.first(file.size() - 4));
}

TCheckWords StoredCheckWords(std::span<const std::uint8_t> file) {
    RequireCheckedSize(file.size());
    return {io::GetU16(file, file.size() - 4), io::GetU16(file, file.size() - 2)};
}

void SetCheckWords(io::Bytes& file) {
    const TCheckWords words = ComputedCheckWords(file);
    io::PutU16(file, file.size() - 4, words.Sum);
    io::PutU16(file, file.size() - 2, words.Rotating);
}

TFileCheckWords ReadFileCheckWords(const std::filesystem::path& path) {
    const io::ByteFile file = io::ByteFile::Open(path, io::OpenMode::Read);
    // Clamping before the cast keeps a very large size from being cut to a small one where size_t
    // has 32 bits. Sizes below the minimum pass unchanged into the error text.
    RequireCheckedSize(static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kMinimumCheckedSize)));
    TFileCheckWords words;
    words.Size = file.Size();
    const std::int64_t covered = file.Size() - 4;
    // Wrapping at 32 bits would not disturb the result, since just the low 16 bits are kept.
    std::uint32_t sum = 0;
    std::uint16_t rot = 0;
    constexpr std::size_t kBlock = 1 << 16;
    io::Bytes block;
    for (std::int64_t at = 0; at < covered; at += static_cast<std::int64_t>(kBlock)) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(covered - at, kBlock));
        block = file.Read(at, count);
        for (std::size_t k = 0; k < count; ++k) {
            sum += block[k];
            // The first byte starts the rotating word; rotating 0 first changes nothing.
            rot = static_cast<std::uint16_t>(((rot << 3) | (rot >> 13)) + block[k]);
        }
    }
    words.Computed = {static_cast<std::uint16_t>(sum & 0xFFFF), rot};
    const io::Bytes tail = file.Read(covered, 4);
    words.Stored = {io::GetU16(tail, 0), io::GetU16(tail, 2)};
    return words;
}

void WriteGp2Checksum(const std::filesystem::path& path) {
    const io::ByteFile file = io::ByteFile::Open(path, io::OpenMode::Read);
    // The limit is tested before ReadAll, so an oversized file is never loaded.
    if (file.Size() > kMaxChecksummedFileSize) {
        throw io::IoError(path.string() + " is " + std::to_string(file.Size()) +
                          " bytes long, too large for a file with check words; it was left as it is");
    }
    io::Bytes content = file.ReadAll();
    SetCheckWords(content);
    io::ReplaceFileContent(path, content);
}

} // namespace circuiteer::gamestate
