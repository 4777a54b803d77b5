#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace circuiteer::season {

using TSha256 = std::array<std::uint8_t, 32>;

// SHA-256 of bytes in memory, fed in as many pieces as the caller likes.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(std::span<const std::uint8_t> bytes);
    void Add(std::string_view text);
    TSha256 Finish();

private:
    void* context_;
};

TSha256 Sha256Of(std::span<const std::uint8_t> bytes);
// Lower-case hex, 64 characters.
std::string HexOf(const TSha256& digest);

} // namespace circuiteer::season
