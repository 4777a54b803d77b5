#include "io/GameFolder.h"

#include "io/Errors.h"
#include "io/GamePath.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace circuiteer::io {

namespace {

// Compares in blocks, so no second copy of a large file is made.
bool SameContent(const std::filesystem::path& file, const Bytes& content) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != content.size()) {
        return false;
    }
    try {
        const ByteFile f = ByteFile::Open(file, OpenMode::Read);
        constexpr std::size_t kBlock = 1 << 16;
        Bytes block(kBlock);
        for (std::size_t at = 0; at < content.size(); at += kBlock) {
            const std::size_t count = std::min(kBlock, content.size() - at);
            f.ReadInto(static_cast<std::int64_t>(at), std::span(block.data(), count));
            if (!std::equal(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count),
                            content.begin() + static_cast<std::ptrdiff_t>(at))) {
                return false;
            }
        }
        return true;
    } catch (const IoError&) {
        return false;
    }
}

} // namespace

GameFolder::GameFolder(std::string_view gameDir) : dir_(gameDir) {
    if (gameDir.empty()) {
        throw IoError("No game folder is set: pick GP2.EXE with Browse first");
    }
    std::error_code ec;
    const std::filesystem::path given = GameDirPath(gameDir);
    if (!std::filesystem::is_directory(given, ec)) {
        throw IoError("The game folder " + dir_ + " does not exist");
    }
    root_ = std::filesystem::canonical(given, ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), dir_);
    }
}

std::filesystem::path GameFolder::Resolve(std::string_view name) const {
    return ResolveGamePath(dir_, name);
}

std::filesystem::path GameFolder::Confine(const std::filesystem::path& path, const std::string& shown) const {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    if (ec || RelativeInside(real, root_).empty()) {
        throw IoError(shown + " leads outside the game folder " + root_.string() +
                      (ec ? std::string() : " (to " + real.string() + ")") +
                      "; Circuiteer writes nothing there.");
    }
    return real;
}

std::filesystem::path GameFolder::ResolveForWrite(std::string_view name) const {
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

// Game folders this process holds for a program it started, and what that program does.
std::mutex heldMutex;
std::map<std::filesystem::path, std::string>& HeldForPrograms() {
    static std::map<std::filesystem::path, std::string> held;
    return held;
}

} // namespace

FolderLock GameFolder::Lock(std::chrono::milliseconds wait) const {
    {
        const std::lock_guard<std::mutex> guard(heldMutex);
        const auto held = HeldForPrograms().find(root_);
        if (held != HeldForPrograms().end()) {
            throw IoError("The game folder " + dir_ + " is in use: " + held->second +
                          ". Try again when it has finished.");
        }
    }
    FolderLock lock = FolderLock::Acquire(
        root_, wait,
        "The game folder " + dir_ + " is being changed by another Circuiteer. Try again "
                                   "when it has finished.");
    RecoverFolder(root_);
    return lock;
}

HeldGameFolder GameFolder::HoldFor(const std::string& activity) const {
    HeldGameFolder held(Lock(), activity);
    return held;
}

HeldGameFolder::HeldGameFolder(FolderLock lock, const std::string& activity) : lock_(std::move(lock)) {
    const std::lock_guard<std::mutex> guard(heldMutex);
    HeldForPrograms()[lock_->Folder()] = activity;
}

HeldGameFolder::HeldGameFolder(HeldGameFolder&& other) noexcept : lock_(std::move(other.lock_)) {
    other.lock_.reset();
}

HeldGameFolder::~HeldGameFolder() {
    if (lock_) {
        const std::lock_guard<std::mutex> guard(heldMutex);
        HeldForPrograms().erase(lock_->Folder());
    }
}

std::filesystem::path GameFolder::BackupPathOf(const std::filesystem::path& realTarget) const {
    return BackupFolder() / RelativeInside(realTarget, root_);
}

bool HoldsGp2Exe(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() != 7) {
            continue;
        }
        for (char& c : name) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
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
        if (HoldsGp2Exe(folder)) {
            return folder;
        }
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
        const std::filesystem::path root = std::filesystem::canonical(given, ec);
        if (!ec) {
            if (InsideFolder(named, given) || InsideFolder(named, root) || named == given || named == root) {
                namedGame = root;
            }
            if (InsideFolder(real, root) || real == root) {
                realGame = root;
            }
        }
    }
    if (namedGame.empty()) {
        namedGame = NearestGameFolder(named.parent_path());
        if (!namedGame.empty()) {
            namedGame = std::filesystem::weakly_canonical(namedGame, ec);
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
    const std::filesystem::path real = std::filesystem::weakly_canonical(probe, ec);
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
    target.Real = std::filesystem::weakly_canonical(named, ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), file);
    }
    const auto [namedGame, realGame] = GamesOf(configuredGameDir, named, target.Real);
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
    if (gameDir.empty() || !std::filesystem::is_directory(GameDirPath(gameDir), ec)) {
        return;
    }
    const GameFolder game(gameDir);
    if (std::optional<FolderLock> lock = FolderLock::TryAcquire(game.Root())) {
        RecoverFolder(game.Root());
    }
}

void GameChanges::Replace(const std::filesystem::path& realTarget, Bytes content, bool makeWritable) {
    for (FileChange& change : changes_) {
        if (change.Target == realTarget) {
            change.Content = std::move(content);
            change.MakeWritable = change.MakeWritable || makeWritable;
            return;
        }
    }
    FileChange change;
    change.Target = realTarget;
    change.Content = std::move(content);
    change.MakeWritable = makeWritable;
    changes_.push_back(std::move(change));
}

