// Any track file's tail, held in memory: the JAM list walk stays inside it, yields names
// without zero bytes that together with their ends fit in it, and the check against a small
// game folder (names in mixed case, a link that leads out of it) reports one line per name,
// finds only files inside the folder, and raises nothing but the errors it names.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/ByteFile.h"
#include "io/Errors.h"
#include "trackfile/JamCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzJamCheck";

// game/GAMEJAMS/Brazil.JAM, game/gamejams/monza.jam, game/gamejams/MONZA.JAM, game/ANIMS.JAM,
// game/Away -> ../outside (holding away.jam), outside/secret.jam.
const std::string& GameDir() {
    static const std::string dir = [] {
        const std::filesystem::path game = ScratchDir() / "game";
        const std::filesystem::path outside = ScratchDir() / "outside";
        std::filesystem::create_directories(game / "GAMEJAMS");
        std::filesystem::create_directories(game / "gamejams");
        std::filesystem::create_directories(outside);
        const std::uint8_t jam[] = {'J', 'A', 'M', 0};
        for (const char* name : {"GAMEJAMS/Brazil.JAM", "gamejams/monza.jam", "gamejams/MONZA.JAM", "ANIMS.JAM"}) {
            WriteScratchFile(game / name, jam);
        }
        WriteScratchFile(outside / "away.jam", jam);
        WriteScratchFile(outside / "secret.jam", jam);
        std::filesystem::create_directory_symlink("../outside", game / "Away");
        return game.string() + "/";
    }();
    return dir;
}

} // namespace

int FuzzJamCheck(const std::uint8_t* data, std::size_t size) {
    const io::Bytes tail(data, data + size);
    const std::optional<std::vector<std::string>> names = trackfile::FindJamNames(tail);
    if (size < 7) {
        FUZZ_CHECK(!names, kTarget, "a list in a tail of under seven bytes");
    }
    std::size_t taken = 0;
    if (names) {
        for (const std::string& name : *names) {
            FUZZ_CHECK(name.find('\0') == std::string::npos, kTarget, "a name holds its end");
            taken += name.size() + 1;
        }
        // Two zero bytes and the skipped count before the names, the check bytes after them
        // (the last name may end at the check bytes without its zero).
        FUZZ_CHECK(taken + 4 + 4 <= size + 1, kTarget, "the names take more than the tail holds");
    }

    trackfile::TJamCheckResult result;
    try {
        result = trackfile::RunJamCheckOfTail(GameDir(), tail, "F1CT04.DAT");
    } catch (const io::IoError&) {
        FUZZ_CHECK(!names, kTarget, "the check refused a file with a list");
        return 0;
    }
    FUZZ_CHECK(names.has_value(), kTarget, "the check ran on a file without a list");
    FUZZ_CHECK(result.Lines.size() == 4 + names->size(), kTarget, "not one line per name");
    bool passed = true;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string& name = (*names)[i];
        const std::string& line = result.Lines[4 + i];
        const bool ok = line.size() >= 3 && line.compare(line.size() - 3, 3, " OK") == 0 && line.rfind("!! ", 0) != 0;
        passed = passed && ok;
        const trackfile::JamLookup lookup = trackfile::LookUpJam(GameDir(), name);
        FUZZ_CHECK(ok == (lookup == trackfile::JamLookup::Found), kTarget, "a line disagrees with the lookup");
        if (lookup == trackfile::JamLookup::Found) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            FUZZ_CHECK(lower.find("away") == std::string::npos && lower.find("secret") == std::string::npos, kTarget,
                       "a JAM outside the game folder was found: " + name);
        }
    }
    FUZZ_CHECK(result.Passed == passed, kTarget, "the verdict disagrees with the lines");
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzJamCheck)
