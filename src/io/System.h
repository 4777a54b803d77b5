#pragma once

#include "io/GamePath.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The few calls of the operating system that the io layer makes, behind one small interface
// with a POSIX half (SystemPosix.cpp) and a Windows half (SystemWindows.cpp). The logic above
// (transactions, locks, byte files) is the same on both.
//
// Every call returns 0 or an errno value (ENOENT, EACCES, ENOSPC, ...): the Windows half maps
// its system errors onto those (see ErrnoOf there), so IoError::FromErrno gives the same texts
// on both systems.
namespace circuiteer::io::sys {

// An open file or folder: a descriptor on POSIX, a HANDLE on Windows.
using THandle = std::intptr_t;
constexpr THandle kNoHandle = -1;

// What the system says of one name or open file.
struct TFileStatus {
    enum class TKind { File, Folder, Link, Other };
    TKind Kind = TKind::Other;
    std::int64_t Size = 0;
    // POSIX: the owner's write permission bit. Windows: no read-only attribute.
    bool Writable = false;
    // POSIX: the permission bits (07777) and the owner, which a replacing file takes over.
    // Windows: the attributes.
    std::uint32_t Mode = 0;
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    // Identity, times and the change time's whole seconds (a write or a rename moves it).
    TFileIdentity Identity;
    std::int64_t ChangedSeconds = 0;

    bool IsFile() const { return Kind == TKind::File; }
};

// The status of `path`, links followed (a link that leads nowhere is ENOENT) or, with
// `followLinks` false, of the name itself: a symbolic link on POSIX, any reparse point
// (a symbolic link or a junction) on Windows is a Link then.
int StatusOf(const std::filesystem::path& path, TFileStatus& status, bool followLinks = true);
int StatusOf(THandle file, TFileStatus& status);

// Whether a folder listing's entry is a link (a symbolic link on POSIX, where the listing
// usually says so itself; a reparse point, a junction included, on Windows).
bool IsLink(const std::filesystem::directory_entry& entry, std::error_code& ec);

// std::filesystem::weakly_canonical and canonical: the real path, links followed. On Windows
// the library sees no reparse points, so the system is asked for the final path of the
// deepest part that exists (junctions and symbolic links resolved there), and the rest is
// appended as given.
std::filesystem::path WeaklyCanonical(const std::filesystem::path& path, std::error_code& ec);
std::filesystem::path Canonical(const std::filesystem::path& path, std::error_code& ec);
// std::filesystem::symlink_status; on Windows any reparse point (a junction too) is a symlink.
std::filesystem::file_status LinkStatus(const std::filesystem::path& path, std::error_code& ec);

// Opens an existing file for reading, or reading and writing.
int OpenFile(const std::filesystem::path& path, bool writable, THandle& file);
int CloseFile(THandle file);
// Reads or writes up to `count` bytes at `offset`; `done` is what was moved (0 at the end of
// the file when reading).
int ReadAt(THandle file, std::uint8_t* out, std::size_t count, std::int64_t offset, std::size_t& done);
int WriteAt(THandle file, const std::uint8_t* data, std::size_t count, std::int64_t offset, std::size_t& done);
// Writes all of `content` at the file's current position.
int WriteAll(THandle file, std::span<const std::uint8_t> content);
// Flushes a file's content to the disk.
int SyncFile(THandle file);
// Makes the renames and removals inside a folder durable (nothing to do on Windows, where the
// renames are written through).
void SyncFolder(const std::filesystem::path& folder);

// A new file `folder`/`prefix` followed by six letters or digits, made exclusively (never an
// existing file), open for writing; its path.
int CreateUniqueFile(const std::filesystem::path& folder, const std::string& prefix, THandle& file,
                     std::filesystem::path& path);
// Gives a file staged to replace one with `existing` status (nullptr: a new file) the
// permissions (POSIX) it must have: `mode` is the permission bits to set. On POSIX also the
// owner of `existing`, where the system lets us. On Windows nothing: the new file is writable
// and the rename keeps it so (see RenameOver there).
int SetStagedMode(THandle file, const TFileStatus* existing, std::uint32_t mode);
// The permission bits a new file gets by default (0666 less the umask; 0666 on Windows).
std::uint32_t DefaultNewFileMode();

// Renames `from` over `to` (replacing a file there) in one step.
int RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file or a link (never what it leads to).
int RemoveFile(const std::filesystem::path& path);
// Removes an empty folder (ENOTEMPTY for one that holds anything).
int RemoveEmptyFolder(const std::filesystem::path& path);
// Gives the owner the write permission (clears the read-only attribute), or takes it from
// everybody (sets the read-only attribute).
int SetWritable(const std::filesystem::path& path, const TFileStatus& status, bool writable);

// The exclusive lock of a folder: EWOULDBLOCK while another process (or another lock of this
// one) holds it.
int LockFolder(const std::filesystem::path& folder, THandle& lock);
void UnlockFolder(THandle lock);

// Starts `program` with `arguments` (no shell: each argument reaches it whole, as given), sharing
// this process's environment and standard streams, and waits until it has ended. Returns 0, or
// the errno value of why it could not be started (ENOENT, EACCES ...). `exitCode` is then its
// exit code, or -1 when it did not end normally (a signal ended it).
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& exitCode);

// The wall clock's whole seconds since 1970.
std::int64_t NowSeconds();

// Whether this process may write into the folder `folder` (access(W_OK); on Windows the
// folder's read-only attribute).
bool MayWriteInto(const std::filesystem::path& folder);

// The path of the running program, as the system gives it.
std::filesystem::path ProgramFile(std::error_code& ec);

// The system's own per-user folder for programs' settings and data where it has one apart from
// HOME: %APPDATA% on Windows (read as UTF-16); empty on POSIX, where XDG and HOME say it.
std::filesystem::path ApplicationDataFolder();

// Whether standard input is a terminal (a console on Windows).
bool InputIsTerminal();

// A path from UTF-8 text. On POSIX the text is the path. On Windows it is converted to
// UTF-16 as UTF-8: a plain std::string there would be read in the C library's code page.
std::filesystem::path PathFromUtf8(std::string_view text);
// The other way: a path as UTF-8 text with "/" between its names, as the journal and the
// backup lists record names that PathFromUtf8 reads back. On POSIX it is the path itself.
std::string Utf8Of(const std::filesystem::path& path);

} // namespace circuiteer::io::sys
