/*
 * Turns the names a game uses for its files into host paths, matching each component regardless of
 * ASCII case and refusing names that climb out of the game directory. The resolving functions
 * check a relative name first, then walk it folder by folder, and each step takes the sorted first
 * of the matching entries. While a TFolderListings object lives on the thread, those look-ups and
 * RealPath go through its caches, which a thread-local pointer makes reachable without passing the
 * object around. The caches do not notice changes on disk by themselves, so ForgetAll must run
 * after names are added or removed. InsideFolder joins the two halves: it resolves a name, follows
 * links, and then checks that the result still lies in the folder.
 */
#include "io/GamePath.h"

#include <cctype>

#include "io/Errors.h"
#include "io/System.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace circuiteer::io {

namespace {

// Both separators split, and adjacent, leading or trailing ones give empty parts: "a//b" gives
// "a", "", "b". Callers have to allow for those; an empty text gives one empty part.
std::vector<std::string> SplitComponents(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (c == '/' || c == '\\') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last component has no separator after it, so the loop has not stored it yet.
    parts.push_back(current);
    return parts;
}

// Only ASCII letters fold, as DOS and the game compare names.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) { return AsciiLower(text); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

// Head of this thread's chain of live listings, innermost first, linked through outer_. Being
// thread-local, it lets the caches work without a lock.
thread_local TFolderListings* g_listings = nullptr;

// The names in `folder`, or nullopt when it cannot be listed (a missing folder, a file).
std::optional<std::vector<std::string>> ListFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With an error code the iterator reports a missing or unreadable folder here instead of
    // throwing, and that becomes nullopt.
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The entries of `folder` whose names equal `component` regardless of case, sorted.
std::vector<std::string> CaseVariants(const std::filesystem::path& folder, const std::string& component) {
    std::vector<std::string> found;
    // An empty folder means a name relative to the working directory, which has to be listed as
    // ".".
    const std::filesystem::path listed = folder.empty() ? std::filesystem::path(".") : folder;
    const auto collect = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (EqualsIgnoringCase(name, component)) {
                found.push_back(name);
            }
        }
    };
    if (TFolderListings* listings = TFolderListings::Current()) {
        // The result is copied because the pointer leads into the cache, which ForgetAll empties.
        // A folder that cannot be listed looks like one without a match, just as in the uncached
        // branch below.
        const std::vector<std::string>* variants = listings->Variants(listed, component);
        return variants != nullptr ? *variants : std::vector<std::string>{};
    }
    if (const std::optional<std::vector<std::string>> names = ListFolder(listed)) {
        collect(*names);
    }
    // Listing order depends on the file system; sorting by bytes makes the choice repeatable.
    // Capitals sort first, so "GP2.EXE" comes before "gp2.exe".
    std::sort(found.begin(), found.end());
    return found;
}

// Path is the resolved name; Conflict holds the first pair of entries met on the way that differ
// only in case, and does not stop the resolving.
struct TResolved {
    std::filesystem::path Path;
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> Conflict;
};

// Joins the components of a game-relative name (or any name split at "\" and "/") to `base`,
// matching each one regardless of case.
TResolved ResolveComponents(std::filesystem::path base, std::string_view name) {
    TResolved result{std::move(base), std::nullopt};
    for (const std::string& part : SplitComponents(name)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            result.Path /= part;
            continue;
        }
        // The look-up uses the path built so far, so the spelling chosen for one folder decides
        // where the next component is searched. With "Circuits" on disk, "circuits\f1ct01.dat"
        // looks for the file in "Circuits".
        const std::vector<std::string> variants = CaseVariants(result.Path, part);
        if (variants.size() > 1 && !result.Conflict) {
            result.Conflict = std::make_pair(result.Path / variants[0], result.Path / variants[1]);
        }
        result.Path /= sys::PathFromUtf8(variants.empty() ? part : variants.front());
    }
    return result;
}

} // namespace

// Listings nest: the newest becomes current and the destructor puts the previous one back. They
// must therefore be destroyed in reverse order on the thread that made them, as stack objects are.
TFolderListings::TFolderListings() : outer_(g_listings) { g_listings = this; }

TFolderListings::~TFolderListings() { g_listings = outer_; }

// The returned pointer leads into folders_ and stays valid until ForgetAll runs or this object is
// destroyed.
const std::vector<std::string>* TFolderListings::Variants(const std::filesystem::path& named, const std::string& name) {
    // "/game/" and "/game" are one folder.
    const std::filesystem::path folder =
        (!named.has_filename() && named.has_relative_path()) ? named.parent_path() : named;
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
        std::optional<TIndex> index;
        if (const std::optional<std::vector<std::string>> names = ListFolder(folder)) {
            index.emplace();
            for (const std::string& entry : *names) {
                (*index)[Lower(entry)].push_back(entry);
            }
            for (auto& [key, spellings] : *index) {
                std::sort(spellings.begin(), spellings.end());
            }
        }
        // A failed listing is stored too, as nullopt, so a missing folder is not asked for again
        // on each look-up.
        found = folders_.emplace(folder, std::move(index)).first;
        ++listed_;
    }
    if (!found->second) {
        return nullptr;
    }
    const auto variants = found->second->find(Lower(name));
    return variants != found->second->end() ? &variants->second : nullptr;
}

