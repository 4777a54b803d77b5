/*
 * Replaces and removes files so that a crash leaves either the old state or a change that can be
 * finished. CommitChanges first writes new contents to temporary files beside their targets; with
 * more than one change it then renames a journal into the home folder, which is the commit point,
 * and only after that touches the targets. A failure before that point removes the temporary
 * files, while one after it leaves them and the journal for RecoverFolder, which carries out what
 * is left and then sweeps up stray temporary files. Neither takes a lock: FolderLock is for the
 * caller to hold around them. The fault point, step counter and disk sync switch are globals
 * shared by all commits.
 */
#include "io/Transaction.h"

#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>
#include <utility>

namespace circuiteer::io {

namespace {

// Recovery compares this line whole, number included, so a journal that starts otherwise is not
// carried out.
constexpr const char* kJournalHeader = "circuiteer-journal 1";
constexpr const char* kJournalEnd = "end";
// The first column of a journal line: a temporary file's name, or one of these.
constexpr const char* kJournalRemoveFile = "-";
// Neither marker can be mistaken for a temporary file's path, whose last part starts with a dot.
constexpr const char* kJournalRemoveFolder = "-/";
// 1048576 bytes. JournalText and RecoverFolder must share this limit, or a commit could write a
// journal that recovery then refuses.
constexpr std::int64_t kJournalMaxSize = 1 << 20;

std::optional<TFaultPoint> g_faultPoint;
int g_faultSteps = 0;
bool g_diskSync = true;

int SyncFile(sys::THandle fd) { return g_diskSync ? sys::SyncFile(fd) : 0; }

// The owner's write permission bit (S_IWUSR).
constexpr std::uint32_t kOwnerWrite = 0200;

// One step that a test may make fail or stop.
// Test hook for the kill harness: CIRCUITEER_TEST_STEP_DELAY_MS makes each step of a commit
// wait that long, so that kills at random moments land inside transactions often enough to
// show something even with few trials. It only slows a commit down.
int StepDelayMs() {
    // Read once, at the first step; a later change of the environment has no effect. Text that is
    // no number, or a value outside 1 to 1000, means no delay: 1500 gives 0, not 1000.
    static const int delay = [] {
        const char* text = std::getenv("CIRCUITEER_TEST_STEP_DELAY_MS");
        const int ms = text == nullptr ? 0 : std::atoi(text);
        return ms > 0 && ms <= 1000 ? ms : 0;
    }();
    return delay;
}

// Steps count from 1 after SetFaultPointForTesting. A commit that writes two files has ten: 1 to 4
// write and flush the two temporary files, 5 and 6 the journal, 7 renames the journal into place,
// 8 and 9 rename the files, 10 removes the journal. A failure up to 7 is undone; one from 8 on is
// left to recovery. A new call of Step shifts these numbers.
void Step() {
    if (const int delay = StepDelayMs(); delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    ++g_faultSteps;
    if (g_faultPoint && g_faultPoint->Step == g_faultSteps) {
        if (g_faultPoint->Action == FaultAction::Stop) {
            throw SimulatedStop();
        }
        throw IoError("I/O error 5");
    }
}

// Owns one open handle and closes it on the way out of a scope, where a failed close goes
// unreported. A writer that must know calls CloseChecked first.
class FdGuard {
public:
    explicit FdGuard(sys::THandle fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ != sys::kNoHandle) {
            sys::CloseFile(fd_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    sys::THandle Get() const { return fd_; }
    void CloseChecked() {
        // The handle is given up before the close, so the destructor does not close it a second
        // time when this throws.
        const sys::THandle fd = std::exchange(fd_, sys::kNoHandle);
        if (const int error = sys::CloseFile(fd); error != 0) {
            throw IoError::FromErrno(error);
        }
    }

private:
    sys::THandle fd_;
};

// The sys functions answer with an errno value; from here up a failure travels as an IoError,
// which lets Stage and CommitChanges clean up in one place.
void WriteAll(sys::THandle fd, std::span<const std::uint8_t> content) {
    if (const int error = sys::WriteAll(fd, content); error != 0) {
        throw IoError::FromErrno(error);
    }
}

void Sync(sys::THandle fd) {
    if (const int error = SyncFile(fd); error != 0) {
        throw IoError::FromErrno(error);
    }
}

// Makes the renames and removals inside a folder durable.
void SyncFolder(const std::filesystem::path& folder) {
    if (g_diskSync) {
        sys::SyncFolder(folder);
    }
}

// A bare name such as GP2.EXE has no parent path; its folder is the current one.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A new temporary file beside `target`, named after it; its descriptor and path.
std::pair<sys::THandle, std::filesystem::path> CreateTemporary(const std::filesystem::path& target) {
    // The temporary file has to be in the target's own folder: a rename cannot cross file systems,
    // and recovery accepts only pairs that share a folder.
    const std::filesystem::path folder = FolderOf(target);
    std::string base = target.filename().string();
    // With the leading dot and the six drawn characters, a base of 200 bytes leaves 255 - 200 - 1
    // - 6 = 48 bytes for kTempMarker.
    if (base.size() > 200) {
        base.resize(200); // a file name holds 255 bytes at most
    }
    sys::THandle fd = sys::kNoHandle;
    std::filesystem::path path;
    if (const int error = sys::CreateUniqueFile(folder, "." + base + kTempMarker, fd, path); error != 0) {
        if (error == EACCES || error == EPERM || error == EROFS) {
            throw IoError("The folder " + folder.string() + " takes no new file, so " +
                          target.filename().string() +
                          " cannot be replaced safely (a file is only ever replaced whole)");
        }
        throw IoError::ForFile(error, folder);
    }
    return {fd, path};
}

// An existing target passes on its mode, with the owner's write bit added on request (0444 becomes
// 0644). A new file copies the mode of ModeFrom and is always writable for its owner; if ModeFrom
// is not set or cannot be looked at, the system's default applies.
std::uint32_t NewFileMode(const TFileChange& change, const sys::TFileStatus* existing) {
    if (existing != nullptr) {
        const std::uint32_t mode = existing->Mode;
        return change.MakeWritable ? (mode | kOwnerWrite) : mode;
    }
    sys::TFileStatus from;
    if (change.ModeFrom && sys::StatusOf(*change.ModeFrom, from) == 0) {
        return from.Mode | kOwnerWrite;
    }
    return sys::DefaultNewFileMode();
}

// Writes one change's content to a flushed temporary file beside its target.
std::filesystem::path Stage(const TFileChange& change) {
    sys::TFileStatus st;
    const bool exists = sys::StatusOf(change.Target, st) == 0;
    if (exists && !st.IsFile()) {
        throw IoError(change.Target.string() + " is not a file");
    }
    // Has to be asked here, because a POSIX rename needs write permission for the folder only and
    // would replace a read-only file without complaint.
    if (exists && !st.Writable && !change.MakeWritable) {
        throw IoError::ForFile(IoError::AccessDenied(), change.Target);
    }
    auto [fd, tempPath] = CreateTemporary(change.Target);
    FdGuard guard(fd);
    try {
        Step();
        WriteAll(fd, change.Content);
        Step();
        Sync(fd);
        if (const int error = sys::SetStagedMode(fd, exists ? &st : nullptr, NewFileMode(change, exists ? &st : nullptr));
            error != 0) {
            throw IoError::FromErrno(error);
        }
        guard.CloseChecked();
    } catch (const SimulatedStop&) {
        // A simulated stop stands for a killed process, so the temporary file stays behind just as
        // it would then. This handler must come before the ones that clean up.
        throw;
    } catch (const IoError& e) {
        sys::RemoveFile(tempPath);
        // "Disk full: /games/gp2/GP2.EXE": the file whose new content could not be written.
        throw IoError::ForFile(e, change.Target);
    } catch (...) {
        sys::RemoveFile(tempPath);
        throw;
    }
    return tempPath;
}

// The step comes before the rename, so a fault set here strikes while both names are still as they
// were.
void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    Step();
    if (const int error = sys::RenameOver(from, to); error != 0) {
        throw IoError::ForFile(error, to);
    }
}

// Removes a folder a change created when it is empty. Best effort: one that is gone already,
// holds something now (what the player put there stays) or cannot be removed (open in a file
// manager on Windows) is left, as recovery leaves it; the files it held are what counts.
void RemoveCreatedFolder(const std::filesystem::path& target) {
    Step();
    sys::RemoveEmptyFolder(target);
}

// Removes a file (or a link, never what it leads to); one that is gone already is no error.
void RemoveFile(const std::filesystem::path& target) {
    Step();
    sys::TFileStatus st;
    // The name itself is looked at, without following, so a link that leads to a folder still
    // counts as a link and can be removed.
    if (const int error = sys::StatusOf(target, st, false); error != 0) {
        if (error == ENOENT) {
            return;
        }
        throw IoError::ForFile(error, target);
    }
    if (st.Kind == sys::TFileStatus::TKind::Folder) {
        throw IoError(target.string() + " is a folder; Circuiteer removes only files it added");
    }
    // The file may vanish between the look and the removal; that is the result wanted, so ENOENT
    // passes here too.
    if (const int error = sys::RemoveFile(target); error != 0 && error != ENOENT) {
        throw IoError::ForFile(error, target);
    }
}

std::filesystem::path RealFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // Resolves links and needs the folder to exist. An empty path means the current folder.
    std::filesystem::path real = sys::Canonical(folder.empty() ? "." : folder, ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), folder);
    }
    return real;
}

// Builds one line per change, the temporary path, a tab and the target, both relative to home.
// Replacing data/a.dat gives its temporary file's path under data, a tab and data/a.dat; removing
// it gives "-", a tab and data/a.dat. pairs and changes must run in step, since a removal's kind
// is looked up by index.
std::string JournalText(const std::filesystem::path& home,
                        const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& pairs,
                        const std::vector<const TFileChange*>& changes) {
    std::string text = std::string(kJournalHeader) + "\n";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [temp, target] = pairs[i];
        // A removal has no temporary file: its line starts with "-" ("-/" for a folder).
        const std::string t = !temp.empty()              ? sys::Utf8Of(RelativeInside(temp, home))
                              : changes[i]->Folder ? std::string(kJournalRemoveFolder)
                                                   : std::string(kJournalRemoveFile);
        const std::string d = sys::Utf8Of(RelativeInside(target, home));
        if (t.empty() || d.empty()) {
            throw IoError(target.string() + " lies outside " + home.string() +
                          "; nothing was written");
        }
        // Tab and line break separate the journal's fields and lines. The temporary path needs no
        // check of its own: it has the target's folder and a name made from the target's.
        if (d.find_first_of("\t\n") != std::string::npos) {
            throw IoError("The name " + target.string() + " holds a tab or a line break and "
                          "cannot be written safely; nothing was written");
        }
        text += t + "\t" + d + "\n";
    }
    text += std::string(kJournalEnd) + "\n";
    if (static_cast<std::int64_t>(text.size()) > kJournalMaxSize) {
        // Recovery reads no larger journal, so it could not finish this change after a crash.
        throw IoError("The change of " + std::to_string(pairs.size()) + " files in " + home.string() +
                      " is too large to be recorded safely; nothing was written");
    }
    return text;
}

