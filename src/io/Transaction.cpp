#include "io/Transaction.h"

#include "io/Errors.h"
#include "io/GamePath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace circuiteer::io {

namespace {

constexpr const char* kJournalHeader = "circuiteer-journal 1";
constexpr const char* kJournalEnd = "end";
constexpr std::int64_t kJournalMaxSize = 1 << 20;

std::optional<TFaultPoint> g_faultPoint;
int g_faultSteps = 0;
bool g_diskSync = true;

int SyncFile(int fd) { return g_diskSync ? ::fsync(fd) : 0; }

// One step that a test may make fail or stop.
// Test hook for the kill harness: CIRCUITEER_TEST_STEP_DELAY_MS makes each step of a commit
// wait that long, so that kills at random moments land inside transactions often enough to
// show something even with few trials. It only slows a commit down.
int StepDelayMs() {
    static const int delay = [] {
        const char* text = std::getenv("CIRCUITEER_TEST_STEP_DELAY_MS");
        const int ms = text == nullptr ? 0 : std::atoi(text);
        return ms > 0 && ms <= 1000 ? ms : 0;
    }();
    return delay;
}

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

class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int Get() const { return fd_; }
    void CloseChecked() {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            throw IoError::FromErrno(errno);
        }
    }

private:
    int fd_;
};

void WriteAll(int fd, std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError::FromErrno(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Makes the renames and removals inside a folder durable.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        SyncFile(fd);
        ::close(fd);
    }
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A new temporary file beside `target`, named after it; its descriptor and path.
std::pair<int, std::filesystem::path> CreateTemporary(const std::filesystem::path& target) {
    const std::filesystem::path folder = FolderOf(target);
    std::string base = target.filename().string();
    if (base.size() > 200) {
        base.resize(200); // a file name holds 255 bytes at most
    }
    std::string pattern = (folder / ("." + base + kTempMarker + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            throw IoError("The folder " + folder.string() + " takes no new file, so " +
                          target.filename().string() +
                          " cannot be replaced safely (a file is only ever replaced whole)");
        }
        throw IoError::ForFile(error, folder);
    }
    return {fd, std::filesystem::path(pattern)};
}

mode_t NewFileMode(const TFileChange& change, const struct stat* existing) {
    if (existing != nullptr) {
        mode_t mode = existing->st_mode & 07777;
        return change.MakeWritable ? (mode | S_IWUSR) : mode;
    }
    struct stat from {};
    if (change.ModeFrom && ::stat(change.ModeFrom->c_str(), &from) == 0) {
        return (from.st_mode & 07777) | S_IWUSR;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes one change's content to a flushed temporary file beside its target.
std::filesystem::path Stage(const TFileChange& change) {
    struct stat st {};
    const bool exists = ::stat(change.Target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        throw IoError(change.Target.string() + " is not a file");
    }
    if (exists && (st.st_mode & S_IWUSR) == 0 && !change.MakeWritable) {
        throw IoError::ForFile(IoError::AccessDenied(), change.Target);
    }
    auto [fd, tempPath] = CreateTemporary(change.Target);
    FdGuard guard(fd);
    try {
        Step();
        WriteAll(fd, change.Content);
        Step();
        if (SyncFile(fd) != 0) {
            throw IoError::FromErrno(errno);
        }
        if (exists && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root may give a file away; an ordinary user's save belongs to that user.
        }
        if (::fchmod(fd, NewFileMode(change, exists ? &st : nullptr)) != 0) {
            throw IoError::FromErrno(errno);
        }
        guard.CloseChecked();
    } catch (const SimulatedStop&) {
        throw;
    } catch (const IoError& e) {
        ::unlink(tempPath.c_str());
        // "Disk full: /games/gp2/GP2.EXE": the file whose new content could not be written.
        throw IoError::ForFile(e, change.Target);
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    return tempPath;
}

void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    Step();
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw IoError::ForFile(errno, to);
    }
}

// Removes a file (or a link, never what it leads to); one that is gone already is no error.
void RemoveFile(const std::filesystem::path& target) {
    Step();
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw IoError::ForFile(errno, target);
    }
    if (S_ISDIR(st.st_mode)) {
        throw IoError(target.string() + " is a folder; Circuiteer removes only files it added");
    }
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        throw IoError::ForFile(errno, target);
    }
}

std::filesystem::path RealFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(folder.empty() ? "." : folder, ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), folder);
    }
    return real;
}

