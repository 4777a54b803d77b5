// Any bytes at the track file name list of GP2.EXE, held in memory with the zeros a known
// build's file has after them: the list is empty, or sixteen names of at most twenty
// characters without zero bytes, read in step; the import of the names region at the same
// bytes (the tables beside it zero) reads without fault.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzGp2TrackFiles";
// The longest input taken; the rest of the region stays zero, as in the file.
constexpr std::size_t kWindow = 16384;

const gp2exe::TGp2Build& Build() { return gp2exe::KnownBuilds[0]; }

// The bytes of a known build's GP2.EXE from an offset to its end, zero but for the input put
// at their start (and zeroed again when done).
class Region {
public:
    Region(std::vector<std::uint8_t>& zeros, std::span<const std::uint8_t> in)
        : bytes_(zeros), count_(std::min(in.size(), zeros.size())) {
        std::copy_n(in.begin(), count_, bytes_.begin());
    }
    ~Region() { std::fill_n(bytes_.begin(), count_, std::uint8_t{0}); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::size_t count_;
};

std::vector<std::uint8_t>& ZerosFrom(std::int64_t offset) {
    static std::vector<std::uint8_t> list(static_cast<std::size_t>(Build().Size - Build().Offsets.TrackFilesOffset));
    static std::vector<std::uint8_t> names(static_cast<std::size_t>(Build().Size - Build().Offsets.NamesOffset));
    return offset == Build().Offsets.TrackFilesOffset ? list : names;
}

// The list as the reader takes it, from the bytes after the guard.
gp2exe::Gp2TrackFileList Expected(std::span<const std::uint8_t> list) {
    gp2exe::Gp2TrackFileList names;
    std::size_t at = 5;
    for (std::string& name : names) {
        while (at < list.size() && list[at] != 0) {
            if (name.size() < gp2exe::kTrackFileNameMax) {
                name.push_back(static_cast<char>(list[at]));
            }
            ++at;
        }
        ++at; // its zero byte, or a zero of the file after the input
    }
    return names;
}

} // namespace

int FuzzGp2TrackFiles(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, std::min(size, kWindow));
    const gp2exe::TGp2Offsets& offsets = Build().Offsets;

    gp2exe::Gp2TrackFileList list;
    try {
        const Region region(ZerosFrom(offsets.TrackFilesOffset), in);
        list = gp2exe::DecodeGp2TrackFiles(region.Bytes());
    } catch (const io::IoError&) {
        Fail(kTarget, "the list ran off a region that ends in zeros");
    }
    const bool guardClear = std::all_of(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, in.size())),
                                        [](std::uint8_t b) { return b == 0; });
    if (!guardClear) {
        FUZZ_CHECK(std::all_of(list.begin(), list.end(), [](const std::string& s) { return s.empty(); }), kTarget,
                   "a list was read behind a guard byte that is not zero");
    } else {
        FUZZ_CHECK(list == Expected(in), kTarget, "the names differ from the list in the file");
    }
    for (const std::string& name : list) {
        FUZZ_CHECK(name.size() <= gp2exe::kTrackFileNameMax && name.find('\0') == std::string::npos, kTarget,
                   "a name too long or holding a zero byte");
    }
    // Cut where the input ends, the list either reads the same or runs off the bytes.
    try {
        FUZZ_CHECK(gp2exe::DecodeGp2TrackFiles(in) == list, kTarget, "the list read from fewer bytes differs");
    } catch (const io::IoError&) {
    }

    // The same bytes as the names region.
    const Region names(ZerosFrom(offsets.NamesOffset), in);
    const std::array<std::uint8_t, 16> laps{};
    const std::array<std::uint8_t, 16 * gp2exe::kLengthRecordSize> records{};
    const std::array<std::uint8_t, 32> tyres{};
    model::TrackSet set;
    try {
        gp2exe::DecodeGp2Data({names.Bytes(), laps, records, tyres}, set);
        for (const model::TTrackSlot& slot : set.Slots) {
            FUZZ_CHECK(slot.Laps == 0 && slot.Length == 0 && slot.TyreWear == 0, kTarget,
                       "a table of zeros read as something else");
        }
    } catch (const io::IoError&) {
        // The walk ran off the file's end.
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzGp2TrackFiles)
