// Runs saved fuzz inputs through their targets' functions, so that every input that once
// found a fault (fuzz/regressions/<target>/) and every seed (fuzz/seeds/<target>/) is
// checked in the ordinary test build. A fault stops the program as it stops the fuzzer.
//
//   ReplayRegressions FUZZ_DIR             every file under FUZZ_DIR/{regressions,seeds}/<target>/
//   ReplayRegressions --target NAME FILE...  the given files through one target
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using circuiteer::fuzz::kFuzzTargets;
using circuiteer::fuzz::TFuzzTarget;

const TFuzzTarget* FindTarget(const std::string& name) {
    for (const TFuzzTarget& target : kFuzzTargets) {
        if (name == target.Name) {
            return &target;
        }
    }
    return nullptr;
}

bool RunFile(const TFuzzTarget& target, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s %s\n", target.Name, file.c_str());
    // A copy of exactly the input's size, as libFuzzer hands it over.
    std::vector<std::uint8_t> exact(bytes);
    target.Function(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}

// The input files of one folder, sorted, without notes (README*) and hidden files.
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.' && name.rfind("README", 0) != 0) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--target") == 0) {
        const TFuzzTarget* target = FindTarget(argv[2]);
        if (target == nullptr) {
            std::fprintf(stderr, "no fuzz target %s\n", argv[2]);
            return 2;
        }
        bool ok = true;
        for (int i = 3; i < argc; ++i) {
            ok = RunFile(*target, argv[i]) && ok;
        }
        return ok ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FUZZ_DIR | --target NAME FILE...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::size_t total = 0;
    bool ok = true;
    for (const TFuzzTarget& target : kFuzzTargets) {
        std::size_t count = 0;
        for (const char* kind : {"regressions", "seeds"}) {
            for (const auto& file : InputsOf(dir / kind / target.Name)) {
                ok = RunFile(target, file) && ok;
                ++count;
            }
        }
        std::printf("%s: %zu inputs\n", target.Name, count);
        total += count;
    }
    std::printf("%zu inputs replayed without a fault\n", total);
    return ok && total > 0 ? 0 : 1;
}
