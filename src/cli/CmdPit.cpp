/*
 * Adds the `pit` subcommand, which prints or changes the sixteen one-byte fields of a track file's
 * pit strategy block. AddPitCommand gives AddTrackPatchCommand the wording and a factory, and
 * PitRegion supplies the steps: Read fills the plan, Assign takes one key and value, Write changes
 * the file and Shown lists the result. The values stand both in a plan structure and in a flat
 * array indexed like the key names, and the two must be kept in step. Assignments are also
 * remembered on their own, because Write applies them to the plan it is handed, not to the one
 * from Read.
 */
#include "app/PitStrategyOperations.h"
#include "cli/CliSupport.h"
#include "cli/TrackPatchCommand.h"
#include "trackfile/PitStrategy.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace circuiteer::cli {

namespace {

using trackfile::TPitStrategy;

// The fields by the names the command takes, in the block's order.
constexpr std::array<const char*, trackfile::kPitFieldCount> kPitKeys = {
    "Laps",           "OneStopPercent",   "OneStopStart",     "OneStopWithin",
    "TwoStopPercent", "TwoStopStart1",    "TwoStopWithin1",   "TwoStopStart2",
    "TwoStopWithin2", "ThreeStopPercent", "ThreeStopStart1",  "ThreeStopWithin1",
    "ThreeStopStart2", "ThreeStopWithin2", "ThreeStopStart3", "ThreeStopWithin3"};

// The computer cars' pit strategy block of a track file, at the place the scan finds it.
class PitRegion : public TrackRegion {
public:
    bool Read(const std::filesystem::path& file, model::Messages& messages) override {
        if (!app::ReadPitStrategyFile(file, plan_, block_, messages)) {
            return false;
        }
        fields_ = trackfile::PitFields(plan_);
        return true;
    }

    // Finds the key's index in kPitKeys and uses the same index in fields_: TwoStopPercent with 40
    // sets fields_[4] to 40 and appends the pair (4, 40) to assigned_. A bad number or an unknown
    // key throws before anything is changed.
    void Assign(const std::string& key, const std::string& value) override {
        for (std::size_t i = 0; i < kPitKeys.size(); ++i) {
            if (SameKey(key, kPitKeys[i])) {
                const std::optional<std::uint8_t> number = ByteValue(value);
                if (!number) {
                    throw CLI::ValidationError(kPitKeys[i], "takes a number from 0 to 255, not \"" + value + "\"");
                }
                fields_[i] = *number;
                // Shown takes the percentages from plan_ and the rest from fields_, so the plan
                // has to follow the array at once.
                trackfile::SetPitFields(plan_, fields_);
                assigned_.emplace_back(i, *number);
                return;
            }
        }
        std::string known;
        for (const char* name : kPitKeys) {
            known += (known.empty() ? "" : ", ") + std::string(name);
        }
        throw CLI::ValidationError("KEY", "unknown field \"" + key + "\" (" + known + ")");
    }

    bool Write(const std::string& gameDir, const std::filesystem::path& file, model::Messages& messages,
               const app::TWriteOptions& options) override {
        // The fields named are set in the plan as the file holds it once the game's lock is
        // held; the others keep what is there then.
        trackfile::TPitStrategy written;
        const bool wrote = app::ChangePitStrategyFile(
            gameDir, file,
            [this](std::int64_t block, TPitStrategy& plan) -> std::vector<std::string> {
                auto fields = trackfile::PitFields(plan);
                // Pairs are applied in the order they were given, so a field named twice ends up
                // with its last value.
                for (const auto& [index, value] : assigned_) {
                    fields[index] = value;
                }
                trackfile::SetPitFields(plan, fields);
                block_ = block;
                return {};
            },
            written, messages, options);
        // Without a write, plan_ and fields_ keep what Read and Assign left in them, and that is
        // what Shown then reports.
        if (wrote) {
            plan_ = written;
            fields_ = trackfile::PitFields(plan_);
        }
        return wrote;
    }

    std::vector<TShownField> Shown() const override {
        std::vector<TShownField> shown;
        shown.push_back({"BlockOffset", block_, "Block offset: " + std::to_string(block_)});
        for (std::size_t i = 0; i < kPitKeys.size(); ++i) {
            shown.push_back({kPitKeys[i], fields_[i], std::string(kPitKeys[i]) + ": " + std::to_string(fields_[i])});
        }
        shown.push_back({"PercentagesAddUpTo100",
                         trackfile::PercentagesAllowExport(plan_.OneStopPercent, plan_.TwoStopPercent,
                                                           plan_.ThreeStopPercent),
                         ""});
        return shown;
    }

private:
    TPitStrategy plan_;
    std::int64_t block_ = 0;
    std::array<std::uint8_t, trackfile::kPitFieldCount> fields_{};
    // Index into kPitKeys and new value of each accepted assignment, in the order given.
    std::vector<std::pair<std::size_t, std::uint8_t>> assigned_;
};

} // namespace

void AddPitCommand(CLI::App& app, TCliContext& context) {
    AddTrackPatchCommand(app, context,
                         {"pit", "Print or change the computer cars' pit strategy of a track file",
                          "Fields to change (0-255): Laps, OneStopPercent, OneStopStart, OneStopWithin, "
                          "TwoStopPercent, TwoStopStart1/2, TwoStopWithin1/2, ThreeStopPercent, ThreeStopStart1-3, "
                          "ThreeStopWithin1-3; the three percentages must add up to exactly 100",
                          "no computer-car pit strategy block was found in this file", "",
                          [] { return std::make_unique<PitRegion>(); }});
}

} // namespace circuiteer::cli
