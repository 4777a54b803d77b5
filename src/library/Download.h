#pragma once

#include "io/ByteFile.h"
#include "trackfile/InfoBlock.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::library {

// A track as players download it: an archive (zip, 7z, rar, tar), a folder they unpacked, or a
// lone track file. Every file of it is read into memory through one reader with the same checks
// as a season pack's (io/Archive.h): names that stay inside, no links or devices, no case twins,
// sizes and expansion bounded. Nested archives and programs are listed, never read.

constexpr std::int64_t kMaxDownloadSize = 256LL << 20;  // the archive file
constexpr std::int64_t kMaxDownloadTotal = 256LL << 20; // all its files, unpacked
constexpr std::int64_t kMaxDownloadEntry = 32LL << 20;  // one file
constexpr std::size_t kMaxDownloadEntries = 10000;
constexpr std::int64_t kMaxReadmeSize = 1LL << 20;

struct TDownloadFile {
    std::string Name; // its path inside the download, "/" between folders
    io::Bytes Content;
};

struct TDownload {
    std::filesystem::path Source; // as the player named it
    std::string Kind;             // "zip archive", "7z archive", "archive", "folder", "track file"
    std::vector<TDownloadFile> Files;
    std::vector<std::string> LeftOut; // "extra/tools.zip (a nested archive)", "edit.exe (a program)"
};

// Reads what the player named: a folder (every file below it), a file that reads as an archive
// (whatever its name), or a lone track file (with the JAMs and readmes beside it that it
// names). Raises io::IoError naming the source and the entry: an archive that is damaged, cut
// short or encrypted, an entry that is a link, a device or a name leading out, two names that
// differ only in case, a file or the whole over its bound.
TDownload ReadDownload(const std::filesystem::path& source);
// An archive held in memory, `name` naming it in messages.
TDownload ReadDownloadArchive(std::span<const std::uint8_t> archive, const std::filesystem::path& name);

// Where a JAM a track names comes from.
enum class JamSource {
    Download,    // the download holds it, and the game has none of that name
    GameDiffers, // the download holds it, and the game has another file of that name
    Game,        // the game has it (the download holds none, or the same content)
    Missing,     // neither has it
};

struct TTrackJam {
    std::string GameName; // as the track names it ("gamejams\phxjams\horphx.jam")
    JamSource Source = JamSource::Missing;
    std::string Entry;    // the download's file taken, when it holds one
    io::Bytes Content;    // with Download and GameDiffers
};

struct TDownloadTrack {
    std::string Entry;    // the track file's name in the download
    std::string FileName; // its own name, kept in the library
    io::Bytes Content;
    trackfile::TGp2Info Info;
    std::vector<TTrackJam> Jams;
    int JamsMissing() const;
};

struct TFoundTracks {
    std::vector<TDownloadTrack> Tracks;
    std::vector<TDownloadFile> Readmes; // the readme first (gp2form.txt, readme*, then the rest)
    // What keeps the download out of the library: each names the download and the entry. With
    // any, nothing of it is installed.
    std::vector<std::string> Problems;
    std::vector<std::string> Unused; // files no track takes (other than the readmes)
};

// Whether `content` reads as a track file: a JAM list near its end naming at least one ".jam"
// file and, for a file of at most 62,000 bytes, the setup and pit pointers inside it. A file
// that would be one but is larger than the game loads is a track too (so it can be named).
bool LooksLikeTrackFile(std::span<const std::uint8_t> content);

// Finds every track file of the download by its content (any name, case and depth) and, for
// each, every JAM it names: in the download by its game-relative path (any case, directly or
// under one top folder), else by its file name alone anywhere in it (the flat layout); the
// game folder's file of that name when `gameDir` is given. A name matching two different
// files, a JAM name leading out of the game or into its backup folder, a track larger than the
// game loads, a download without any track file: each is a problem.
TFoundTracks FindTracks(const TDownload& download, const std::string& gameDir);

// How messages name a download ("Track archive /…/phx.zip", "Track folder …", "Track file …"),
// and what its JAMs come from in a report ("archive", "folder", "track's folder").
std::string DownloadTitle(const TDownload& download);
std::string DownloadPlace(const TDownload& download);

// "phx.dat (Phoenix 1991)" style text of where a JAM came from, for reports.
std::string JamSourceText(JamSource source);

} // namespace circuiteer::library
