// The Windows half of io/System.h: the same answers as the POSIX half, from the Win32 calls
// that give them. Paths go to the system as UTF-16 (path::c_str() is wchar_t here).
#include "io/System.h"

#include <windows.h>

#include <atomic>
#include <cerrno>

namespace circuiteer::io::sys {

namespace {

// A system error as the errno value the rest of the io layer knows (IoError::FromErrno).
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_CANT_RESOLVE_FILENAME:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NOT_SAME_DEVICE:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
        return EWOULDBLOCK;
    default:
        return EIO;
    }
}

int LastErrno() { return ErrnoOf(::GetLastError()); }

HANDLE Native(THandle file) { return reinterpret_cast<HANDLE>(file); }
THandle Ours(HANDLE file) { return reinterpret_cast<THandle>(file); }

// 100 ns ticks since 1601 (a FILETIME) as nanoseconds since 1970.
std::int64_t UnixNs(std::int64_t ticks) { return (ticks - 116444736000000000LL) * 100; }
std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The status of an open handle; with `asLink` (the handle was opened on the name itself, not
// following it) a reparse point is a Link.
int FillStatus(HANDLE handle, TFileStatus& status, bool asLink) {
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return LastErrno();
    }
    FILE_BASIC_INFO basic {};
    const bool haveBasic = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0;
    status = TFileStatus{};
    if (asLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        status.Kind = TFileStatus::TKind::Link;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.Kind = TFileStatus::TKind::Folder;
    } else if (::GetFileType(handle) == FILE_TYPE_DISK) {
        status.Kind = TFileStatus::TKind::File;
    }
    status.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.Writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    status.Mode = info.dwFileAttributes;
    // The change time moves with every write, rename or attribute change, as st_ctime does.
    const std::int64_t changed = haveBasic ? basic.ChangeTime.QuadPart : Ticks(info.ftLastWriteTime);
    status.Identity = {info.dwVolumeSerialNumber,
                       (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                       status.Size, UnixNs(Ticks(info.ftLastWriteTime)), UnixNs(changed)};
    status.ChangedSeconds = UnixNs(changed) / 1'000'000'000;
    return 0;
}

// The lock file that carries a folder's lock: made when the lock is taken, gone when the last
// handle to it closes (FILE_FLAG_DELETE_ON_CLOSE), so none is left in the game folder, also
// after a crash. Windows cannot lock a folder itself as flock does on POSIX.
constexpr const wchar_t* kLockFileName = L".circuiteer-lock";

} // namespace

int StatusOf(const std::filesystem::path& path, TFileStatus& status, bool followLinks) {
    // No access rights asked: only the attributes are read, so even a file another program
    // holds open exclusively can be looked at. BACKUP_SEMANTICS lets a folder be opened.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastErrno();
    }
    const int error = FillStatus(handle, status, !followLinks);
    ::CloseHandle(handle);
    return error;
}

int StatusOf(THandle file, TFileStatus& status) { return FillStatus(Native(file), status, false); }