std::string JournalText(const std::filesystem::path& home,
                        const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& pairs) {
    std::string text = std::string(kJournalHeader) + "\n";
    for (const auto& [temp, target] : pairs) {
        // A removal has no temporary file: its line starts with "-".
        const std::string t = temp.empty() ? std::string("-") : RelativeInside(temp, home).string();
        const std::string d = RelativeInside(target, home).string();
        if (t.empty() || d.empty()) {
            throw IoError(target.string() + " lies outside " + home.string() +
                          "; nothing was written");
        }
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

void Sweep(const std::filesystem::path& folder, int depth, std::set<std::pair<dev_t, ino_t>>& swept,
           bool home = true) {
    std::error_code ec;
    // A folder below with a journal of its own (a TrackSet saved there) keeps its temporary
    // files: they are the new content that journal still renames into place when that folder
    // is next opened.
    struct stat st {};
    if (!home && ::lstat((folder / kJournalName).c_str(), &st) == 0) {
        return;
    }
    // Each folder once, even where a mount shows it again below itself.
    if (::stat(folder.c_str(), &st) != 0 || !swept.emplace(st.st_dev, st.st_ino).second) {
        return;
    }
    std::vector<std::filesystem::path> remove;
    std::vector<std::filesystem::path> below;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The kinds come with the listing where the file system gives them (no look at each
        // entry); links are never followed.
        std::error_code typeEc;
        if (it->is_symlink(typeEc) || typeEc) {
            continue;
        }
        if (it->is_regular_file(typeEc) && IsOurTemporaryName(it->path().filename().string())) {
            remove.push_back(it->path());
        } else if (it->is_directory(typeEc) && depth > 0) {
            below.push_back(it->path());
        }
    }
    for (const auto& file : remove) {
        ::unlink(file.c_str());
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
    SyncFolder(FolderOf(to));
    if (FolderOf(from) != FolderOf(to)) {
        SyncFolder(FolderOf(from));
    }
}

bool IsOurTemporaryName(const std::string& name) {
    const std::string marker = kTempMarker;
    if (name.size() < 1 + marker.size() + 6 || name[0] != '.') {
        return false;
    }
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

FolderLock::FolderLock(int fd, std::filesystem::path folder) : fd_(fd), folder_(std::move(folder)) {}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), folder_(std::move(other.folder_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::move(other.folder_);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the descriptor releases the lock
    }
}

std::optional<FolderLock> FolderLock::TryAcquire(const std::filesystem::path& folder) {
    // The folder itself carries the lock, so no lock file is ever left in the game.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw IoError::ForFile(errno, folder);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK || error == EINTR) {
            return std::nullopt;
        }
        throw IoError::ForFile(error, folder);
    }
    return FolderLock(fd, folder);
}

FolderLock FolderLock::Acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait,
                               const std::string& busyText) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (std::optional<FolderLock> lock = TryAcquire(folder)) {
            return std::move(*lock);
        }
        if (std::chrono::steady_clock::now() >= until) {
            throw IoError(busyText);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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
    const std::filesystem::path realHome = changes.size() > 1 ? RealFolder(home) : home;
    try {
        for (const TFileChange* change : changes) {
            staged.emplace_back(change->Remove ? std::filesystem::path() : Stage(*change), change->Target);
        }
        if (changes.size() == 1) {
            if (changes[0]->Remove) {
                RemoveFile(staged[0].second);
            } else {
                RenameOver(staged[0].first, staged[0].second);
            }
            SyncFolder(FolderOf(staged[0].second));
            return;
        }
        const std::string text = JournalText(realHome, staged);
        auto [fd, temp] = CreateTemporary(realHome / kJournalName);
        journalTemp = temp;
        FdGuard guard(fd);
        Step();
        WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        Step();
        if (SyncFile(fd) != 0) {
            throw IoError::FromErrno(errno);
        }
        guard.CloseChecked();
        RenameOver(journalTemp, realHome / kJournalName); // the commit point
        SyncFolder(realHome);
    } catch (const SimulatedStop&) {
        throw;
    } catch (...) {
        for (const auto& pair : staged) {
            if (!pair.first.empty()) {
                ::unlink(pair.first.c_str());
            }
        }
        if (!journalTemp.empty()) {
            ::unlink(journalTemp.c_str());
        }
        throw;
    }

    try {
        std::set<std::filesystem::path> folders;
        for (const auto& [temp, target] : staged) {
            if (!temp.empty()) {
                RenameOver(temp, target);
                folders.insert(FolderOf(target));
            }
        }
        for (const auto& [temp, target] : staged) {
            if (temp.empty()) {
                RemoveFile(target);
                folders.insert(FolderOf(target));
            }
        }
        for (const auto& folder : folders) {
            SyncFolder(folder);
        }
        Step();
        if (::unlink((realHome / kJournalName).c_str()) != 0) {
            throw IoError::ForFile(errno, realHome / kJournalName);
        }
        SyncFolder(realHome);
    } catch (const IoError& e) {
        throw IoError(std::string(e.what()) + "\n\rThe change is recorded in " + realHome.string() +
                      " and is completed the next time Circuiteer opens that folder.");
    }
}

