#include "io/AtomicFile.h"

#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "io/Transaction.h"

namespace circuiteer::io {

namespace {

// Links are followed: their targets are what gets replaced.
std::filesystem::path RealTarget(const std::filesystem::path& requested) {
    std::error_code ec;
    std::filesystem::path path = RealPath(std::filesystem::absolute(requested), ec);
    if (ec) {
        throw IoError::ForFile(ec.value(), requested);
    }
    return path;
}

// Removes the temporary files named after `target` (see CreateTemporary) that a save stopped
// by a crash left beside it.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::string base = target.filename().string();
    if (base.size() > 200) {
        base.resize(200);
    }
    const std::string prefix = "." + base + kTempMarker;
    std::error_code ec;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            IsOurTemporaryName(name) && std::filesystem::is_regular_file(sys::LinkStatus(it->path(), sec))) {
            std::filesystem::remove(it->path(), sec);
        }
    }
}

} // namespace

namespace {

// Completes the folder's journal and removes the stale temporaries of `targets` (real paths
// in `home`) and of a journal never committed. Other temporary files of ours in that folder
// are left alone: they may be staged by a change of the game the folder lies in, made under
// the game's lock rather than this folder's.
void RecoverPair(const std::filesystem::path& home, const std::vector<std::filesystem::path>& targets) {
    RecoverFolder(home, -1);
    for (const std::filesystem::path& target : targets) {
        RemoveStaleTemporaries(target);
    }
    RemoveStaleTemporaries(home / kJournalName);
}

} // namespace

void RecoverFilesTogether(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) {
        return;
    }
    std::vector<std::filesystem::path> targets;
    for (const std::filesystem::path& file : files) {
        targets.push_back(RealTarget(file));
    }
    const std::filesystem::path home = targets.front().parent_path();
    const FolderLock lock = FolderLock::Acquire(
        home, std::chrono::seconds(5), "The folder " + home.string() + " is being changed by another Circuiteer");
    RecoverPair(home, targets);
}

void ReplaceFilesTogether(const std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>>& files) {
    if (files.empty()) {
        return;
    }
    std::vector<TFileChange> changes;
    for (const auto& [path, content] : files) {
        TFileChange change;
        change.Target = RealTarget(path);
        change.Content = content;
        changes.push_back(std::move(change));
    }
    const std::filesystem::path home = changes.front().Target.parent_path();
    for (const TFileChange& change : changes) {
        if (change.Target.parent_path() != home) {
            throw IoError(change.Target.string() + " is not in the folder " + home.string());
        }
    }
    const FolderLock lock = FolderLock::Acquire(
        home, std::chrono::seconds(5), "The folder " + home.string() + " is being changed by another Circuiteer");
    std::vector<std::filesystem::path> targets;
    for (const TFileChange& change : changes) {
        targets.push_back(change.Target);
    }
    RecoverPair(home, targets);
    CommitChanges(home, changes);
}

void ReplaceFileContent(const std::filesystem::path& requested, std::span<const std::uint8_t> content,
                        bool makeWritable) {
    std::error_code ec;
    std::filesystem::path path = requested;
    if (std::filesystem::is_symlink(sys::LinkStatus(requested, ec))) {
        path = sys::Canonical(requested, ec);
        if (ec) {
            throw IoError::FileNotFound();
        }
    }
    TFileChange change;
    change.Target = path;
    change.Content.assign(content.begin(), content.end());
    change.MakeWritable = makeWritable;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    RemoveStaleTemporaries(path);
    CommitChanges(folder, {change});
}

} // namespace circuiteer::io
