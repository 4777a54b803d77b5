#pragma once

#include "io/ByteFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace circuiteer::io {

// How a change of several files is made safe against failures and crashes:
//
//   1. every new content is staged in a temporary file beside its target and flushed;
//   2. with more than one file, the list of (temporary, target) pairs is written to a journal
//      in the transaction's home folder and flushed: this one rename is the commit point;
//   3. each temporary file is renamed over its target, then each file the change removes is
//      removed;
//   4. the journal is removed.
//
// A failure before the commit point removes what was staged: every file stays as it was. A
// crash before it leaves only temporary files, which the next RecoverFolder removes. After it,
// RecoverFolder finishes the renames. Either way the files end as a whole before or after.
// There is no in-place fallback: a folder that takes no new file is refused.

// One file's new content.
struct TFileChange {
    std::filesystem::path Target; // the real path (links resolved) that gets the content
    Bytes Content;
    // The new file gets the target's permissions, plus the owner's write permission when set
    // (the game's "archive only" step); a new file gets those of ModeFrom, when given.
    bool MakeWritable = false;
    std::optional<std::filesystem::path> ModeFrom;
    // The target is removed instead (Content unused); a target that is gone already stays gone.
    // Only a regular file or a link is removed, never a folder, unless Folder is set.
    bool Remove = false;
    // With Remove: the target is a folder (one a change created); it is removed after the
    // files, deepest first, and only when empty: a folder the player has put files in stays.
    bool Folder = false;
};

// The exclusive lock of one folder (a game folder), held by one Circuiteer at a time.
class FolderLock {
public:
    // Waits up to `wait` for the lock, then refuses with IoError(busyText).
    static FolderLock Acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                              const std::string& busyText);
    // The same, nullopt when the wait is over and somebody still holds it.
    static std::optional<FolderLock> AcquireWithin(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    // The lock when nobody holds it, without waiting.
    static std::optional<FolderLock> TryAcquire(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    const std::filesystem::path& Folder() const { return folder_; }

private:
    FolderLock(std::intptr_t fd, std::filesystem::path folder);
    std::intptr_t fd_ = -1; // the lock's descriptor (a HANDLE on Windows)
    std::filesystem::path folder_;
};

// The journal's name in the home folder, and the marker in the names of our temporary files.
constexpr const char* kJournalName = ".circuiteer-journal";
// The file that carries a folder's lock where the system cannot lock the folder itself.
constexpr const char* kLockFileName = ".circuiteer-lock";
constexpr const char* kTempMarker = ".circuiteer-";

// Writes all changes or none, as described above. With more than one change every target
// must lie inside `home`, where the journal goes; the caller holds `home`'s lock then.
void CommitChanges(const std::filesystem::path& home, const std::vector<const TFileChange*>& changes);
void CommitChanges(const std::filesystem::path& home, const std::vector<TFileChange>& changes);

// Completes a journal that a stopped commit left in `home`, then removes temporary files of
// ours from `home` and the folders below it (`sweepDepth` levels; by default every level: a
// game's change may stage a file at any depth of the game folder, its backup one level
// deeper). Links are not followed. A journal entry that leads outside `home` or names no
// temporary file of ours is ignored. The caller holds `home`'s lock. Returns the number of
// files the journal completed.
// A negative `sweepDepth` completes the journal and sweeps nothing.
constexpr int kEveryLevel = std::numeric_limits<int>::max();
int RecoverFolder(const std::filesystem::path& home, int sweepDepth = kEveryLevel);

// Renames a whole folder (a season library swaps a season's folder for a new one so) and
// flushes the folders that hold both names, so the rename outlasts a power loss. A step of
// the test hooks below. Raises IoError naming the folder.
void RenameFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `name` is the name of one of our temporary files.
bool IsOurTemporaryName(const std::string& name);

// Test hook: the Nth step of the commits that follow (a write, a flush, a rename, the
// journal's writing or removal) fails with an I/O error, or stops the process there (as a
// crash or a kill would: nothing is cleaned up; in tests a SimulatedStop is thrown).
enum class FaultAction { Fail, Stop };
struct TFaultPoint {
    int Step = 0;
    FaultAction Action = FaultAction::Fail;
};
class SimulatedStop : public std::runtime_error {
public:
    SimulatedStop() : std::runtime_error("simulated stop") {}
};
void SetFaultPointForTesting(std::optional<TFaultPoint> point);
// Test hook: skip the flushes to disk (each still counts as a step). Tests that simulate stops
// need no durability, and thousands of flushes of a 5.7 MB file take minutes.
void SetDiskSyncForTesting(bool on);
// The steps counted since the last SetFaultPointForTesting.
int FaultStepsForTesting();

} // namespace circuiteer::io