int RecoverFolder(const std::filesystem::path& home, int sweepDepth) {
    const std::filesystem::path realHome = RealFolder(home);
    const std::filesystem::path journal = realHome / kJournalName;
    int completed = 0;
    struct stat st {};
    if (::lstat(journal.c_str(), &st) == 0) {
        // Finishing an earlier change renames and removes names; a folder found clean changes
        // nothing, and the operation's listings stay good.
        const ForgetListings forget;
        std::string text;
        if (S_ISREG(st.st_mode) && st.st_size <= kJournalMaxSize) {
            const Bytes bytes = ReadWholeFile(journal);
            text.assign(bytes.begin(), bytes.end());
        }
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;
        std::vector<std::filesystem::path> removals;
        const bool complete = text.rfind(std::string(kJournalHeader) + "\n", 0) == 0 &&
                              text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0;
        std::size_t at = complete ? text.find('\n') + 1 : text.size();
        while (at < text.size()) {
            const std::size_t endOfLine = text.find('\n', at);
            const std::string line = text.substr(at, endOfLine - at);
            at = endOfLine + 1;
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                continue; // the closing "end"
            }
            const std::filesystem::path target = realHome / line.substr(tab + 1);
            if (line.substr(0, tab) == "-") {
                // A removal: only a file inside the home, reached through real folders.
                std::error_code ec;
                const std::filesystem::path realParent = std::filesystem::canonical(target.parent_path(), ec);
                if (!RelativeInside(target, realHome).empty() && !ec &&
                    (realParent == realHome || !RelativeInside(realParent, realHome).empty())) {
                    removals.push_back(realParent / target.filename());
                }
                continue;
            }
            const std::filesystem::path temp = realHome / line.substr(0, tab);
            // Only our own temporary files, renamed within their folder, inside the home.
            if (RelativeInside(temp, realHome).empty() || RelativeInside(target, realHome).empty() ||
                temp.parent_path() != target.parent_path() ||
                !IsOurTemporaryName(temp.filename().string())) {
                continue;
            }
            std::error_code ec;
            const std::filesystem::path realParent = std::filesystem::canonical(temp.parent_path(), ec);
            if (ec || (RelativeInside(realParent, realHome).empty() && realParent != realHome)) {
                continue;
            }
            renames.emplace_back(temp, target);
        }
        std::set<std::filesystem::path> folders;
        for (const auto& [temp, target] : renames) {
            struct stat ts {};
            if (::lstat(temp.c_str(), &ts) == 0 && S_ISREG(ts.st_mode)) {
                if (::rename(temp.c_str(), target.c_str()) != 0) {
                    throw IoError("Circuiteer could not finish an earlier change of " +
                                  target.string() + ": " + IoError::FromErrno(errno).what());
                }
                folders.insert(target.parent_path());
                ++completed;
            }
        }
        for (const auto& target : removals) {
            struct stat ts {};
            if (::lstat(target.c_str(), &ts) == 0 && !S_ISDIR(ts.st_mode)) {
                if (::unlink(target.c_str()) != 0) {
                    throw IoError("Circuiteer could not finish an earlier change of " + target.string() + ": " +
                                  IoError::FromErrno(errno).what());
                }
                folders.insert(target.parent_path());
                ++completed;
            }
        }
        for (const auto& folder : folders) {
            SyncFolder(folder);
        }
        if (::unlink(journal.c_str()) != 0) {
            throw IoError::ForFile(errno, journal);
        }
        SyncFolder(realHome);
    }
    if (sweepDepth >= 0) {
        std::set<std::pair<dev_t, ino_t>> swept;
        Sweep(realHome, sweepDepth, swept);
    }
    return completed;
}

void SetFaultPointForTesting(std::optional<TFaultPoint> point) {
    g_faultPoint = point;
    g_faultSteps = 0;
}

int FaultStepsForTesting() { return g_faultSteps; }

void SetDiskSyncForTesting(bool on) { g_diskSync = on; }

} // namespace circuiteer::io