std::filesystem::path TFolderListings::RealFolder(const std::filesystem::path& folder, std::error_code& ec) {
    if (const auto found = realFolders_.find(folder); found != realFolders_.end()) {
        // Callers test ec after the call, so a value left from an earlier failure must not survive
        // a cache hit.
        ec.clear();
        return found->second;
    }
    std::filesystem::path real = sys::WeaklyCanonical(folder, ec);
    // Only successes are kept; a folder that failed is tried again next time.
    if (!ec) {
        realFolders_.emplace(folder, real);
    }
    return real;
}

std::shared_ptr<const std::vector<std::uint8_t>> TFolderListings::Remembered(const std::filesystem::path& file,
                                                                             const TFileIdentity& now) const {
    const auto found = files_.find(file);
    // A changed identity counts as not remembered. The old entry stays until Remember replaces it
    // or ForgetAll clears it.
    if (found == files_.end() || !(found->second.first == now)) {
        return nullptr;
    }
    ++reused_;
    // Shared ownership keeps the content alive for the caller even if the entry is replaced or
    // forgotten meanwhile.
    return found->second.second;
}

// `content` must not be null, as its size is read. A file that does not fit is simply not kept;
// other entries are not evicted for it.
void TFolderListings::Remember(const std::filesystem::path& file, const TFileIdentity& read,
                               std::shared_ptr<const std::vector<std::uint8_t>> content) {
    // The old entry goes first so that its bytes do not count against the limit. With 40 MB held,
    // 20 of them for this file, a new 30 MB version makes 50 and fits under 64; counted on top it
    // would be 70 and be refused.
    if (const auto found = files_.find(file); found != files_.end()) {
        rememberedBytes_ -= found->second.second->size();
        files_.erase(found);
    }
    if (rememberedBytes_ + content->size() > kRememberedBytes) {
        return;
    }
    // The size has to be added before the next line moves `content` away.
    rememberedBytes_ += content->size();
    files_.emplace(file, std::make_pair(read, std::move(content)));
}

const std::filesystem::path* TFolderListings::KnownGameFolder(const std::filesystem::path& given) const {
    const auto found = gameFolders_.find(given);
    return found != gameFolders_.end() ? &found->second : nullptr;
}

void TFolderListings::RememberGameFolder(const std::filesystem::path& given, const std::filesystem::path& real) {
    // emplace keeps an entry that already exists, so the first real path recorded for a folder
    // stands until ForgetAll.
    gameFolders_.emplace(given, real);
}

TFolderListings* TFolderListings::Current() { return g_listings; }

void TFolderListings::ForgetAll() {
    // Outer listings are cleared as well, since they become current again when the inner one ends
    // and would then answer with old names. The counters are kept, as they measure the whole
    // operation.
    for (TFolderListings* listings = g_listings; listings != nullptr; listings = listings->outer_) {
        listings->folders_.clear();
        listings->realFolders_.clear();
        listings->gameFolders_.clear();
        listings->files_.clear();
        listings->rememberedBytes_ = 0;
    }
}

std::string DosNameKey(std::string_view name) {
    std::string key(name);
    // "gamejams/PHX.jam" becomes "GAMEJAMS\PHX.JAM". The key is for comparing, not for opening
    // files.
    for (char& c : key) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

std::filesystem::path RealPath(const std::filesystem::path& given, std::error_code& ec) {
    TFolderListings* listings = TFolderListings::Current();
    std::filesystem::path path = std::filesystem::absolute(given, ec);
    if (ec) {
        return {};
    }
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path(); // "/game/" is the folder "/game"
    }
    const std::filesystem::path leaf = path.filename();
    // The shortcut below needs a plain last name. A root has none, and "." or ".." would have to
    // be resolved against its parent, so these take the full route.
    if (listings == nullptr || leaf.empty() || leaf == "." || leaf == "..") {
        return sys::WeaklyCanonical(path, ec);
    }
    const std::filesystem::path folder = listings->RealFolder(path.parent_path(), ec);
    if (ec) {
        return {};
    }
    const std::filesystem::path joined = folder / leaf;
    sys::TFileStatus st;
    // The status is asked of the name itself, not of a link's target. A name that does not exist
    // fails here and is returned joined to its real folder, with ec still clear.
    if (sys::StatusOf(joined, st, false) == 0 && st.Kind == sys::TFileStatus::TKind::Link) {
        return sys::WeaklyCanonical(joined, ec);
    }
    return joined;
}

