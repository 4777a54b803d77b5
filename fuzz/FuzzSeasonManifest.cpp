// Any bytes as a season manifest: the parser refuses with an IoError or returns a manifest that
// writes back to JSON the parser takes to the same manifest; the entry-name rules and the case
// check take any names without fault, and Latin-1 text survives its trip through UTF-8.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"
#include "season/Manifest.h"

#include <span>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzSeasonManifest";
}

int FuzzSeasonManifest(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const season::TManifest manifest = season::ParseManifest(std::span<const std::uint8_t>(data, size), "fuzz");
        const std::string written = season::ManifestJson(manifest);
        FUZZ_CHECK(season::ParseManifest(written, "written") == manifest, kTarget, "a manifest read, written and read again");
        for (const season::TManifestFile& file : manifest.Files) {
            FUZZ_CHECK(!season::EntryNameProblem(file.Path), kTarget, "a manifest took a file name a pack may not hold");
        }
    } catch (const io::IoError&) {
    }

    FUZZ_CHECK(season::Utf8ToLatin1(season::Latin1ToUtf8(text)) == text, kTarget, "Latin-1 through UTF-8");

    // The same bytes as entry names, one a line.
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        names.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> allowed;
    for (const std::string& name : names) {
        if (!season::EntryNameProblem(name)) {
            FUZZ_CHECK(("/" + name + "/").find("/../") == std::string::npos, kTarget, "an allowed name climbs out");
            FUZZ_CHECK(name.front() != '/' && name.find('\\') == std::string::npos && name.find(':') == std::string::npos,
                       kTarget, "an allowed name is absolute or has a drive or a backslash");
            allowed.push_back(name);
        }
    }
    (void)season::CaseConflict(allowed);
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzSeasonManifest)