// Removes leftover temporary files in a folder and up to depth levels below it. With depth 1, home
// and its direct subfolders are searched; with 0, home alone. swept is shared by the whole walk.
void Sweep(const std::filesystem::path& folder, int depth, std::set<std::pair<std::uint64_t, std::uint64_t>>& swept,
           bool home = true) {
    std::error_code ec;
    // A folder below with a journal of its own (a TrackSet saved there) keeps its temporary
    // files: they are the new content that journal still renames into place when that folder
    // is next opened.
    sys::TFileStatus st;
    // Only folders below are skipped for their journal; RecoverFolder has already dealt with the
    // one in home.
    if (!home && sys::StatusOf(folder / kJournalName, st, false) == 0) {
        return;
    }
    // Each folder once, even where a mount shows it again below itself.
    if (sys::StatusOf(folder, st) != 0 || !swept.emplace(st.Identity.Device, st.Identity.Inode).second) {
        return;
    }
    // Names are collected first and acted on after the listing: deleting during it could disturb
    // the iteration, and going down inside it would keep a folder open for each level.
    std::vector<std::filesystem::path> remove;
    std::vector<std::filesystem::path> below;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The kinds come with the listing where the file system gives them (no look at each
        // entry); links are never followed.
        std::error_code typeEc;
        if (sys::IsLink(*it, typeEc) || typeEc) {
            continue;
        }
        if (it->is_regular_file(typeEc) && IsOurTemporaryName(it->path().filename().string())) {
            remove.push_back(it->path());
        } else if (it->is_directory(typeEc) && depth > 0) {
            below.push_back(it->path());
        }
    }
    for (const auto& file : remove) {
        // The result is not looked at; a file that cannot be removed now is found again by a later
        // sweep.
        sys::RemoveFile(file);
    }
    if (!remove.empty()) {
        SyncFolder(folder);
        TFolderListings::ForgetAll();
    }
    for (const auto& sub : below) {
        Sweep(sub, depth - 1, swept, false);
    }
}

} // namespace

