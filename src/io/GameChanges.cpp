/*
 * Collects planned replacements and removals of game files and commits them together with backups
 * of the files they touch. Replace, Remove and RemoveFolder only fill changes_, one entry per
 * target, and KeepBackup fills keep_; no game file is touched before Commit. Commit needs the lock
 * of the same game folder, refuses a bad plan, skips what the disk already matches, and hands
 * backups, the list of added files and the writes to CommitChanges in that order. The list tells
 * files Circuiteer added from those the game came with, so added ones get no backup. ReadAddedList
 * and ListBackups read that state back and gather problems for the caller.
 */
#include "io/GameChanges.h"

#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace circuiteer::io {

namespace {

// Compares in blocks, so no second copy of a large file is made.
bool SameContent(const std::filesystem::path& file, const Bytes& content) {
    sys::TFileStatus st;
    // The sizes are compared first, so most differing files are never opened; a missing file or a
    // folder is never the same.
    if (sys::StatusOf(file, st) != 0 || !st.IsFile() || static_cast<std::uint64_t>(st.Size) != content.size()) {
        return false;
    }
    if (const TFolderListings* operation = TFolderListings::Current()) {
        if (const std::shared_ptr<const Bytes> seen = operation->Remembered(file, st.Identity)) {
            return *seen == content; // read whole earlier in this operation and unchanged since
        }
    }
    try {
        const ByteFile f = ByteFile::Open(file, OpenMode::Read);
        constexpr std::size_t kBlock = 1 << 16;
        Bytes block(kBlock);
        for (std::size_t at = 0; at < content.size(); at += kBlock) {
            // The last block may be short: 150000 bytes are compared as 65536, 65536 and 18928.
            // Empty content skips the loop and matches, the sizes being equal already.
            const std::size_t count = std::min(kBlock, content.size() - at);
            f.ReadInto(static_cast<std::int64_t>(at), std::span(block.data(), count));
            if (!std::equal(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count),
                            content.begin() + static_cast<std::ptrdiff_t>(at))) {
                return false;
            }
        }
        return true;
    } catch (const IoError&) {
        // A file that cannot be read counts as different, so its change is carried out rather than
        // skipped as already done.
        return false;
    }
}

// Whether anything stands at `path` (a link counts, followed or not).
bool Exists(const std::filesystem::path& path) {
    sys::TFileStatus st;
    // The link itself is examined, so one whose target is gone still counts as standing there. Any
    // status error counts as nothing there.
    return sys::StatusOf(path, st, false) == 0;
}

