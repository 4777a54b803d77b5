// Any bytes at the track file name list of GP2.EXE (a sparse file of a known build, zeros
// elsewhere): the list is empty, or sixteen names of at most twenty characters without zero
// bytes, read in step; the names region import at the same bytes reads without fault.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzGp2TrackFiles";
// The longest input put into the file; the rest of the file stays zero.
constexpr std::size_t kWindow = 16384;

const gp2exe::TGp2Build& Build() { return gp2exe::KnownBuilds[0]; }

const std::string& GameDir() {
    static const std::string dir = [] {
        const std::filesystem::path game = ScratchDir() / "gp2";
        std::filesystem::create_directories(game);
        WriteScratchFile(game / "GP2.EXE", {});
        std::filesystem::resize_file(game / "GP2.EXE", static_cast<std::uintmax_t>(Build().Size));
        return game.string() + "/";
    }();
    return dir;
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
    const std::filesystem::path exe = std::filesystem::path(GameDir()) / "GP2.EXE";
    const gp2exe::TGp2Offsets& offsets = Build().Offsets;
    PatchScratchFile(exe, offsets.TrackFilesOffset, in);

    gp2exe::Gp2TrackFileList list;
    list[3] = "stale";
    gp2exe::ReadGp2TrackFiles(GameDir(), offsets, list);
    const bool guardClear = std::all_of(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, in.size())),
                                        [](std::uint8_t b) { return b == 0; });
    if (!guardClear) {
        FUZZ_CHECK(std::all_of(list.begin(), list.end(), [](const std::string& s) { return s.empty(); }), kTarget,
                   "a list was read behind a guard byte that is not zero");
    } else {
        const gp2exe::Gp2TrackFileList expected = Expected(in);
        FUZZ_CHECK(list == expected, kTarget, "the names differ from the list in the file");
    }
    for (const std::string& name : list) {
        FUZZ_CHECK(name.size() <= gp2exe::kTrackFileNameMax && name.find('\0') == std::string::npos, kTarget,
                   "a name too long or holding a zero byte");
    }

    // The same bytes as the names region.
    PatchScratchFile(exe, offsets.NamesOffset, in);
    model::TrackSet set;
    KeptMessages messages;
    try {
        FUZZ_CHECK(gp2exe::ImportGp2Data(GameDir(), set, messages), kTarget, "a known build was not imported");
    } catch (const io::IoError&) {
        // The walk ran off the file's end.
    }
    FUZZ_CHECK(messages.errors.empty(), kTarget, "the import of a known build reported an error");

    const std::vector<std::uint8_t> zeros(in.size(), 0);
    PatchScratchFile(exe, offsets.TrackFilesOffset, zeros);
    PatchScratchFile(exe, offsets.NamesOffset, zeros);
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzGp2TrackFiles)
