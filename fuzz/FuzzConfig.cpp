// Any config.ini, read from memory: reading it takes the values or raises the conversion error
// (the values read before it kept), never anything else; values read are written and read back
// the same.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "app/Config.h"
#include "io/Errors.h"

#include <cstdint>
#include <span>
#include <string>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzConfig";
}

int FuzzConfig(const std::uint8_t* data, std::size_t size) {
    app::TConfigValues values;
    gp2exe::TGp2Offsets offsets;
    KeptMessages messages;
    try {
        app::ParseConfig({data, size}, values, offsets, messages);
    } catch (const io::ConversionError&) {
        return 0;
    }
    FUZZ_CHECK(values.GameDir.find_first_of("\r\n") == std::string::npos, kTarget, "GameDir holds a line end");
    FUZZ_CHECK(values.Emulator.find_first_of("\r\n") == std::string::npos, kTarget, "Emulator holds a line end");
    FUZZ_CHECK(messages.information.size() == (values.GameDir.empty() ? 1u : 0u), kTarget,
               "the empty GameDir message");
    FUZZ_CHECK(messages.errors.empty(), kTarget, "an error message from a read that succeeded");

    const std::string written = app::ConfigText(values, offsets);
    app::TConfigValues valuesAgain;
    gp2exe::TGp2Offsets offsetsAgain;
    KeptMessages messagesAgain;
    try {
        app::ParseConfig(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), valuesAgain,
                         offsetsAgain, messagesAgain);
    } catch (const io::ConversionError&) {
        Fail(kTarget, "a written config.ini does not read");
    }
    // YearOffset is not kept in config.ini.
    offsetsAgain.YearOffset = offsets.YearOffset;
    FUZZ_CHECK(valuesAgain == values && offsetsAgain == offsets, kTarget, "a written config.ini reads back other values");
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzConfig)
