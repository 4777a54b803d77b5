#include "trackfile/JamCheck.h"

#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"
#include "trackfile/InfoBlock.h"

#include <algorithm>
#include <system_error>

namespace circuiteer::trackfile {

namespace {

// The final bytes that hold no part of the marker: the last name's zero byte and the four
// check bytes.
constexpr std::size_t kMarkerFree = 5;
// The check bytes, which no name reaches into.
constexpr std::size_t kCheckBytes = 4;
// The two bytes between the marker and the first name.
constexpr std::size_t kSkipped = 2;

} // namespace

std::optional<std::vector<std::string>> FindJamNames(std::span<const std::uint8_t> tail) {
    const std::size_t size = tail.size();
    if (size < kMarkerFree + 2) {
        return std::nullopt;
    }
    // The later byte of the pair lies at S-6 at the latest; the walk goes back to the start.
    std::optional<std::size_t> marker;
    for (std::size_t q = size - kMarkerFree - 1; q >= 1; --q) {
        if (tail[q] == 0 && tail[q - 1] == 0) {
            marker = q;
            break;
        }
    }
    if (!marker) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    const std::size_t end = size - kCheckBytes;
    std::size_t at = *marker + 1 + kSkipped;
    while (at < end) {
        const auto* first = tail.data() + at;
        const auto* stop = std::find(first, tail.data() + end, std::uint8_t{0});
        names.emplace_back(reinterpret_cast<const char*>(first), static_cast<std::size_t>(stop - first));
        at += static_cast<std::size_t>(stop - first) + 1;
    }
    return names;
}

JamLookup LookUpJam(std::string_view gameDir, std::string_view name) {
    if (!name.empty() && !io::IsSafeGameRelativeName(name)) {
        return JamLookup::OutsideGame;
    }
    if (name.empty()) {
        return JamLookup::Missing; // the game folder itself is no JAM file
    }
    if (io::ReservedNameProblem(name)) {
        return JamLookup::Reserved;
    }
    const io::GameFolder game(gameDir);
    std::filesystem::path real;
    try {
        real = game.Confine(game.Resolve(name), std::string(name));
    } catch (const io::IoError&) {
        return JamLookup::OutsideGame;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(real, ec) ? JamLookup::Found : JamLookup::Missing;
}

TJamCheckResult RunJamCheck(std::string_view gameDir, const std::filesystem::path& trackFile) {
    if (gameDir.empty()) {
        throw io::IoError("No game directory is set, so there is nothing to look for the JAMs in.");
    }
    const io::GameFolder game(gameDir); // refuses a folder that does not exist
    std::error_code ec;
    if (!std::filesystem::is_regular_file(trackFile, ec)) {
        throw io::IoError("Track file not found: " + trackFile.string());
    }
    io::Bytes tail;
    {
        // Read only: the check changes nothing, so a read-only track file is checked as well.
        const io::ByteFile file = io::ByteFile::Open(trackFile, io::OpenMode::Read);
        const std::int64_t size = file.Size();
        // Nothing of a file larger than the game loads is read: its tail says nothing.
        if (std::optional<std::string> tooLarge = TrackFileTooLarge(trackFile, size)) {
            throw io::IoError(*tooLarge);
        }
        const std::int64_t length = std::min(size, kJamTailWindow);
        tail = file.Read(size - length, static_cast<std::size_t>(length));
    }
    return RunJamCheckOfTail(gameDir, tail, trackFile);
}

TJamCheckResult RunJamCheckOfTail(std::string_view gameDir, std::span<const std::uint8_t> tail,
                                  const std::filesystem::path& trackFile) {
    const std::optional<std::vector<std::string>> names = FindJamNames(tail);
    if (!names) {
        throw io::IoError(trackFile.string() +
                          " holds no JAM list: there are no two adjacent zero bytes before its last five "
                          "bytes, so it is no track file.");
    }
    TJamCheckResult result;
    result.Passed = true;
    std::vector<std::string> found;
    std::uint8_t counter = 0; // one byte wide: a 256th name is number 0 again
    for (const std::string& name : *names) {
        ++counter;
        const std::string number = std::to_string(counter);
        switch (LookUpJam(gameDir, name)) {
        case JamLookup::Found:
            found.push_back(number + " - " + name + " OK");
            break;
        case JamLookup::Missing:
            found.push_back("!! " + number + " - " + name + " NOT FOUND!");
            result.Passed = false;
            break;
        case JamLookup::OutsideGame:
            found.push_back("!! " + number + " - " + name +
                            " NOT FOUND! (not looked for: the name leads outside the game folder)");
            result.Passed = false;
            break;
        case JamLookup::Reserved:
            found.push_back("!! " + number + " - " + name + " NOT FOUND! (not looked for: " +
                            *io::ReservedNameProblem(name) + ")");
            result.Passed = false;
            break;
        }
    }
    result.Lines = {result.Passed ? "JAM Check passed" : "JAM Check failed!", "",
                    "Looking for the JAMs in " + std::string(gameDir) + " ...", " "};
    result.Lines.insert(result.Lines.end(), found.begin(), found.end());
    return result;
}

std::optional<std::filesystem::path> FindJamBesideTrack(const std::filesystem::path& trackFolder,
                                                         const std::string& name) {
    const auto regular = [](const std::optional<std::filesystem::path>& path) {
        std::error_code ec;
        return path && std::filesystem::is_regular_file(*path, ec);
    };
    for (const std::filesystem::path& base : {trackFolder, trackFolder.parent_path()}) {
        if (auto inside = io::InsideFolder(base, name); regular(inside)) {
            return inside;
        }
    }
    const std::string leaf = name.substr(name.find_last_of("\\/") + 1);
    if (auto beside = io::InsideFolder(trackFolder, leaf); regular(beside)) {
        return beside;
    }
    return std::nullopt;
}

} // namespace circuiteer::trackfile
