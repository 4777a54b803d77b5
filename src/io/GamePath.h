#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace circuiteer::io {

// What a whole file read looked like: a file with the same identity has the same content.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0; // ns
    std::int64_t Changed = 0;  // ns (any write or rename moves it)
    bool operator==(const TFileIdentity&) const = default;
};

// The folder listings of one operation. An operation that resolves many names (an export,
// the season check, a folder of track previews) makes one on its stack; while it lives, the
// resolver on this thread lists each folder once and answers from that listing. A listing
// never outlives the operation that made it, and every commit of the game's transaction
// forgets the listings (a commit can add or remove names), so no stale name is ever used.
class TFolderListings {
public:
    TFolderListings();
    ~TFolderListings();
    TFolderListings(const TFolderListings&) = delete;
    TFolderListings& operator=(const TFolderListings&) = delete;

    // The names in `folder` that equal `name` regardless of case, sorted; the folder is listed
    // once, and each listing is indexed by its names in lower case, so a look-up in a folder of
    // thousands of files costs what one in a folder of ten does. nullptr when the folder cannot
    // be listed or holds no such name.
    const std::vector<std::string>* Variants(const std::filesystem::path& folder, const std::string& name);
    // How many folders were listed, and how many whole files were given again without reading
    // (for tests and measurements).
    int Listed() const { return listed_; }
    int Reused() const { return reused_; }

    // A whole file this operation read before, while the file is still the same (the check
    // and the plan of an export read the same track files, and its commit compares them);
    // nullptr when it was not read or has changed since. Up to kRememberedBytes in all are kept.
    std::shared_ptr<const std::vector<std::uint8_t>> Remembered(const std::filesystem::path& file,
                                                                const TFileIdentity& now) const;
    void Remember(const std::filesystem::path& file, const TFileIdentity& read,
                  std::shared_ptr<const std::vector<std::uint8_t>> content);
    static constexpr std::size_t kRememberedBytes = 64u << 20;

    // The real path of `folder` as std::filesystem::weakly_canonical gives it, worked out once.
    std::filesystem::path RealFolder(const std::filesystem::path& folder, std::error_code& ec);

    // A game folder this operation opened before: its real path, or nullptr.
    const std::filesystem::path* KnownGameFolder(const std::filesystem::path& given) const;
    void RememberGameFolder(const std::filesystem::path& given, const std::filesystem::path& real);

    // The listings in force on this thread, or nullptr.
    static TFolderListings* Current();
    // Forgets every listing on this thread (after a write).
    static void ForgetAll();

private:
    TFolderListings* outer_;
    // A folder's names by their lower-case spelling (nullopt: it could not be listed).
    using TIndex = std::unordered_map<std::string, std::vector<std::string>>;
    std::map<std::filesystem::path, std::optional<TIndex>> folders_;
    std::map<std::filesystem::path, std::filesystem::path> realFolders_;
    std::map<std::filesystem::path, std::filesystem::path> gameFolders_;
    std::map<std::filesystem::path, std::pair<TFileIdentity, std::shared_ptr<const std::vector<std::uint8_t>>>> files_;
    std::size_t rememberedBytes_ = 0;
    mutable int reused_ = 0;
    int listed_ = 0;
};

// The real path of `path`, as std::filesystem::weakly_canonical: links, "." and ".." resolved,
// a tail that does not exist kept as given. Inside an operation's listings the real path of each
// folder is worked out once (resolving a path asks the system about every folder on the way),
// and only the last name is looked at again; a link there is followed as always.
std::filesystem::path RealPath(const std::filesystem::path& path, std::error_code& ec);

// `path` relative to `folder` when it lies strictly inside it (the folder itself does not),
// else empty. Both are taken as text: "." and ".." components and trailing separators are
// resolved lexically, links are not followed (pass real paths where links matter) and case
// counts (host paths are literal; on Windows, whose file systems ignore case, it does not).
// The one answer to "does this path lie in that folder".
std::filesystem::path RelativeInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// A name the game or a track file uses for one of its own files is relative to the game
// directory and uses "\" between folders ("circuits\f1ct01.dat", "gamejams\brazil.jam").
// Such a name is safe when it is not absolute (no leading separator, no drive colon) and has
// no ".." component, so it cannot lead outside the game directory.
bool IsSafeGameRelativeName(std::string_view name);

// The real path (links followed) of the game-relative `name` below `folder`, when it is safe
// (IsSafeGameRelativeName) and leads to a place inside the folder, links resolved; else nullopt.
// A season's or a track's folder names its files so.
std::optional<std::filesystem::path> InsideFolder(const std::filesystem::path& folder, const std::string& name);

// `text` with the ASCII letters A-Z made a-z and every other byte kept: names compared
// regardless of case, as DOS, the game and archives on such systems compare them.
std::string AsciiLower(std::string_view text);

// A game-relative name as the game's DOS compares it: "\\" and "/" alike, case not counting
// ("gamejams/PHX.jam" and "GAMEJAMS\\phx.JAM" give the same key). The one key for such names.
std::string DosNameKey(std::string_view name);

// A slot's track file name is complete when it contains a colon (a drive letter) or is
// absolute on this host; any other name is relative to the game directory.
bool IsCompletePath(std::string_view name);

// The game directory as a host path. It is taken literally: a backslash in a Linux folder
// name is a character of that name, not a separator. Only game-relative names use "\".
std::filesystem::path GameDirPath(std::string_view gameDir);

// GameDir followed by a game-relative name, as a host path. "\" separates the name's folders
// like "/"; where a component exists in more than one case ("GP2.EXE" and "gp2.exe"), or only
// in another case, the alphabetically first of the names that match regardless of case is
// taken, so every reader and writer picks the same file whatever case it asks for. Components
// that match nothing are kept as given, so the path can still be created or reported missing.
// An unsafe name raises IoError: it never leads outside the game directory.
std::filesystem::path ResolveGamePath(std::string_view gameDir, std::string_view name);

// Two entries of one folder that differ only in case along the way to `name`, or nullopt.
// A writer refuses such a name: which of the two the game itself opens is anybody's guess.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
FindCaseConflict(std::string_view gameDir, std::string_view name);

// Where a slot's track file is, for every operation that reads or patches one: a complete name
// (the player's own file) where it is, any other name inside the game directory, resolved as
// above. A relative name that climbs out of the game directory (".."), an empty name and a
// relative name without a game directory raise IoError naming the file.
std::filesystem::path ResolveTrackFilePath(std::string_view gameDir, std::string_view trackFile);

} // namespace circuiteer::io
