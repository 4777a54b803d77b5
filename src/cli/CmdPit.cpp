#include "app/PitStrategyOperations.h"
#include "cli/CliSupport.h"
#include "io/ByteFile.h"
#include "model/Config.h"
#include "trackfile/PitStrategy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <memory>

namespace circuiteer::cli {

namespace {

using trackfile::TPitStrategy;

// The fields by the names the command takes, in the block's order.
constexpr std::array<const char*, trackfile::kPitFieldCount> kPitKeys = {
    "Laps",           "OneStopPercent",   "OneStopStart",     "OneStopWithin",
    "TwoStopPercent", "TwoStopStart1",    "TwoStopWithin1",   "TwoStopStart2",
    "TwoStopWithin2", "ThreeStopPercent", "ThreeStopStart1",  "ThreeStopWithin1",
    "ThreeStopStart2", "ThreeStopWithin2", "ThreeStopStart3", "ThreeStopWithin3"};

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::uint8_t> ByteValue(const std::string& text) {
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    return value <= 255 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(value)) : std::nullopt;
}

// Applies KEY=VALUE; a usage problem raises CLI::ValidationError.
void Apply(std::array<std::uint8_t, trackfile::kPitFieldCount>& fields, const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        throw CLI::ValidationError("KEY=VALUE", "expected KEY=VALUE, got \"" + assignment + "\"");
    }
    const std::string key = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    for (std::size_t i = 0; i < kPitKeys.size(); ++i) {
        if (SameKey(key, kPitKeys[i])) {
            const std::optional<std::uint8_t> number = ByteValue(value);
            if (!number) {
                throw CLI::ValidationError(kPitKeys[i], "takes a number from 0 to 255, not \"" + value + "\"");
            }
            fields[i] = *number;
            return;
        }
    }
    std::string known;
    for (const char* name : kPitKeys) {
        known += (known.empty() ? "" : ", ") + std::string(name);
    }
    throw CLI::ValidationError("KEY", "unknown field \"" + key + "\" (" + known + ")");
}

} // namespace

void AddPitCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("pit", "Print or change the computer cars' pit strategy of a track file");
    auto file = std::make_shared<std::string>();
    auto assignments = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "Track file")->required()->check(NonEmpty("FILE"));
    cmd->add_option("KEY=VALUE", *assignments,
                    "Fields to change (0-255): Laps, OneStopPercent, OneStopStart, OneStopWithin, "
                    "TwoStopPercent, TwoStopStart1/2, TwoStopWithin1/2, ThreeStopPercent, ThreeStopStart1-3, "
                    "ThreeStopWithin1-3; the three percentages must add up to exactly 100");
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([file, assignments, json, dryRun, &context] {
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        const std::filesystem::path path(*file);
        if (!io::FileExists(path)) {
            throw CommandRefused(ShownMessage(*file) + ": File not found");
        }
        TPitStrategy plan;
        std::int64_t block = 0;
        if (!app::ReadPitStrategyFile(path, plan, block, messages)) {
            if (messages.Errors() == 0) {
                messages.Error(*file + ": no computer-car pit strategy block was found in this file");
            }
            context.ExitCode = 1;
            return;
        }
        std::array<std::uint8_t, trackfile::kPitFieldCount> fields = trackfile::PitFields(plan);
        for (const std::string& assignment : *assignments) {
            Apply(fields, assignment);
        }
        trackfile::SetPitFields(plan, fields);
        bool ok = true;
        if (!assignments->empty()) {
            ok = app::WritePitStrategyFile(ConfiguredGameDir(context), path, block, plan, messages,
                                           {.DryRun = *dryRun}) ||
                 (*dryRun && messages.Errors() == 0);
        }
        nlohmann::ordered_json out;
        out["File"] = ShownMessage(*file);
        out["BlockOffset"] = block;
        std::string text = ShownMessage(*file) + '\n' + "  Block offset: " + std::to_string(block) + '\n';
        for (std::size_t i = 0; i < kPitKeys.size(); ++i) {
            out[kPitKeys[i]] = fields[i];
            text += "  " + std::string(kPitKeys[i]) + ": " + std::to_string(fields[i]) + '\n';
        }
        const bool adds = trackfile::PercentagesAllowExport(plan.OneStopPercent, plan.TwoStopPercent,
                                                            plan.ThreeStopPercent);
        out["PercentagesAddUpTo100"] = adds;
        if (*json) {
            std::cout << out.dump(2) << '\n';
        } else {
            std::cout << text;
        }
        context.ExitCode = ok && messages.Errors() == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