// Names come and go while files are written: the resolver's listings of this operation are
// forgotten before and after.
struct ForgetListings {
    ForgetListings() { TFolderListings::ForgetAll(); }
    ~ForgetListings() { TFolderListings::ForgetAll(); }
    ForgetListings(const ForgetListings&) = delete;
    ForgetListings& operator=(const ForgetListings&) = delete;
};

void RenameFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    const ForgetListings forget;
    RenameOver(from, to);
    // A rename changes the entries of both parent folders, so when they differ both are flushed.
    SyncFolder(FolderOf(to));
    if (FolderOf(from) != FolderOf(to)) {
        SyncFolder(FolderOf(from));
    }
}

// Accepts a dot, any base name, the marker and exactly six letters or digits, the shape
// CreateTemporary produces. Sweep deletes what passes here and recovery renames it, so loosening
// the test puts other files at risk.
bool IsOurTemporaryName(const std::string& name) {
    const std::string marker = kTempMarker;
    if (name.size() < 1 + marker.size() + 6 || name[0] != '.') {
        return false;
    }
    // Counted from the end, since the base name varies in length and may itself hold the marker.
    // For a base of GP2.EXE the marker is expected at index 8, after the dot and seven characters.
    const std::size_t at = name.size() - 6 - marker.size();
    if (name.compare(at, marker.size(), marker) != 0) {
        return false;
    }
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

FolderLock::FolderLock(std::intptr_t fd, std::filesystem::path folder) : fd_(fd), folder_(std::move(folder)) {}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), folder_(std::move(other.folder_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    // Moving a lock onto itself must not release it. Otherwise the lock held so far is released
    // before the other one is taken over.
    if (this != &other) {
        if (fd_ != sys::kNoHandle) {
            sys::UnlockFolder(fd_);
        }
        fd_ = std::exchange(other.fd_, sys::kNoHandle);
        folder_ = std::move(other.folder_);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ != sys::kNoHandle) {
        sys::UnlockFolder(fd_);
    }
}

// An empty result means one thing only, that somebody else holds the lock; any other failure
// throws.
std::optional<FolderLock> FolderLock::TryAcquire(const std::filesystem::path& folder) {
    sys::THandle fd = sys::kNoHandle;
    if (const int error = sys::LockFolder(folder, fd); error != 0) {
        if (error == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw IoError::ForFile(error, folder);
    }
    return FolderLock(fd, folder);
}

std::optional<FolderLock> FolderLock::AcquireWithin(const std::filesystem::path& folder,
                                                    std::chrono::milliseconds wait) {
    // Tries at least once, even with a wait of zero. The time is checked only after a failed try,
    // so the answer can come late by about one pause: a wait of 120 ms tries at about 0, 50, 100
    // and 150 ms. The steady clock keeps changes of the system time out of it.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (std::optional<FolderLock> lock = TryAcquire(folder)) {
            return lock;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

FolderLock FolderLock::Acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                               const std::string& busyText) {
    std::optional<FolderLock> lock = AcquireWithin(folder, wait);
    if (!lock) {
        throw IoError(busyText);
    }
    return std::move(*lock);
}

void CommitChanges(const std::filesystem::path& home, const std::vector<TFileChange>& changes) {
    std::vector<const TFileChange*> all;
    for (const TFileChange& change : changes) {
        all.push_back(&change);
    }
    CommitChanges(home, all);
}

void CommitChanges(const std::filesystem::path& home, const std::vector<const TFileChange*>& changes) {
    if (changes.empty()) {
        return;
    }
    const ForgetListings forget;
    // (temporary, target) per change; a removal has no temporary file.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged;
    std::filesystem::path journalTemp;
    // One change needs no journal, since its single rename or removal is the whole commit; home is
    // then neither resolved nor used.
    const std::filesystem::path realHome = changes.size() > 1 ? RealFolder(home) : home;
    try {
        for (const TFileChange* change : changes) {
            // All new content is staged before any target is touched, so a full disk at the third
            // file leaves the first two targets unchanged. An empty temporary path marks a removal
            // from here on.
            staged.emplace_back(change->Remove ? std::filesystem::path() : Stage(*change), change->Target);
        }
        if (changes.size() == 1) {
            if (changes[0]->Remove) {
                changes[0]->Folder ? RemoveCreatedFolder(staged[0].second) : RemoveFile(staged[0].second);
            } else {
                RenameOver(staged[0].first, staged[0].second);
            }
            SyncFolder(FolderOf(staged[0].second));
            return;
        }
        const std::string text = JournalText(realHome, staged, changes);
        auto [fd, temp] = CreateTemporary(realHome / kJournalName);
        journalTemp = temp;
        FdGuard guard(fd);
        // The journal is written and flushed under a temporary name, so under its real name it is
        // complete from the start.
        Step();
        WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        Step();
        Sync(fd);
        guard.CloseChecked();
        RenameOver(journalTemp, realHome / kJournalName); // the commit point
        // Flushed before the first target changes; otherwise a power loss could keep a changed
        // target and lose the journal that tells of the rest.
        SyncFolder(realHome);
    } catch (const SimulatedStop&) {
        throw;
    } catch (...) {
        // Still before the commit point, so no target of a group has changed and dropping the
        // temporary files undoes everything.
        for (const auto& pair : staged) {
            if (!pair.first.empty()) {
                sys::RemoveFile(pair.first);
            }
        }
        if (!journalTemp.empty()) {
            sys::RemoveFile(journalTemp);
        }
        throw;
    }

    try {
        std::set<std::filesystem::path> folders;
        // Replacements come first, then file removals, then folders; recovery keeps the same
        // order.
        for (const auto& [temp, target] : staged) {
            if (!temp.empty()) {
                RenameOver(temp, target);
                folders.insert(FolderOf(target));
            }
        }
        std::vector<std::filesystem::path> removedFolders;
        for (std::size_t i = 0; i < staged.size(); ++i) {
            const auto& [temp, target] = staged[i];
            if (temp.empty() && !changes[i]->Folder) {
                RemoveFile(target);
                folders.insert(FolderOf(target));
            } else if (temp.empty()) {
                removedFolders.push_back(target);
            }
        }
        // Folders after the files that were in them, the deepest first.
        std::sort(removedFolders.begin(), removedFolders.end(),
                  [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
        for (const auto& folder : removedFolders) {
            RemoveCreatedFolder(folder);
            folders.insert(FolderOf(folder));
        }
        // The set flushes each folder once however many files changed in it. It may name a folder
        // that was itself just removed, which sys::SyncFolder passes over. This has to come before
        // the journal goes, or a power loss could lose a rename with nothing left to repeat it.
        for (const auto& folder : folders) {
            SyncFolder(folder);
        }
        Step();
        if (const int error = sys::RemoveFile(realHome / kJournalName); error != 0) {
            throw IoError::ForFile(error, realHome / kJournalName);
        }
        SyncFolder(realHome);
    } catch (const IoError& e) {
        // Nothing is undone here: some targets may be new already, and the remaining temporary
        // files hold the content the journal still needs.
        throw IoError(std::string(e.what()) + "\n\rThe change is recorded in " + realHome.string() +
                      " and is completed the next time Circuiteer opens that folder.");
    }
}

// Finishes a recorded change, if there is one, and returns how many renames and removals this run
// made, not how many the journal lists. The sweep takes any file with a temporary name, including
// those of a commit still running there, so the caller must keep the two apart. A negative
// sweepDepth skips the sweep.
int RecoverFolder(const std::filesystem::path& home, int sweepDepth) {
    const std::filesystem::path realHome = RealFolder(home);
    const std::filesystem::path journal = realHome / kJournalName;
    int completed = 0;
    sys::TFileStatus st;
    if (sys::StatusOf(journal, st, false) == 0) {
        // Finishing an earlier change renames and removes names; a folder found clean changes
        // nothing, and the operation's listings stay good.
        const ForgetListings forget;
        std::string text;
        // The journal was looked at without following links, so a link, or a file over the limit,
        // leaves text empty and is treated as incomplete.
        if (st.IsFile() && st.Size <= kJournalMaxSize) {
            const Bytes bytes = ReadWholeFile(journal);
            text.assign(bytes.begin(), bytes.end());
        }
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;
        std::vector<std::filesystem::path> removals;
        std::vector<std::filesystem::path> folderRemovals;
        const bool complete = text.rfind(std::string(kJournalHeader) + "\n", 0) == 0 &&
                              text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0;
        // The header is 20 characters, so the first entry starts at 21. An incomplete journal
        // starts at its end: no line is read, and the journal is removed below. A complete one
        // ends in a line break, so the search for one in the loop succeeds each time.
        std::size_t at = complete ? text.find('\n') + 1 : text.size();
        while (at < text.size()) {
            const std::size_t endOfLine = text.find('\n', at);
            const std::string line = text.substr(at, endOfLine - at);
            at = endOfLine + 1;
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                continue; // the closing "end"
            }
            const std::filesystem::path target = realHome / sys::PathFromUtf8(line.substr(tab + 1));
            const std::string first = line.substr(0, tab);
            if (first == kJournalRemoveFile || first == kJournalRemoveFolder) {
                // A removal: only a file or folder inside the home, reached through real folders.
                std::error_code ec;
                const std::filesystem::path realParent = sys::Canonical(target.parent_path(), ec);
                if (!RelativeInside(target, realHome).empty() && !ec &&
                    (realParent == realHome || !RelativeInside(realParent, realHome).empty())) {
                    (first == kJournalRemoveFile ? removals : folderRemovals).push_back(realParent / target.filename());
                }
                continue;
            }
            const std::filesystem::path temp = realHome / sys::PathFromUtf8(line.substr(0, tab));
            // Only our own temporary files, renamed within their folder, inside the home.
            if (RelativeInside(temp, realHome).empty() || RelativeInside(target, realHome).empty() ||
                temp.parent_path() != target.parent_path() ||
                !IsOurTemporaryName(temp.filename().string())) {
                continue;
            }
            std::error_code ec;
            // With its links resolved, the parent must still lie in home; a line that passes
            // through a link leading elsewhere is skipped.
            const std::filesystem::path realParent = sys::Canonical(temp.parent_path(), ec);
            if (ec || (RelativeInside(realParent, realHome).empty() && realParent != realHome)) {
                continue;
            }
            renames.emplace_back(temp, target);
        }
        std::set<std::filesystem::path> folders;
        for (const auto& [temp, target] : renames) {
            sys::TFileStatus ts;
            // A temporary file that is gone was renamed before the interruption. Skipping it lets
            // recovery itself be interrupted and run again.
            if (sys::StatusOf(temp, ts, false) == 0 && ts.IsFile()) {
                if (const int error = sys::RenameOver(temp, target); error != 0) {
                    throw IoError("Circuiteer could not finish an earlier change of " +
                                  target.string() + ": " + IoError::FromErrno(error).what());
                }
                folders.insert(target.parent_path());
                ++completed;
            }
        }
        for (const auto& target : removals) {
            sys::TFileStatus ts;
            if (sys::StatusOf(target, ts, false) == 0 && ts.Kind != sys::TFileStatus::TKind::Folder) {
                if (const int error = sys::RemoveFile(target); error != 0) {
                    throw IoError("Circuiteer could not finish an earlier change of " + target.string() + ": " +
                                  IoError::FromErrno(error).what());
                }
                folders.insert(target.parent_path());
                ++completed;
            }
        }
        std::sort(folderRemovals.begin(), folderRemovals.end(),
                  [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
        for (const auto& target : folderRemovals) {
            sys::TFileStatus ts;
            // A folder that is missing, not empty or cannot be removed is left without an error,
            // so it cannot keep the journal from being finished.
            if (sys::StatusOf(target, ts, false) == 0 && ts.Kind == sys::TFileStatus::TKind::Folder &&
                sys::RemoveEmptyFolder(target) == 0) {
                folders.insert(target.parent_path());
                ++completed;
            }
        }
        for (const auto& folder : folders) {
            SyncFolder(folder);
        }
        // Last, after the folders are flushed: until then an interrupted recovery finds the
        // journal and starts over.
        if (const int error = sys::RemoveFile(journal); error != 0) {
            throw IoError::ForFile(error, journal);
        }
        SyncFolder(realHome);
    }
    // Runs after the journal is done with, when the temporary files it needed have their final
    // names and the rest are leftovers.
    if (sweepDepth >= 0) {
        std::set<std::pair<std::uint64_t, std::uint64_t>> swept;
        Sweep(realHome, sweepDepth, swept);
    }
    return completed;
}

void SetFaultPointForTesting(std::optional<TFaultPoint> point) {
    // Setting a point, or clearing it with an empty one, also starts the count again, so step
    // numbers are relative to this call.
    g_faultPoint = point;
    g_faultSteps = 0;
}

int FaultStepsForTesting() { return g_faultSteps; }

void SetDiskSyncForTesting(bool on) { g_diskSync = on; }

} // namespace circuiteer::io
