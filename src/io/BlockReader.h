#pragma once

#include "io/ByteFile.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace circuiteer::io {

// Reads a file front to back a byte at a time for the caller, but from the file a block at a
// time. Reading past the end raises IoError("Read beyond end of file").
class BlockReader {
public:
    BlockReader(const ByteFile& file, std::int64_t position, std::size_t blockSize = 4096)
        : file_(file), position_(position), blockSize_(blockSize) {}

    std::uint8_t Next() {
        if (at_ == block_.size()) {
            Fill();
        }
        return block_[at_++];
    }

    void Skip(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            Next();
        }
    }

    // The file position of the next byte Next() returns.
    std::int64_t Position() const {
        return position_ - static_cast<std::int64_t>(block_.size() - at_);
    }

private:
    void Fill() {
        const std::int64_t left = file_.Size() - position_;
        if (left <= 0) {
            throw IoError::ReadBeyondEnd();
        }
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(blockSize_)));
        block_ = file_.Read(position_, count);
        position_ += static_cast<std::int64_t>(count);
        at_ = 0;
    }

    const ByteFile& file_;
    std::int64_t position_;
    std::size_t blockSize_;
    Bytes block_;
    std::size_t at_ = 0;
};

// The same over bytes already in memory.
class MemoryReader {
public:
    MemoryReader(std::span<const std::uint8_t> bytes, std::size_t position)
        : bytes_(bytes), position_(position) {}

    std::uint8_t Next() {
        if (position_ >= bytes_.size()) {
            throw IoError::ReadBeyondEnd();
        }
        return bytes_[position_++];
    }
    void Skip(std::size_t count) {
        if (count > bytes_.size() - std::min(position_, bytes_.size())) {
            throw IoError::ReadBeyondEnd();
        }
        position_ += count;
    }
    std::size_t Position() const { return position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_;
};

// Reads one zero-terminated entry and returns its first `keep` bytes, each passed through
// `map`; the bytes beyond are read and dropped, so the reading stays in step with the entries.
template <typename Reader>
std::string ReadEntry(Reader& reader, std::size_t keep,
                      std::uint8_t (*map)(std::uint8_t) = nullptr) {
    std::string entry;
    for (std::uint8_t b = reader.Next(); b != 0; b = reader.Next()) {
        if (entry.size() < keep) {
            entry.push_back(static_cast<char>(map != nullptr ? map(b) : b));
        }
    }
    return entry;
}

} // namespace circuiteer::io
