/*
 * Reads and writes archives held wholly in memory, reaching libarchive through one table of
 * function pointers that is filled on first use. ReadArchive walks the entries once, front to
 * back: it judges an entry's type and name before taking its data, counts the bytes as they come,
 * and compares all the names at the end. Every refusal leaves as an exception, so a caller gets
 * the complete contents or nothing. WriteArchive runs the other way, with a callback gathering the
 * library's output into a byte vector. The name checks and the detection by first bytes are plain
 * functions that work without the library.
 */
#include "io/Archive.h"

#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/SharedLibrary.h"

#ifndef CIRCUITEER_NO_ARCHIVES
#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <locale.h>
#endif

#include <algorithm>
#include <map>
#include <new>

namespace circuiteer::io {

namespace {


#ifdef CIRCUITEER_NO_ARCHIVES

// The Windows cross build has no libarchive (Debian builds none for MinGW): circuiteer-cli.exe
// reads and writes no archive there (docs/windows.md).
[[noreturn]] void NoArchivesHere() {
    // Because the function is [[noreturn]], WriteArchive and ReadArchive can end with a call to it
    // and need no return value in such a build.
    throw IoError("Archives (season packs, downloaded tracks) are not read in the Windows build of circuiteer-cli; "
                  "use the Linux program or the desktop program.");
}

#else

// libarchive, loaded when an archive is first read or written: every call goes through this
// table, so the commands that read no archive never load it (nor the libraries it loads).
#define CIRCUITEER_ARCHIVE_CALLS(X) \
    X(archive_entry_filetype) \
    X(archive_entry_free) \
    X(archive_entry_hardlink) \
    X(archive_entry_is_encrypted) \
    X(archive_entry_new) \
    X(archive_entry_pathname) \
    X(archive_entry_pathname_utf8) \
    X(archive_entry_set_filetype) \
    X(archive_entry_set_mtime) \
    X(archive_entry_set_perm) \
    X(archive_entry_set_size) \
    X(archive_entry_size) \
    X(archive_entry_size_is_set) \
    X(archive_entry_symlink) \
    X(archive_entry_update_pathname_utf8) \
    X(archive_error_string) \
    X(archive_read_data) \
    X(archive_read_data_skip) \
    X(archive_read_free) \
    X(archive_read_new) \
    X(archive_read_next_header) \
    X(archive_read_open_memory) \
    X(archive_read_support_filter_bzip2) \
    X(archive_read_support_filter_gzip) \
    X(archive_read_support_filter_xz) \
    X(archive_read_support_format_7zip) \
    X(archive_read_support_format_gnutar) \
    X(archive_read_support_format_rar) \
    X(archive_read_support_format_rar5) \
    X(archive_read_support_format_tar) \
    X(archive_read_support_format_zip_seekable) \
    X(archive_write_close) \
    X(archive_write_data) \
    X(archive_write_free) \
    X(archive_write_header) \
    X(archive_write_new) \
    X(archive_write_open2) \
    X(archive_write_set_bytes_per_block) \
    X(archive_write_set_format_7zip) \
    X(archive_write_set_format_zip) \
    X(archive_write_zip_set_compression_deflate)

// One function pointer for each name in the list above, under the library's own name. A libarchive
// function needed for the first time has to be added to that list before Lib() can offer it.
struct TArchiveCalls {
    CIRCUITEER_ARCHIVE_CALLS(CIRCUITEER_LIBRARY_CALL_FIELD)
};

// The table is a function-local static: the first call fills it, even if several threads arrive
// together, and later calls just return it. If filling it throws, nothing is kept and the next
// call tries again.
const TArchiveCalls& Lib() {
#ifdef _WIN32
    // A native Windows build links libarchive itself.
    static const TArchiveCalls loaded = [] {
        TArchiveCalls calls;
// For example calls.archive_read_new = &::archive_read_new; the leading :: takes the library's
// global function.
#define CIRCUITEER_LINKED_CALL(name) calls.name = &::name;
        CIRCUITEER_ARCHIVE_CALLS(CIRCUITEER_LINKED_CALL)
#undef CIRCUITEER_LINKED_CALL
        return calls;
    }();
#else
    // Static, and set up ahead of the table, so that it exists when the table is filled and lives
    // on after this call returns.
    static SharedLibrary library({"libarchive.so.13"}, "Reading and writing archives", "libarchive13");
    static const TArchiveCalls loaded = [] {
        TArchiveCalls calls;
        CIRCUITEER_ARCHIVE_CALLS(CIRCUITEER_LIBRARY_CALL_LOAD)
        return calls;
    }();
#endif
    return loaded;
}

// Owns one libarchive reader or writer. The release function comes with the handle because the two
// kinds are freed by different calls. The destructor also runs when a check throws halfway, which
// is why the code below can refuse at any point without freeing anything by hand. Copying is
// barred, since two owners would free the same handle twice.
struct ArchiveHandle {
    explicit ArchiveHandle(archive* handle, int (*release)(archive*)) : a(handle), free(release) {
        if (a == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~ArchiveHandle() { free(a); }
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;
    archive* a;
    int (*free)(archive*);
};

// While an archive is read, this thread converts names as UTF-8 (the C.UTF-8 locale, built into
// the C library): names a packer flagged as UTF-8 then reach us whole, whatever locale the
// program runs in, instead of failing to convert to plain ASCII.
class Utf8Names {
public:
    // If the locale cannot be made, mine_ stays zero: the thread keeps the locale it had, the
    // destructor does nothing, and reading goes on with names converted as the program's locale
    // allows.
    Utf8Names() : mine_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
        if (mine_ != static_cast<locale_t>(0)) {
            before_ = uselocale(mine_);
        }
    }
    ~Utf8Names() {
        if (mine_ != static_cast<locale_t>(0)) {
            // The former locale goes back first, because a locale must not be freed while the
            // thread still uses it.
            uselocale(before_);
            freelocale(mine_);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t mine_;
    locale_t before_ = static_cast<locale_t>(0);
};

// The library calls this with each piece of finished archive; `client` is the address of the
// output vector given to archive_write_open2. Returning the full length says that the whole piece
// was taken.
la_ssize_t AppendToBytes(archive*, void* client, const void* buffer, size_t length) {
    auto* out = static_cast<Bytes*>(client);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    out->insert(out->end(), bytes, bytes + length);
    return static_cast<la_ssize_t>(length);
}

// Stricter than the reader: while writing, even a warning status stops the work. `what` names the
// step or the entry for the message, and the library may have no text of its own, hence the null
// test.
void Check(archive* a, int status, const std::string& what) {
    if (status != ARCHIVE_OK) {
        const char* why = Lib().archive_error_string(a);
        throw IoError("The archive could not be made (" + what + "): " + (why ? why : "unknown error"));
    }
}

#endif

} // namespace

bool ArchivesAvailable() {
#ifdef CIRCUITEER_NO_ARCHIVES
    return false;
#else
    return true;
#endif
}

namespace {

// The length test comes first, so input too short for the magic gives false: "ustar" at 257 needs
// at least 262 bytes. The cast matters where char is signed, as '\xBC' would then be negative and
// not equal to the byte 188.
bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

} // namespace

// The sv literals carry their length, so the zero byte that ends the xz magic is compared too.
// That magic is written as two literals because the escape \xFD would otherwise take in the 7 that
// follows.
std::string ArchiveKindOf(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (StartsWith(bytes, "PK\x03\x04"sv) || StartsWith(bytes, "PK\x05\x06"sv)) {
        return "zip archive";
    }
    if (StartsWith(bytes, "7z\xBC\xAF\x27\x1C"sv)) {
        return "7z archive";
    }
    if (StartsWith(bytes, "Rar!\x1A\x07"sv)) {
        return "rar archive";
    }
    // The first three are compression formats, so a gzip, bzip2 or xz file counts as a tar archive
    // by its outer bytes alone; what it holds is not looked at.
    if (StartsWith(bytes, "\x1F\x8B"sv) || StartsWith(bytes, "BZh"sv) || StartsWith(bytes, "\xFD" "7zXZ\x00"sv) ||
        StartsWith(bytes, "ustar"sv, 257)) {
        return "tar archive";
    }
    return {};
}

// The empty test has to stay first, as front() below needs at least one character.
std::optional<std::string> UnsafeEntryNameProblem(std::string_view name) {
    if (name.empty()) {
        return std::string("an empty name");
    }
    if (name.front() == '/' || name.front() == '\\') {
        return std::string("an absolute name");
    }
    // "C:x" is refused without any slash, since Windows takes it as relative to the current folder
    // of that drive.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return std::string("a name with a drive letter");
    }
    for (const char c : name) {
        // Compared as unsigned, so the bytes of UTF-8 letters (0x80 and up) pass; as signed
        // characters they would be below 0x20 and be refused.
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F) {
            return std::string("a name with a control character");
        }
    }
    // Looks at whole components, split at either slash. In "a/../b" the first component is "a" (at
    // 0, end 1) and the second ".." (at 2, end 4), which is refused; "a..b" is one component and
    // passes. After a trailing slash `at` equals the length, which substr allows and gives an
    // empty component.
    for (std::size_t at = 0;;) {
        const std::size_t end = name.find_first_of("/\\", at);
        if (name.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at) == "..") {
            return std::string("a name that climbs out of the folder it is unpacked into (\"..\")");
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> CaseConflict(const std::vector<std::string>& names) {
    // Lower-case folder ("a/b/") or file name -> the spelling met first.
    std::map<std::string, std::string> seen;
    for (const std::string& name : names) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const std::string folder = name.substr(0, slash + 1);
            // emplace keeps the entry already there, so the map holds the first spelling.
            // "Jams/a.jam" stores "jams/" -> "Jams/"; "jams/b.jam" then finds that key with
            // another spelling, and the pair is returned. The same spelling again is normal, as
            // many files share a folder.
            const auto [it, added] = seen.emplace(io::AsciiLower(folder), folder);
            if (!added && it->second != folder) {
                return std::make_pair(it->second, folder);
            }
        }
        if (!name.empty() && name.back() == '/') {
            continue; // a folder entry: the loop above took it
        }
        const auto [it, added] = seen.emplace(io::AsciiLower(name), name);
        // Unlike a folder, a file name met twice is a conflict even when spelt identically.
        if (!added) {
            return std::make_pair(it->second, name);
        }
    }
    return std::nullopt;
}

Bytes WriteArchive(const std::vector<std::pair<std::string, const Bytes*>>& files, ArchiveFormat format) {
#ifdef CIRCUITEER_NO_ARCHIVES
    (void)files;
    (void)format;
    NoArchivesHere();
#else
    ArchiveHandle w(Lib().archive_write_new(), Lib().archive_write_free);
    Bytes out;
    if (format == ArchiveFormat::Zip) {
        Check(w.a, Lib().archive_write_set_format_zip(w.a), "zip format");
        Check(w.a, Lib().archive_write_zip_set_compression_deflate(w.a), "deflate");
    } else {
        Check(w.a, Lib().archive_write_set_format_7zip(w.a), "7z format");
    }
    // Zero turns off the grouping of output into fixed blocks, so the result is not padded to a
    // block size.
    Check(w.a, Lib().archive_write_set_bytes_per_block(w.a, 0), "unblocked");
    // The format must be chosen before the archive is opened. `&out` comes back to AppendToBytes
    // as its client; a vector needs no open or close callback.
    Check(w.a, Lib().archive_write_open2(w.a, &out, nullptr, AppendToBytes, nullptr, nullptr), "open");
    for (const auto& [name, content] : files) {
        archive_entry* entry = Lib().archive_entry_new();
        Lib().archive_entry_update_pathname_utf8(entry, name.c_str());
        Lib().archive_entry_set_filetype(entry, AE_IFREG);
        Lib().archive_entry_set_perm(entry, 0644);
        Lib().archive_entry_set_size(entry, static_cast<la_int64_t>(content->size()));
        Lib().archive_entry_set_mtime(entry, 315532800, 0); // 1980-01-01, the same bytes every time
        // The status is kept and the entry freed before the check, because Check may throw and the
        // entry has no owner that would free it.
        const int status = Lib().archive_write_header(w.a, entry);
        Lib().archive_entry_free(entry);
        Check(w.a, status, name);
        // An empty file is its header alone. A short write counts as a failure; ARCHIVE_FATAL is
        // passed only to make Check throw with the library's reason.
        if (!content->empty() &&
            Lib().archive_write_data(w.a, content->data(), content->size()) != static_cast<la_ssize_t>(content->size())) {
            Check(w.a, ARCHIVE_FATAL, name);
        }
    }
    // Closing writes the archive's last records through the callback, so `out` is complete only
    // after this succeeds.
    Check(w.a, Lib().archive_write_close(w.a), "close");
    return out;
#endif
}

TArchiveContents ReadArchive(std::span<const std::uint8_t> bytes, const std::string& where, const TArchiveRules& rules) {
#ifdef CIRCUITEER_NO_ARCHIVES
    (void)bytes;
    (void)where;
    (void)rules;
    NoArchivesHere();
#else
    // Throws on every call, so the code after a refusal can rely on the condition it tested.
    const auto refuse = [&](const std::string& what) -> void { throw IoError(where + ": " + what); };
    const bool zipOnly = rules.Formats == ArchiveFormats::Zip;
    // Looser than ArchiveKindOf: a file with only "PK" intact is reported as a damaged zip and not
    // as some other kind of file.
    const bool looksZip = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
    // `opening` means that no entry header has been read yet. A download that starts like no known
    // archive is then called no archive at all; a rar file that fails at its third header gives
    // "the rar archive is damaged or cut short", followed by the library's reason.
    const auto damaged = [&](archive* a, bool opening) {
        const char* why = Lib().archive_error_string(a);
        std::string what;
        if (zipOnly) {
            what = looksZip ? "the zip archive is damaged or cut short" : "the file is not a zip archive";
        } else {
            if (opening && ArchiveKindOf(bytes).empty()) {
                refuse("the file is not an archive Circuiteer reads (zip, 7z, rar or tar)");
            }
            // What the library says of an archive that does not open ("Unrecognized archive
            // format") would contradict this; it is said for damage found further in.
            what = "the " + (ArchiveKindOf(bytes).empty() ? std::string("archive") : ArchiveKindOf(bytes)) +
                   " is damaged or cut short";
            if (opening) {
                why = nullptr;
            }
        }
        refuse(what + (why ? std::string(" (") + why + ")" : ""));
    };

    // A zip archive of no files is its end record alone, which the reader takes for no archive.
    if (bytes.size() == 22 && ArchiveKindOf(bytes) == "zip archive" && bytes[2] == 0x05) {
        return {};
    }
    // Has to be in force while headers are read, since names are converted then; it lasts until
    // the function returns.
    const Utf8Names utf8;
    ArchiveHandle r(Lib().archive_read_new(), Lib().archive_read_free);
    // Registering this one format is what holds the reader to zip archives.
    if (zipOnly) {
        Lib().archive_read_support_format_zip_seekable(r.a);
    } else {
        Lib().archive_read_support_format_zip_seekable(r.a);
        Lib().archive_read_support_format_7zip(r.a);
        Lib().archive_read_support_format_rar(r.a);
        Lib().archive_read_support_format_rar5(r.a);
        Lib().archive_read_support_format_tar(r.a);
        Lib().archive_read_support_format_gnutar(r.a);
        Lib().archive_read_support_filter_gzip(r.a);
        Lib().archive_read_support_filter_bzip2(r.a);
        Lib().archive_read_support_filter_xz(r.a);
    }
    // The library reads straight from the caller's bytes, which must stay in place until the
    // reader is done.
    if (Lib().archive_read_open_memory(r.a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        damaged(r.a, true);
    }

    TArchiveContents contents;
    std::int64_t total = 0;
    // The extra 1 MiB keeps small archives of very repetitive files from being refused: with a
    // ratio of 100, a 1000-byte archive may expand to 100000 + 1048576 = 1148576 bytes.
    const std::int64_t expansionBound =
        rules.MaxExpansionRatio * static_cast<std::int64_t>(bytes.size()) + (std::int64_t{1} << 20);
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (bool first = true;; first = false) {
        archive_entry* entry = nullptr;
        const int status = Lib().archive_read_next_header(r.a, &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // A warning is the name's character set, which the reader could not convert to this
        // system's: the entry itself is whole, and its name is judged below.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            damaged(r.a, first);
        }
        // Tested before the name is added, so exactly MaxEntries entries pass and the next is
        // refused. Folders and skipped entries count too.
        if (contents.Names.size() >= rules.MaxEntries) {
            refuse("it holds more than " + std::to_string(rules.MaxEntries) + " entries");
        }
        const char* rawName = Lib().archive_entry_pathname_utf8(entry);
        if (rawName == nullptr) {
            rawName = Lib().archive_entry_pathname(entry);
        }
        if (rawName == nullptr) {
            refuse("an entry's name cannot be read in any character set this system knows");
        }
        const std::string name = rawName;
        const std::string entryWhere = "the entry '" + name + "'";
        const auto type = Lib().archive_entry_filetype(entry);
        // Asked before the type, because a hard link in a tar archive can present itself as a
        // regular file.
        if (Lib().archive_entry_hardlink(entry) != nullptr) {
            refuse(entryWhere + " is a hard link; " + rules.Holder + " holds only files and folders");
        }
        if (type == AE_IFLNK || Lib().archive_entry_symlink(entry) != nullptr) {
            refuse(entryWhere + " is a link; " + rules.Holder + " holds only files and folders");
        }
        if (type != AE_IFREG && type != AE_IFDIR) {
            refuse(entryWhere + " is a special file; " + rules.Holder + " holds only files and folders");
        }
        const bool folder = type == AE_IFDIR;
        // Runs before the caller's rule, which therefore sees only names that passed. It also
        // rules out an empty name, on which name.back() below depends.
        if (const auto problem = UnsafeEntryNameProblem(name)) {
            refuse(entryWhere + " is " + *problem);
        }
        if (rules.NameProblem) {
            if (const auto problem = rules.NameProblem(name, folder)) {
                refuse(entryWhere + " is " + *problem);
            }
        }
        // The trailing slash is how CaseConflict tells a folder from a file.
        contents.Names.push_back(folder && name.back() != '/' ? name + "/" : name);
        if (folder) {
            continue;
        }
        // Stands before the Skip test, so an encrypted entry refuses the archive even if the
        // caller would have skipped it.
        if (Lib().archive_entry_is_encrypted(entry)) {
            refuse(entryWhere + " is encrypted; Circuiteer reads no encrypted archive (unpack it with its password, "
                                "then add the folder)");
        }
        if (rules.Skip && rules.Skip(name)) {
            contents.Skipped.push_back(name);
            if (Lib().archive_read_data_skip(r.a) != ARCHIVE_OK) {
                damaged(r.a, false);
            }
            continue;
        }
        const auto [limit, bound] = rules.EntryBound ? rules.EntryBound(name)
                                                     : std::make_pair(rules.MaxTotal, std::string("the most it may hold"));
        // An early refusal by the size the header claims. A header may give no size or a wrong
        // one, so the loop below measures again.
        if (Lib().archive_entry_size_is_set(entry) && Lib().archive_entry_size(entry) > limit) {
            refuse(entryWhere + " is " + std::to_string(Lib().archive_entry_size(entry)) + " bytes long, more than " + bound);
        }
        Bytes content;
        if (Lib().archive_entry_size_is_set(entry) && Lib().archive_entry_size(entry) > 0) {
            content.reserve(static_cast<std::size_t>(Lib().archive_entry_size(entry))); // within the bound, checked above
        }
        for (;;) {
            const la_ssize_t got = Lib().archive_read_data(r.a, buffer.data(), buffer.size());
            if (got == 0) {
                break;
            }
            if (got < 0) {
                const char* why = Lib().archive_error_string(r.a);
                refuse(entryWhere + " cannot be read: " + (why ? why : "damaged data"));
            }
            // The bounds are tested after each piece is added, so at most one buffer (65536 bytes)
            // beyond a bound is held before the refusal.
            content.insert(content.end(), buffer.begin(), buffer.begin() + got);
            total += got;
            if (static_cast<std::int64_t>(content.size()) > limit) {
                refuse(entryWhere + " is longer than " + bound);
            }
            if (total > rules.MaxTotal) {
                refuse(entryWhere + " takes the whole over " + std::to_string(rules.MaxTotal) + " bytes, the most " +
                       rules.Holder + " may hold");
            }
            if (total > expansionBound) {
                refuse(entryWhere + " expands the archive more than " + std::to_string(rules.MaxExpansionRatio) +
                       " times its size; the archive is refused");
            }
        }
        contents.Files.push_back({name, std::move(content)});
    }
    // Done last, when the list is complete; it covers folders and skipped entries as well as the
    // files read.
    if (const auto conflict = CaseConflict(contents.Names)) {
        refuse("the entries '" + conflict->first + "' and '" + conflict->second +
               "' have the same name regardless of case");
    }
    return contents;
#endif
}

} // namespace circuiteer::io
