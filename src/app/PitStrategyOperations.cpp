/*
 * Reads and changes the computer cars' pit strategy held in track files, by slot or by file.
 * Reading scans the file for the block, decodes it and, for a slot, remembers the plan, the
 * block's position and the file in the caches. Writing runs through ChangePitStrategyFile, whose
 * callback ChangePlayerFile calls with the file's present content, so the block is searched for,
 * checked and encoded anew in the same transaction. A slot has to be read from its current track
 * file before WritePitStrategy accepts it.
 */
#include "app/PitStrategyOperations.h"

#include "app/GameWrite.h"
#include "io/CheckWords.h"
#include "io/AtomicFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/GamePath.h"
#include "trackfile/InfoBlock.h"

#include <optional>

namespace circuiteer::app {

namespace {

// Slots count from 1 and the cache arrays from 0: slot 1 uses entry 0, slot 16 entry 15. Slot 0
// must not be passed, as it would wrap to a huge index.
std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }

// The whole track file, or nothing with the reason in `problem`, which names the file.
std::optional<io::Bytes> ReadTrack(const std::filesystem::path& file, std::string& problem) {
    try {
        return io::ReadBoundedFile(file, io::kMaxWholeFileSize, file.string());
    } catch (const io::IoError& e) {
        problem = e.what();
        // The path is put in front only when the error text lacks it, so the player sees it once.
        if (problem.find(file.string()) == std::string::npos) {
            problem = file.string() + ": " + problem;
        }
        return std::nullopt;
    }
}

} // namespace

// Worked out anew from the slot's present file name at each call, which lets WritePitStrategy
// notice that a slot has been given another track since it was read.
std::filesystem::path PitTrackFile(const AppState& state, int slot) {
    return io::ResolveTrackFilePath(state.GameDir(), state.Set.Slot(slot).TrackFile.Str());
}

// The two failures differ. A file that cannot be read is shown as an error and leaves plan alone;
// a file without a pit block is not reported here but marked in plan.NotFound. The block position
// is set only on success.
bool ReadPitStrategyFile(const std::filesystem::path& file, trackfile::TPitStrategy& plan, std::int64_t& block,
                         model::Messages& messages) {
    std::string problem;
    const std::optional<io::Bytes> content = ReadTrack(file, problem);
    if (!content) {
        messages.Error(kPitFileError + model::kLineBreak + problem);
        return false;
    }
    plan.NotFound = 0;
    const std::optional<trackfile::TPitLocation> found = trackfile::FindPitBlock(*content);
    if (!found) {
        plan.NotFound = trackfile::kPitNotFound;
        return false;
    }
    plan = trackfile::DecodePitStrategy(*content, found->Block);
    block = found->Block;
    return true;
}

bool ReadPitStrategy(const AppState& state, TPitStrategyCaches& caches, int slot, model::Messages& messages) {
    const std::size_t i = Index(slot);
    const std::filesystem::path file = PitTrackFile(state, slot);
    // Starting from the cached plan means that a file that cannot be read hands back the NotFound
    // value already there.
    trackfile::TPitStrategy plan = caches.Cache[i];
    std::int64_t block = 0;
    const bool read = ReadPitStrategyFile(file, plan, block, messages);
    // This mark is stored even after a failure, while the plan, its position and its file stay
    // those of the last successful read.
    caches.Cache[i].NotFound = plan.NotFound;
    if (read) {
        caches.Cache[i] = plan;
        caches.PitBlockPos[i] = static_cast<std::int32_t>(block);
        caches.FoundIn[i] = file;
    }
    return read;
}

