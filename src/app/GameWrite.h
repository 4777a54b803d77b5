#pragma once

#include "app/GameOperations.h"
#include "gp2exe/Gp2Data.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "model/Messages.h"

#include <optional>
#include <string>
#include <vector>

namespace circuiteer::app {

// One writing operation on a game folder: the folder, its lock (none in a dry run), the
// changes planned and the problems found.
class GameWrite {
public:
    GameWrite(const std::string& gameDir, const TWriteOptions& options) : options_(options) {
        try {
            game_.emplace(gameDir);
            if (!options.DryRun) {
                lock_.emplace(game_->Lock());
            }
            changes_.emplace(*game_);
        } catch (const io::IoError& e) {
            problems.push_back(e.what());
        }
    }

    bool Ready() const { return changes_.has_value(); }
    const io::GameFolder& Game() const { return *game_; }
    io::GameChanges& Changes() { return *changes_; }
    bool DryRun() const { return options_.DryRun; }

    // The untouched GP2.EXE, when Circuiteer keeps one.
    std::shared_ptr<const io::Bytes> Gp2ExeBackup(const gp2exe::Gp2ExeImage& exe) const {
        return gp2exe::ReadGp2ExeBackup(*game_, exe);
    }

    // Reports the problems, if any, and says whether there were none.
    bool Check(model::Messages& messages) {
        if (changes_) {
            const std::vector<std::string> refused = changes_->PlanProblems();
            problems.insert(problems.end(), refused.begin(), refused.end());
        }
        if (problems.empty()) {
            return true;
        }
        messages.Error(ProblemsText(problems));
        return false;
    }

    // The dry run's report: each file that would change, then the details given.
    void ReportDryRun(model::Messages& messages, const std::vector<std::string>& details) const {
        std::string text = "Dry run: nothing was written.";
        const std::vector<std::filesystem::path> changed = changes_->ChangedFiles();
        text += std::string(model::kLineBreak) + (changed.empty() ? "No file would change." : "Files that would change:");
        for (const auto& file : changed) {
            text += std::string(model::kLineBreak) + "  " + file.lexically_relative(game_->Root()).string();
        }
        const std::vector<std::filesystem::path> folders = changes_->FoldersToCreate();
        if (!folders.empty()) {
            text += std::string(model::kLineBreak) + "Folders that would be created:";
            for (const auto& folder : folders) {
                text += std::string(model::kLineBreak) + "  " + folder.lexically_relative(game_->Root()).string();
            }
        }
        for (const std::string& line : details) {
            text += std::string(model::kLineBreak) + line;
        }
        messages.Information(text);
    }

    // The end of a writer of one file: the problems refuse it, a dry run reports, otherwise
    // it commits. Returns whether it wrote.
    bool Finish(model::Messages& messages) {
        if (!Check(messages)) {
            return false;
        }
        if (DryRun()) {
            ReportDryRun(messages, {});
            return false;
        }
        return Commit(messages);
    }

    // Writes everything; an I/O failure is shown (with `prefix` when given) and returns false.
    bool Commit(model::Messages& messages, const std::string& prefix = {}) {
        try {
            changes_->Commit(*lock_);
            return true;
        } catch (const io::IoError& e) {
            messages.Error((prefix.empty() ? std::string() : prefix + model::kLineBreak) + e.what());
            return false;
        }
    }

    std::vector<std::string> problems;

private:
    TWriteOptions options_;
    std::optional<io::GameFolder> game_;
    std::optional<io::FolderLock> lock_;
    std::optional<io::GameChanges> changes_;
};

} // namespace circuiteer::app