// Whether a part of a name is `own` as DOS and Windows see it: any case, trailing dots and
// blanks dropped ("circback." is CIRCBACK there).
bool SameIgnoringCase(std::string_view part, std::string_view own) {
    // Only `part` is trimmed; `own` must come without trailing dots or blanks, or it could never
    // match.
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
        part.remove_suffix(1);
    }
    return part.size() == own.size() && std::equal(part.begin(), part.end(), own.begin(), [](char x, char y) {
               // The casts matter for bytes above 127: std::tolower is undefined for a negative
               // char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::string> ReservedNameProblem(std::string_view name) {
    std::vector<std::string_view> parts;
    // Splits at both kinds of slash; a missing separator (npos) becomes the end of the name. "a/b"
    // gives "a" (at 0, end 1) and "b" (at 2, end 3), then at is 4 and the loop ends. Empty and "."
    // parts are dropped, so "./x//y" is judged by "x" and "y".
    for (std::size_t at = 0; at <= name.size();) {
        const std::size_t end = std::min(name.find_first_of("\\/", at), name.size());
        if (end > at && name.substr(at, end - at) != ".") {
            parts.push_back(name.substr(at, end - at));
        }
        at = end + 1;
    }
    // Only the first part can be the backup folder; a folder of that name deeper in the game is an
    // ordinary one.
    if (!parts.empty() && SameIgnoringCase(parts.front(), kBackupFolderName)) {
        return std::string(name) + " lies in " + kBackupFolderName +
               ", the folder where Circuiteer keeps the game's own files; nothing else may write there";
    }
    // These names are refused at any depth, as a folder on the way as well as the file itself.
    for (const std::string_view part : parts) {
        for (const char* own : {kJournalName, kLockFileName, kAddedListName, kHolderNoteName}) {
            if (SameIgnoringCase(part, own)) {
                return std::string(name) + " is the name of Circuiteer's own " +
                       (own == kJournalName       ? "journal"
                        : own == kLockFileName    ? "lock"
                        : own == kHolderNoteName ? "note of what holds the game"
                                                  : "list of added files") +
                       "; nothing else may write it";
            }
        }
        if (IsOurTemporaryName(std::string(part))) {
            return std::string(name) + " is the name of a temporary file of Circuiteer's; nothing else may write it";
        }
    }
    return std::nullopt;
}

void GameChanges::Replace(const std::filesystem::path& realTarget, Bytes content, bool makeWritable) {
    for (TFileChange& change : changes_) {
        // Paths are compared by their text, not by what they lead to, so callers must give the
        // same resolved form of a target each time, or one file gets two entries.
        if (change.Target == realTarget) {
            change.Content = std::move(content);
            // The last content wins, but the wish to make the file writable stays once any caller
            // has asked for it.
            change.MakeWritable = change.MakeWritable || makeWritable;
            return;
        }
    }
    TFileChange change;
    change.Target = realTarget;
    change.Content = std::move(content);
    change.MakeWritable = makeWritable;
    changes_.push_back(std::move(change));
}

void GameChanges::Remove(const std::filesystem::path& realTarget) {
    for (TFileChange& change : changes_) {
        if (change.Target == realTarget) {
            // A planned write turns into a removal at its old place in the order, and Planned no
            // longer finds content for it.
            change.Content.clear();
            change.Remove = true;
            return;
        }
    }
    TFileChange change;
    change.Target = realTarget;
    change.Remove = true;
    changes_.push_back(std::move(change));
}

void GameChanges::RemoveFolder(const std::filesystem::path& realFolder) {
    // After this call an entry for the folder exists, whether found or appended, so the loop below
    // has one to mark.
    Remove(realFolder);
    for (TFileChange& change : changes_) {
        if (change.Target == realFolder) {
            change.Folder = true;
        }
    }
}

std::vector<std::string> GameChanges::PlanProblems() const {
    // Only Commit itself writes into the backup folder (the backups, the list of added files);
    // a planned change there, or over a name of ours, is refused whatever door it came by.
    std::vector<std::string> problems;
    for (const TFileChange& change : changes_) {
        const std::filesystem::path rel = RelativeInside(change.Target, game_->Root());
        // An empty relative path is RelativeInside's answer for a target that is not inside the
        // folder.
        if (rel.empty()) {
            problems.push_back(change.Target.string() + " lies outside the game folder " + game_->Root().string());
            continue;
        }
        // The one planned change allowed in the backup folder is removing the list of added files;
        // ReservedNameProblem alone would refuse it.
        const bool dropsAddedList = change.Remove && change.Target == game_->BackupFolder() / kAddedListName;
        if (const std::optional<std::string> problem = ReservedNameProblem(sys::Utf8Of(rel)); problem && !dropsAddedList) {
            problems.push_back(*problem);
        }
    }
    return problems;
}

std::vector<std::filesystem::path> GameChanges::FoldersToCreate() const {
    std::vector<std::filesystem::path> folders;
    for (const TFileChange& change : changes_) {
        // A removal needs no folder, and folders inside the backup folder are made by BackupOf and
        // AddedListChange.
        if (change.Remove || !RelativeInside(change.Target, game_->BackupFolder()).empty()) {
            continue;
        }
        std::vector<std::filesystem::path> missing;
        // Climbs from the target until a folder exists or the game folder is reached, so the
        // missing ones are gathered deepest first.
        for (std::filesystem::path folder = change.Target.parent_path();
             !RelativeInside(folder, game_->Root()).empty() && !Exists(folder); folder = folder.parent_path()) {
            missing.push_back(folder);
        }
        // Reversed so that parents precede children: for a/b/c.dat with neither folder there,
        // `missing` holds a/b, a and the result a, a/b. Commit makes one level per call and relies
        // on this order.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // Two new files in the same new folder must not list it twice.
            if (std::find(folders.begin(), folders.end(), *it) == folders.end()) {
                folders.push_back(*it);
            }
        }
    }
    return folders;
}

// The pointer leads into changes_, so it holds only until the plan is next altered. Null means
// either no entry or a planned removal.
const Bytes* GameChanges::Planned(const std::filesystem::path& realTarget) const {
    for (const TFileChange& change : changes_) {
        if (change.Target == realTarget && !change.Remove) {
            return &change.Content;
        }
    }
    return nullptr;
}

