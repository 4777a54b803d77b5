#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace circuiteer::model {

// The game's single-byte text as UTF-8: byte n becomes the character U+00nn, so every byte
// survives (a name in a message, a page, a JSON document).
inline std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// A length byte followed by Capacity character positions, one byte per character. Storing a
// longer text keeps its first Capacity characters. The positions after the current length
// keep whatever an earlier, longer value left there; readers ignore them, but they are part of
// the record and are written back unchanged.
template <std::size_t Capacity> struct ShortString {
    static_assert(Capacity <= 255);
    static constexpr std::size_t kCapacity = Capacity;
    static constexpr std::size_t kSize = Capacity + 1;

    std::uint8_t Len = 0;
    std::array<char, Capacity> Chars{};

    std::string Str() const {
        return std::string(Chars.data(), std::min<std::size_t>(Len, Capacity));
    }
    std::size_t Length() const { return std::min<std::size_t>(Len, Capacity); }
    bool Empty() const { return Length() == 0; }

    void Assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), Capacity);
        std::copy_n(text.data(), n, Chars.data());
        Len = static_cast<std::uint8_t>(n);
    }

    void Encode(std::span<std::uint8_t> out) const {
        out[0] = Len;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(Chars.data()), Capacity, out.begin() + 1);
    }
    void Decode(std::span<const std::uint8_t> in) {
        Len = in[0];
        std::copy_n(in.begin() + 1, Capacity, reinterpret_cast<std::uint8_t*>(Chars.data()));
    }

    bool operator==(const ShortString&) const = default;
};

} // namespace circuiteer::model
