#include "gamestate/Checksum.h"

#include "io/AtomicFile.h"
#include "io/Bytes.h"
#include "io/Errors.h"

namespace circuiteer::gamestate {

namespace {

void RequireCheckedSize(std::size_t size) {
    if (size < kMinimumCheckedSize) {
        throw io::IoError("The file is " + std::to_string(size) +
                          " bytes long; check words need a file of at least 5 bytes");
    }
}

} // namespace

TCheckWords ComputeCheckWords(std::span<const std::uint8_t> covered) {
    std::uint32_t sum = 0;
    std::uint16_t rot = covered.empty() ? 0 : covered[0];
    sum += covered.empty() ? 0 : covered[0];
    for (std::size_t k = 1; k < covered.size(); ++k) {
        sum += covered[k];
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

void WriteGp2Checksum(const std::filesystem::path& path) {
    io::Bytes content = io::ByteFile::Open(path, io::OpenMode::ReadWrite).ReadAll();
    SetCheckWords(content);
    io::ReplaceFileContent(path, content);
}

} // namespace circuiteer::gamestate