// The library's listing here knows no links (it reports what a link leads to): the entry's
// own attributes are asked.
bool IsLink(const std::filesystem::directory_entry& entry, std::error_code& ec) {
    ec.clear();
    const DWORD attributes = ::GetFileAttributesW(entry.path().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        ec = std::error_code(LastErrno(), std::generic_category());
        return false;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::filesystem::path WeaklyCanonical(const std::filesystem::path& given, std::error_code& ec) {
    std::filesystem::path head = std::filesystem::absolute(given, ec).lexically_normal();
    if (ec) {
        return {};
    }
    // Windows resolves "." and ".." by the text; links only in the part that exists.
    std::filesystem::path tail;
    while (::GetFileAttributesW(head.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!head.has_relative_path()) {
            return (head / tail).lexically_normal(); // nothing of it exists, not even the drive
        }
        tail = head.filename() / tail;
        head = head.parent_path();
    }
    const HANDLE handle = ::CreateFileW(head.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = std::error_code(LastErrno(), std::generic_category());
        return {};
    }
    std::wstring finalName(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, finalName.data(), static_cast<DWORD>(finalName.size()), FILE_NAME_NORMALIZED);
    if (length >= finalName.size()) {
        finalName.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, finalName.data(), static_cast<DWORD>(finalName.size()), FILE_NAME_NORMALIZED);
    }
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (length == 0 || length >= finalName.size()) {
        ec = std::error_code(ErrnoOf(error), std::generic_category());
        return {};
    }
    finalName.resize(length);
    // "\\?\C:\games" is "C:\games"; "\\?\UNC\server\share" is "\\server\share".
    if (finalName.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        finalName = L"\\\\" + finalName.substr(8);
    } else if (finalName.rfind(L"\\\\?\\", 0) == 0) {
        finalName = finalName.substr(4);
    }
    ec.clear();
    std::filesystem::path real(finalName);
    return tail.empty() ? real : (real / tail).lexically_normal();
}

std::filesystem::path Canonical(const std::filesystem::path& path, std::error_code& ec) {
    if (!std::filesystem::exists(path, ec)) {
        if (!ec) {
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return {};
    }
    return WeaklyCanonical(path, ec);
}

std::filesystem::file_status LinkStatus(const std::filesystem::path& path, std::error_code& ec) {
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return status;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::filesystem::file_status(std::filesystem::file_type::symlink, status.permissions());
    }
    return status;
}

int OpenFile(const std::filesystem::path& path, bool writable, THandle& file) {
    // Others may read, write, rename and remove it meanwhile, as on POSIX.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastErrno();
    }
    file = Ours(handle);
    return 0;
}

int CloseFile(THandle file) { return ::CloseHandle(Native(file)) ? 0 : LastErrno(); }

namespace {

// Where a positioned read or write starts: the offset goes in the OVERLAPPED block.
OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return at;
}

// One call moves at most 1 GB (a DWORD count); the callers loop over what is left.
DWORD OneCallOf(std::size_t count) { return count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count); }

} // namespace

int ReadAt(THandle file, std::uint8_t* out, std::size_t count, std::int64_t offset, std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!::ReadFile(Native(file), out, OneCallOf(count), &n, &at)) {
        if (::GetLastError() != ERROR_HANDLE_EOF) {
            return LastErrno();
        }
        n = 0;
    }
    done = n;
    return 0;
}

int WriteAt(THandle file, const std::uint8_t* data, std::size_t count, std::int64_t offset, std::size_t& done) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!::WriteFile(Native(file), data, OneCallOf(count), &n, &at)) {
        return LastErrno();
    }
    done = n;
    return 0;
}

int WriteAll(THandle file, std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t left = content.size() - done;
        DWORD n = 0;
        if (!::WriteFile(Native(file), content.data() + done, left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left),
                         &n, nullptr)) {
            return LastErrno();
        }
        done += n;
    }
    return 0;
}

int SyncFile(THandle file) { return ::FlushFileBuffers(Native(file)) ? 0 : LastErrno(); }

// A folder cannot be flushed on Windows; the renames are made with MOVEFILE_WRITE_THROUGH.
void SyncFolder(const std::filesystem::path&) {}

int CreateUniqueFile(const std::filesystem::path& folder, const std::string& prefix, THandle& file,
                     std::filesystem::path& path) {
    // What mkstemp does: six letters or digits drawn until a name is free, the file made with
    // CREATE_NEW so an existing one is never opened.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = static_cast<std::uint64_t>(::GetTickCount64()) * 0x9E3779B97F4A7C15ull ^
                         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 20) ^ (++counter * 0xBF58476D1CE4E5B9ull);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            name.push_back(kLetters[seed % (sizeof kLetters - 1)]);
        }
        const std::filesystem::path candidate = folder / PathFromUtf8(name);
        const HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file = Ours(handle);
            path = candidate;
            return 0;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return LastErrno();
        }
    }
    return EEXIST;
}

// Nothing to give: the staged file is writable, and a file has no permission bits or owner
// to take over here.
int SetStagedMode(THandle, const TFileStatus*, std::uint32_t) { return 0; }

