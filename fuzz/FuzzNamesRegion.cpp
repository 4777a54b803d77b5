// Any bytes at the names offset: walking the region either measures it or reports that it
// runs off the file, and never reads outside the buffer.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "gp2exe/Gp2Data.h"
#include "io/Errors.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace circuiteer::fuzz {

int FuzzNamesRegion(const std::uint8_t* data, std::size_t size) {
    // An exact copy, so the sanitizer sees a read one byte past the input.
    const std::vector<std::uint8_t> exe(data, data + size);
    try {
        const std::size_t measured = gp2exe::MeasureNamesRegion(exe, 0);
        FUZZ_CHECK(measured <= size, "FuzzNamesRegion", "the region measured past the end");
        // The smallest region: eight lists of sixteen empty entries and the zero runs.
        FUZZ_CHECK(measured >= 8 * 16 + 7 * 16 + 64, "FuzzNamesRegion", "a region shorter than its frame");
    } catch (const io::IoError&) {
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzNamesRegion)