const Bytes* GameChanges::Planned(const std::filesystem::path& realTarget) const {
    for (const FileChange& change : changes_) {
        if (change.Target == realTarget) {
            return &change.Content;
        }
    }
    return nullptr;
}

std::vector<std::filesystem::path> GameChanges::ChangedFiles() const {
    std::vector<std::filesystem::path> changed;
    for (const FileChange& change : changes_) {
        if (!SameContent(change.Target, change.Content)) {
            changed.push_back(change.Target);
        }
    }
    return changed;
}

void GameChanges::KeepBackup(const std::filesystem::path& realTarget) {
    if (std::find(keep_.begin(), keep_.end(), realTarget) == keep_.end()) {
        keep_.push_back(realTarget);
    }
}

std::optional<FileChange> GameChanges::BackupOf(const std::filesystem::path& target,
                                                std::vector<std::filesystem::path>& madeFolders) const {
    std::error_code ec;
    if (!RelativeInside(target, game_->BackupFolder()).empty() ||
        !std::filesystem::is_regular_file(target, ec)) {
        return std::nullopt;
    }
    const std::filesystem::path backup = game_->BackupPathOf(target);
    if (std::filesystem::exists(std::filesystem::symlink_status(backup, ec))) {
        return std::nullopt; // kept from the first change; never overwritten
    }
    FileChange keep;
    keep.Target = game_->Confine(backup, backup.string());
    // The folders made here go again when the commit is refused (see Commit).
    for (std::filesystem::path folder = keep.Target.parent_path();
         folder != game_->Root() && !std::filesystem::exists(std::filesystem::symlink_status(folder, ec));
         folder = folder.parent_path()) {
        madeFolders.push_back(folder);
    }
    std::filesystem::create_directories(keep.Target.parent_path(), ec);
    if (ec) {
        throw IoError("Cannot create the backup folder " + keep.Target.parent_path().string() +
                      ": " + IoError::FromErrno(ec.value()).what() + "; nothing was written");
    }
    keep.Content = ReadBoundedFile(target, kMaxWholeFileSize, target.string());
    keep.ModeFrom = target;
    return keep;
}

int GameChanges::Commit(const FolderLock& lock) const {
    if (lock.Folder() != game_->Root()) {
        throw IoError("Circuiteer does not hold the lock of " + game_->Root().string());
    }
    std::vector<FileChange> backups;
    std::vector<const FileChange*> writes;
    std::vector<std::filesystem::path> backedUp;
    std::vector<std::filesystem::path> madeFolders;
    const auto backUp = [&](const std::filesystem::path& target) {
        if (std::find(backedUp.begin(), backedUp.end(), target) != backedUp.end()) {
            return;
        }
        backedUp.push_back(target);
        if (std::optional<FileChange> keep = BackupOf(target, madeFolders)) {
            backups.push_back(std::move(*keep));
        }
    };
    for (const FileChange& change : changes_) {
        if (SameContent(change.Target, change.Content)) {
            continue;
        }
        writes.push_back(&change);
        backUp(change.Target);
    }
    for (const std::filesystem::path& target : keep_) {
        backUp(target);
    }
    const int changed = static_cast<int>(writes.size());
    // The backups are staged with everything else: they exist exactly when the change does.
    std::vector<const FileChange*> all;
    for (const FileChange& keep : backups) {
        all.push_back(&keep);
    }
    all.insert(all.end(), writes.begin(), writes.end());
    try {
        CommitChanges(game_->Root(), all);
    } catch (...) {
        // A refused change leaves no empty backup folder behind; the deepest go first.
        std::sort(madeFolders.begin(), madeFolders.end(), [](const auto& a, const auto& b) {
            return a.native().size() > b.native().size();
        });
        for (const std::filesystem::path& folder : madeFolders) {
            std::error_code ec;
            std::filesystem::remove(folder, ec); // removes only an empty folder
        }
        throw;
    }
    return changed;
}

std::vector<TBackupFile> ListBackups(const GameFolder& game) {
    std::vector<TBackupFile> found;
    std::error_code ec;
    const std::filesystem::path folder = game.BackupFolder();
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) {
        return found;
    }
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::file_status status = it->symlink_status(ec);
        if (ec || !std::filesystem::is_regular_file(status) ||
            IsOurTemporaryName(it->path().filename().string())) {
            ec.clear();
            continue;
        }
        const std::filesystem::path rel = it->path().lexically_relative(folder);
        TBackupFile file;
        file.Backup = it->path();
        file.Name = rel.string();
        file.Target = game.Confine(game.Root() / rel, rel.string());
        found.push_back(std::move(file));
    }
    std::sort(found.begin(), found.end(),
              [](const TBackupFile& a, const TBackupFile& b) { return a.Name < b.Name; });
    return found;
}

Bytes ReadBoundedFile(const std::filesystem::path& path, std::int64_t limit, const std::string& what) {
    ByteFile file = ByteFile::Open(path, OpenMode::Read);
    if (file.Size() > limit) {
        throw IoError(what + " is " + std::to_string(file.Size()) + " bytes long, more than the " +
                      std::to_string(limit) + " bytes Circuiteer reads of such a file");
    }
    return file.ReadAll();
}

} // namespace circuiteer::io
