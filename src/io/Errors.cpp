/*
 * Puts errno values into the fixed wording of IoError and converts between integers and their
 * text.
 */
#include "io/Errors.h"

#include <cerrno>
#include <limits>

namespace circuiteer::io {

IoError IoError::FromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileNotFound();
    // A read-only file system, a folder used as a file and a running program's file all count as a
    // denial.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return AccessDenied();
    case ENOSPC:
#ifdef EDQUOT // not on Windows
    case EDQUOT:
#endif
    case EFBIG:
        return DiskFull();
    default:
        return IoError("I/O error " + std::to_string(error));
    }
}

namespace {

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    // -1 stands both for a character that is no digit and for a digit too large for the base: 'a'
    // is 10, taken in base 16 and refused in base 10.
    return v < base ? v : -1;
}

} // namespace

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text with no digits ends here: "", "-", "$" and "0x" alike.
    if (i == text.size()) {
        throw ConversionError(std::string(text));
    }
    // Hex literals may use all 32 bits ($FFFFFFFF is -1); decimal ones must fit the signed range.
    const std::int64_t limit = base == 16 ? std::numeric_limits<std::uint32_t>::max()
                                          : std::int64_t{std::numeric_limits<std::int32_t>::max()} +
                                                (negative ? 1 : 0);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) {
            throw ConversionError(std::string(text));
        }
        value = value * base + d;
        // Tested after each digit, so value is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits, however long the text.
        if (value > limit) {
            throw ConversionError(std::string(text));
        }
    }
    if (base == 16) {
        // Wraps the upper half to negative before the sign applies: $FFFFFFFF becomes -1, so
        // -$FFFFFFFF becomes 1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

} // namespace circuiteer::io
