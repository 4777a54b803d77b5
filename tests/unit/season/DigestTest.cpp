/*
 * Checks SHA-256 against the known digest of "abc", given once as a whole and once in two pieces,
 * since the split must not affect the result.
 */
#include "season/Digest.h"

#include <gtest/gtest.h>

namespace circuiteer::season {

TEST(Digest, Sha256OfKnownTexts) {
    const std::string abc = "abc";
    EXPECT_EQ(HexOf(Sha256Of({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()})),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    pieces.Add("a");
    pieces.Add("bc");
    EXPECT_EQ(HexOf(pieces.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace circuiteer::season
