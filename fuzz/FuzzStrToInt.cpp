// Any text: the standard integer conversion returns a value or raises its conversion error,
// and for plain decimal text agrees with the C library.
#include "io/Errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = true;
    std::int32_t value = 0;
    try {
        value = circuiteer::io::StrToInt(text);
    } catch (const circuiteer::io::ConversionError&) {
        ok = false;
    }
    const bool plainDecimal = !text.empty() && text.size() < 30 &&
                              text.find_first_not_of("0123456789") == std::string::npos;
    if (plainDecimal) {
        errno = 0;
        const long long expected = std::strtoll(text.c_str(), nullptr, 10);
        const bool fits = errno == 0 && expected <= INT32_MAX;
        if (ok != fits || (ok && value != expected)) {
            __builtin_trap();
        }
    }
    return 0;
}
