// Any game-relative name against a small game folder (names in mixed case, two names that
// differ only in case, links that lead out): the resolver refuses exactly the unsafe names,
// every path it returns lies inside the folder as the system will open it, a name that leads
// to an existing file resolves the same whatever its case, and a path resolved for writing is
// a real path inside the folder.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzGamePath";

struct Tree {
    std::string GameDir;        // as the player gives it, ending in "/"
    std::filesystem::path Dir;  // the same without the separator
    std::filesystem::path Root; // its real path
};

const Tree& TheTree() {
    static const Tree tree = [] {
        const std::filesystem::path game = ScratchDir() / "Game Dir";
        const std::filesystem::path outside = ScratchDir() / "outside";
        for (const char* folder : {"Circuits", "circuits", "GameJams", "CIRCBACK", "Sub/Deeper"}) {
            std::filesystem::create_directories(game / folder);
        }
        std::filesystem::create_directories(outside);
        const std::uint8_t byte[] = {1};
        for (const char* name : {"GP2.EXE", "gp2.exe", "f1gstate.sav", "Circuits/F1CT01.DAT", "circuits/f1ct02.dat",
                                 "GameJams/Brazil.JAM", "Sub/Deeper/X.jam", "Sub/a.b"}) {
            WriteScratchFile(game / name, byte);
        }
        WriteScratchFile(outside / "secret.txt", byte);
        std::filesystem::create_directory_symlink("../outside", game / "Link");
        std::filesystem::create_symlink("../outside/secret.txt", game / "FileLink");
        return Tree{game.string() + "/", game, std::filesystem::canonical(game)};
    }();
    return tree;
}

// The path as the system opens it: its text up to the first zero byte.
std::filesystem::path AsOpened(const std::filesystem::path& path) {
    return std::filesystem::path(std::string(path.c_str()));
}

bool LexicallyInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

bool RealInside(const std::filesystem::path& real, const std::filesystem::path& root) {
    const std::string r = root.string();
    const std::string p = real.string();
    return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

std::string WithCase(std::string_view name, bool upper) {
    std::string out(name);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!upper && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

int FuzzGamePath(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const Tree& tree = TheTree();
    const std::filesystem::path& dirPath = tree.Dir;
    const bool safe = io::IsSafeGameRelativeName(name);

    std::filesystem::path resolved;
    try {
        resolved = io::ResolveGamePath(tree.GameDir, name);
        FUZZ_CHECK(safe, kTarget, "an unsafe name was resolved");
    } catch (const io::IoError&) {
        FUZZ_CHECK(!safe, kTarget, "a safe name was refused");
    }
    if (safe) {
        FUZZ_CHECK(LexicallyInside(resolved, dirPath), kTarget, "a resolved path leads outside the game folder");
        FUZZ_CHECK(LexicallyInside(AsOpened(resolved), dirPath), kTarget,
                   "a resolved path leads outside the game folder as the system opens it");
        std::error_code ec;
        const bool exists = name.find('\0') == std::string_view::npos && std::filesystem::exists(resolved, ec);
        if (exists) {
            FUZZ_CHECK(io::ResolveGamePath(tree.GameDir, WithCase(name, true)) == resolved &&
                           io::ResolveGamePath(tree.GameDir, WithCase(name, false)) == resolved,
                       kTarget, "an existing file resolves differently in another case");
        }
        if (const auto conflict = io::FindCaseConflict(tree.GameDir, name)) {
            FUZZ_CHECK(conflict->first != conflict->second &&
                           WithCase(conflict->first.string(), false) == WithCase(conflict->second.string(), false),
                       kTarget, "a case conflict of names that differ otherwise");
        }
    }

    const io::GameFolder game(tree.GameDir);
    try {
        const std::filesystem::path real = game.ResolveForWrite(name);
        FUZZ_CHECK(safe, kTarget, "an unsafe name was resolved for writing");
        FUZZ_CHECK(RealInside(real, tree.Root), kTarget, "a path for writing lies outside the game folder");
        FUZZ_CHECK(RealInside(AsOpened(real).lexically_normal(), tree.Root), kTarget, "a path for writing leads outside the game folder as the system opens it");
    } catch (const io::IoError&) {
    }

    try {
        const std::filesystem::path track = io::ResolveTrackFilePath(tree.GameDir, name);
        if (io::IsCompletePath(name)) {
            FUZZ_CHECK(track == std::filesystem::path(std::string(name)), kTarget, "a complete name was changed");
        } else {
            FUZZ_CHECK(safe, kTarget, "a slot's track file climbs out of the game folder");
        }
    } catch (const io::IoError&) {
        FUZZ_CHECK(name.empty() || (!io::IsCompletePath(name) && !safe), kTarget,
                   "a usable slot's track file name was refused");
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzGamePath)
