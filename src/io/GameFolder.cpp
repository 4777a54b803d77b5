#include "io/GameFolder.h"

#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GamePath.h"
#include "io/System.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace circuiteer::io {


GameFolder::GameFolder(std::string_view gameDir) : dir_(gameDir) {
    if (gameDir.empty()) {
        throw IoError("No game folder is set: pick GP2.EXE with Browse first");
    }
    std::error_code ec;
    const std::filesystem::path given = GameDirPath(gameDir);
    // An operation looks at its game folder once (a season check opens it for every JAM).
    TFolderListings* operation = TFolderListings::Current();
    // The cache is keyed by the path as given, before links are resolved, so a hit skips both the
    // existence check and RealPath. Only a folder that passed both is remembered, so a failed
    // opening is tried afresh next time.
    if (const std::filesystem::path* known = operation != nullptr ? operation->KnownGameFolder(given) : nullptr) {
        root_ = *known;
        return;
    }
    if (!std::filesystem::is_directory(given, ec)) {
        throw IoError("The game folder " + dir_ + " does not exist");
    }
    root_ = RealPath(given, ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), dir_);
    }
    if (operation != nullptr) {
        operation->RememberGameFolder(given, root_);
    }
}

std::filesystem::path GameFolder::Resolve(std::string_view name) const {
    return ResolveGamePath(dir_, name);
}

std::filesystem::path GameFolder::Confine(const std::filesystem::path& path, const std::string& shown) const {
    std::error_code ec;
    const std::filesystem::path real = RealPath(path, ec);
    // A path that cannot be resolved is refused just like one that leads outside; the message then
    // leaves out the destination, because there is none to show.
    if (ec || RelativeInside(real, root_).empty()) {
        throw IoError(shown + " leads outside the game folder " + root_.string() +
                      (ec ? std::string() : " (to " + real.string() + ")") +
                      "; Circuiteer writes nothing there.");
    }
    return real;
}

std::filesystem::path GameFolder::ResolveForWrite(std::string_view name) const {
    // The name is checked before anything is looked up on disk, and Confine comes last because
    // only the resolved path shows where links lead.
    if (!IsSafeGameRelativeName(name)) {
        throw IoError("'" + std::string(name) + "' is not a file name inside the game directory.");
    }
    if (const auto conflict = FindCaseConflict(dir_, name)) {
        throw IoError(std::string(name) + " is ambiguous: both " + conflict->first.string() +
                      " and " + conflict->second.string() +
                      " exist, differing only in case. Rename or remove one of them; Circuiteer "
                      "writes to neither.");
    }
    return Confine(Resolve(name), std::string(name));
}

namespace {

// Game folders this process holds for a program it started, and what other operations are
// refused with meanwhile.
std::mutex heldMutex;
// Keyed by the real path of the folder, so two spellings of one folder meet in the same entry.
// Every access must hold heldMutex.
std::map<std::filesystem::path, std::string>& HeldForPrograms() {
    static std::map<std::filesystem::path, std::string> held;
    return held;
}

// The holder's words for a folder another process holds for a program, when it left any.
std::optional<std::string> HolderNote(const std::filesystem::path& root) {
    try {
        const Bytes note = ReadBoundedFile(root / kHolderNoteName, 4096, kHolderNoteName);
        if (!note.empty()) {
            return std::string(note.begin(), note.end());
        }
    } catch (const IoError&) {
        // No note (an ordinary change holds the folder), or none that can be read.
    }
    return std::nullopt;
}

} // namespace

FolderLock GameFolder::Lock(std::chrono::milliseconds wait) const {
    {
        const std::lock_guard<std::mutex> guard(heldMutex);
        const auto held = HeldForPrograms().find(root_);
        if (held != HeldForPrograms().end()) {
            throw IoError(held->second);
        }
    }
    const std::string busy = "The game folder " + dir_ +
                             " is being changed by another Circuiteer. Try again when it has finished.";
    std::optional<FolderLock> lock = FolderLock::AcquireWithin(root_, wait);
    if (!lock) {
        // Who holds it, when the holder left a note of it.
        throw IoError(HolderNote(root_).value_or(busy));
    }
    // Whoever takes the lock finds no holder: a note is one a stopped Circuiteer left.
    sys::RemoveFile(root_ / kHolderNoteName);
    RecoverFolder(root_);
    return std::move(*lock);
}

