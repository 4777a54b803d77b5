// Any slot or header file: what is read writes back byte for byte (padding and string
// leftovers included), a short file is refused, not over-read, and the load of the two files'
// contents takes exactly what the decoders take, or nothing.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"
#include "model/TrackSetFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzTrackSetFiles";
}

int FuzzTrackSetFiles(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy(data, data + size);
    const std::span<const std::uint8_t> in(copy);

    bool slotsRead = false;
    model::TrackSet memorySet;
    try {
        model::DecodeSlotFile(in, memorySet);
        slotsRead = true;
        const io::Bytes out = model::EncodeSlotFile(memorySet);
        FUZZ_CHECK(out.size() == model::kSlotFileSize && size >= out.size(), kTarget, "slot file size");
        FUZZ_CHECK(std::equal(out.begin(), out.end(), in.begin()), kTarget, "slot file round trip");
    } catch (const io::IoError&) {
        FUZZ_CHECK(size < model::kSlotFileSize, kTarget, "a whole slot file refused");
    }
    model::TGameSettings memorySettings;
    std::uint8_t memoryReserved = 0;
    try {
        model::TrackSet set;
        model::TGameSettings settings;
        std::uint8_t reserved = 0;
        model::DecodeHeaderFile(in, set, settings, reserved);
        const io::Bytes out = model::EncodeHeaderFile(set, settings, reserved);
        FUZZ_CHECK(out.size() == model::kHeaderFileSize && size >= out.size(), kTarget, "header file size");
        FUZZ_CHECK(std::equal(out.begin(), out.end(), in.begin()), kTarget, "header file round trip");
        if (slotsRead) {
            model::DecodeHeaderFile(in, memorySet, memorySettings, memoryReserved);
        }
    } catch (const io::IoError&) {
        FUZZ_CHECK(size < model::kHeaderFileSize, kTarget, "a whole header file refused");
    }

    // The same bytes as both files of a TrackSet, as a load takes them.
    model::TrackSet set;
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    try {
        model::LoadTrackSetContents(in, "FUZZ.set", in, "FUZZ.snf", set, settings, reserved);
        FUZZ_CHECK(slotsRead, kTarget, "a load took a file the decoder refuses");
        FUZZ_CHECK(set == memorySet && settings == memorySettings && reserved == memoryReserved, kTarget,
                   "the load took other values than the decoders");
    } catch (const io::IoError& e) {
        FUZZ_CHECK(!slotsRead, kTarget, "a load refused a whole TrackSet");
        FUZZ_CHECK(std::string_view(e.what()).starts_with("FUZZ.set is "), kTarget,
                   "a refusal that does not name the file");
        FUZZ_CHECK(set == model::TrackSet{} && settings == model::TGameSettings{} && reserved == 0, kTarget,
                   "a failed load changed the set");
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzTrackSetFiles)