std::vector<std::filesystem::path> GameChanges::ChangedFiles() const {
    std::vector<std::filesystem::path> changed;
    for (const TFileChange& change : changes_) {
        // The exact opposite of the skip test in Commit, so this names the files Commit would
        // write or remove if the disk stayed as it is.
        if (change.Remove ? Exists(change.Target) : !SameContent(change.Target, change.Content)) {
            changed.push_back(change.Target);
        }
    }
    return changed;
}

void GameChanges::KeepBackup(const std::filesystem::path& realTarget) {
    // Repeated requests are kept once. Commit backs these files up even when no planned change
    // touches them.
    if (std::find(keep_.begin(), keep_.end(), realTarget) == keep_.end()) {
        keep_.push_back(realTarget);
    }
}

namespace {

// What stands where the backup folder (`folder` is the backup folder itself) or a folder of
// it should be, its links not followed; nullopt for a real folder or nothing at all.
std::optional<std::string> BackupFolderProblem(const GameFolder& game, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::file_status status = sys::LinkStatus(folder, ec);
    const std::string what = folder == game.BackupFolder()
                                 ? "the backup folder of the game in " + game.Root().string()
                                 : "a folder of the backup folder " + game.BackupFolder().string();
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::directory:
        return std::nullopt;
    case std::filesystem::file_type::symlink:
        return folder.string() + " is a link, not " + what;
    case std::filesystem::file_type::regular:
        return folder.string() + " is a file where " + what + " should be";
    // This type means the status could not be taken at all; ec then holds the reason.
    case std::filesystem::file_type::none:
        return "Cannot examine " + folder.string() + ", " + what + ": " + IoError::FromErrno(ec.value()).what();
    default:
        return folder.string() + " is a special file where " + what + " should be";
    }
}

// What stands where a backup of the game file `name` should be, when it is no regular file.
std::optional<std::string> BackupFileProblem(const GameFolder& game, const std::filesystem::path& backup,
                                             const std::string& name) {
    std::error_code ec;
    const std::filesystem::file_status status = sys::LinkStatus(backup, ec);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    // Nothing there is as good as a regular file: the backup may simply not have been made yet.
    case std::filesystem::file_type::regular:
        return std::nullopt;
    case std::filesystem::file_type::symlink:
        return backup.string() + " is a link, not a backup kept in the backup folder " +
               game.BackupFolder().string();
    case std::filesystem::file_type::directory:
        return backup.string() + " is a folder where the backup of " + name + " should be";
    case std::filesystem::file_type::none:
        return "Cannot examine " + backup.string() + ", the backup of " + name + ": " +
               IoError::FromErrno(ec.value()).what();
    default:
        return backup.string() + " is a special file where the backup of " + name + " should be";
    }
}

} // namespace

std::optional<std::string> BackupWayProblem(const GameFolder& game, const std::filesystem::path& backup) {
    const std::filesystem::path rel = RelativeInside(backup, game.BackupFolder());
    if (rel.empty()) {
        return backup.string() + " is not inside the backup folder " + game.BackupFolder().string();
    }
    std::filesystem::path folder = game.BackupFolder();
    // The way is checked from the top down, because examining a deeper path would already pass
    // through any link above it. For a/b/x.dat the backup folder, then a, then a/b, and last the
    // file are examined.
    if (auto problem = BackupFolderProblem(game, folder)) {
        return problem;
    }
    for (const auto& part : rel.parent_path()) {
        folder /= part;
        if (auto problem = BackupFolderProblem(game, folder)) {
            return problem;
        }
    }
    return BackupFileProblem(game, backup, rel.string());
}

