/*
 * Pins down which texts StrToInt turns into a 32-bit number and the exact error for the rest.
 */
#include "io/Errors.h"

#include <gtest/gtest.h>

using circuiteer::io::ConversionError;
using circuiteer::io::StrToInt;

TEST(StrToInt, AcceptsTheStandardForms) {
    // Hexadecimal covers all 32 bits, so $FFFFFFFF wraps to -1. The lowest value is written as
    // -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},           {"62", 62},         {"  62", 62},      {"+7", 7},
        {"-1", -1},         {"$FF", 255},       {"0x1a", 26},      {"-$10", -16},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"$FFFFFFFF", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    }
}

TEST(StrToInt, RefusesAnythingElseWithTheStandardText) {
    for (const char* text : {"", " ", "12 ", "1x", "abc", "2147483648", "-2147483649", "$", "--1",
                             "4.5", "$100000000"}) {
        try {
            StrToInt(text);
            // Reached only when StrToInt did not throw.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}
