#include "app/GameOperations.h"
#include "cli/CliSupport.h"
#include "gamestate/GameSettingsFile.h"
#include "io/Errors.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace circuiteer::cli {

namespace {

std::string SwitchState(std::uint8_t b, std::uint8_t on, std::uint8_t off) {
    return b == on ? "on" : b == off ? "off" : "unknown";
}

std::uint8_t Byte(const std::string& key, const std::string& value) {
    std::int32_t v = 0;
    try {
        v = io::StrToInt(value);
    } catch (const io::ConversionError& e) {
        throw CLI::ValidationError(key, e.what());
    }
    if (v < 0 || v > 255) {
        throw CLI::ValidationError(key, "'" + value + "' is not a byte value (0-255)");
    }
    return static_cast<std::uint8_t>(v);
}

bool OnOff(const std::string& key, const std::string& value) {
    if (value == "on") {
        return true;
    }
    if (value == "off") {
        return false;
    }
    throw CLI::ValidationError(key, "'" + value + "' is neither on nor off");
}

void Apply(model::TGameSettings& s, const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        throw CLI::ValidationError(assignment, "expected KEY=VALUE");
    }
    const std::string key = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    if (key == "AidMasks") {
        std::istringstream in(value);
        std::string part;
        std::size_t level = 0;
        while (std::getline(in, part, ',')) {
            if (level >= s.AidMasks.size()) {
                throw CLI::ValidationError(key, "five masks, Rookie to Ace");
            }
            s.AidMasks[level++] = Byte(key, part);
        }
        if (level != s.AidMasks.size()) {
            throw CLI::ValidationError(key, "five masks, Rookie to Ace");
        }
        model::DecodeAids(s);
    } else if (key == "FuelQual") {
        s.FuelQual = Byte(key, value);
    } else if (key == "FuelPrac") {
        s.FuelPrac = Byte(key, value);
    } else if (key == "QuickRaceLength") {
        s.QuickRaceLength = Byte(key, value);
    } else if (key == "MultiplayerTurns") {
        s.MultiplayerTurns = Byte(key, value);
    } else if (key == "ShowFuelLoad") {
        s.FuelLoadPatch = OnOff(key, value) ? 0xEB : 0x74;
    } else if (key == "AlwaysSaveRecords") {
        const bool on = OnOff(key, value);
        s.RecordsPatchA = on ? std::array<std::uint8_t, 2>{0x90, 0x90} : std::array<std::uint8_t, 2>{0x72, 0x38};
        s.RecordsPatchB = on ? std::array<std::uint8_t, 2>{0x90, 0x90} : std::array<std::uint8_t, 2>{0x72, 0x5C};
    } else {
        throw CLI::ValidationError(key, "unknown setting");
    }
}

void Print(const model::TGameSettings& s, bool json) {
    const std::string fuelLoad = SwitchState(s.FuelLoadPatch, 0xEB, 0x74);
    const std::string records = SwitchState(s.RecordsPatchA[0], 0x90, 0x72);
    if (json) {
        nlohmann::ordered_json doc;
        doc["AidMasks"] = s.AidMasks;
        doc["FuelLoadPatch"] = s.FuelLoadPatch;
        doc["RecordsPatchA"] = s.RecordsPatchA;
        doc["RecordsPatchB"] = s.RecordsPatchB;
        doc["FuelQual"] = s.FuelQual;
        doc["FuelPrac"] = s.FuelPrac;
        doc["QuickRaceLength"] = s.QuickRaceLength;
        doc["MultiplayerTurns"] = s.MultiplayerTurns;
        doc["ShowFuelLoad"] = fuelLoad;
        doc["AlwaysSaveRecords"] = records;
        std::cout << doc.dump(2) << '\n';
        return;
    }
    static const char* const kLevels[] = {"Rookie", "Amateur", "Semi-Pro", "Pro", "Ace"};
    std::cout << "Driver aids (1-7)\n";
    for (std::size_t level = 0; level < 5; ++level) {
        std::cout << "  " << kLevels[level] << std::string(10 - std::string(kLevels[level]).size(), ' ');
        for (std::size_t aid = 0; aid < 7; ++aid) {
            std::cout << (s.AidFlags[level][aid] ? char('1' + aid) : '-');
        }
        std::cout << "  (mask " << int(s.AidMasks[level]) << ")\n";
    }
    std::cout << "Initial fuel load   practice " << int(s.FuelPrac) << ", qualifying " << int(s.FuelQual) << '\n'
              << "Quick race length   " << int(s.QuickRaceLength) << "%\n"
              << "Multiplayer turns   " << int(s.MultiplayerTurns) << '\n'
              << "Show CCs fuel load  " << fuelLoad << '\n'
              << "Always save records " << records << '\n';
}

} // namespace

void AddSettingsCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("settings", "Import the game settings and print them; with "
                                               "'set KEY=VALUE...', change them and export");
    auto args = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("ARGS", *args, "set AidMasks=127,126,126,114,66 FuelQual=7 FuelPrac=12 "
                                   "QuickRaceLength=30 MultiplayerTurns=2 ShowFuelLoad=on|off "
                                   "AlwaysSaveRecords=on|off");
    cmd->add_flag("--json", *json, "Print one JSON document");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([args, json, dryRun, &context] {
        if (!args->empty() && (args->front() != "set" || args->size() < 2)) {
            throw CLI::ValidationError("settings", "use: settings [set KEY=VALUE...]");
        }
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        const GameContext game = OpenGame(context, messages);
        model::TGameSettings settings;
        model::SetGp2Defaults(settings);
        gamestate::ImportGameSettings(game.GameDir, settings);
        if (!args->empty()) {
            for (std::size_t i = 1; i < args->size(); ++i) {
                Apply(settings, (*args)[i]);
            }
            const bool written = app::ExportGameSettings(game.GameDir, settings, messages, {}, {*dryRun});
            if (!written) {
                // A dry run has shown its plan; the table would show values not in the game.
                context.ExitCode = *dryRun && messages.Errors() == 0 ? 0 : 1;
                return;
            }
        }
        Print(settings, *json);
        context.ExitCode = messages.Errors() == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