std::optional<TFileChange> GameChanges::BackupOf(const std::filesystem::path& target,
                                                std::vector<std::filesystem::path>& madeFolders) const {
    std::error_code ec;
    // There is nothing to keep for a target that is itself in the backup folder, is missing, or is
    // a folder.
    if (!RelativeInside(target, game_->BackupFolder()).empty() ||
        !std::filesystem::is_regular_file(target, ec)) {
        return std::nullopt;
    }
    const std::filesystem::path backup = game_->BackupPathOf(target);
    // Only a real folder inside the game folder keeps backups: a link on the way could make a
    // backup land elsewhere, or pass off another file as the one kept.
    if (const std::optional<std::string> problem = BackupWayProblem(*game_, backup)) {
        throw IoError(*problem + ". Circuiteer keeps the backup of " +
                      target.lexically_relative(game_->Root()).string() +
                      " only in a real folder there; nothing was written.");
    }
    if (std::filesystem::exists(sys::LinkStatus(backup, ec))) {
        return std::nullopt; // kept from the first change; never overwritten
    }
    TFileChange keep;
    keep.Target = game_->Confine(backup, backup.string());
    // The folders made here go again when the commit is refused (see Commit).
    for (std::filesystem::path folder = keep.Target.parent_path();
         folder != game_->Root() && !std::filesystem::exists(sys::LinkStatus(folder, ec));
         folder = folder.parent_path()) {
        madeFolders.push_back(folder);
    }
    std::filesystem::create_directories(keep.Target.parent_path(), ec);
    if (ec) {
        throw IoError("Cannot create the backup folder " + keep.Target.parent_path().string() +
                      ": " + IoError::FromErrno(ec.value()).what() + "; nothing was written");
    }
    // The content is only held in memory here; the backup file itself appears when CommitChanges
    // runs.
    keep.Content = ReadBoundedFile(target, kMaxWholeFileSize, target.string());
    keep.ModeFrom = target;
    return keep;
}

// Returns how many planned changes were carried out; backups and the list of added files are not
// counted. Zero means the disk already matched the plan, though backups asked for by KeepBackup
// may still have been made.
int GameChanges::Commit(const FolderLock& lock) const {
    if (lock.Folder() != game_->Root()) {
        throw IoError("Circuiteer does not hold the lock of " + game_->Root().string());
    }
    std::vector<TFileChange> backups;
    std::vector<const TFileChange*> writes;
    std::vector<std::filesystem::path> backedUp;
    std::vector<std::filesystem::path> madeFolders;
    TAddedList added = ReadAddedList(*game_);
    // A damaged list stops the commit: a name missing from it would make an added file pass for
    // one of the game's own and get a backup.
    if (!added.Problems.empty()) {
        throw IoError(added.Problems.front() + "; nothing was written.");
    }
    // A file's name in the list of added files: relative to the game, as ReadAddedList reads it.
    const auto listedName = [&](const std::filesystem::path& target) {
        return sys::Utf8Of(target.lexically_relative(game_->Root()));
    };
    const auto wasAdded = [&](const std::filesystem::path& target) {
        return std::find(added.Names.begin(), added.Names.end(), listedName(target)) != added.Names.end();
    };
    const auto backUp = [&](const std::filesystem::path& target) {
        // backedUp is needed because a backup staged a moment ago is not on disk yet, so BackupOf
        // could not see it and would stage it again for a file both changed and in keep_. An added
        // file has no original to keep.
        if (std::find(backedUp.begin(), backedUp.end(), target) != backedUp.end() || wasAdded(target)) {
            return;
        }
        backedUp.push_back(target);
        if (std::optional<TFileChange> keep = BackupOf(target, madeFolders)) {
            backups.push_back(std::move(*keep));
        }
    };
    // Checked before the first folder is made, so a refused plan leaves nothing to undo.
    if (const std::vector<std::string> problems = PlanProblems(); !problems.empty()) {
        throw IoError(problems.front() + "; nothing was written.");
    }
    std::optional<TFileChange> list;
    try {
        std::vector<std::string> newlyAdded;
        for (const TFileChange& change : changes_) {
            // Changes the disk already matches are dropped, so they cause neither a backup nor a
            // write.
            if (change.Remove ? !Exists(change.Target) : SameContent(change.Target, change.Content)) {
                continue;
            }
            writes.push_back(&change);
            // Nothing stands at this target, so there is nothing to back up; its name goes into
            // the list instead. A file listed earlier and deleted since is written again without a
            // second entry.
            if (!change.Remove && !Exists(change.Target) && RelativeInside(change.Target, game_->BackupFolder()).empty()) {
                if (!wasAdded(change.Target)) {
                    newlyAdded.push_back(listedName(change.Target));
                }
                continue;
            }
            backUp(change.Target);
        }
        for (const std::filesystem::path& target : keep_) {
            backUp(target);
        }
        // The folders the added files need are made now, inside the transaction: listed as
        // added with it (so Restore removes them), removed again when it is refused.
        std::vector<std::string> newFolders;
        for (const std::filesystem::path& folder : FoldersToCreate()) {
            std::error_code ec;
            // create_directory returns false without an error when the folder already exists,
            // which is why ec is looked at separately.
            if (!std::filesystem::create_directory(folder, ec)) {
                if (ec) {
                    throw IoError("Cannot create the folder " + folder.string() + ": " +
                                  IoError::FromErrno(ec.value()).what() + "; nothing was written.");
                }
                continue; // made meanwhile by somebody else: not ours to list or remove
            }
            madeFolders.push_back(folder);
            // The closing slash marks the entry as a folder and keeps it distinct from a file
            // entry.
            const std::string name = listedName(folder) + "/";
            if (std::find(added.Names.begin(), added.Names.end(), name) == added.Names.end()) {
                newFolders.push_back(name);
            }
        }
        // New folders are listed ahead of the new files.
        newlyAdded.insert(newlyAdded.begin(), newFolders.begin(), newFolders.end());
        // With no new names the list on disk is left as it is.
        if (!newlyAdded.empty()) {
            list = AddedListChange(added.Names, newlyAdded, madeFolders);
        }
        // The backups are staged with everything else: they exist exactly when the change does.
        std::vector<const TFileChange*> all;
        // Pointers are taken only now that `backups` is complete; an earlier push_back could have
        // moved its elements and left them dangling.
        for (const TFileChange& keep : backups) {
            all.push_back(&keep);
        }
        if (list) {
            all.push_back(&*list);
        }
        all.insert(all.end(), writes.begin(), writes.end());
        CommitChanges(game_->Root(), all);
    } catch (...) {
        // A refused change (a backup refused on the way included) leaves no empty backup
        // folder behind; the deepest go first.
        std::sort(madeFolders.begin(), madeFolders.end(), [](const auto& a, const auto& b) {
            return a.native().size() > b.native().size();
        });
        for (const std::filesystem::path& folder : madeFolders) {
            std::error_code ec;
            std::filesystem::remove(folder, ec); // removes only an empty folder
        }
        throw;
    }
    return static_cast<int>(writes.size());
}

