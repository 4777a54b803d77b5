#include "io/GamePath.h"

#include "io/Errors.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace circuiteer::io {

namespace {

std::vector<std::string> SplitComponents(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (c == '/' || c == '\\') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    return parts;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The entry of `folder` called `component`, or one whose name differs only in case. The
// alphabetically first of several case variants wins, so the choice does not depend on the
// order in which the file system lists them.
std::filesystem::path MatchComponent(const std::filesystem::path& folder, const std::string& component) {
    std::error_code ec;
    const std::filesystem::path exact = folder / component;
    if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) {
        return exact;
    }
    std::string best;
    const std::filesystem::path listed = folder.empty() ? std::filesystem::path(".") : folder;
    for (std::filesystem::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (EqualsIgnoringCase(name, component) && (best.empty() || name < best)) {
            best = name;
        }
    }
    return best.empty() ? exact : folder / best;
}

std::filesystem::path ResolveComponents(const std::string& joined) {
    const std::vector<std::string> parts = SplitComponents(joined);
    std::filesystem::path result;
    std::size_t first = 0;
    if (!joined.empty() && (joined[0] == '/' || joined[0] == '\\')) {
        result = "/";
        first = 1;
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            result /= part;
            continue;
        }
        result = MatchComponent(result, part);
    }
    return result;
}

} // namespace

bool IsCompletePath(std::string_view name) {
    return name.find(':') != std::string_view::npos || (!name.empty() && name[0] == '/');
}

bool IsSafeGameRelativeName(std::string_view name) {
    if (name.empty() || IsCompletePath(name) || name[0] == '\\') {
        return false;
    }
    for (const std::string& part : SplitComponents(name)) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

std::filesystem::path ResolveGamePath(std::string_view gameDir, std::string_view name) {
    if (!IsSafeGameRelativeName(name)) {
        throw IoError("'" + std::string(name) + "' is not a file name inside the game directory");
    }
    // The game directory and the name are joined as text, as the game's own names are; a
    // game directory set by Browse ends with a separator.
    return ResolveComponents(std::string(gameDir) + std::string(name));
}

std::filesystem::path ResolveTrackFilePath(std::string_view gameDir, std::string_view trackFile) {
    if (IsCompletePath(trackFile)) {
        return std::filesystem::path(std::string(trackFile));
    }
    // The player chose this name, so it may lead anywhere ("..\tracks\x.dat" included).
    return ResolveComponents(std::string(gameDir) + std::string(trackFile));
}

} // namespace circuiteer::io