std::uint32_t DefaultNewFileMode() { return 0666; }

int RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (::MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
        return 0;
    }
    const DWORD error = ::GetLastError();
    // A read-only file cannot be replaced on Windows. The caller refused such a target
    // already unless it is to become writable ("archive only"): the attribute goes, and comes
    // back when the rename fails all the same.
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ErrnoOf(error);
    }
    if (!::SetFileAttributesW(to.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        return ErrnoOf(error);
    }
    if (::MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
        return 0;
    }
    const int again = LastErrno();
    ::SetFileAttributesW(to.c_str(), attributes);
    return again;
}

int RemoveEmptyFolder(const std::filesystem::path& path) {
    if (::RemoveDirectoryW(path.c_str())) {
        return 0;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_DIR_NOT_EMPTY ? ENOTEMPTY : ErrnoOf(error);
}

int RemoveFile(const std::filesystem::path& path) {
    if (::DeleteFileW(path.c_str())) {
        return 0;
    }
    // POSIX removes a read-only file from a writable folder; so does this half.
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        if (::DeleteFileW(path.c_str())) {
            return 0;
        }
        const int again = LastErrno();
        ::SetFileAttributesW(path.c_str(), attributes);
        return again;
    }
    return ErrnoOf(error);
}

int SetWritable(const std::filesystem::path& path, const TFileStatus& status, bool writable) {
    DWORD attributes = writable ? (status.Mode & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
                                : (status.Mode | FILE_ATTRIBUTE_READONLY);
    if (attributes == 0) {
        attributes = FILE_ATTRIBUTE_NORMAL;
    }
    return ::SetFileAttributesW(path.c_str(), attributes) ? 0 : LastErrno();
}

int LockFolder(const std::filesystem::path& folder, THandle& lock) {
    const std::filesystem::path file = (folder.empty() ? std::filesystem::path(".") : folder) / kLockFileName;
    // Every taker opens the same lock file (sharing everything, so the second open succeeds)
    // and then asks for the exclusive lock of its first byte.
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            return EWOULDBLOCK;
        }
        if (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT) {
            return ErrnoOf(error);
        }
        if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return EWOULDBLOCK; // the last holder's lock file is on its way out
        }
        // A folder that takes no new file takes no change either, so there is nothing to keep
        // out: the lock is the folder's own handle (it keeps the folder from going away).
        const HANDLE folderHandle =
            ::CreateFileW(folder.empty() ? L"." : folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folderHandle == INVALID_HANDLE_VALUE) {
            return LastErrno();
        }
        lock = Ours(folderHandle);
        return 0;
    }
    OVERLAPPED at {};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoOf(error);
    }
    lock = Ours(handle);
    return 0;
}

void UnlockFolder(THandle lock) {
    ::CloseHandle(Native(lock)); // releases the lock; the last handle removes the lock file
}

namespace {

// One argument as the C runtime's command-line parser reads it back whole: quoted when it holds
// a blank or a quote, a quote escaped, backslashes doubled only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) {
        line += L' ';
    }
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments, int& exitCode) {
    std::wstring line;
    AppendQuoted(line, program.wstring());
    for (const std::string& argument : arguments) {
        AppendQuoted(line, PathFromUtf8(argument).wstring());
    }
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return LastErrno();
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    exitCode = got ? static_cast<int>(code) : -1;
    return 0;
}

std::int64_t NowSeconds() {
    FILETIME now {};
    ::GetSystemTimeAsFileTime(&now);
    return UnixNs(Ticks(now)) / 1'000'000'000;
}

bool MayWriteInto(const std::filesystem::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::filesystem::path ProgramFile(std::error_code& ec) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            ec = std::error_code(LastErrno(), std::generic_category());
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            ec.clear();
            return std::filesystem::path(name);
        }
        name.resize(name.size() * 2);
    }
}

std::filesystem::path ApplicationDataFolder() {
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    return appData != nullptr ? std::filesystem::path(appData) : std::filesystem::path();
}

bool InputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// path::string() would convert to the C library's code page, and fail on a letter outside it.
std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace circuiteer::io::sys
