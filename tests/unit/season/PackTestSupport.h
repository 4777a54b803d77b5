#pragma once

// What the pack and library tests share: a sandbox game, a TrackSet naming one track of its own
// (with a JAM of its own) and the game's originals everywhere else, a season library in a
// throwaway folder, and zip archives written entry by entry.
#include "season/Library.h"
#include "season/Pack.h"
#include "fixtures/Fixtures.h"
#include "io/CheckWords.h"
#include "model/TrackSetFiles.h"
#include "sandbox/Sandbox.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace circuiteer::season::testing {

using fixtures::LibraryAt;

// A track file of the sandbox's slot `slot` changed so it is none of the game's own, its JAM
// list replaced by `jams`, with valid check words.
inline io::Bytes OwnTrack(int slot, const std::vector<std::string>& jams, std::uint8_t mark = 0x5A) {
    sandbox::TTrackFileLayout layout;
    io::Bytes bytes = sandbox::BuildTrackFile(slot, &layout);
    bytes.resize(static_cast<std::size_t>(layout.JamNames));
    for (const std::string& jam : jams) {
        bytes.insert(bytes.end(), jam.begin(), jam.end());
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), 4, 0);
    bytes[100] = mark;
    io::SetCheckWords(bytes);
    return bytes;
}

// A sandbox game with a JAM of its own (myjams/special.jam) and a TrackSet s.set/s.snf in a
// work folder: slot 5 names own.dat (a track of the work folder naming that JAM and one of the
// game's JAMs) by its full path, every other slot its game track by the game-relative name.
struct PackWorld {
    fixtures::SandboxGame game;
    fixtures::TempDir work;
    LibraryAt library{work / "library"};
    std::filesystem::path slotFile = work / "s.set";
    std::filesystem::path ownTrack = work / "own.dat";
    io::Bytes ownBytes = OwnTrack(5, {"gamejams\\pitcrew.jam", "myjams\\special.jam"});
    io::Bytes specialJam = fixtures::BytesOf("a JAM of this season's own");
    model::TrackSet set;

    PackWorld() {
        std::filesystem::create_directories(game / "myjams");
        fixtures::WriteBytes(game / "myjams/special.jam", specialJam);
        fixtures::WriteBytes(ownTrack, ownBytes);
        model::ResetSlots(set, true);
        const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
        for (int n = 1; n <= 16; ++n) {
            set.Slot(n).TrackFile.Assign(names[static_cast<std::size_t>(n - 1)]);
        }
        set.Slot(5).TrackFile.Assign(ownTrack.string());
        set.Name.Assign("L\xE9" "ague 97"); // Latin-1 e acute
        set.Description.Assign("The league's season");
        set.Creator.Assign("Race Control");
        Save();
    }

    void Save() {
        model::TGameSettings settings;
        model::SaveTrackSetFiles(slotFile, set, settings, 0);
    }

    std::filesystem::path SeasonsDir() const { return work / "library" / "seasons"; }

    TGameTracks Tracks() const { return ReadGameTracks(io::GameFolder(game.GameDir())); }

    TBuiltPack Build(const std::string& fingerprint = "fp-1") const { return BuildPack(Tracks(), slotFile, fingerprint); }

    // The pack written to a file, read and installed as the command line does.
    TInstallResult Install(const std::filesystem::path& pack, model::Messages& messages) const {
        const TPackContents contents = ReadPackFile(pack);
        const TGameTracks tracks = Tracks();
        return InstallPack(contents, pack, &tracks, messages);
    }
};

// One entry of a zip archive written by the tests.
struct TZipEntry {
    std::string Name;
    io::Bytes Content;
    enum class Kind { File, Folder, Link, Zeros } Type = Kind::File;
    std::int64_t ZeroCount = 0; // Zeros: that many zero bytes, written a block at a time
    std::string LinkTarget;

    static TZipEntry File(std::string name, io::Bytes content) { return {std::move(name), std::move(content), Kind::File, 0, ""}; }
    static TZipEntry Zeros(std::string name, std::int64_t count) { return {std::move(name), {}, Kind::Zeros, count, ""}; }
    static TZipEntry Link(std::string name, std::string target) {
        return {std::move(name), {}, Kind::Link, 0, std::move(target)};
    }
};

inline la_ssize_t AppendBytes(archive*, void* client, const void* buffer, size_t length) {
    auto* out = static_cast<io::Bytes*>(client);
    out->insert(out->end(), static_cast<const std::uint8_t*>(buffer), static_cast<const std::uint8_t*>(buffer) + length);
    return static_cast<la_ssize_t>(length);
}

inline io::Bytes Zip(const std::vector<TZipEntry>& entries) {
    io::Bytes out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_deflate(a);
    archive_write_set_bytes_per_block(a, 0);
    // Names as packers on other systems write them: UTF-8, flagged so in the archive.
    archive_write_set_options(a, "hdrcharset=UTF-8");
    archive_write_open2(a, &out, nullptr, AppendBytes, nullptr, nullptr);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    for (const TZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_update_pathname_utf8(entry, e.Name.c_str());
        archive_entry_set_perm(entry, 0644);
        switch (e.Type) {
        case TZipEntry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.Content.size()));
            break;
        case TZipEntry::Kind::Zeros:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.ZeroCount);
            break;
        case TZipEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case TZipEntry::Kind::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.LinkTarget.c_str());
            break;
        }
        if (archive_write_header(a, entry) != ARCHIVE_OK) {
            throw std::runtime_error(archive_error_string(a));
        }
        if (e.Type == TZipEntry::Kind::File && !e.Content.empty()) {
            archive_write_data(a, e.Content.data(), e.Content.size());
        }
        for (std::int64_t left = e.ZeroCount; e.Type == TZipEntry::Kind::Zeros && left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, zeros.size()));
            archive_write_data(a, zeros.data(), n);
            left -= static_cast<std::int64_t>(n);
        }
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// The regular files of an archive, in order.
inline std::vector<TZipEntry> Unzip(const io::Bytes& zip) {
    std::vector<TZipEntry> entries;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_open_memory(a, zip.data(), zip.size());
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        TZipEntry e;
        e.Name = archive_entry_pathname(entry);
        std::uint8_t buffer[8192];
        for (la_ssize_t n; (n = archive_read_data(a, buffer, sizeof buffer)) > 0;) {
            e.Content.insert(e.Content.end(), buffer, buffer + n);
        }
        entries.push_back(std::move(e));
    }
    archive_read_free(a);
    return entries;
}

} // namespace circuiteer::season::testing