TFileChange GameChanges::AddedListChange(const std::vector<std::string>& listed, const std::vector<std::string>& added,
                                         std::vector<std::filesystem::path>& madeFolders) const {
    const std::filesystem::path path = game_->BackupFolder() / kAddedListName;
    if (const std::optional<std::string> problem = BackupWayProblem(*game_, path)) {
        throw IoError(*problem + ". Circuiteer keeps the list of the files it adds only in a real folder there; "
                                 "nothing was written.");
    }
    std::string text;
    // The whole list is written anew, old names first, one per line.
    for (const std::vector<std::string>* names : {&listed, &added}) {
        for (const std::string& name : *names) {
            // ReadAddedList splits at line feeds, so such a name would come back as two wrong
            // ones.
            if (name.find_first_of("\n\r") != std::string::npos) {
                throw IoError("The name " + name + " holds a line break and cannot be listed; nothing was written.");
            }
            text += name + "\n";
        }
    }
    std::error_code ec;
    // BackupOf may have made the folder earlier in the same commit; then it is already in
    // madeFolders.
    if (!Exists(game_->BackupFolder())) {
        madeFolders.push_back(game_->BackupFolder());
        std::filesystem::create_directory(game_->BackupFolder(), ec);
        if (ec) {
            throw IoError("Cannot create the backup folder " + game_->BackupFolder().string() + ": " +
                          IoError::FromErrno(ec.value()).what() + "; nothing was written");
        }
    }
    TFileChange change;
    change.Target = path;
    change.Content.assign(text.begin(), text.end());
    return change;
}

