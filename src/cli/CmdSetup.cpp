#include "app/CcSetupOperations.h"
#include "cli/CliSupport.h"
#include "io/ByteFile.h"
#include "model/Config.h"
#include "trackfile/CcSetup.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>

namespace circuiteer::cli {

namespace {

using trackfile::TCcSetup;

// The fields by the names the command takes, in the dialog's order.
struct TField {
    const char* Key;
    std::uint8_t TCcSetup::* Member;
    int Gear; // 0-5 for a gear (Member unused), -1 otherwise
};

constexpr TField kFields[] = {
    {"FrontWing", &TCcSetup::FrontWing, -1},         {"RearWing", &TCcSetup::RearWing, -1},
    {"Gear1", nullptr, 0},                            {"Gear2", nullptr, 1},
    {"Gear3", nullptr, 2},                            {"Gear4", nullptr, 3},
    {"Gear5", nullptr, 4},                            {"Gear6", nullptr, 5},
    {"Acceleration", &TCcSetup::Acceleration, -1},   {"TrackGrip", &TCcSetup::TrackGrip, -1},
    {"AirResistance", &TCcSetup::AirResistance, -1}, {"BrakeBalance", &TCcSetup::BrakeBalance, -1},
};

std::uint8_t& FieldOf(TCcSetup& setup, const TField& field) {
    return field.Gear >= 0 ? setup.Gears[static_cast<std::size_t>(field.Gear)] : setup.*field.Member;
}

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

std::string CompoundText(std::uint8_t stored) {
    const int position = trackfile::CompoundPosition(stored);
    return position < 0 ? "(none, byte " + std::to_string(stored) + ")"
                        : std::string(trackfile::kCompoundNames[static_cast<std::size_t>(position)]);
}

// Applies KEY=VALUE; a usage problem raises CLI::ValidationError.
void Apply(TCcSetup& setup, const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        throw CLI::ValidationError("KEY=VALUE", "expected KEY=VALUE, got \"" + assignment + "\"");
    }
    const std::string key = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    if (SameKey(key, "Compound")) {
        for (std::size_t i = 0; i < trackfile::kCompoundNames.size(); ++i) {
            if (SameKey(value, trackfile::kCompoundNames[i])) {
                setup.Compound = trackfile::CompoundByte(static_cast<int>(i), setup.Compound);
                return;
            }
        }
        throw CLI::ValidationError("Compound", "takes A, B, C, D or [unk], not \"" + value + "\"");
    }
    for (const TField& field : kFields) {
        if (SameKey(key, field.Key)) {
            const std::optional<std::uint8_t> number = ByteValue(value);
            if (!number) {
                throw CLI::ValidationError(field.Key, "takes a number from 0 to 255, not \"" + value + "\"");
            }
            FieldOf(setup, field) = *number;
            return;
        }
    }
    throw CLI::ValidationError("KEY", "unknown field \"" + key +
                                          "\" (FrontWing, RearWing, Gear1-Gear6, Acceleration, TrackGrip, "
                                          "AirResistance, BrakeBalance, Compound)");
}

} // namespace

void AddSetupCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("setup", "Print or change the computer cars' setup of a track file");
    auto file = std::make_shared<std::string>();
    auto assignments = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "Track file")->required()->check(NonEmpty("FILE"));
    cmd->add_option("KEY=VALUE", *assignments,
                    "Fields to change: FrontWing, RearWing, Gear1-Gear6, Acceleration, TrackGrip, "
                    "AirResistance, BrakeBalance (0-255, as shown), Compound (A, B, C, D, [unk])");
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([file, assignments, json, dryRun, &context] {
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        const std::filesystem::path path(*file);
        if (!io::FileExists(path)) {
            throw CommandRefused(ShownMessage(*file) + ": File not found");
        }
        const std::optional<app::TCcSetupEntry> read = app::ReadCcSetupFile(path, messages);
        if (!read) {
            if (messages.Errors() == 0) {
                messages.Error(*file + ": the file cannot be read as a track file");
            }
            context.ExitCode = 1;
            return;
        }
        TCcSetup setup = read->Setup;
        for (const std::string& assignment : *assignments) {
            Apply(setup, assignment);
        }
        bool ok = true;
        if (!assignments->empty()) {
            ok = app::ExportCcSetupFile(ConfiguredGameDir(context), path, setup, messages, {.DryRun = *dryRun})
                     .has_value() ||
                 (*dryRun && messages.Errors() == 0);
            if (ok && !*dryRun) {
                messages.Information(app::kCcSetupPatched);
            }
        }
        nlohmann::ordered_json out;
        out["File"] = ShownMessage(*file);
        std::string text = ShownMessage(*file) + '\n';
        for (const TField& field : kFields) {
            const int value = FieldOf(setup, field);
            out[field.Key] = value;
            text += "  " + std::string(field.Key) + ": " + std::to_string(value) + '\n';
        }
        out["Compound"] = trackfile::CompoundPosition(setup.Compound) < 0
                              ? nlohmann::ordered_json(nullptr)
                              : nlohmann::ordered_json(CompoundText(setup.Compound));
        out["CompoundByte"] = setup.Compound;
        text += "  Compound: " + CompoundText(setup.Compound) + '\n';
        if (*json) {
            std::cout << out.dump(2) << '\n';
        } else {
            std::cout << text;
        }
        context.ExitCode = ok ? 0 : 1;
    });
}

} // namespace circuiteer::cli
