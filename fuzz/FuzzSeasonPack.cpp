// Any bytes as a season pack, read from memory: the reader refuses with an IoError, or what it
// returns keeps its promises: every file the manifest lists, of its size and SHA-256, each within
// its bound, with allowed names, nothing unlisted, and a set naming only files it holds.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"
#include "season/Digest.h"
#include "season/Pack.h"
#include "trackfile/InfoBlock.h"

#include <algorithm>
#include <string>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzSeasonPack";
}

int FuzzSeasonPack(const std::uint8_t* data, std::size_t size) {
    try {
        const season::TPackContents pack = season::ReadPack({data, size}, "fuzz");
        FUZZ_CHECK(pack.Files.size() == pack.Manifest.Files.size(), kTarget, "files beside the manifest's list");
        std::int64_t total = 0;
        for (const season::TManifestFile& file : pack.Manifest.Files) {
            const auto it = pack.Files.find(file.Path);
            FUZZ_CHECK(it != pack.Files.end(), kTarget, "a listed file is missing");
            FUZZ_CHECK(static_cast<std::int64_t>(it->second.size()) == file.Size, kTarget, "a file's size");
            FUZZ_CHECK(season::HexOf(season::Sha256Of(it->second)) == file.Sha256, kTarget, "a file's SHA-256");
            FUZZ_CHECK(!season::EntryNameProblem(file.Path), kTarget, "a file name a pack may not hold");
            const bool track = file.Path.rfind("tracks/", 0) == 0;
            FUZZ_CHECK(file.Size <= (track ? trackfile::kMaxPatchedTrackFileSize : season::kMaxPackEntrySize), kTarget,
                       "a file over its bound");
            total += file.Size;
        }
        FUZZ_CHECK(total <= season::kMaxPackTotalSize, kTarget, "a pack over its bound");
        for (int n = 1; n <= 16; ++n) {
            const season::TManifestSlot& slot = pack.Manifest.Slots[static_cast<std::size_t>(n - 1)];
            FUZZ_CHECK(!(slot.TrackFile && slot.Original), kTarget, "a slot taking a file and an original");
            FUZZ_CHECK(!slot.TrackFile || pack.Files.contains(*slot.TrackFile), kTarget, "a slot naming a file not held");
            FUZZ_CHECK(slot.TrackFile.has_value() != pack.Set.Slot(n).TrackFile.Empty(), kTarget,
                       "the set and the manifest differ on a slot");
        }
    } catch (const io::IoError&) {
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzSeasonPack)
