// Any bytes at the names offset: walking the region either measures it or reports that it
// runs off the file, and never reads outside the buffer.
#include "gp2exe/Gp2Data.h"
#include "io/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::size_t measured = circuiteer::gp2exe::MeasureNamesRegion({data, size}, 0);
        if (measured > size) {
            __builtin_trap();
        }
    } catch (const circuiteer::io::IoError&) {
    }
    return 0;
}
