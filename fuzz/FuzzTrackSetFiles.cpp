// Any slot or header file: what is read writes back byte for byte (padding and string
// leftovers included), and a short file is refused, not over-read.
#include "app/TrackSetFiles.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace circuiteer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    try {
        app::TrackSet set;
        app::DecodeSlotFile(in, set);
        const io::Bytes out = app::EncodeSlotFile(set);
        if (!std::equal(out.begin(), out.end(), in.begin())) {
            __builtin_trap();
        }
    } catch (const io::IoError&) {
        if (size >= app::kSlotFileSize) {
            __builtin_trap();
        }
    }
    try {
        app::TrackSet set;
        gamestate::TGameSettings settings;
        std::uint8_t reserved = 0;
        app::DecodeHeaderFile(in, set, settings, reserved);
        const io::Bytes out = app::EncodeHeaderFile(set, settings, reserved);
        if (!std::equal(out.begin(), out.end(), in.begin())) {
            __builtin_trap();
        }
    } catch (const io::IoError&) {
        if (size >= app::kHeaderFileSize) {
            __builtin_trap();
        }
    }
    return 0;
}
