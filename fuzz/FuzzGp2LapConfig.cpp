// Any gp2lap.cfg: it reads without fault; setting a few keys' values reads back as set, keeps
// what every other key and CatchTrackInfos read, and leaves every other line byte for byte.
// The same bytes taken as a track file's head give CatchTrackInfos' values without fault.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"
#include "season/Gp2Lap.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzGp2LapConfig";

// The lines as GP2Lap splits them: at every LF and every CR.
std::vector<std::string> Lines(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> lines(1);
    for (const std::uint8_t b : bytes) {
        if (b == '\n' || b == '\r') {
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(b));
        }
    }
    return lines;
}

} // namespace

int FuzzGp2LapConfig(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const season::TGp2LapConfig before = season::ParseGp2LapConfig(bytes);
    for (int slot = 1; slot <= 16; ++slot) {
        const season::TGp2LapKey& key = before.Tracks.at(static_cast<std::size_t>(slot - 1));
        FUZZ_CHECK(!key.Set || key.Found, kTarget, "a key set but not found");
        FUZZ_CHECK(!key.Set || (key.ValueBegin <= key.ValueEnd && key.ValueEnd <= size), kTarget,
                   "a value outside the file");
        FUZZ_CHECK(!key.Set || key.Value == std::string(data + key.ValueBegin, data + key.ValueEnd), kTarget,
                   "a value other than the file's bytes");
        const std::string file = before.TrackFileOf(slot);
        FUZZ_CHECK(!file.empty() && file.size() <= season::kGp2LapMaxValue, kTarget, "a slot loads no file or too long a name");
        FUZZ_CHECK(key.Problem.empty() || file == season::DefaultGp2LapTrackFile(slot), kTarget,
                   "a value Circuiteer does not take was taken");
    }

    // A few names set, as an export points GP2Lap at its files; the slots vary with the input.
    const int a = size > 0 ? 1 + data[0] % 16 : 4;
    const int b = size > 1 ? 1 + data[1] % 16 : 9;
    std::vector<std::pair<int, std::string>> names = {{a, "circuits\\f1ct04.dat"}, {b, "tracks\\phx.dat"}};
    if (a == b) {
        names.pop_back();
    }
    names.emplace_back(16, std::string(season::kGp2LapMaxValue, 'n'));
    if (a == 16 || b == 16) {
        names.pop_back();
    }
    io::Bytes after;
    try {
        after = season::SetGp2LapTracks(bytes, names);
    } catch (const io::IoError& e) {
        Fail(kTarget, std::string("names GP2Lap takes were refused: ") + e.what());
    }
    const season::TGp2LapConfig now = season::ParseGp2LapConfig(after);
    FUZZ_CHECK(now.CatchTrackInfos == before.CatchTrackInfos, kTarget, "CatchTrackInfos changed");
    std::vector<std::size_t> editedLines;
    for (int slot = 1; slot <= 16; ++slot) {
        const auto index = static_cast<std::size_t>(slot - 1);
        const auto set = std::find_if(names.begin(), names.end(), [slot](const auto& n) { return n.first == slot; });
        if (set != names.end()) {
            FUZZ_CHECK(now.Tracks.at(index).Set && now.Tracks.at(index).Value == set->second, kTarget,
                       "a key set does not read back as set");
            FUZZ_CHECK(now.TrackFileOf(slot) == set->second, kTarget, "a slot set loads another file");
            if (before.Tracks.at(index).Found) {
                editedLines.push_back(before.Tracks.at(index).Line);
            }
        } else {
            FUZZ_CHECK(now.Tracks.at(index).Value == before.Tracks.at(index).Value &&
                           now.Tracks.at(index).Set == before.Tracks.at(index).Set &&
                           now.Tracks.at(index).Line == before.Tracks.at(index).Line,
                       kTarget, "a key not set changed");
        }
    }
    // Every line but the keys' first lines stays; a missing key's line comes after them all.
    const std::vector<std::string> was = Lines(bytes);
    const std::vector<std::string> is = Lines(after);
    const std::size_t kept = was.back().empty() ? was.size() - 1 : was.size();
    FUZZ_CHECK(is.size() >= kept, kTarget, "lines were lost");
    for (std::size_t line = 0; line < kept; ++line) {
        if (std::find(editedLines.begin(), editedLines.end(), line) == editedLines.end()) {
            FUZZ_CHECK(is[line] == was[line], kTarget, "a line other than a key's changed");
        }
    }

    // The same bytes as the head of a track file.
    const std::optional<season::TCaughtTrackInfo> caught = season::CatchTrackInfo(bytes);
    FUZZ_CHECK(size >= season::kCatchTrackInfosHead || !caught, kTarget, "a file under 2,000 bytes gave values");
    if (caught) {
        FUZZ_CHECK(caught->Name.size() < season::kCatchTrackInfosHead && caught->Country.size() < season::kCatchTrackInfosHead,
                   kTarget, "a value longer than the head");
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzGp2LapConfig)
