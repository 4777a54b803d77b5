#pragma once

#include "io/ByteFile.h"
#include "io/GameFolder.h"
#include "io/Transaction.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::io {

// The list of the files Circuiteer added to a game, kept in its backup folder: one name
// relative to the game folder per line; a folder Circuiteer created for them ends with "/".
// No game file has such a name.
constexpr const char* kAddedListName = ".circuiteer-added";

// Why a game-relative name that a track, TrackSet, season pack or archive gives ("\\" or "/"
// between folders) is one that only Circuiteer itself may write: it lies in the backup folder
// (any case, as the game's DOS sees it), or one of its parts is the journal, the lock, the list
// of added files or a temporary file of ours. nullopt for every other name. Every door refuses
// such a name, naming it, and GameChanges never writes one: Restore's trust in the backups
// rests on it.
std::optional<std::string> ReservedNameProblem(std::string_view name);

// The new content of game files, written as one transaction (see Transaction.h). Files whose
// content does not change are not written. The first time Circuiteer changes a game file, its
// untouched content goes into the backup folder in the same transaction, never overwritten
// afterwards. A file the change creates has no such content: its name goes into the list of
// added files in the same transaction instead, and it is never backed up, so that a restore
// removes it.
class GameChanges {
public:
    explicit GameChanges(const GameFolder& game) : game_(&game) {}

    // Plans `content` for a real path inside the game folder (from ResolveForWrite or
    // Confine); a later plan for the same file replaces an earlier one.
    void Replace(const std::filesystem::path& realTarget, Bytes content, bool makeWritable = false);
    // Plans the removal of a file of the game (restore removes the files Circuiteer added).
    void Remove(const std::filesystem::path& realTarget);
    // Plans the removal of a folder Circuiteer created, after the files and only when empty.
    void RemoveFolder(const std::filesystem::path& realFolder);
    // The content planned for a file, or nullptr (so a later step reads what an earlier one
    // wrote, as it would if the steps ran one after the other).
    const Bytes* Planned(const std::filesystem::path& realTarget) const;

    // Puts the untouched content of a game file into the backup folder with this commit, when
    // none is kept yet, although Circuiteer itself does not change it (a program it starts
    // is about to).
    void KeepBackup(const std::filesystem::path& realTarget);

    // The planned files whose content differs from what they hold now (a folder to remove
    // that still stands counts).
    std::vector<std::filesystem::path> ChangedFiles() const;
    // What refuses the plan as it stands: a change outside the game folder, or in the backup
    // folder or over a name of Circuiteer's own (ReservedNameProblem). A dry run reports them
    // as the commit refuses them.
    std::vector<std::string> PlanProblems() const;
    // The folders the commit creates for the files it adds (a JAM folder a season brings),
    // the outermost first: inside the game folder, outside its backup folder.
    std::vector<std::filesystem::path> FoldersToCreate() const;

    // Writes every changed file, with the backups of those changed for the first time, as
    // one transaction. The caller holds the game's lock. Returns the number of game files
    // changed.
    int Commit(const FolderLock& lock) const;

private:
    // The backup to stage for `target`, when it is a game file with none kept yet.
    // Folders it creates for the backup are added to `madeFolders`, deepest first.
    std::optional<TFileChange> BackupOf(const std::filesystem::path& target,
                                       std::vector<std::filesystem::path>& madeFolders) const;

    // The list of added files with `added` appended, as a change of this commit.
    TFileChange AddedListChange(const std::vector<std::string>& listed, const std::vector<std::string>& added,
                                std::vector<std::filesystem::path>& madeFolders) const;

    const GameFolder* game_;
    std::vector<TFileChange> changes_;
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

// The files the list of added files names, each relative to the game folder as written there,
// and whatever keeps the list from being trusted (a link, a special file, a name that leads
// outside the game folder), each named.
struct TAddedList {
    std::vector<std::string> Names;
    std::vector<std::string> Problems;
};
TAddedList ReadAddedList(const GameFolder& game);

} // namespace circuiteer::io