bool ChangePitStrategyFile(const std::string& gameDir, const std::filesystem::path& file,
                           const std::function<std::vector<std::string>(std::int64_t block, trackfile::TPitStrategy&)>& change,
                           trackfile::TPitStrategy& written, model::Messages& messages, const TWriteOptions& options) {
    // Lives outside the callback because the callback fills it, yet the caller may have it only
    // once the file is written.
    trackfile::TPitStrategy planned;
    const bool wrote = ChangePlayerFile(
        gameDir, file, io::kMaxWholeFileSize, true,
        [&](io::Bytes& content) -> std::vector<std::string> {
            const std::optional<trackfile::TPitLocation> found = trackfile::FindPitBlock(content);
            if (!found) {
                return {"No computer-car pit strategy block was found in " + file.string() + "."};
            }
            planned = trackfile::DecodePitStrategy(content, found->Block);
            // The change gets the plan as the file holds it now and may alter it in place. If it
            // objects, the checks below are skipped, since the plan may be half changed.
            std::vector<std::string> problems = change(found->Block, planned);
            if (!problems.empty()) {
                return problems;
            }
            // Problems of the plan and of the block are collected together, so one refusal names
            // them all.
            for (const std::string& problem : trackfile::PitPlanProblems(planned)) {
                problems.push_back(file.string() + ": " + problem + ".");
            }
            for (const std::string& problem : trackfile::PitBlockProblems(content, found->Block)) {
                problems.push_back(file.string() + ": " + problem);
            }
            if (!problems.empty()) {
                return problems;
            }
            // The info block as it stands, written back after (a block that does not read
            // cleanly is left as it is), the region, then fresh check words.
            const std::optional<trackfile::TGp2Info> info = trackfile::ReadTrackInfoToKeep(file);
            io::Bytes withInfo = content;
            // Planned on a copy, which replaces the content only when no problem comes back; a
            // failed attempt leaves no trace in what is written.
            if (info && trackfile::PlanTrackInfo(withInfo, *info).empty()) {
                content = std::move(withInfo);
            }
            trackfile::EncodePitStrategy(content, found->Block, planned);
            // Has to come last: check words computed before the block is encoded would not match
            // the bytes written.
            io::SetCheckWords(content);
            return {};
        },
        messages, options);
    // A refusal, a failed write or a dry run leaves the caller's plan as it was.
    if (wrote) {
        written = planned;
    }
    return wrote;
}

// Replaces the whole decoded plan by the one given, whatever the file holds, provided the block
// has not moved. The plan reported back as written is not needed here and is dropped.
bool WritePitStrategyFile(const std::string& gameDir, const std::filesystem::path& file, std::int64_t block,
                          const trackfile::TPitStrategy& plan, model::Messages& messages,
                          const TWriteOptions& options) {
    trackfile::TPitStrategy written;
    return ChangePitStrategyFile(
        gameDir, file,
        [&](std::int64_t found, trackfile::TPitStrategy& planned) -> std::vector<std::string> {
            // The block must still be where the scan found it when the plan was read.
            if (found != block) {
                // With a block read at 5000 and now found at 5200, the file has changed since the
                // import, and the plan may belong to another track.
                return {"The pit strategy block of " + file.string() + " was not found where it was read; import it again."};
            }
            planned = plan;
            // NotFound tells how a read went and is no part of the strategy. A cached plan can
            // still carry the mark from a later failed read, although the block has just been
            // found.
            planned.NotFound = 0;
            return {};
        },
        written, messages, options);
}

bool WritePitStrategy(const AppState& state, TPitStrategyCaches& caches, int slot, model::Messages& messages,
                      const TWriteOptions& options) {
    const std::size_t i = Index(slot);
    const std::filesystem::path file = PitTrackFile(state, slot);
    // An empty path means the slot was never read successfully; a different one means its track
    // file or the game folder has changed since. Either way the cached plan and position do not
    // belong to this file.
    if (caches.FoundIn[i].empty() || caches.FoundIn[i] != file) {
        messages.Error(ProblemsText({"The pit strategy of slot " + std::to_string(slot) +
                                     " was not read from its track file " + file.string() + "; import it first."}));
        return false;
    }
    const bool written = WritePitStrategyFile(state.GameDir(), file, caches.PitBlockPos[i], caches.Cache[i], messages,
                                              options);
    return written;
}

} // namespace circuiteer::app
