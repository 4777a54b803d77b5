#include "io/CheckWords.h"

#include <cstdio>

#include "io/Bytes.h"
#include "io/Errors.h"

#include <algorithm>

namespace circuiteer::io {

namespace {

void RequireCheckedSize(std::size_t size) {
    if (size < kMinimumCheckedSize) {
        throw IoError("The file is " + std::to_string(size) +
                      " bytes long; check words need a file of at least 5 bytes");
    }
}

} // namespace

void CheckWordsSum::Add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        sum_ += b;
        // The first byte starts the rotating word: rotating 0 changes nothing.
        rotating_ = static_cast<std::uint16_t>(((rotating_ << 3) | (rotating_ >> 13)) + b);
    }
}

TCheckWords ComputeCheckWords(std::span<const std::uint8_t> covered) {
    CheckWordsSum words;
    words.Add(covered);
    return words.Words();
}

TCheckWords ComputedCheckWords(std::span<const std::uint8_t> file) {
    RequireCheckedSize(file.size());
    return ComputeCheckWords(file.first(file.size() - 4));
}

TCheckWords StoredCheckWords(std::span<const std::uint8_t> file) {
    RequireCheckedSize(file.size());
    return {GetU16(file, file.size() - 4), GetU16(file, file.size() - 2)};
}

void SetCheckWords(Bytes& file) {
    const TCheckWords words = ComputedCheckWords(file);
    PutU16(file, file.size() - 4, words.Sum);
    PutU16(file, file.size() - 2, words.Rotating);
}

bool CarriesCheckWords(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    for (char& c : name) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto endsWith = [&name](std::string_view tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return name == "f1gstate.sav" || endsWith(".dat") || endsWith(".rec");
}

TFileCheckWords ReadFileCheckWords(const std::filesystem::path& path) {
    const ByteFile file = ByteFile::Open(path, OpenMode::Read);
    RequireCheckedSize(static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kMinimumCheckedSize)));
    TFileCheckWords words;
    words.Size = file.Size();
    const std::int64_t covered = file.Size() - 4;
    CheckWordsSum sum;
    constexpr std::size_t kBlock = 1 << 16;
    Bytes block;
    for (std::int64_t at = 0; at < covered; at += static_cast<std::int64_t>(kBlock)) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(covered - at, kBlock));
        block = file.Read(at, count);
        sum.Add(block);
    }
    words.Computed = sum.Words();
    const Bytes tail = file.Read(covered, 4);
    words.Stored = {GetU16(tail, 0), GetU16(tail, 2)};
    return words;
}

std::string CheckWordsText(const TCheckWords& words) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X %04X", words.Sum, words.Rotating);
    return text;
}

} // namespace circuiteer::io
