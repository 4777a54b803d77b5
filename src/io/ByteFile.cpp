/*
 * Opens files as move-only handles whose size is taken once at open, and moves bytes by absolute
 * offset through the sys calls, turning their nonzero error codes into IoError. Reads meet in
 * ReadInto, which checks the region and then loops in ReadFullyAt; Write makes the same check
 * before a loop of its own. The whole-file readers add a memory on top while a TFolderListings
 * operation is current, keyed by path and file identity. The remaining functions work from a fresh
 * status of a path and open nothing.
 */
#include "io/ByteFile.h"

#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"

#include <cerrno>
#include <utility>

namespace circuiteer::io {

ByteFile::ByteFile(std::intptr_t fd, std::filesystem::path path, std::int64_t size, bool writable)
    : fd_(fd), path_(std::move(path)), size_(size), writable_(writable) {}

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_),
      writable_(other.writable_) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
    // Without this test a self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ != sys::kNoHandle) {
            // A close error is dropped here and in the destructor, since neither may throw; a
            // caller that must know of it calls Close first.
            sys::CloseFile(fd_);
        }
        fd_ = std::exchange(other.fd_, sys::kNoHandle);
        path_ = std::move(other.path_);
        size_ = other.size_;
        writable_ = other.writable_;
    }
    return *this;
}

ByteFile::~ByteFile() {
    if (fd_ != sys::kNoHandle) {
        sys::CloseFile(fd_);
    }
}

ByteFile ByteFile::Open(const std::filesystem::path& path, OpenMode mode) {
    sys::TFileStatus st;
    if (const int error = sys::StatusOf(path, st); error != 0) {
        throw IoError::ForFile(error, path);
    }
    if (!st.IsFile()) {
        // A folder (an empty name under the game directory, say) is no file to open.
        throw IoError::ForFile(IoError::AccessDenied(), path);
    }
    const bool writable = mode == OpenMode::ReadWrite;
    if (writable && !st.Writable) {
        throw IoError::ForFile(IoError::AccessDenied(), path);
    }
    sys::THandle fd = sys::kNoHandle;
    if (const int error = sys::OpenFile(path, writable, fd); error != 0) {
        throw IoError::ForFile(error, path);
    }
    // The status is taken again from the descriptor, so the size belongs to the file really opened
    // even if the path was replaced after the first look.
    if (const int error = sys::StatusOf(fd, st); error != 0) {
        // No ByteFile owns the descriptor yet, so it must be closed by hand before the throw.
        sys::CloseFile(fd);
        throw IoError::ForFile(error, path);
    }
    return ByteFile(fd, path, st.Size, writable);
}

void ByteFile::CheckRegion(std::int64_t offset, std::size_t count) const {
    if (fd_ == sys::kNoHandle) {
        throw IoError("I/O error 103"); // file not open
    }
    // The offset is tested first so that size_ - offset cannot go negative, and count is compared
    // with what is left, so no sum can overflow. With size 10, offset 10 and count 0 pass, while
    // offset 8 and count 3 fail (3 > 2).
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

void ReadFullyAt(std::intptr_t descriptor, std::int64_t offset, std::span<std::uint8_t> out,
                 const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < out.size()) {
        std::size_t n = 0;
        if (const int error = sys::ReadAt(descriptor, out.data() + done, out.size() - done,
                                          offset + static_cast<std::int64_t>(done), n);
            error != 0) {
            throw IoError::ForFile(error, path);
        }
        if (n == 0) {
            throw IoError::ForFile(IoError::ReadBeyondEnd(), path); // the file shrank under us
        }
        // One call may deliver less than was asked: with 10 bytes wanted and 4 delivered, the next
        // call asks for 6 at offset + 4.
        done += n;
    }
}

void ByteFile::ReadInto(std::int64_t offset, std::span<std::uint8_t> out) const {
    CheckRegion(offset, out.size());
    ReadFullyAt(fd_, offset, out, path_);
}

std::uint8_t ByteFile::ReadByte(std::int64_t offset) const {
    std::uint8_t b = 0;
    ReadInto(offset, std::span<std::uint8_t>(&b, 1));
    return b;
}

void ByteFile::Write(std::int64_t offset, std::span<const std::uint8_t> data) {
    CheckRegion(offset, data.size());
    // Tested even when data is empty, so a zero-length write to a file opened for reading is
    // refused too.
    if (!writable_) {
        throw IoError::ForFile(IoError::AccessDenied(), path_);
    }
    std::size_t done = 0;
    while (done < data.size()) {
        std::size_t n = 0;
        if (const int error = sys::WriteAt(fd_, data.data() + done, data.size() - done,
                                           offset + static_cast<std::int64_t>(done), n);
            error != 0) {
            throw IoError::ForFile(error, path_);
        }
        done += n;
    }
}