namespace {

// Without "." and "..", and without a trailing separator ("/a/b/" is the folder "/a/b").
std::filesystem::path Normal(const std::filesystem::path& path) {
    std::filesystem::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

#ifdef _WIN32
// Windows compares names regardless of case: "C:\Games\GP2" and "c:\games\gp2" are one folder.
// ASCII letters fold, as the resolver folds them.
std::filesystem::path Folded(const std::filesystem::path& path) {
    std::wstring text = path.native();
    for (wchar_t& c : text) {
        c = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    return std::filesystem::path(text);
}
#endif

} // namespace

std::filesystem::path RelativeInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
#ifdef _WIN32
    const std::filesystem::path normal = Normal(path);
    const std::filesystem::path rel = Folded(normal).lexically_relative(Folded(Normal(folder)));
#else
    const std::filesystem::path rel = Normal(path).lexically_relative(Normal(folder));
#endif
    // "." means the two paths are the same folder, which does not count as inside; an empty result
    // means no relative path exists, as between two drives.
    if (rel.empty() || rel == "." || rel.is_absolute()) {
        return {};
    }
    for (const auto& part : rel) {
        // Comparing whole components keeps neighbours apart: "/game2/x" against "/game" gives
        // "../game2/x" and is refused, though the text begins alike.
        if (part == "..") {
            return {};
        }
    }
#ifdef _WIN32
    // The names as `path` spells them: its last components, as many as `rel` has.
    const auto count = std::distance(rel.begin(), rel.end());
    // For "C:\Games\GP2\Tracks\A.dat" in "c:\games\gp2", rel is "tracks\a.dat" with two
    // components, so the last two of the unfolded path give "Tracks\A.dat".
    auto from = normal.end();
    std::advance(from, -count);
    std::filesystem::path spelled;
    for (auto it = from; it != normal.end(); ++it) {
        spelled /= *it;
    }
    return spelled;
#else
    return rel;
#endif
}

bool IsCompletePath(std::string_view name) {
    return name.find(':') != std::string_view::npos || (!name.empty() && name[0] == '/');
}

bool IsSafeGameRelativeName(std::string_view name) {
    // The system reads a name only to its first zero byte: "..\0x" would open the folder above.
    if (name.empty() || IsCompletePath(name) || name[0] == '\\' ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const std::string& part : SplitComponents(name)) {
        // Only a whole component ".." is refused; a name such as "a..b" passes.
        if (part == "..") {
            return false;
        }
    }
    return true;
}

std::filesystem::path GameDirPath(std::string_view gameDir) {
    return sys::PathFromUtf8(gameDir);
}

std::filesystem::path ResolveGamePath(std::string_view gameDir, std::string_view name) {
    if (!IsSafeGameRelativeName(name)) {
        throw IoError("'" + std::string(name) + "' is not a file name inside the game directory.");
    }
    return ResolveComponents(GameDirPath(gameDir), name).Path;
}

std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
FindCaseConflict(std::string_view gameDir, std::string_view name) {
    // An unsafe name gives nullopt here rather than an exception, so nullopt alone does not mean
    // the name can be resolved.
    if (!IsSafeGameRelativeName(name)) {
        return std::nullopt;
    }
    return ResolveComponents(GameDirPath(gameDir), name).Conflict;
}

std::filesystem::path ResolveTrackFilePath(std::string_view gameDir, std::string_view trackFile) {
    if (trackFile.empty()) {
        throw IoError("No track file is named");
    }
    // A complete name is used as given: no matching of case, and no game directory needed.
    if (IsCompletePath(trackFile)) {
        return sys::PathFromUtf8(trackFile);
    }
    if (!IsSafeGameRelativeName(trackFile)) {
        throw IoError("'" + std::string(trackFile) +
                      "' climbs out of the game directory; a track file named without a drive or a "
                      "leading / lies inside the game directory");
    }
    // Checked before resolving, because an empty directory would make the search start in the
    // working directory.
    if (gameDir.empty()) {
        throw IoError("No game directory is set, so the track file " + std::string(trackFile) +
                      " (a name inside the game directory) cannot be found");
    }
    return ResolveComponents(GameDirPath(gameDir), trackFile).Path;
}

// Must fold exactly as LowerChar does: the cached index is keyed by this function while the
// uncached search compares with LowerChar, and both have to find the same entries.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

std::optional<std::filesystem::path> InsideFolder(const std::filesystem::path& folder, const std::string& name) {
    if (!IsSafeGameRelativeName(name)) {
        return std::nullopt;
    }
    std::error_code ec;
    // The name check is purely textual, and a link below the folder can still lead elsewhere. So
    // the links are followed first and the real paths are compared afterwards.
    const std::filesystem::path real = RealPath(ResolveGamePath(sys::Utf8Of(folder) + "/", name), ec);
    if (ec) {
        return std::nullopt;
    }
    const std::filesystem::path root = RealPath(folder, ec);
    // The root is made real too, or a folder reached through a link would not match its own files.
    // A name like "." resolves to the folder itself and gives nullopt.
    if (ec || RelativeInside(real, root).empty()) {
        return std::nullopt;
    }
    return real;
}

} // namespace circuiteer::io
