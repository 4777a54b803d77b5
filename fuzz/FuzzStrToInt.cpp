// Any text: the standard integer conversion returns a value or raises its conversion error,
// and for plain decimal text agrees with the C library.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace circuiteer::fuzz {

int FuzzStrToInt(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = true;
    std::int32_t value = 0;
    try {
        value = io::StrToInt(text);
    } catch (const io::ConversionError&) {
        ok = false;
    }
    const bool plainDecimal = !text.empty() && text.size() < 30 &&
                              text.find_first_not_of("0123456789") == std::string::npos;
    if (plainDecimal) {
        errno = 0;
        const long long expected = std::strtoll(text.c_str(), nullptr, 10);
        const bool fits = errno == 0 && expected <= INT32_MAX;
        FUZZ_CHECK(ok == fits, "FuzzStrToInt", "'" + text + "' accepted against the C library");
        FUZZ_CHECK(!ok || value == expected, "FuzzStrToInt", "'" + text + "' converted wrongly");
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzStrToInt)
