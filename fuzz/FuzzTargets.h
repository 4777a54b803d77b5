#pragma once

// The fuzz targets. Each body takes any bytes and returns 0; it aborts only on a fault (a
// broken promise of the reader under test). The same functions serve the libFuzzer programs
// and the regression replay, which runs the saved inputs in the ordinary test build.
#include <cstddef>
#include <cstdint>

namespace circuiteer::fuzz {

using FuzzFunction = int (*)(const std::uint8_t* data, std::size_t size);

int FuzzCcSetup(const std::uint8_t* data, std::size_t size);
int FuzzConfig(const std::uint8_t* data, std::size_t size);
int FuzzGamePath(const std::uint8_t* data, std::size_t size);
int FuzzGp2LapConfig(const std::uint8_t* data, std::size_t size);
int FuzzGp2TrackFiles(const std::uint8_t* data, std::size_t size);
int FuzzInfoBlock(const std::uint8_t* data, std::size_t size);
int FuzzJamCheck(const std::uint8_t* data, std::size_t size);
int FuzzNamesRegion(const std::uint8_t* data, std::size_t size);
int FuzzPitStrategy(const std::uint8_t* data, std::size_t size);
int FuzzRecords(const std::uint8_t* data, std::size_t size);
int FuzzSeasonManifest(const std::uint8_t* data, std::size_t size);
int FuzzSeasonPack(const std::uint8_t* data, std::size_t size);
int FuzzStrToInt(const std::uint8_t* data, std::size_t size);
int FuzzTrackDownload(const std::uint8_t* data, std::size_t size);
int FuzzTrackLayout(const std::uint8_t* data, std::size_t size);
int FuzzTrackSetFiles(const std::uint8_t* data, std::size_t size);

struct TFuzzTarget {
    const char* Name; // also the folder of its seeds and regressions
    FuzzFunction Function;
};

inline constexpr TFuzzTarget kFuzzTargets[] = {
    {"FuzzCcSetup", FuzzCcSetup},
    {"FuzzConfig", FuzzConfig},
    {"FuzzGamePath", FuzzGamePath},
    {"FuzzGp2LapConfig", FuzzGp2LapConfig},
    {"FuzzGp2TrackFiles", FuzzGp2TrackFiles},
    {"FuzzInfoBlock", FuzzInfoBlock},
    {"FuzzJamCheck", FuzzJamCheck},
    {"FuzzNamesRegion", FuzzNamesRegion},
    {"FuzzPitStrategy", FuzzPitStrategy},
    {"FuzzRecords", FuzzRecords},
    {"FuzzSeasonManifest", FuzzSeasonManifest},
    {"FuzzSeasonPack", FuzzSeasonPack},
    {"FuzzStrToInt", FuzzStrToInt},
    {"FuzzTrackDownload", FuzzTrackDownload},
    {"FuzzTrackLayout", FuzzTrackLayout},
    {"FuzzTrackSetFiles", FuzzTrackSetFiles},
};

} // namespace circuiteer::fuzz

// The libFuzzer entry point of one target; compiled only into that target's fuzz program.
#ifdef CIRCUITEER_FUZZ_ENTRY_POINT
#define CIRCUITEER_FUZZ_ENTRY(function)                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {            \
        return circuiteer::fuzz::function(data, size);                                             \
    }
#else
#define CIRCUITEER_FUZZ_ENTRY(function)
#endif
