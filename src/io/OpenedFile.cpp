/*
 * Opens a file once and serves byte ranges of it from memory blocks it keeps. Open records a
 * failure in the object instead of throwing it; Region throws that error when bytes are asked for.
 * Region checks a range against the size recorded at opening, then looks through the kept blocks,
 * and reads from the handle only when none covers the range.
 */
#include "io/OpenedFile.h"

#include "io/ByteFile.h"

#include <utility>

namespace circuiteer::io {

OpenedFile OpenedFile::Open(std::filesystem::path name, bool listedAsFile) {
    OpenedFile opened(std::move(name));
    const std::filesystem::path& path = opened.path_;
    sys::TFileStatus st;
    if (!listedAsFile) {
        if (const int error = sys::StatusOf(path, st); error != 0) {
            opened.openError_ = IoError::ForFile(error, path);
            return opened;
        }
        opened.status_ = st;
        if (!st.IsFile()) {
            opened.openError_ = IoError::ForFile(IoError::AccessDenied(), path);
            return opened;
        }
    }
    // The handle stays in this local until the checks have passed, so each failure return after a
    // successful open must close it itself.
    sys::THandle file = sys::kNoHandle;
    if (const int error = sys::OpenFile(path, false, file); error != 0) {
        opened.openError_ = IoError::ForFile(error, path);
        // The name may still say what the file is (a file we may not read, say).
        if (listedAsFile && sys::StatusOf(path, st) == 0) {
            opened.status_ = st;
        }
        return opened;
    }
    if (const int error = sys::StatusOf(file, st); error != 0) {
        sys::CloseFile(file);
        opened.openError_ = IoError::ForFile(error, path);
        return opened;
    }
    opened.status_ = st;
    if (!st.IsFile()) {
        // Listed as a file, and something else by the time it was opened.
        sys::CloseFile(file);
        opened.openError_ = IoError::ForFile(IoError::AccessDenied(), path);
        return opened;
    }
    opened.file_ = file;
    return opened;
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::exchange(other.file_, sys::kNoHandle)),
      status_(std::move(other.status_)), openError_(std::move(other.openError_)),
      kept_(std::move(other.kept_)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        if (file_ != sys::kNoHandle) {
            sys::CloseFile(file_);
        }
        path_ = std::move(other.path_);
        // Leaving kNoHandle in the source keeps its destructor from closing the handle now owned
        // here.
        file_ = std::exchange(other.file_, sys::kNoHandle);
        status_ = std::move(other.status_);
        openError_ = std::move(other.openError_);
        kept_ = std::move(other.kept_);
    }
    return *this;
}

OpenedFile::~OpenedFile() {
    if (file_ != sys::kNoHandle) {
        sys::CloseFile(file_); // read only: nothing a failed close could lose
    }
}

void OpenedFile::ThrowUnlessOpen() const {
    if (!IsOpen()) {
        // A moved-from object may hold no recorded error, hence the fallback.
        throw openError_ ? *openError_ : IoError::ForFile(IoError::FileNotFound(), path_);
    }
}

std::span<const std::uint8_t> OpenedFile::Region(std::int64_t offset, std::size_t count) {
    ThrowUnlessOpen();
    const std::int64_t size = status_->Size;
    // Subtracting from the size avoids overflow in offset + count. With size 100 and offset 90, a
    // count of 10 passes and 11 is refused.
    if (offset < 0 || offset > size || count > static_cast<std::uint64_t>(size - offset)) {
        throw IoError::ForFile(IoError::ReadBeyondEnd(), path_);
    }
    if (count == 0) {
        return {};
    }
    const auto end = offset + static_cast<std::int64_t>(count);
    for (const TKept& kept : kept_) {
        // Only full containment counts: a block at 0 of 100 bytes serves offset 40, count 20,
        // while a partial overlap is read anew.
        if (offset >= kept.Offset && end <= kept.Offset + static_cast<std::int64_t>(kept.Count)) {
            return {kept.Bytes.get() + (offset - kept.Offset), count};
        }
    }
    TKept kept{offset, count, std::make_unique_for_overwrite<std::uint8_t[]>(count)};
    ReadFullyAt(file_, offset, std::span<std::uint8_t>(kept.Bytes.get(), count), path_);
    // Growing the vector moves only the owning pointers, so spans handed out earlier stay valid.
    kept_.push_back(std::move(kept));
    const TKept& read = kept_.back();
    return {read.Bytes.get(), count};
}

} // namespace circuiteer::io
