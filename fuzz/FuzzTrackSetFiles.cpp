// Any slot or header file: what is read writes back byte for byte (padding and string
// leftovers included), and a short file is refused, not over-read.
#include "model/TrackSetFiles.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace circuiteer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    try {
        model::TrackSet set;
        model::DecodeSlotFile(in, set);
        const io::Bytes out = model::EncodeSlotFile(set);
        if (!std::equal(out.begin(), out.end(), in.begin())) {
            __builtin_trap();
        }
    } catch (const io::IoError&) {
        if (size >= model::kSlotFileSize) {
            __builtin_trap();
        }
    }
    try {
        model::TrackSet set;
        model::TGameSettings settings;
        std::uint8_t reserved = 0;
        model::DecodeHeaderFile(in, set, settings, reserved);
        const io::Bytes out = model::EncodeHeaderFile(set, settings, reserved);
        if (!std::equal(out.begin(), out.end(), in.begin())) {
            __builtin_trap();
        }
    } catch (const io::IoError&) {
        if (size >= model::kHeaderFileSize) {
            __builtin_trap();
        }
    }
    return 0;
}