HeldGameFolder GameFolder::HoldFor(const std::string& activity) const {
    return HoldRefusing("The game folder " + dir_ + " is in use: " + activity + ". Try again when it has finished.");
}

HeldGameFolder GameFolder::HoldRefusing(const std::string& refusal) const {
    FolderLock lock = Lock();
    // Other processes learn why from the note. A folder that takes no note is held all the
    // same: they then say only that another Circuiteer is at work.
    std::filesystem::path note = root_ / kHolderNoteName;
    try {
        TFileChange change;
        change.Target = note;
        change.Content = Bytes(refusal.begin(), refusal.end());
        CommitChanges(root_, std::vector<TFileChange>{change});
    } catch (const IoError&) {
        note.clear();
    }
    return HeldGameFolder(std::move(lock), refusal, std::move(note));
}

HeldGameFolder::HeldGameFolder(FolderLock lock, const std::string& refusal, std::filesystem::path note)
    : lock_(std::move(lock)), note_(std::move(note)) {
    const std::lock_guard<std::mutex> guard(heldMutex);
    HeldForPrograms()[lock_->Folder()] = refusal;
}

HeldGameFolder::HeldGameFolder(HeldGameFolder&& other) noexcept
    : lock_(std::move(other.lock_)), note_(std::move(other.note_)) {
    other.lock_.reset();
    other.note_.clear();
}

HeldGameFolder::~HeldGameFolder() {
    if (lock_) {
        // The note goes while the lock is still held, so no later holder's note is removed.
        if (!note_.empty()) {
            sys::RemoveFile(note_);
        }
        const std::lock_guard<std::mutex> guard(heldMutex);
        HeldForPrograms().erase(lock_->Folder());
    }
}

std::filesystem::path GameFolder::BackupPathOf(const std::filesystem::path& realTarget) const {
    // With root_ /games/gp2, the target /games/gp2/SUB/A.DAT gives /games/gp2/CIRCBACK/SUB/A.DAT,
    // so the backups mirror the game's folder tree.
    return BackupFolder() / RelativeInside(realTarget, root_);
}

bool HoldsGp2Exe(const std::filesystem::path& folder) {
    std::error_code ec;
    // The folder is scanned rather than asked for one name, because a case-sensitive file system
    // may hold the file as gp2.exe or Gp2.Exe. A folder that cannot be read yields false.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() != 7) {
            continue;
        }
        for (char& c : name) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        // A separate error code keeps a failed type query on one entry from ending the scan.
        std::error_code typeEc;
        if (name == "GP2.EXE" && it->is_regular_file(typeEc)) {
            return true;
        }
    }
    return false;
}

namespace {

// The nearest folder from `folder` upwards that holds a GP2.EXE, or empty.
std::filesystem::path NearestGameFolder(std::filesystem::path folder) {
    while (!folder.empty()) {
        // The backup folder holds a GP2.EXE of its own (the game's, kept): it is part of its
        // game folder, never a game folder itself, so a file in it is written (and refused) as
        // the game's.
        if (HoldsGp2Exe(folder) &&
            !(ReservedNameProblem(folder.filename().string()) && HoldsGp2Exe(folder.parent_path()))) {
            return folder;
        }
        // The parent of a file system root is the root itself, so without this check the loop
        // would never end.
        if (folder == folder.parent_path()) {
            break;
        }
        folder = folder.parent_path();
    }
    return {};
}

bool InsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return !RelativeInside(path, folder).empty();
}

} // namespace

