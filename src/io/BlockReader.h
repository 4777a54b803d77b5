#pragma once

#include "io/ByteFile.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace circuiteer::io {

// Reads bytes already in memory front to back for the caller, one at a time; reading past the
// end raises IoError("Read beyond end of file"). The readers of GP2.EXE's regions take a block
// of the file first and walk it with this.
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
