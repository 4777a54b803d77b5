#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/GamePath.h"

namespace circuiteer::io {

using Bytes = std::vector<std::uint8_t>;

enum class OpenMode { Read, ReadWrite };

// A file of bytes read and written in whole regions (one system call per region, never a
// byte at a time). Every region is bounds-checked against the file's size; a region that does
// not lie inside the file raises IoError("Read beyond end of file") before anything happens.
//
// The game's files are opened for reading and writing even where they are only read, so a
// read-only file (owner write bit clear) cannot be opened that way: the open is refused here,
// also for root, who the system itself would let through.
class ByteFile {
public:
    static ByteFile Open(const std::filesystem::path& path, OpenMode mode);

    ByteFile(ByteFile&& other) noexcept;
    ByteFile& operator=(ByteFile&& other) noexcept;
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ~ByteFile();

    std::int64_t Size() const { return size_; }
    // The descriptor (a HANDLE on Windows).
    std::intptr_t Descriptor() const { return fd_; }
    const std::filesystem::path& Path() const { return path_; }

    Bytes Read(std::int64_t offset, std::size_t count) const;
    void ReadInto(std::int64_t offset, std::span<std::uint8_t> out) const;
    std::uint8_t ReadByte(std::int64_t offset) const;
    Bytes ReadAll() const { return Read(0, static_cast<std::size_t>(size_)); }

    // Writes inside the file only; the size never changes.
    void Write(std::int64_t offset, std::span<const std::uint8_t> data);

    void Close();

private:
    ByteFile(std::intptr_t fd, std::filesystem::path path, std::int64_t size, bool writable);
    void CheckRegion(std::int64_t offset, std::size_t count) const;

    std::intptr_t fd_ = -1;
    std::filesystem::path path_;
    std::int64_t size_ = 0;
    bool writable_ = false;
};

// Reads all of `out` at `offset` of the open file `descriptor`, in as many calls as the system
// needs; raises IoError naming `path` on an error, and "Read beyond end of file" when the file
// ends first (it shrank since its size was taken).
void ReadFullyAt(std::intptr_t descriptor, std::int64_t offset, std::span<std::uint8_t> out,
                 const std::filesystem::path& path);

// The whole content of a file, opened for reading only. Within an operation's listings a file
// read before and unchanged since is not read again.
Bytes ReadWholeFile(const std::filesystem::path& path);
// The same, shared with the operation's memory of it rather than copied.
std::shared_ptr<const Bytes> ReadWholeFileShared(const std::filesystem::path& path);

bool FileExists(const std::filesystem::path& path);
// Why `path` (links followed) is no regular file to read, as a phrase to follow the path:
// "File not found", "is a folder, not a file", "is a special file (a pipe, a device or a
// socket), not a file"; nullopt for a regular file.
std::optional<std::string> NoRegularFileProblem(const std::filesystem::path& path);

// Read-only here means the owner's write permission bit is clear (on Windows: the read-only
// attribute is set).
bool IsReadOnly(const std::filesystem::path& path);
// The problem of a writer that finds `path` read-only and leaves it so (the player's choice):
// "File access denied: PATH (the file is read-only)".
std::string ReadOnlyProblem(const std::filesystem::path& path);
// "Set the attributes to archive only": give the owner write permission again.
void ClearReadOnly(const std::filesystem::path& path);
void SetReadOnly(const std::filesystem::path& path);

} // namespace circuiteer::io
