// How long the player waits for Import All and Export All on a 5.7 MB GP2.EXE.
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "sandbox/Sandbox.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

using namespace circuiteer;

namespace {

using bench::Quiet;

struct Game {
    Game() {
        std::string pattern = (std::filesystem::temp_directory_path() / "circuiteer-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        std::filesystem::remove(dir);
        sandbox::CreateSandbox(dir);
        state.Config.GameDir = dir.string() + "/";
        gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
        gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
        app::ImportAll(state, quiet);
    }
    ~Game() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    app::AppState state;
    Quiet quiet;
};

// Reading the names and the three small tables of the sixteen slots: open GP2.EXE, recognise
// its build, walk the names region a block at a time. The bytes are the names region's.
void ImportGp2Data(benchmark::State& s) {
    Game game;
    const io::Bytes exe = io::ReadWholeFile(game.dir / gp2exe::kGp2ExeName);
    const auto region = static_cast<std::int64_t>(
        gp2exe::MeasureNamesRegion(exe, static_cast<std::size_t>(game.state.Gp2Offsets.NamesOffset)));
    for (auto _ : s) {
        benchmark::DoNotOptimize(gp2exe::ImportGp2Data(game.state.GameDir(), game.state.Set, game.quiet));
    }
    s.SetBytesProcessed(s.iterations() * region);
}

void ImportAll(benchmark::State& s) {
    Game game;
    for (auto _ : s) {
        app::ImportAll(game.state, game.quiet);
    }
}

// Each round changes one lap count, so every export really writes GP2.EXE (an export that
// changes nothing writes nothing).
void ExportData(benchmark::State& s) {
    Game game;
    for (auto _ : s) {
        game.state.Set.Slot(1).Laps ^= 1;
        benchmark::DoNotOptimize(app::ExportData(game.state, game.quiet));
    }
}

void ExportAll(benchmark::State& s) {
    Game game;
    for (auto _ : s) {
        game.state.Set.Slot(1).Laps ^= 1;
        app::ExportAll(game.state, game.quiet);
    }
}

} // namespace

BENCHMARK(ImportGp2Data)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportAll)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportData)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportAll)->Unit(benchmark::kMillisecond);
