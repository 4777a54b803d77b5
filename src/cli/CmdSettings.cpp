/*
 * Registers the settings subcommand, which imports a game's settings, optionally changes them from
 * KEY=VALUE arguments and exports them again. Apply turns one argument into a change of a
 * TGameSettings, with InRange and OnOff refusing bad values by throwing CLI::ValidationError. The
 * callback runs the arguments twice: first on a scratch object before the game is opened, then on
 * the imported settings. SettingsJson and PrintSettings render the result as JSON or as a table,
 * and the show command calls both for a saved TrackSet.
 */
#include "app/GameOperations.h"
#include "cli/CliSupport.h"
#include "gamestate/GameSettingsFile.h"
#include "io/Errors.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace circuiteer::cli {

namespace {

// The unknown-key and the no-assignment messages both quote this list, so it has to change
// together with the branches of Apply.
constexpr const char* kKeys =
    "AidMasks, FuelQual, FuelPrac, QuickRaceLength, MultiplayerTurns, ShowFuelLoad, AlwaysSaveRecords";

const std::string kLongQuickRaceNote =
    " (more only with the desktop program's \"Experimental long QR (max 255%)\" box, a switch "
    "of its Game Settings dialog that is not stored in the settings)";

// Whatever is neither On nor Off reads as unknown, so an unrecognised state is not reported as
// off.
std::string SwitchState(model::TSwitch state) {
    return state == model::TSwitch::On ? "on" : state == model::TSwitch::Off ? "off" : "unknown";
}

// A whole number within [low, high], as the Game Settings dialog lets it be set.
std::uint8_t InRange(const std::string& key, const std::string& value, int low, int high,
                     const std::string& note = {}) {
    std::int32_t v = 0;
    try {
        v = io::StrToInt(value);
    } catch (const io::ConversionError& e) {
        // Rethrown as a CLI11 error so that the refusal names the key, as it does for a value out
        // of range.
        throw CLI::ValidationError(key, e.what());
    }
    // The check runs on the full integer, before the cast to a byte: narrowed first, 300 would
    // wrap to 44 and pass for a percentage.
    if (v < low || v > high) {
        throw CLI::ValidationError(key, "'" + value + "' is outside " + std::to_string(low) + "-" +
                                            std::to_string(high) + note);
    }
    return static_cast<std::uint8_t>(v);
}

// The match is exact and case-sensitive: On, true and 1 are refused like any other word.
bool OnOff(const std::string& key, const std::string& value) {
    if (value == "on") {
        return true;
    }
    if (value == "off") {
        return false;
    }
    throw CLI::ValidationError(key, "'" + value + "' is neither on nor off");
}

// Splits at the first '=', so FuelQual=50 gives the key FuelQual and the value 50, and further '='
// signs stay in the value. Keys are case-sensitive. A throw can leave s half changed, for instance
// after two good masks and a bad third, so s is not to be used after one.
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
        // getline yields no empty last part: an empty value gives no parts and fails the count
        // below, while 1,2,3,4,5, with its trailing comma still counts as five.
        while (std::getline(in, part, ',')) {
            // Tested before the write, since one part too many would index past the end of the
            // array.
            if (level >= s.AidMasks.size()) {
                throw CLI::ValidationError(key, "five masks, Rookie to Ace");
            }
            // Seven aids, bit n for aid n + 1.
            s.AidMasks[level++] = InRange(key, part, model::kAidMaskRange.Low, model::kAidMaskRange.High, " (seven aids, bit n for aid n+1)");
        }
        if (level != s.AidMasks.size()) {
            throw CLI::ValidationError(key, "five masks, Rookie to Ace");
        }
        // PrintSettings reads AidFlags, not AidMasks, so the masks are decoded once all of them
        // are in place.
        model::DecodeAids(s);
    } else if (key == "FuelQual") {
        s.FuelQual = InRange(key, value, model::kFuelRange.Low, model::kFuelRange.High);
    } else if (key == "FuelPrac") {
        s.FuelPrac = InRange(key, value, model::kFuelRange.Low, model::kFuelRange.High);
    } else if (key == "QuickRaceLength") {
        // The desktop program's "Experimental long QR (max 255%)" box widens its range while the
        // dialog is open; it is not kept in the settings, so here the range is the dialog's own.
        s.QuickRaceLength = InRange(key, value, model::kQuickRaceLengthRange.Low,
                                    model::kQuickRaceLengthRange.High, kLongQuickRaceNote);
    } else if (key == "MultiplayerTurns") {
        s.MultiplayerTurns = InRange(key, value, model::kMultiplayerTurnsRange.Low, model::kMultiplayerTurnsRange.High);
    } else if (key == "ShowFuelLoad") {
        model::SetFuelLoadShown(s, OnOff(key, value));
    } else if (key == "AlwaysSaveRecords") {
        const bool on = OnOff(key, value);
        model::SetTrackRecordsAlways(s, on);
    } else {
        throw CLI::ValidationError(key, "unknown setting; the settings are " + std::string(kKeys));
    }
}

} // namespace

