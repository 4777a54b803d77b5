// The core steps every larger operation is made of, one at a time: the names region of
// GP2.EXE, a track preview, the pit strategy and setup scans, the JAM walk, check words, the
// case-insensitive resolver and the season pack reader. Each works on a sandbox game made in a
// temporary folder (never the player's game) and counts the bytes or items it gets through.
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/CheckWords.h"
#include "io/GamePath.h"
#include "model/Messages.h"
#include "model/TrackSetFiles.h"
#include "sandbox/Sandbox.h"
#include "season/Pack.h"
#include "trackfile/CcSetup.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/JamCheck.h"
#include "trackfile/PitStrategy.h"
#include "app/PitStrategyOperations.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace circuiteer;
namespace fs = std::filesystem;

namespace {

using bench::Quiet;

void WriteFile(const fs::path& path, const io::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

// A throwaway folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const char* what) {
        std::string pattern = (fs::temp_directory_path() / (std::string("circuiteer-bench-") + what + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// One sandbox game for the whole run (making one costs more than most steps measured here),
// and a work folder beside it for files that are no part of the game.
struct World {
    TempDir root{"core"};
    fs::path game = root.Path() / "game";
    fs::path work = root.Path() / "work";
    std::string gameDir = game.string() + "/";

    // Besides the sandbox's own: a JAM of its own for each track of the season pack, and a
    // folder of 400 JAMs for the long JAM check. Made here, so every benchmark sees the same game
    // whichever of them run.
    World() {
        sandbox::CreateSandbox(game);
        fs::create_directories(work);
        for (int slot = 1; slot <= 16; ++slot) {
            WriteFile(game / "packjams" / PackJamFile(slot), sandbox::BuildJamFile(PackJamFile(slot)));
        }
        for (int n = 0; n < kJamFolderEntries; ++n) {
            WriteFile(game / "BIGJAMS" / BigJamFile(n), sandbox::BuildJamFile(BigJamFile(n)));
        }
    }

    static constexpr int kJamFolderEntries = 400;
    static std::string PackJamFile(int slot) { return "own" + std::to_string(slot) + ".jam"; }
    static std::string BigJamFile(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "J%04d.JAM", n);
        return name;
    }

    // The sandbox's track file of a slot, as a host path.
    fs::path Track(int slot) const {
        const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
        return io::ResolveGamePath(gameDir, names.at(static_cast<std::size_t>(slot - 1)));
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// ---- 1. The names region of GP2.EXE -------------------------------------------------------

// The walk that measures the room of the names region (each export does it on GP2.EXE and on
// its backup), over the 5.7 MB executable held in memory. Reading the names from the file, as
// Import does, is ImportGp2Data in Gp2DataBench.cpp.
void NamesRegionMeasure(benchmark::State& s) {
    const World& w = TheWorld();
    const io::Bytes exe = io::ReadWholeFile(w.game / gp2exe::kGp2ExeName);
    const auto offsets = gp2exe::OffsetsForSize(static_cast<std::int64_t>(exe.size()));
    std::size_t region = 0;
    for (auto _ : s) {
        region = gp2exe::MeasureNamesRegion(exe, static_cast<std::size_t>(offsets->NamesOffset));
        benchmark::DoNotOptimize(region);
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * region));
    s.counters["region_bytes"] = static_cast<double>(region);
}

// Decoding the slots from two contents of GP2.EXE in memory and comparing them (a dry run's
// report of what an export would change): two walks of the names region.
void NamesRegionDescribeChanges(benchmark::State& s) {
    const World& w = TheWorld();
    const io::Bytes before = io::ReadWholeFile(w.game / gp2exe::kGp2ExeName);
    const auto offsets = gp2exe::OffsetsForSize(static_cast<std::int64_t>(before.size()));
    const std::size_t region = gp2exe::MeasureNamesRegion(before, static_cast<std::size_t>(offsets->NamesOffset));
    io::Bytes after = before;
    after[static_cast<std::size_t>(offsets->LapsOffset)] ^= 1;
    for (auto _ : s) {
        benchmark::DoNotOptimize(gp2exe::DescribeGp2DataChanges(*offsets, before, after));
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * 2 * region));
}

// ---- 2. One track preview ------------------------------------------------------------------

// The preview of one track file from a warm page cache: arg 0 = a file without info block
// (identified by its check words), 1 = a file with one.
void TrackPreview(benchmark::State& s) {
    const World& w = TheWorld();
    fs::path file = w.Track(3);
    if (s.range(0) == 1) {
        file = w.work / "preview-with-block.dat";
        io::Bytes content = sandbox::BuildTrackFile(3);
        trackfile::TGp2Info info;
        info.Name = "Autodromo Enzo e Dino Ferrari";
        info.Country = "San Marino";
        info.Author = "A. Builder";
        info.Year = "1997";
        info.Event = "Formula 1";
        info.Desc = "A track with an info block";
        info.Laps = "61";
        info.Slot = "3";
        info.Tyre = "2400";
        info.LengthMeters = "4930";
        if (!trackfile::PlanTrackInfo(content, info).empty()) {
            s.SkipWithError("the info block did not fit");
            return;
        }
        io::SetCheckWords(content);
        WriteFile(file, content);
    }
    const auto size = static_cast<std::int64_t>(fs::file_size(file));
    Quiet quiet;
    trackfile::TGp2Info preview;
    trackfile::ReadPreviewInfo(file, preview, quiet); // the page cache is warm from here on
    if (preview.Name.empty()) {
        s.SkipWithError("the preview found no name");
        return;
    }
    for (auto _ : s) {
        trackfile::ReadPreviewInfo(file, preview, quiet);
        benchmark::DoNotOptimize(preview);
    }
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * (std::min<std::int64_t>(size, trackfile::kInfoReadLimit) + 4));
    s.SetLabel(s.range(0) == 1 ? "info block" : "known track");
}

// ---- 3. Pit strategy and setup scans -------------------------------------------------------

// The scan for the pit strategy block of a track file in memory (marker, camera entries, block)
// and the decoding of the block; the bytes are the span it covers, from the pit lane data to the
// block's end (the entry walk steps 32 bytes at a time).
void PitStrategyScan(benchmark::State& s) {
    const World& w = TheWorld();
    const io::Bytes content = io::ReadWholeFile(w.Track(16));
    const std::int64_t start = (content[trackfile::kPitPointerAt] | content[trackfile::kPitPointerAt + 1] << 8) +
                               trackfile::kPitPointerBase;
    std::int64_t end = 0;
    for (auto _ : s) {
        const std::optional<trackfile::TPitLocation> found = trackfile::FindPitBlock(content);
        if (!found) {
            s.SkipWithError("no pit strategy block");
            break;
        }
        end = found->Block + static_cast<std::int64_t>(trackfile::kPitBlockSize);
        benchmark::DoNotOptimize(trackfile::DecodePitStrategy(content, found->Block));
    }
    s.SetBytesProcessed(s.iterations() * (end - start));
}

// What `pit FILE` reads: the whole track file from a warm page cache, then the scan.
void PitStrategyReadFile(benchmark::State& s) {
    const World& w = TheWorld();
    const fs::path file = w.Track(16);
    const auto size = static_cast<std::int64_t>(fs::file_size(file));
    Quiet quiet;
    for (auto _ : s) {
        trackfile::TPitStrategy plan;
        std::int64_t block = 0;
        if (!app::ReadPitStrategyFile(file, plan, block, quiet)) {
            s.SkipWithError("the pit strategy did not read");
            break;
        }
        benchmark::DoNotOptimize(plan);
    }
    s.SetBytesProcessed(s.iterations() * size);
}

// The setup region of the computer cars, found through its pointer and decoded, in memory.
void CcSetupRead(benchmark::State& s) {
    const World& w = TheWorld();
    const io::Bytes content = io::ReadWholeFile(w.Track(16));
    std::string problem;
    for (auto _ : s) {
        const std::optional<trackfile::TCcSetup> setup = trackfile::ReadCcSetupContent(content, problem);
        if (!setup) {
            s.SkipWithError(problem.c_str());
            break;
        }
        benchmark::DoNotOptimize(*setup);
    }
    s.SetBytesProcessed(s.iterations() * static_cast<std::int64_t>(trackfile::kCcSetupRegionSize));
}

// ---- 4. The JAM walk -----------------------------------------------------------------------

// The backward walk to the JAM list of a track file's tail and the names after it, in memory.
// The tail is the whole file (track files are smaller than the tail window); the bytes counted
// are the ones the walk goes through: from the end back to the zero pair, then the names.
void JamNames(benchmark::State& s) {
    const World& w = TheWorld();
    sandbox::TTrackFileLayout layout;
    sandbox::BuildTrackFile(16, &layout);
    const io::Bytes tail = io::ReadWholeFile(w.Track(16));
    std::size_t names = 0;
    for (auto _ : s) {
        const auto found = trackfile::FindJamNames(tail);
        if (!found) {
            s.SkipWithError("no JAM list");
            break;
        }
        names = found->size();
        benchmark::DoNotOptimize(found);
    }
    s.SetBytesProcessed(s.iterations() * (static_cast<std::int64_t>(tail.size()) - (layout.JamNames - 4)));
    s.counters["names"] = static_cast<double>(names);
}

// Looking each JAM name of a track file up under the game folder (case-insensitive, confined).
void JamLookUp(benchmark::State& s) {
    const World& w = TheWorld();
    const auto names = trackfile::FindJamNames(io::ReadWholeFile(w.Track(16)));
    for (auto _ : s) {
        for (const std::string& name : *names) {
            if (trackfile::LookUpJam(w.gameDir, name) != trackfile::JamLookup::Found) {
                s.SkipWithError(("JAM not found: " + name).c_str());
                return;
            }
        }
    }
    s.SetItemsProcessed(s.iterations() * static_cast<std::int64_t>(names->size()));
}

// The whole JAM check of one track file, as `jam-check` runs it.
void JamCheck(benchmark::State& s) {
    const World& w = TheWorld();
    const fs::path file = w.Track(16);
    std::size_t names = 0;
    for (auto _ : s) {
        const trackfile::TJamCheckResult result = trackfile::RunJamCheck(w.gameDir, file);
        if (!result.Passed) {
            s.SkipWithError("the JAM check failed");
            break;
        }
        names = result.Lines.size() - 4;
    }
    s.SetItemsProcessed(s.iterations() * static_cast<std::int64_t>(names));
}

// A track naming 40 JAMs of a folder of 400, checked: arg 0 = as the command line runs it (each
// name lists the folders on its way), 1 = inside one folder listings scope, as the window runs
// every handler.
constexpr int kManyJams = 40;

void JamCheckMany(benchmark::State& s) {
    const World& w = TheWorld();
    const fs::path file = w.work / "many-jams.dat";
    if (!fs::exists(file)) {
        std::vector<std::string> jams;
        for (int n = 0; n < World::kJamFolderEntries; n += World::kJamFolderEntries / kManyJams) {
            std::string lower = "BIGJAMS\\" + World::BigJamFile(n);
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            jams.push_back(lower);
        }
        sandbox::TTrackFileLayout layout;
        io::Bytes track = sandbox::BuildTrackFile(16, &layout);
        track.resize(static_cast<std::size_t>(layout.JamNames));
        for (const std::string& jam : jams) {
            track.insert(track.end(), jam.begin(), jam.end());
            track.push_back(0);
        }
        track.insert(track.end(), 4, 0);
        io::SetCheckWords(track);
        WriteFile(file, track);
    }
    const bool scoped = s.range(0) == 1;
    for (auto _ : s) {
        std::optional<io::TFolderListings> listings;
        if (scoped) {
            listings.emplace();
        }
        const trackfile::TJamCheckResult result = trackfile::RunJamCheck(w.gameDir, file);
        if (!result.Passed || result.Lines.size() != 4 + kManyJams) {
            s.SkipWithError("the JAM check did not find the 40 JAMs");
            break;
        }
    }
    s.SetItemsProcessed(s.iterations() * kManyJams);
    s.SetLabel(scoped ? "one listings scope" : "no scope");
}

// ---- 5. Check words ------------------------------------------------------------------------

io::Bytes Noise(std::size_t size) {
    io::Bytes bytes(size);
    std::uint32_t x = 2463534242u;
    for (std::uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

// The two words over a region held in memory.
void CheckWordsMemory(benchmark::State& s) {
    const io::Bytes bytes = Noise(static_cast<std::size_t>(s.range(0)));
    for (auto _ : s) {
        benchmark::DoNotOptimize(io::ComputeCheckWords(bytes));
    }
    s.SetBytesProcessed(s.iterations() * s.range(0));
}

// The stored and computed words of a file (from a warm page cache), as `checksum` reads them:
// in blocks, with a reading thread ahead of the sum for files over 2 MiB.
void CheckWordsFile(benchmark::State& s) {
    const TempDir dir("checkwords");
    const fs::path file = dir.Path() / "big.dat";
    WriteFile(file, Noise(static_cast<std::size_t>(s.range(0))));
    benchmark::DoNotOptimize(io::ReadFileCheckWords(file));
    for (auto _ : s) {
        benchmark::DoNotOptimize(io::ReadFileCheckWords(file));
    }
    s.SetBytesProcessed(s.iterations() * s.range(0));
}

// ---- 6. The case-insensitive resolver ------------------------------------------------------

std::string EntryName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "TRK%04d.DAT", n);
    return name;
}

// A game folder whose "circuits" folder holds `entries` files in upper case.
struct BigFolder {
    TempDir root{"resolver"};
    std::string gameDir = root.Path().string() + "/";
    std::vector<std::string> asked; // every name in lower case, game-relative

    explicit BigFolder(int entries) {
        fs::create_directories(root.Path() / "circuits");
        for (int n = 0; n < entries; ++n) {
            std::ofstream(root.Path() / "circuits" / EntryName(n)).put('x');
            std::string lower = EntryName(n);
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            asked.push_back("CIRCUITS\\" + lower);
        }
    }
};

// Resolving every name of a folder of range(1) entries, asked in another case: range(0) 0 =
// each call lists the folders on its way itself; 1 = inside one folder listings scope made for
// the round (each folder listed once). The folder of 250 shows how the cost grows.
void ResolveGamePaths(benchmark::State& s) {
    const int entries = static_cast<int>(s.range(1));
    const BigFolder folder(entries);
    const bool scoped = s.range(0) == 1;
    const auto resolveAll = [&folder] {
        for (const std::string& name : folder.asked) {
            benchmark::DoNotOptimize(io::ResolveGamePath(folder.gameDir, name));
        }
    };
    if (io::ResolveGamePath(folder.gameDir, folder.asked.back()).filename() != EntryName(entries - 1)) {
        s.SkipWithError("the resolver did not find the upper-case name");
        return;
    }
    for (auto _ : s) {
        if (scoped) {
            const io::TFolderListings listings;
            resolveAll();
        } else {
            resolveAll();
        }
    }
    s.SetItemsProcessed(s.iterations() * entries);
    s.SetLabel(scoped ? "one listings scope" : "no scope");
}

// ---- 7. The season pack reader -------------------------------------------------------------

// A pack of sixteen tracks of its own, each naming one of the game's JAMs and one JAM of its
// own, made by the pack writer from the sandbox game.
struct SixteenTrackPack {
    io::Bytes archive;
    fs::path file;

    SixteenTrackPack() {
        const World& w = TheWorld();
        model::TrackSet set;
        model::ResetSlots(set, true);
        for (int slot = 1; slot <= 16; ++slot) {
            sandbox::TTrackFileLayout layout;
            io::Bytes track = sandbox::BuildTrackFile(slot, &layout);
            const std::string ownJam = "packjams\\" + World::PackJamFile(slot);
            track.resize(static_cast<std::size_t>(layout.JamNames));
            for (const std::string& jam : {layout.JamFiles.front(), ownJam}) {
                track.insert(track.end(), jam.begin(), jam.end());
                track.push_back(0);
            }
            track.insert(track.end(), 4, 0);
            track[100] = 0x5A; // none of the game's own tracks any more
            io::SetCheckWords(track);
            const fs::path own = w.work / ("own" + std::to_string(slot) + ".dat");
            WriteFile(own, track);
            set.Slot(slot).TrackFile.Assign(own.string());
        }
        set.Name.Assign("Benchmark season");
        const fs::path slotFile = w.work / "pack.set";
        model::TGameSettings settings;
        model::SaveTrackSetFiles(slotFile, set, settings, 0);
        archive = season::BuildPack(season::ReadGameTracks(io::GameFolder(w.gameDir)), slotFile, "bench").Archive;
        file = w.work / "sixteen.gp2season";
        season::WritePackFile("", file, archive);
    }
};

const SixteenTrackPack& ThePack() {
    static const SixteenTrackPack pack;
    return pack;
}

// Reading and checking the pack held in memory: unzip, sizes, SHA-256 of every entry, the set.
void SeasonPackRead(benchmark::State& s) {
    const io::Bytes& archive = ThePack().archive;
    std::size_t files = 0;
    for (auto _ : s) {
        const season::TPackContents contents = season::ReadPack(archive, "sixteen.gp2season");
        files = contents.Files.size();
        benchmark::DoNotOptimize(contents);
    }
    s.SetBytesProcessed(s.iterations() * static_cast<std::int64_t>(archive.size()));
    s.counters["entries"] = static_cast<double>(files + 1);
}

// The same from the pack file (warm page cache), as `season install` starts.
void SeasonPackReadFile(benchmark::State& s) {
    const SixteenTrackPack& pack = ThePack();
    for (auto _ : s) {
        benchmark::DoNotOptimize(season::ReadPackFile(pack.file));
    }
    s.SetBytesProcessed(s.iterations() * static_cast<std::int64_t>(pack.archive.size()));
}

} // namespace

BENCHMARK(NamesRegionMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(NamesRegionDescribeChanges)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrackPreview)->ArgName("block")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PitStrategyScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(PitStrategyReadFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(CcSetupRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(JamNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(JamLookUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(JamCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(JamCheckMany)->ArgName("scope")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckWordsMemory)->ArgName("bytes")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckWordsFile)->ArgName("bytes")->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ResolveGamePaths)
    ->ArgsProduct({{0, 1}, {250, 1000}})
    ->ArgNames({"scope", "entries"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SeasonPackRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(SeasonPackReadFile)->Unit(benchmark::kMicrosecond);