namespace {

// The game folder as `named` gives it and the one its real path lies in (real paths, or empty).
std::pair<std::filesystem::path, std::filesystem::path> GamesOf(std::string_view configuredGameDir,
                                                                const std::filesystem::path& named,
                                                                const std::filesystem::path& real) {
    std::error_code ec;
    std::filesystem::path namedGame;
    std::filesystem::path realGame;
    if (!configuredGameDir.empty()) {
        const std::filesystem::path given =
            std::filesystem::absolute(GameDirPath(configuredGameDir), ec).lexically_normal();
        const std::filesystem::path root = RealPath(given, ec);
        if (!ec && std::filesystem::is_directory(root, ec)) {
            // Both spellings count: if /home/p/gp2 is a link to /mnt/gp2, a file named through
            // either path belongs to the configured game.
            if (InsideFolder(named, given) || InsideFolder(named, root) || named == given || named == root) {
                namedGame = root;
            }
            if (InsideFolder(real, root) || real == root) {
                realGame = root;
            }
        }
    }
    if (namedGame.empty()) {
        // The search starts at the parent, so `named` is treated as a file and is not itself
        // examined as a game folder.
        namedGame = NearestGameFolder(named.parent_path());
        if (!namedGame.empty()) {
            namedGame = RealPath(namedGame, ec);
        }
    }
    if (realGame.empty()) {
        realGame = NearestGameFolder(real.parent_path());
    }
    return {namedGame, realGame};
}

} // namespace

std::string FindGameFolderOf(std::string_view configuredGameDir, const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path named = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) {
        return {};
    }
    // A folder that is itself a game folder counts as lying in it.
    const std::filesystem::path probe = HoldsGp2Exe(named) ? named / "GP2.EXE" : named;
    const std::filesystem::path real = RealPath(probe, ec);
    if (ec) {
        return {};
    }
    const auto [namedGame, realGame] = GamesOf(configuredGameDir, probe, real);
    return (namedGame.empty() ? realGame : namedGame).string();
}

TWriteTarget LocateWriteTarget(std::string_view configuredGameDir, const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path named = std::filesystem::absolute(file, ec).lexically_normal();
    TWriteTarget target;
    target.Real = RealPath(named, ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), file);
    }
    const auto [namedGame, realGame] = GamesOf(configuredGameDir, named, target.Real);
    // Only the folder found by name is checked. A file named outside every game whose link leads
    // into one is accepted, and gets that game as its GameDir.
    if (!namedGame.empty() && !InsideFolder(target.Real, namedGame)) {
        throw IoError(file.string() + " lies in the game folder " + namedGame.string() +
                      " but is a link that leads outside it (to " + target.Real.string() +
                      "); Circuiteer writes nothing there.");
    }
    const std::filesystem::path& game = namedGame.empty() ? realGame : namedGame;
    target.GameDir = game.empty() ? std::string() : game.string();
    return target;
}

void RecoverGameFolder(std::string_view gameDir) {
    std::error_code ec;
    // Tested first because the GameFolder constructor throws for an empty or missing folder, while
    // here both are simply nothing to do.
    if (gameDir.empty() || !std::filesystem::is_directory(GameDirPath(gameDir), ec)) {
        return;
    }
    const GameFolder game(gameDir);
    // There is no waiting here: if the lock is taken, recovery is skipped. The lock lives until
    // the end of the if statement and so covers RecoverFolder.
    if (std::optional<FolderLock> lock = FolderLock::TryAcquire(game.Root())) {
        RecoverFolder(game.Root());
    }
}

Bytes ReadBoundedFile(const std::filesystem::path& path, std::int64_t limit, const std::string& what) {
    ByteFile file = ByteFile::Open(path, OpenMode::Read);
    // The size is compared before any content is read, so an oversized file is never loaded. A
    // file of exactly `limit` bytes is accepted; kMaxWholeFileSize, for instance, allows 67108864.
    if (file.Size() > limit) {
        throw IoError(what + " is " + std::to_string(file.Size()) + " bytes long, more than the " +
                      std::to_string(limit) + " bytes Circuiteer reads of such a file");
    }
    return file.ReadAll();
}

} // namespace circuiteer::io
