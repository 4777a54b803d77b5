#pragma once

#include "io/Errors.h"
#include "io/System.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace circuiteer::io {

// A file opened for reading alone by readers that each take a few regions of it: one open and
// one look at the open file (its kind, size and permission bits) serve them all, and a region
// that one of them read is handed to the next without reading it again. A command that
// previews a folder of a thousand track files and measures their layouts opens each file once.
//
// The open never raises: a file that could not be opened is kept with the IoError the open
// gave, ByteFile::Open's text ("File not found: PATH", "File access denied: PATH" for a folder
// or another file that is no regular one), and a reader that asks for its bytes gets that
// error then. Regions are bounds-checked against the size the open file had: one outside it
// raises IoError("Read beyond end of file") naming the file before anything is read, and so
// does a file that has become shorter since.
class OpenedFile {
public:
    // Opens `path`. The name is looked at first, so that nothing but a regular file is opened
    // (opening a pipe would wait for a writer), unless `listedAsFile`: a folder listing has just
    // said the name is a regular file, and the look at the open file says what it is.
    static OpenedFile Open(std::filesystem::path path, bool listedAsFile = false);

    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    const std::filesystem::path& Path() const { return path_; }
    // What the system says of the file: of the open file, or of its name when it could not be
    // opened; nullopt when not even the name could be looked at (it does not exist).
    const std::optional<sys::TFileStatus>& Status() const { return status_; }
    // Whether the file is open: a regular file that the system let us open.
    bool IsOpen() const { return file_ != sys::kNoHandle; }
    // Raises the open's IoError when the file is not open.
    void ThrowUnlessOpen() const;
    // The size the file had when it was opened (0 when it is not open).
    std::int64_t Size() const { return IsOpen() ? status_->Size : 0; }

    // The `count` bytes at `offset`: taken from a region read before when they lie inside one,
    // otherwise read now in one block and kept for the readers after. The bytes stay valid as
    // long as this object. Raises the open's IoError, or IoError for a region outside the file.
    std::span<const std::uint8_t> Region(std::int64_t offset, std::size_t count);

private:
    explicit OpenedFile(std::filesystem::path path) : path_(std::move(path)) {}

    struct TKept {
        std::int64_t Offset = 0;
        std::size_t Count = 0;
        std::unique_ptr<std::uint8_t[]> Bytes;
    };

    std::filesystem::path path_;
    sys::THandle file_ = sys::kNoHandle;
    std::optional<sys::TFileStatus> status_;
    std::optional<IoError> openError_;
    std::vector<TKept> kept_;
};

} // namespace circuiteer::io
