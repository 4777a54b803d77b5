#pragma once

#include "io/ByteFile.h"
#include "io/Transaction.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::io {

class HeldGameFolder;

// The folder inside a game folder where Circuiteer keeps each game file as it was before
// Circuiteer first changed it (an 8.3 name, so the game's DOS sees it as well).
constexpr const char* kBackupFolderName = "CIRCBACK";

// While Circuiteer holds a game folder for a program it started (HoldFor), this file of the
// folder says why, in the words other operations refuse with (other Circuiteers included, which
// cannot ask this process); it goes when the folder is released. One that a stopped Circuiteer
// left behind is removed by the next taker of the lock.
constexpr const char* kHolderNoteName = ".circuiteer-holder";

// How long an operation waits for another Circuiteer to finish with the same game folder.
constexpr std::chrono::milliseconds kGameLockWait{5000};

// A game folder that Circuiteer reads and writes: the folder as the player gave it (a host
// path, taken literally) and its real path, which every file written must lie inside.
class GameFolder {
public:
    // Refuses (IoError) an empty GameDir and a folder that does not exist.
    explicit GameFolder(std::string_view gameDir);

    const std::string& Dir() const { return dir_; }
    const std::filesystem::path& Root() const { return root_; }

    // A game-relative name for reading (see ResolveGamePath).
    std::filesystem::path Resolve(std::string_view name) const;

    // A game-relative name for writing: the real path (links followed) of the file it names.
    // Refuses (IoError naming the path) a name that is unsafe, that exists in two cases, or
    // that leads outside the game folder.
    std::filesystem::path ResolveForWrite(std::string_view name) const;

    // The real path of a host path that is to be written, when it lies inside the game
    // folder; refuses (IoError naming `shown`) one that leads outside.
    std::filesystem::path Confine(const std::filesystem::path& path, const std::string& shown) const;

    // The game's lock: waits up to `wait` for another Circuiteer to finish, then refuses with
    // "... is being changed by another Circuiteer ...", or with the holder's own words when it
    // holds the folder for a program it started (kHolderNoteName). Once held, a change that a
    // crash left unfinished is completed and stray temporary files are removed.
    // While this process holds the folder for a program it started (HoldFor), the lock is
    // refused at once, saying what holds it.
    FolderLock Lock(std::chrono::milliseconds wait = kGameLockWait) const;
    // The game's lock, held for as long as a program this process started works on the game
    // (`activity` says what it does, for the refusals of other operations meanwhile:
    // "The game folder ... is in use: <activity>. Try again when it has finished.").
    HeldGameFolder HoldFor(const std::string& activity) const;
    // The same, other operations meanwhile refused with `refusal` as it is.
    HeldGameFolder HoldRefusing(const std::string& refusal) const;

    std::filesystem::path BackupFolder() const { return root_ / kBackupFolderName; }
    // Where the backup of a game file (a real path inside the folder) is kept.
    std::filesystem::path BackupPathOf(const std::filesystem::path& realTarget) const;

private:
    std::string dir_;
    std::filesystem::path root_;
};

// The lock of a game folder held while a program Circuiteer started works on the game.
class HeldGameFolder {
public:
    // `refusal` is what other operations are refused with; `note`, when not empty, the holder
    // note written for other processes, removed before the lock goes.
    HeldGameFolder(FolderLock lock, const std::string& refusal, std::filesystem::path note = {});
    HeldGameFolder(HeldGameFolder&& other) noexcept;
    HeldGameFolder& operator=(HeldGameFolder&&) = delete;
    HeldGameFolder(const HeldGameFolder&) = delete;
    HeldGameFolder& operator=(const HeldGameFolder&) = delete;
    ~HeldGameFolder();

    const FolderLock& Lock() const { return *lock_; }

private:
    std::optional<FolderLock> lock_;
    std::filesystem::path note_;
};

// Where a file the player names (a host path, taken literally) is written.
struct TWriteTarget {
    // The game folder the file lies in, or empty when it lies in none (then the file is the
    // player's own and is written where named).
    std::string GameDir;
    std::filesystem::path Real; // the file's real path, links followed
};

// Whether `folder` holds a GP2.EXE (any case), which makes it a game folder.
bool HoldsGp2Exe(const std::filesystem::path& folder);

// The real path of the game folder a file or folder lies in (or is), found as
// LocateWriteTarget does, links allowed; empty when it lies in none. Never raises.
std::string FindGameFolderOf(std::string_view configuredGameDir, const std::filesystem::path& path);

// The game folder a file lies in: the configured one when the file lies inside it (as named or
// once links are followed), else the nearest folder above the file that holds a GP2.EXE.
// Every write of a file inside a game folder takes that folder's lock and its backups,
// whichever door it came by. A file that lies in a game folder as named but leads outside it
// through a link is refused (IoError naming the link), so nothing outside the game is written
// by way of a game's file.
TWriteTarget LocateWriteTarget(std::string_view configuredGameDir, const std::filesystem::path& file);

// What opening a game folder does first: when no other Circuiteer is working on it, complete
// a change a crash left unfinished and remove stray temporary files. Does nothing for a
// folder that does not exist.
void RecoverGameFolder(std::string_view gameDir);

// The largest file Circuiteer reads whole from a game folder, a backup or a file to check.
constexpr std::int64_t kMaxWholeFileSize = 64LL << 20;

// The whole content of a file when it is at most `limit` bytes; otherwise IoError naming the
// file and saying why it is refused.
Bytes ReadBoundedFile(const std::filesystem::path& path, std::int64_t limit, const std::string& what);

} // namespace circuiteer::io
