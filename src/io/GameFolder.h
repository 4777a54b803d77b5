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
    // "... is being changed by another Circuiteer ...". Once held, a change that a crash left
    // unfinished is completed and stray temporary files are removed.
    // While this process holds the folder for a program it started (HoldFor), the lock is
    // refused at once, saying what holds it.
    FolderLock Lock(std::chrono::milliseconds wait = kGameLockWait) const;
    // The game's lock, held for as long as a program this process started works on the game
    // (`activity` says what it does, for the refusals of other operations meanwhile).
    HeldGameFolder HoldFor(const std::string& activity) const;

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
    HeldGameFolder(FolderLock lock, const std::string& activity);
    HeldGameFolder(HeldGameFolder&& other) noexcept;
    HeldGameFolder& operator=(HeldGameFolder&&) = delete;
    HeldGameFolder(const HeldGameFolder&) = delete;
    HeldGameFolder& operator=(const HeldGameFolder&) = delete;
    ~HeldGameFolder();

    const FolderLock& Lock() const { return *lock_; }

private:
    std::optional<FolderLock> lock_;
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

// The new content of game files, written as one transaction (see Transaction.h). Files whose
// content does not change are not written. The first time Circuiteer changes a game file, its
// untouched content goes into the backup folder in the same transaction, never overwritten
// afterwards.
class GameChanges {
public:
    explicit GameChanges(const GameFolder& game) : game_(&game) {}

    // Plans `content` for a real path inside the game folder (from ResolveForWrite or
    // Confine); a later plan for the same file replaces an earlier one.
    void Replace(const std::filesystem::path& realTarget, Bytes content, bool makeWritable = false);
    // The content planned for a file, or nullptr (so a later step reads what an earlier one
    // wrote, as it would if the steps ran one after the other).
    const Bytes* Planned(const std::filesystem::path& realTarget) const;

    // Puts the untouched content of a game file into the backup folder with this commit, when
    // none is kept yet, although Circuiteer itself does not change it (a program it starts
    // is about to).
    void KeepBackup(const std::filesystem::path& realTarget);

    // The planned files whose content differs from what they hold now.
    std::vector<std::filesystem::path> ChangedFiles() const;

    // Writes every changed file, with the backups of those changed for the first time, as
    // one transaction. The caller holds the game's lock. Returns the number of game files
    // changed.
    int Commit(const FolderLock& lock) const;

private:
    // The backup to stage for `target`, when it is a game file with none kept yet.
    // Folders it creates for the backup are added to `madeFolders`, deepest first.
    std::optional<FileChange> BackupOf(const std::filesystem::path& target,
                                       std::vector<std::filesystem::path>& madeFolders) const;

    const GameFolder* game_;
    std::vector<FileChange> changes_;
    std::vector<std::filesystem::path> keep_;
};

// One file of the backup folder and the game file it is the backup of.
struct TBackupFile {
    std::filesystem::path Backup;
    std::filesystem::path Target; // real path inside the game folder
    std::string Name;             // relative to the game folder, for messages
};

// What the backup folder holds: its regular files, and every thing found in it that no backup
// may be (a link anywhere on the way, a file where a folder should be, a special file), each
// named. Links are never followed, so nothing outside the real backup folder is listed.
struct TBackupList {
    std::vector<TBackupFile> Files;
    std::vector<std::string> Problems;
};
TBackupList ListBackups(const GameFolder& game);

// Why the way from the game folder down to `backup` (a path inside the backup folder) cannot
// be trusted with a backup: the backup folder, a folder below it or `backup` itself is a link,
// or something else than a folder stands where a folder should be, or something else than a
// regular file where the backup is. nullopt when every part that exists is as it should be.
std::optional<std::string> BackupWayProblem(const GameFolder& game, const std::filesystem::path& backup);

// The largest file Circuiteer reads whole from a game folder, a backup or a file to check.
constexpr std::int64_t kMaxWholeFileSize = 64LL << 20;

// The whole content of a file when it is at most `limit` bytes; otherwise IoError naming the
// file and saying why it is refused.
Bytes ReadBoundedFile(const std::filesystem::path& path, std::int64_t limit, const std::string& what);

} // namespace circuiteer::io