// The keys come out in the order they are assigned here, because ordered_json keeps insertion
// order.
nlohmann::ordered_json SettingsJson(const model::TGameSettings& s) {
    nlohmann::ordered_json doc;
    doc["AidMasks"] = s.AidMasks;
    doc["FuelLoadPatch"] = s.FuelLoadPatch;
    doc["RecordsPatchA"] = s.RecordsPatchA;
    doc["RecordsPatchB"] = s.RecordsPatchB;
    doc["FuelQual"] = s.FuelQual;
    doc["FuelPrac"] = s.FuelPrac;
    doc["QuickRaceLength"] = s.QuickRaceLength;
    doc["MultiplayerTurns"] = s.MultiplayerTurns;
    doc["ShowFuelLoad"] = SwitchState(model::FuelLoadShown(s));
    doc["AlwaysSaveRecords"] = SwitchState(model::TrackRecordsAlways(s));
    return doc;
}

void PrintSettings(std::ostream& out, const model::TGameSettings& s) {
    static const char* const kLevels[] = {"Rookie", "Amateur", "Semi-Pro", "Pro", "Ace"};
    out << "Driver aids (1-7)\n";
    for (std::size_t level = 0; level < 5; ++level) {
        // Pads the level name to ten columns: Pro gets seven spaces, Semi-Pro two.
        out << "  " << kLevels[level] << std::string(10 - std::string(kLevels[level]).size(), ' ');
        for (std::size_t aid = 0; aid < 7; ++aid) {
            // An aid that is set prints as its digit, one that is not as a dash. Mask 66 has bits
            // 1 and 6, aids 2 and 7, so its row reads -2----7.
            out << (s.AidFlags[level][aid] ? char('1' + aid) : '-');
        }
        out << "  (mask " << int(s.AidMasks[level]) << ")\n";
    }
    // The int casts matter: a byte-sized value would be streamed as a character, not as a number.
    out << "Initial fuel load   practice " << int(s.FuelPrac) << ", qualifying " << int(s.FuelQual) << '\n'
        << "Quick race length   " << int(s.QuickRaceLength) << "%\n"
        << "Multiplayer turns   " << int(s.MultiplayerTurns) << '\n'
        << "Show CCs fuel load  " << SwitchState(model::FuelLoadShown(s)) << '\n'
        << "Always save records " << SwitchState(model::TrackRecordsAlways(s)) << '\n';
}

void AddSettingsCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("settings", "Import the game settings and print them; with "
                                               "'set KEY=VALUE...', change them and export");
    // The callback runs after this function has returned, so the option values live in shared
    // pointers that it copies. context is held by reference and must outlive the parse.
    auto args = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("ARGS", *args,
                    "set KEY=VALUE...; the keys and their ranges: AidMasks=M,M,M,M,M (Rookie to "
                    "Ace, each 0-127, bit n for aid n+1; defaults 127,126,126,114,66), "
                    "FuelQual=0-100, FuelPrac=0-100, QuickRaceLength=1-100 (percent), "
                    "MultiplayerTurns=1-20, ShowFuelLoad=on|off, AlwaysSaveRecords=on|off")
        ->type_name("");
    cmd->add_flag("--json", *json, "Print one JSON document on stdout; messages go to stderr");
    AddDryRunFlag(cmd, *dryRun);
    cmd->callback([args, json, dryRun, &context] {
        if (!args->empty() && args->front() != "set") {
            throw CLI::ValidationError("settings", "'" + args->front() + "' is not an action of "
                                                   "settings; use: settings [set KEY=VALUE...]");
        }
        if (!args->empty() && args->size() < 2) {
            throw CLI::ValidationError("settings set", "no KEY=VALUE given; the keys are " +
                                                           std::string(kKeys));
        }
        // Every assignment is checked before the game is opened: a wrong one writes nothing.
        {
            model::TGameSettings scratch;
            model::SetGp2Defaults(scratch);
            // Starts at 1 to skip the word set. Assignments apply from left to right, so a key
            // given twice keeps its last value.
            for (std::size_t i = 1; i < args->size(); ++i) {
                Apply(scratch, (*args)[i]);
            }
        }
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        const TGameContext game = OpenGame(context, messages);
        model::TGameSettings settings;
        // The import works on a defined starting point: a field it does not fill keeps its
        // default.
        model::SetGp2Defaults(settings);
        gamestate::ImportGameSettings(game.GameDir, settings);
        if (!args->empty()) {
            for (std::size_t i = 1; i < args->size(); ++i) {
                Apply(settings, (*args)[i]);
            }
            const bool written = app::ExportGameSettings(game.GameDir, settings, messages, {}, {*dryRun});
            // Nothing written counts as success just for a dry run without errors; otherwise the
            // exit code is 1. Both ways the printing below is skipped.
            if (!written) {
                // A dry run has shown its plan; the table would show values not in the game.
                context.ExitCode = *dryRun && messages.Errors() == 0 ? 0 : 1;
                return;
            }
        }
        if (*json) {
            std::cout << SettingsJson(settings).dump(2) << '\n';
        } else {
            PrintSettings(std::cout, settings);
        }
        context.ExitCode = messages.Errors() == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
