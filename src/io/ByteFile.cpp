#include "io/ByteFile.h"

#include "io/Errors.h"
#include "io/GamePath.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace circuiteer::io {

ByteFile::ByteFile(int fd, std::filesystem::path path, std::int64_t size, bool writable)
    : fd_(fd), path_(std::move(path)), size_(size), writable_(writable) {}

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_),
      writable_(other.writable_) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        size_ = other.size_;
        writable_ = other.writable_;
    }
    return *this;
}

ByteFile::~ByteFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ByteFile ByteFile::Open(const std::filesystem::path& path, OpenMode mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw IoError::ForFile(errno, path);
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder (an empty name under the game directory, say) is no file to open.
        throw IoError::ForFile(IoError::AccessDenied(), path);
    }
    const bool writable = mode == OpenMode::ReadWrite;
    if (writable && (st.st_mode & S_IWUSR) == 0) {
        throw IoError::ForFile(IoError::AccessDenied(), path);
    }
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        throw IoError::ForFile(errno, path);
    }
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw IoError::ForFile(error, path);
    }
    return ByteFile(fd, path, static_cast<std::int64_t>(st.st_size), writable);
}

void ByteFile::CheckRegion(std::int64_t offset, std::size_t count) const {
    if (fd_ < 0) {
        throw IoError("I/O error 103"); // file not open
    }
    if (offset < 0 || static_cast<std::uint64_t>(offset) > static_cast<std::uint64_t>(size_) ||
        count > static_cast<std::uint64_t>(size_ - offset)) {
        throw IoError::ForFile(IoError::ReadBeyondEnd(), path_);
    }
}

Bytes ByteFile::Read(std::int64_t offset, std::size_t count) const {
    Bytes out(count);
    ReadInto(offset, out);
    return out;
}

void ByteFile::ReadInto(std::int64_t offset, std::span<std::uint8_t> out) const {
    CheckRegion(offset, out.size());
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError::ForFile(errno, path_);
        }
        if (n == 0) {
            throw IoError::ForFile(IoError::ReadBeyondEnd(), path_); // the file shrank under us
        }
        done += static_cast<std::size_t>(n);
    }
}

std::uint8_t ByteFile::ReadByte(std::int64_t offset) const {
    std::uint8_t b = 0;
    ReadInto(offset, std::span<std::uint8_t>(&b, 1));
    return b;
}

void ByteFile::Write(std::int64_t offset, std::span<const std::uint8_t> data) {
    CheckRegion(offset, data.size());
    if (!writable_) {
        throw IoError::ForFile(IoError::AccessDenied(), path_);
    }
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError::ForFile(errno, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

void ByteFile::Close() {
    if (fd_ >= 0) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            throw IoError::ForFile(errno, path_);
        }
    }
}

TFileIdentity IdentityOf(const struct stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

namespace {
constexpr std::int64_t kSettledSeconds = 2;
} // namespace

std::shared_ptr<const Bytes> ReadWholeFileShared(const std::filesystem::path& path) {
    TFolderListings* operation = TFolderListings::Current();
    if (operation == nullptr) {
        return std::make_shared<const Bytes>(ByteFile::Open(path, OpenMode::Read).ReadAll());
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (std::shared_ptr<const Bytes> seen = operation->Remembered(path, IdentityOf(st))) {
            return seen;
        }
    }
    const ByteFile file = ByteFile::Open(path, OpenMode::Read);
    struct stat after {};
    const bool before = ::fstat(file.Descriptor(), &st) == 0;
    auto content = std::make_shared<const Bytes>(file.ReadAll());
    // Remembered only when nothing wrote the file while it was read, and only a file that had
    // settled before: file times move in clock ticks, so a write in the tick of the last one
    // could leave the identity as it was. Any later write moves the change time past it.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = st.st_ctim.tv_sec + kSettledSeconds < now.tv_sec;
    if (before && settled && ::fstat(file.Descriptor(), &after) == 0 && IdentityOf(st) == IdentityOf(after) &&
        static_cast<std::size_t>(st.st_size) == content->size()) {
        operation->Remember(path, IdentityOf(st), content);
    }
    return content;
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    if (TFolderListings::Current() == nullptr) {
        return ByteFile::Open(path, OpenMode::Read).ReadAll();
    }
    return *ReadWholeFileShared(path);
}

bool FileExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadOnlyProblem(const std::filesystem::path& path) {
    return "File access denied: " + path.string() + " (the file is read-only)";
}

bool IsReadOnly(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw IoError::ForFile(errno, path);
    }
    return (st.st_mode & S_IWUSR) == 0;
}

void ClearReadOnly(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw IoError::ForFile(errno, path);
    }
    if ((st.st_mode & S_IWUSR) == 0 && ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        throw IoError::ForFile(errno, path);
    }
}

void SetReadOnly(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw IoError::ForFile(errno, path);
    }
    if (::chmod(path.c_str(), (st.st_mode & 07777) & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) != 0) {
        throw IoError::ForFile(errno, path);
    }
}

} // namespace circuiteer::io
