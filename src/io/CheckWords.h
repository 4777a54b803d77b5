#pragma once

#include "io/ByteFile.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace circuiteer::io {

// The two 16-bit check words that close the game's files (f1gstate.sav, every track file and
// every records file): a byte sum S and a rotating word R (rotate left by 3, then add the
// byte). Both cover every byte but the last four, which hold S then R, little-endian.
struct TCheckWords {
    std::uint16_t Sum = 0;
    std::uint16_t Rotating = 0;

    bool operator==(const TCheckWords&) const = default;
};

// A file needs at least one covered byte besides the four check bytes.
constexpr std::size_t kMinimumCheckedSize = 5;

// The words over bytes fed in order, in as many pieces as the caller likes: the one
// computation behind every check word Circuiteer reads or writes, in memory or streamed.
class CheckWordsSum {
public:
    void Add(std::span<const std::uint8_t> bytes);
    TCheckWords Words() const { return {static_cast<std::uint16_t>(sum_ & 0xFFFF), rotating_}; }

private:
    std::uint32_t sum_ = 0;
    std::uint16_t rotating_ = 0;
};

// The words over `covered` (b[0] ... b[n-5] of a file).
TCheckWords ComputeCheckWords(std::span<const std::uint8_t> covered);

// The words computed over a whole file's content, and the words stored in its last four
// bytes. Both raise IoError for content shorter than five bytes.
TCheckWords ComputedCheckWords(std::span<const std::uint8_t> file);
TCheckWords StoredCheckWords(std::span<const std::uint8_t> file);

// "SSSS RRRR": the two words as four upper-case hex digits each, sum word first, as the
// program shows them.
std::string CheckWordsText(const TCheckWords& words);

// Recomputes and stores the words in a file's content held in memory.
void SetCheckWords(Bytes& file);

// The stored and computed words of a file of any size, read in blocks (never whole).
struct TFileCheckWords {
    TCheckWords Stored;
    TCheckWords Computed;
    std::int64_t Size = 0;
};
TFileCheckWords ReadFileCheckWords(const std::filesystem::path& file);

// Whether a file of this name carries check words: f1gstate.sav, a track file (*.dat) or a
// records file (*.REC), any case.
bool CarriesCheckWords(const std::filesystem::path& file);

// The largest file whose words are rewritten (track files, f1gstate.sav and records files are
// a few kilobytes).
constexpr std::int64_t kMaxChecksummedFileSize = 64LL << 20;

} // namespace circuiteer::io
