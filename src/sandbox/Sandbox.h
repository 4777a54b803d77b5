#pragma once

#include "io/ByteFile.h"
#include "trackfile/Layout.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace circuiteer::sandbox {

// A complete game folder made up from nothing, for trying the program and for tests: a
// GP2.EXE of a known build holding the game's default tables, the sixteen track files it
// names and an f1gstate.sav, laid out like the real game's files. The same options always
// give the same bytes.
struct TSandboxOptions {
    std::int64_t ExeSize = 5707881;
    // For the 5702937-byte build: whether the variant byte is 'U' (names one byte later).
    bool VariantByteU = true;
    // The names the executable's track file list holds, slot 1 first.
    std::array<std::string, 16> TrackFileNames = DefaultTrackFileNames();

    static std::array<std::string, 16> DefaultTrackFileNames();
};

// Where the regions of a made-up track file lie, so tests can check and damage them.
struct TTrackFileLayout {
    std::int64_t SetupRegion = 0;   // the 38-byte setup (pointer at 4116 + 4128)
    std::int64_t PitLaneData = 0;   // pointer at 4120 + 4128
    std::int64_t PitMarkerEnd = 0;  // the second 0xFF of the word ending the pit lane data
    std::int64_t StrategyBlock = 0; // 24 bytes after the word ending the camera entries
    std::int64_t JamNames = 0;      // first byte of the first JAM name
    std::int64_t TrackData = 0;     // the track data header (pointer at 4112 + 4128)
    std::int64_t SectionList = 0;   // the first record of the section list
    std::vector<std::string> JamFiles;
};

constexpr std::int64_t kTrackHeaderArea = 4096; // bytes the game does not read
constexpr std::int64_t kSetupPointerOffset = 4116;
constexpr std::int64_t kPitPointerOffset = 4120;
constexpr std::int64_t kTrackPointerBase = 4128;
constexpr std::int64_t kSetupSize = 38;

// A made-up circuit's layout: its track data header, its sections and its pit lane. The
// sixteen slots each have a closed shape of their own (a square, an oval, a figure-of-eight,
// polygons with chicanes ...), about as long as the game's table says, with a pit lane along
// the main straight; their headers are 28, 32 or 36 bytes long and half of them take the long
// form of command 0xC5.
struct TSandboxLayout {
    trackfile::TLayoutHeader Header;
    std::vector<trackfile::TTrackSection> Sections;
    std::vector<trackfile::TTrackSection> PitSections;
};
TSandboxLayout SandboxLayout(int slot);

// A track file like slot 5's made-up one but with `layout` as its track data and pit lane,
// with valid check words of its own (no game has it). For tests of the layout and the map.
// Its pit strategy block is found only when the pit lane's last section has the flags 0x10xx
// that end the sandbox's own pit lanes.
io::Bytes TrackFileWithLayout(const TSandboxLayout& layout, TTrackFileLayout* where = nullptr);

// Track file of slot 1-16, closed by the check words of KnownTracks row `slot`, which its
// content really computes to. No info block.
io::Bytes BuildTrackFile(int slot, TTrackFileLayout* layout = nullptr);

// An f1gstate.sav with quick race length 30, multiplayer turns 2, sixteen pairs of lap
// records and valid check words.
io::Bytes BuildStateFile();

// Writes GP2.EXE of options.ExeSize bytes (a sparse file) holding the default tables at the
// build's offsets. A size that is no known build gets the tables of the default build's
// offsets where they fit.
void WriteGp2Exe(const std::filesystem::path& file, const TSandboxOptions& options);

// The JAM files a track file names get a few bytes each.
io::Bytes BuildJamFile(const std::string& name);

// A made-up custom track, as track editors make them: slot `slot`'s made-up file given an info
// block (`circuit`, `country`, `author`, `lengthMeters`, 58 laps) and its own JAM list `jams`,
// `variant` changing one byte of its data, with valid check words. No game has it.
io::Bytes BuildCustomTrack(int slot, const std::string& circuit, const std::string& country,
                           const std::vector<std::string>& jams, int variant = 0,
                           const std::string& author = "Sandbox Track Works", int lengthMeters = 4755);

// A made-up download of a custom track, as players find them on the community's sites: a zip
// archive holding a track file (or several variants), the JAM files it names and the
// community's readme form gp2form.txt. Flat: everything at the archive's root (the readme says
// where each JAM goes); otherwise the game folder's own tree under one top folder.
struct TDownloadOptions {
    bool Flat = true;
    int Variants = 1;
    bool SevenZip = false;
};
io::Bytes BuildTrackDownload(const TDownloadOptions& options = {});

// Makes the whole folder. Refuses (IoError) a folder that exists and is not empty.
void CreateSandbox(const std::filesystem::path& dir, const TSandboxOptions& options = {});

// Chooses the bytes at positions at..at+3 of `file` so that the check words the content
// computes to equal `words` given in (sum, rotating); also lowers bytes in
// [spreadBegin, spreadEnd) to bring the sum within reach. Writes the words at the end.
void ForceCheckWords(io::Bytes& file, std::size_t at, std::size_t spreadBegin,
                     std::size_t spreadEnd, std::uint16_t sum, std::uint16_t rotating);

} // namespace circuiteer::sandbox
