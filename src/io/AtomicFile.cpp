#include "io/AtomicFile.h"

#include "io/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace circuiteer::io {

namespace {

ReplaceHook g_replaceHook = nullptr;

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
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            throw IoError::FromErrno(errno);
        }
    }

private:
    int fd_;
};

void ReplaceInPlace(const std::filesystem::path& path, std::span<const std::uint8_t> content) {
    FdGuard fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (fd.Get() < 0) {
        throw IoError::FromErrno(errno);
    }
    if (g_replaceHook != nullptr) {
        g_replaceHook(path);
    }
    WriteAll(fd.Get(), content);
    if (::ftruncate(fd.Get(), static_cast<off_t>(content.size())) != 0 || ::fsync(fd.Get()) != 0) {
        throw IoError::FromErrno(errno);
    }
    fd.CloseChecked();
}

} // namespace

void SetReplaceHookForTesting(ReplaceHook hook) { g_replaceHook = hook; }

void ReplaceFileContent(const std::filesystem::path& requested,
                        std::span<const std::uint8_t> content) {
    // Replace what a link points to, not the link itself.
    std::error_code ec;
    std::filesystem::path path = requested;
    if (std::filesystem::is_symlink(requested, ec)) {
        path = std::filesystem::canonical(requested, ec);
        if (ec) {
            throw IoError::FileNotFound();
        }
    }

    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        throw IoError::AccessDenied();
    }
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        throw IoError::AccessDenied();
    }

    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string hidden = ".";
    hidden.append(path.filename().string());
    hidden.append(".circuiteer-XXXXXX");
    std::string pattern = (folder / hidden).string();
    const int tempFd = ::mkstemp(pattern.data());
    if (tempFd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            // The folder takes no new files; the file itself may still be writable.
            ReplaceInPlace(path, content);
            return;
        }
        throw IoError::FromErrno(error);
    }
    const std::filesystem::path tempPath = pattern;
    FdGuard fd(tempFd);
    try {
        WriteAll(fd.Get(), content);
        if (::fsync(fd.Get()) != 0) {
            throw IoError::FromErrno(errno);
        }
        mode_t mode = 0666;
        if (exists) {
            mode = st.st_mode & 07777;
            // Keep the owner where we are allowed to (root replacing a player's file).
            if (::fchown(fd.Get(), st.st_uid, st.st_gid) != 0) {
                // Not permitted for ordinary users; the file then belongs to us, as any save does.
            }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        if (::fchmod(fd.Get(), mode) != 0) {
            throw IoError::FromErrno(errno);
        }
        fd.CloseChecked();
        if (g_replaceHook != nullptr) {
            g_replaceHook(path);
        }
        if (::rename(tempPath.c_str(), path.c_str()) != 0) {
            throw IoError::FromErrno(errno);
        }
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    // Make the rename itself durable; a failure here does not undo a finished replace.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace circuiteer::io
