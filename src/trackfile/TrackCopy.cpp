/*
 * Plans which track file contents go over the game's files, without writing any of them.
 * PlanTrackFiles walks the slots, has ReadTrackSource fetch and check each source, and queues the
 * good ones in a shared io::GameChanges. That same object is handed back to ReadTrackSource for
 * later slots, so slot order decides what a source contains. Failures are gathered as text per
 * slot instead of ending the walk, and SkippedText words the slots that were left out.
 */
#include "trackfile/TrackCopy.h"

#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/System.h"
#include "io/GamePath.h"
#include "trackfile/CcSetup.h"

#include <algorithm>

namespace circuiteer::trackfile {

namespace {

// "slot 3", "slots 3, 5-16".
std::string SlotsText(const std::vector<int>& slots) {
    // Expects the slots in ascending order, since only a neighbour that is exactly one higher
    // extends a run.
    std::string text = slots.size() == 1 ? "slot " : "slots ";
    for (std::size_t i = 0; i < slots.size();) {
        // j becomes the index of the run's last slot. Three or more in a row become a range and
        // two stay separate: 3, 5, 6, 7 gives "slots 3, 5-7", while 3, 4 gives "slots 3, 4".
        std::size_t j = i;
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1) {
            ++j;
        }
        if (i != 0) {
            text.append(", ");
        }
        text.append(std::to_string(slots[i]));
        if (j >= i + 2) {
            text.append("-");
            text.append(std::to_string(slots[j]));
        } else if (j == i + 1) {
            text.append(", ");
            text.append(std::to_string(slots[j]));
        }
        // Continues after the whole run, not at the next element.
        i = j + 1;
    }
    return text;
}

} // namespace

TTrackSource ReadTrackSource(const std::string& gameDir, int slotNumber, const std::string& trackFile,
                             const io::GameChanges* planned) {
    TTrackSource source;
    const std::string slot = "Slot " + std::to_string(slotNumber) + ": ";
    try {
        source.Path = io::ResolveTrackFilePath(gameDir, trackFile);
    } catch (const io::IoError& e) {
        source.Problem = slot + e.what() + ".";
        return source;
    }
    std::error_code ec;
    source.RealPath = io::RealPath(source.Path, ec);
    // The lookup goes by real path, so a source reached through a link still matches a game file
    // that an earlier slot replaces. Planned content bypasses the status and size checks below and
    // meets only the shape check.
    if (const io::Bytes* content = planned != nullptr ? planned->Planned(source.RealPath) : nullptr) {
        source.Content = *content; // an earlier slot's copy replaced this file
    } else {
        io::sys::TFileStatus st;
        if (io::sys::StatusOf(source.Path, st) != 0) {
            source.Problem = slot + trackFile + " not found.";
            return source;
        }
        if (!st.IsFile()) {
            source.Problem = slot + source.Path.string() + " is not a regular file.";
            return source;
        }
        // Tested before reading, so an oversized file is never loaded. Both limits themselves are
        // accepted.
        if (st.Size > kMaxPatchedTrackFileSize || st.Size < kMinTrackFileSize) {
            source.Problem = slot + source.Path.string() + " is " + std::to_string(st.Size) +
                             " bytes long; the game loads a track file of " + std::to_string(kMinTrackFileSize) +
                             " to " + std::to_string(kMaxPatchedTrackFileSize) + " bytes.";
            return source;
        }
        try {
            source.Content = io::ReadWholeFile(source.Path);
        } catch (const io::IoError& e) {
            source.Problem = slot + source.Path.string() + ": " + e.what();
            return source;
        }
    }
    // Applies to planned and freshly read content alike. Only the first shape problem is reported,
    // and Content is emptied so that rejected bytes do not travel on with the result.
    if (const std::vector<std::string> shape = TrackFileShapeProblems(source.Content); !shape.empty()) {
        source.Problem = slot + source.Path.string() + " does not read as a track file: " + shape.front();
        source.Content.clear();
    }
    return source;
}

// Slots that pass are queued in changes even when another slot fails, so a caller must look at
// Problems before applying them.
TTrackCopyPlan PlanTrackFiles(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& gameFiles,
                              const model::TrackSet& set, io::GameChanges& changes) {
    TTrackCopyPlan plan;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        // Slots count from 1, the list from 0.
        const std::string& gameName = gameFiles.at(static_cast<std::size_t>(n - 1));
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        if (trackFile.empty()) {
            // A skip is not a problem: it does not stop the other slots from being written.
            plan.Skipped.emplace_back(n, "no track file");
            continue;
        }
        const std::string slot = "Slot " + std::to_string(n) + ": ";
        if (gameName.empty()) {
            plan.Problems.push_back(slot + "the game's track file list was not read, so " + trackFile +
                                    " has nowhere to go.");
            continue;
        }

        std::filesystem::path destination;
        try {
            destination = game.ResolveForWrite(gameName);
        } catch (const io::IoError& e) {
            plan.Problems.push_back(slot + e.what());
            continue;
        }
        std::error_code ec;
        // With the error code overload a failed query reads as false. An unreachable parent folder
        // is therefore a problem, while a destination that does not exist yet passes.
        if (!std::filesystem::is_directory(destination.parent_path(), ec) ||
            std::filesystem::is_directory(destination, ec)) {
            plan.Problems.push_back(slot + "the game's file " + gameName + " cannot be created.");
            continue;
        }

        // If slot 1 replaces the game file that slot 2 names as its source, slot 2 receives slot
        // 1's new content, not the bytes still on disk.
        TTrackSource source = ReadTrackSource(game.Dir(), n, trackFile, &changes);
        if (!source.Problem.empty()) {
            plan.Problems.push_back(source.Problem);
            continue;
        }
        io::Bytes content = std::move(source.Content);
        // A read-only game file is replaced all the same, as the game's "archive only" did.
        changes.Replace(destination, std::move(content), true);
        // Reached only after the content is queued, so Sources and Count cover the same slots.
        plan.Sources.emplace_back(destination, trackFile);
        ++plan.Count;
    }
    return plan;
}

std::string SkippedText(const TTrackCopyPlan& plan) {
    // One entry per reason, in the order the reasons first came up.
    std::vector<std::pair<std::string, std::vector<int>>> reasons;
    // Slots keep the order of plan.Skipped within each reason. PlanTrackFiles adds them in
    // ascending order, which SlotsText relies on to find runs.
    for (const auto& skipped : plan.Skipped) {
        auto it = std::find_if(reasons.begin(), reasons.end(),
                               [&skipped](const auto& r) { return r.first == skipped.second; });
        if (it == reasons.end()) {
            reasons.push_back({skipped.second, {skipped.first}});
        } else {
            it->second.push_back(skipped.first);
        }
    }
    std::string text;
    // The still empty text marks the first reason, which gets the "Skipped: " prefix; later ones
    // get a comma. With nothing skipped the loop does not run and the result is empty.
    for (const auto& [reason, slots] : reasons) {
        // Appended piece by piece: GCC 12 warns falsely about "(" + text + ")" at -O3.
        text.append(text.empty() ? "Skipped: " : ", ");
        text.append(SlotsText(slots));
        text.append(" (");
        text.append(reason);
        text.append(")");
    }
    return text;
}

} // namespace circuiteer::trackfile