void ByteFile::Close() {
    if (fd_ != sys::kNoHandle) {
        // fd_ is cleared before the result is looked at, so a failed close is not tried again by
        // the destructor, and a second Close does nothing.
        const sys::THandle fd = std::exchange(fd_, sys::kNoHandle);
        if (const int error = sys::CloseFile(fd); error != 0) {
            throw IoError::ForFile(error, path_);
        }
    }
}

namespace {
// The last change must be more than this many seconds old: a file changed at second 100 is not
// remembered at 102, but is at 103.
constexpr std::int64_t kSettledSeconds = 2;
} // namespace

std::shared_ptr<const Bytes> ReadWholeFileShared(const std::filesystem::path& path) {
    TFolderListings* operation = TFolderListings::Current();
    if (operation == nullptr) {
        return std::make_shared<const Bytes>(ByteFile::Open(path, OpenMode::Read).ReadAll());
    }
    sys::TFileStatus st;
    // A failure is not reported here; Open below meets it and raises the error.
    if (sys::StatusOf(path, st) == 0) {
        if (std::shared_ptr<const Bytes> seen = operation->Remembered(path, st.Identity)) {
            return seen;
        }
    }
    const ByteFile file = ByteFile::Open(path, OpenMode::Read);
    sys::TFileStatus after;
    // st is filled anew from the descriptor, so the identity remembered is that of the file being
    // read, not of whatever the path named a moment ago.
    const bool before = sys::StatusOf(file.Descriptor(), st) == 0;
    auto content = std::make_shared<const Bytes>(file.ReadAll());
    // Remembered only when nothing wrote the file while it was read, and only a file that had
    // settled before: file times move in clock ticks, so a write in the tick of the last one
    // could leave the identity as it was. Any later write moves the change time past it.
    const bool settled = st.ChangedSeconds + kSettledSeconds < sys::NowSeconds();
    // The size comparison also catches a file that grew or shrank between the status taken in Open
    // and the one taken before reading.
    if (before && settled && sys::StatusOf(file.Descriptor(), after) == 0 && st.Identity == after.Identity &&
        static_cast<std::size_t>(st.Size) == content->size()) {
        operation->Remember(path, st.Identity, content);
    }
    return content;
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    if (TFolderListings::Current() == nullptr) {
        return ByteFile::Open(path, OpenMode::Read).ReadAll();
    }
    // Copies the shared content, so the caller may alter the result without touching what the
    // operation remembers.
    return *ReadWholeFileShared(path);
}

bool FileExists(const std::filesystem::path& path) {
    sys::TFileStatus st;
    // Any status error counts as "does not exist", and so does a folder.
    return sys::StatusOf(path, st) == 0 && st.IsFile();
}

std::optional<std::string> NoRegularFileProblem(const std::filesystem::path& path) {
    sys::TFileStatus st;
    if (sys::StatusOf(path, st) != 0) {
        return std::string("File not found");
    }
    switch (st.Kind) {
    case sys::TFileStatus::TKind::File:
        return std::nullopt;
    case sys::TFileStatus::TKind::Folder:
        return std::string("is a folder, not a file");
    default:
        return std::string("is a special file (a pipe, a device or a socket), not a file");
    }
}

std::string ReadOnlyProblem(const std::filesystem::path& path) {
    return "File access denied: " + path.string() + " (the file is read-only)";
}

namespace {

sys::TFileStatus StatusOrThrow(const std::filesystem::path& path) {
    sys::TFileStatus st;
    if (const int error = sys::StatusOf(path, st); error != 0) {
        throw IoError::ForFile(error, path);
    }
    return st;
}

} // namespace

bool IsReadOnly(const std::filesystem::path& path) { return !StatusOrThrow(path).Writable; }

void ClearReadOnly(const std::filesystem::path& path) {
    const sys::TFileStatus st = StatusOrThrow(path);
    if (!st.Writable) {
        if (const int error = sys::SetWritable(path, st, true); error != 0) {
            throw IoError::ForFile(error, path);
        }
    }
}

void SetReadOnly(const std::filesystem::path& path) {
    const sys::TFileStatus st = StatusOrThrow(path);
    if (const int error = sys::SetWritable(path, st, false); error != 0) {
        throw IoError::ForFile(error, path);
    }
}

} // namespace circuiteer::io
