/*
 * Finds the external picture tool, prepares its arguments and turns its exit code into text;
 * starting the tool is left to the caller. The search takes folders in the order given and, within
 * one, prefers the exact file name to a match in other letter case.
 */
#include "images/PictureTool.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace circuiteer::images {

namespace {

// The size test guards std::equal, which reads as many characters of b as a has. The unsigned char
// parameters keep std::tolower defined for bytes above 0x7F.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// With the error code overload, a path that is missing or cannot be examined counts as no file
// instead of throwing.
bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

int PictureNumber(int slot, bool framed) {
    if (slot < 1 || slot > 16) {
        return 0;
    }
    // Framed pictures follow the sixteen plain ones: slot 3 is picture 3, or 19 when framed. Zero
    // is thus free to mean a bad slot.
    return framed ? slot + 16 : slot;
}

std::vector<std::string> PictureToolArguments(int number, const std::string& archive,
                                              const std::string& picture) {
    return {"-q", "#" + std::to_string(number), archive, picture};
}

// Success has a text as well, so a returned value does not by itself mean failure. Code 1 has none
// and gives nullopt like any unlisted code.
std::optional<std::string> PictureToolExitText(int code, int number, const std::string& picture) {
    const std::string n = std::to_string(number);
    switch (code) {
    case 0: return "Picture exported successfully";
    case 2: return "Unknown option";
    case 3: return "Missing parameters";
    case 4: return "Picture " + n + " not defined";
    case 5: return "Can't open <f1pcsvga.bin>";
    case 6: return "Invalid <f1pcsvga.bin> file specified";
    case 7: return "File <svgadb> is corrupt";
    case 8: return "Picture " + n + " cannot be updated";
    case 9: return "Error while reading picture data from <" + picture + ">";
    case 10: return "Error while updating <f1pcsvga.bin>";
    case 11: return "Error while defrag <f1pcsvga.bin>";
    case 12: return "Error while saving picture data to <f1pcsvga.bin>";
    case 13: return "Error while browsing through <f1pcsvga.bin>";
    default: return std::nullopt;
    }
}

namespace {

std::optional<std::filesystem::path> PictureToolIn(const std::filesystem::path& programDir) {
    const std::filesystem::path exact = programDir / kPictureToolName;
    if (IsRegularFile(exact)) {
        return exact;
    }
    std::optional<std::filesystem::path> found;
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec and ends the loop without an exception,
    // keeping whatever was found so far.
    for (std::filesystem::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path candidate = it->path();
        if (SameIgnoringCase(candidate.filename().string(), kPictureToolName) && IsRegularFile(candidate)) {
            if (found && found->filename() < candidate.filename()) {
                continue; // the same choice on every run: the alphabetically first
            }
            found = candidate;
        }
    }
    return found;
}

} // namespace

std::optional<std::filesystem::path> FindPictureTool(const std::vector<std::filesystem::path>& folders) {
    // An earlier folder wins even if it matches only by ignoring case and a later one holds the
    // exact name.
    for (const std::filesystem::path& folder : folders) {
        if (std::optional<std::filesystem::path> tool = PictureToolIn(folder)) {
            return tool;
        }
    }
    return std::nullopt;
}

} // namespace circuiteer::images