TAddedList ReadAddedList(const GameFolder& game) {
    TAddedList list;
    const std::filesystem::path path = game.BackupFolder() / kAddedListName;
    // No list means that no files are recorded as added, which is not a problem.
    if (!Exists(path)) {
        return list;
    }
    if (const std::optional<std::string> problem = BackupWayProblem(game, path)) {
        list.Problems.push_back(*problem);
        return list;
    }
    Bytes content;
    try {
        // The list is read up to a limit of 1048576 bytes (1 << 20).
        content = ReadBoundedFile(path, 1 << 20, path.string());
    } catch (const IoError& e) {
        list.Problems.push_back(e.what());
        return list;
    }
    std::string text(content.begin(), content.end());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line feed still counts; blank lines are skipped below.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string name = text.substr(at, end - at);
        at = end + 1;
        if (name.empty()) {
            continue;
        }
        const std::filesystem::path target = game.Root() / sys::PathFromUtf8(name);
        // The absolute test stands apart because joining an absolute path onto the root discards
        // the root. Names leading out of the game or into the backup folder are reported, and
        // reading goes on with the next line.
        if (sys::PathFromUtf8(name).is_absolute() || RelativeInside(target, game.Root()).empty() ||
            !RelativeInside(target, game.BackupFolder()).empty()) {
            list.Problems.push_back(path.string() + " names " + name + ", which is no file of the game in " +
                                    game.Root().string());
            continue;
        }
        if (std::find(list.Names.begin(), list.Names.end(), name) == list.Names.end()) {
            list.Names.push_back(name);
        }
    }
    return list;
}

TBackupList ListBackups(const GameFolder& game) {
    TBackupList list;
    const std::filesystem::path top = game.BackupFolder();
    std::error_code ec;
    if (sys::LinkStatus(top, ec).type() == std::filesystem::file_type::not_found) {
        return list; // Circuiteer has changed nothing here
    }
    if (std::optional<std::string> problem = BackupFolderProblem(game, top)) {
        list.Problems.push_back(*problem);
        return list;
    }
    // Folders still to be read wait on this stack, so the depth of the tree costs no recursion.
    std::vector<std::filesystem::path> folders{top};
    while (!folders.empty()) {
        const std::filesystem::path folder = folders.back();
        folders.pop_back();
        std::filesystem::directory_iterator it(folder, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::filesystem::path entry = it->path();
            std::error_code statusError;
            // Links are not followed, so a linked folder is reported rather than entered, and a
            // link back up the tree cannot cause an endless walk.
            const std::filesystem::file_status status = sys::LinkStatus(entry, statusError);
            if (std::filesystem::is_directory(status)) {
                folders.push_back(entry);
                continue;
            }
            const std::string name = entry.lexically_relative(top).string();
            if (std::filesystem::is_symlink(status)) {
                std::error_code followError;
                // This check does follow the link, only to choose whether the problem speaks of a
                // folder or of a backup file.
                list.Problems.push_back(std::filesystem::is_directory(entry, followError)
                                            ? *BackupFolderProblem(game, entry)
                                            : *BackupFileProblem(game, entry, name));
                continue;
            }
            if (!std::filesystem::is_regular_file(status)) {
                list.Problems.push_back(BackupFileProblem(game, entry, name).value_or(entry.string()));
                continue;
            }
            // Temporary files and the list of added files are Circuiteer's own records, not
            // backups. The list is skipped only at the top, where it is kept.
            if (IsOurTemporaryName(entry.filename().string()) ||
                (folder == top && entry.filename() == kAddedListName)) {
                continue;
            }
            TBackupFile file;
            file.Backup = entry;
            file.Name = name;
            try {
                // The path below the backup folder is also the path below the game folder. A name
                // Confine refuses becomes a problem, and the walk goes on.
                file.Target = game.Confine(game.Root() / sys::PathFromUtf8(name), name);
            } catch (const IoError& e) {
                list.Problems.push_back(e.what());
                continue;
            }
            std::error_code targetError;
            if (std::filesystem::is_directory(file.Target, targetError)) {
                list.Problems.push_back(entry.string() + " is a file where a folder of the backup folder " +
                                        top.string() + " should be (" + name + " is a folder of the game)");
                continue;
            }
            list.Files.push_back(std::move(file));
        }
        // One unreadable folder is reported, and those still on the stack are read all the same.
        if (ec) {
            list.Problems.push_back("Cannot read the backup folder " + folder.string() + ": " +
                                    IoError::FromErrno(ec.value()).what());
            ec.clear();
        }
    }
    // Directory order is unspecified, so sorting gives the same result for the same files each
    // time.
    std::sort(list.Files.begin(), list.Files.end(),
              [](const TBackupFile& a, const TBackupFile& b) { return a.Name < b.Name; });
    std::sort(list.Problems.begin(), list.Problems.end());
    return list;
}

} // namespace circuiteer::io
