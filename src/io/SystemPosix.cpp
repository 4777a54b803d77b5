// The POSIX half of io/System.h.
#include "io/System.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Wraps the POSIX calls the io layer needs in free functions that keep no state between calls.
// Those that return int give 0 or an errno value, and write an output argument only on success;
// the path queries report through std::error_code instead. A THandle is a plain file descriptor
// here: OpenFile, CreateUniqueFile and LockFolder hand one out, and the caller gives it back
// through CloseFile, or UnlockFolder for a lock. A file is replaced by way of CreateUniqueFile,
// WriteAll, SyncFile, SetStagedMode, CloseFile, RenameOver and SyncFolder, in that order.
extern char** environ;

namespace circuiteer::io::sys {

namespace {

TFileStatus FromStat(const struct stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    TFileStatus status;
    // A pipe, socket or device matches none of the three branches and keeps the Kind that a new
    // TFileStatus starts with.
    if (S_ISREG(st.st_mode)) {
        status.Kind = TFileStatus::TKind::File;
    } else if (S_ISDIR(st.st_mode)) {
        status.Kind = TFileStatus::TKind::Folder;
    } else if (S_ISLNK(st.st_mode)) {
        status.Kind = TFileStatus::TKind::Link;
    }
    status.Size = static_cast<std::int64_t>(st.st_size);
    // Tells of the owner's permission bit alone, not whether this process may write the file.
    status.Writable = (st.st_mode & S_IWUSR) != 0;
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 for a regular
    // file becomes 0644, which can go back to chmod as it is.
    status.Mode = st.st_mode & 07777;
    status.Owner = st.st_uid;
    status.Group = st.st_gid;
    // Device and inode tell which file it is; size and the two times, in whole nanoseconds, tell
    // whether it has changed since. 5 s and 20 ns become 5000000020.
    status.Identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
                       st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
    status.ChangedSeconds = st.st_ctim.tv_sec;
    return status;
}

} // namespace

int StatusOf(const std::filesystem::path& path, TFileStatus& status, bool followLinks) {
    struct stat st {};
    // Without following, a link is described itself, so one that leads nowhere still has a status
    // instead of ENOENT.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return errno;
    }
    status = FromStat(st);
    return 0;
}

int StatusOf(THandle file, TFileStatus& status) {
    struct stat st {};
    if (::fstat(static_cast<int>(file), &st) != 0) {
        return errno;
    }
    status = FromStat(st);
    return 0;
}

bool IsLink(const std::filesystem::directory_entry& entry, std::error_code& ec) { return entry.is_symlink(ec); }

std::filesystem::path WeaklyCanonical(const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::weakly_canonical(path, ec);
}

std::filesystem::path Canonical(const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::canonical(path, ec);
}

std::filesystem::file_status LinkStatus(const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::symlink_status(path, ec);
}

int OpenFile(const std::filesystem::path& path, bool writable, THandle& file) {
    // Never waits: a pipe put where a file was looked at before opens at once (without a
    // writer, a plain open would wait for one), and the look at the open file refuses it.
    // Reads and writes of a regular file are the same with the flag as without.
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    file = fd;
    return 0;
}

int CloseFile(THandle file) { return ::close(static_cast<int>(file)) == 0 ? 0 : errno; }

// One successful pread, so done may be less than count, and is 0 at the end of the file. The
// descriptor's own position does not move. A call broken off by a signal before it read anything
// is made again.
int ReadAt(THandle file, std::uint8_t* out, std::size_t count, std::int64_t offset, std::size_t& done) {
    for (;;) {
        const ssize_t n = ::pread(static_cast<int>(file), out, count, static_cast<off_t>(offset));
        if (n >= 0) {
            done = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Like ReadAt, one successful call that may move less than count; the caller goes on from offset +
// done.
int WriteAt(THandle file, const std::uint8_t* data, std::size_t count, std::int64_t offset, std::size_t& done) {
    for (;;) {
        const ssize_t n = ::pwrite(static_cast<int>(file), data, count, static_cast<off_t>(offset));
        if (n >= 0) {
            done = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Writes from the descriptor's current position, not from a given offset, and takes up after a
// short write: if 4096 of 10000 bytes went out, the next call gets the remaining 5904. Empty
// content makes no call. After an error, part of the content may be in the file.
int WriteAll(THandle file, std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(static_cast<int>(file), content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int SyncFile(THandle file) { return ::fsync(static_cast<int>(file)) == 0 ? 0 : errno; }

// Best effort: a folder that cannot be opened or flushed is passed over without a report. An empty
// path means the current folder.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int CreateUniqueFile(const std::filesystem::path& folder, const std::string& prefix, THandle& file,
                     std::filesystem::path& path) {
    // mkstemp overwrites the six X in place, so the pattern has to be a string of our own, and
    // afterwards it holds the name of the file made.
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return errno;
    }
    file = fd;
    path = pattern;
    return 0;
}

int SetStagedMode(THandle file, const TFileStatus* existing, std::uint32_t mode) {
    // The owner goes first because a change of owner may clear the set-id bits; the fchmod after
    // it sets the mode as asked.
    const int fd = static_cast<int>(file);
    if (existing != nullptr && ::fchown(fd, existing->Owner, existing->Group) != 0) {
        // Only root may give a file away; an ordinary user's save belongs to that user.
    }
    return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

std::uint32_t DefaultNewFileMode() {
    // umask can only be read by setting it, so the old mask goes back at once. A mask of 022 gives
    // 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int RemoveEmptyFolder(const std::filesystem::path& path) {
    if (::rmdir(path.c_str()) == 0) {
        return 0;
    }
    // POSIX lets rmdir answer either value for a folder that still holds something; callers see
    // one.
    return errno == EEXIST ? ENOTEMPTY : errno;
}

int SetWritable(const std::filesystem::path& path, const TFileStatus& status, bool writable) {
    // Works from the mode in status, which must be this file's own. Making writable adds the
    // owner's bit only (0444 to 0644); the other way takes the bit from all three classes (0664 to
    // 0444).
    const mode_t mode = writable ? (status.Mode | S_IWUSR)
                                 : (status.Mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

int LockFolder(const std::filesystem::path& folder, THandle& lock) {
    // The folder itself carries the lock, so no lock file is ever left in the game.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before the close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        // A signal counts as a busy lock, so a caller that waits for the lock simply tries again.
        return error == EINTR ? EWOULDBLOCK : error;
    }
    lock = fd;
    return 0;
}

void UnlockFolder(THandle lock) {
    ::close(static_cast<int>(lock)); // closing the descriptor releases the lock
}

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& exitCode) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete before this loop and stay
    // unchanged until the spawn. The program's own path is the first word.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // glibc's posix_spawn reports a program that cannot be run (ENOENT, EACCES) as its result.
    if (const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0) {
        return error;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    // A program ended by a signal has no exit code and gives -1; the function still returns 0,
    // because the program did run.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 0;
}

std::int64_t NowSeconds() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

bool MayWriteInto(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::filesystem::path ProgramFile(std::error_code& ec) { return std::filesystem::read_symlink("/proc/self/exe", ec); }

std::filesystem::path ApplicationDataFolder() { return {}; }

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

std::filesystem::path PathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string Utf8Of(const std::filesystem::path& path) { return path.generic_string(); }

} // namespace circuiteer::io::sys
