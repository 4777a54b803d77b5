/*
 * Registers the show subcommand, which loads a saved TrackSet with its game settings and prints it
 * as JSON or as a table. It works on the saved files alone and opens no game. SlotJson builds the
 * JSON of one slot, while the table is laid out inside the callback. Both forms leave the settings
 * part to SettingsJson and PrintSettings.
 */
#include "cli/CliSupport.h"
#include "model/TrackSet.h"
#include "model/TrackSetFiles.h"

#include <iomanip>
#include <iostream>

namespace circuiteer::cli {

namespace {

// The names are converted to UTF-8 because dump throws on a string that is not valid UTF-8. Length
// is given as stored, next to its value in metres.
nlohmann::ordered_json SlotJson(int n, const model::TTrackSlot& s) {
    nlohmann::ordered_json slot;
    slot["Slot"] = n;
    slot["Circuit"] = Latin1ToUtf8(s.Circuit.Str());
    slot["Country"] = Latin1ToUtf8(s.Country.Str());
    slot["CountryCopy"] = Latin1ToUtf8(s.CountryCopy.Str());
    slot["Adjective"] = Latin1ToUtf8(s.Adjective.Str());
    slot["Laps"] = s.Laps;
    slot["Length"] = s.Length;
    slot["LengthMeters"] = model::LengthToMeters(s.Length);
    slot["TyreWear"] = s.TyreWear;
    slot["TrackFile"] = Latin1ToUtf8(s.TrackFile.Str());
    slot["BigImage"] = Latin1ToUtf8(s.BigImage.Str());
    slot["BigImageChecked"] = s.BigImageChecked;
    slot["FramedImage"] = Latin1ToUtf8(s.FramedImage.Str());
    slot["FramedImageChecked"] = s.FramedImageChecked;
    return slot;
}

} // namespace

void AddShowCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("show", "Print a saved TrackSet (SET.set + SET.snf): header, sixteen "
                                           "slots, game settings");
    auto set = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("SET", *set, "The TrackSet to print: SET.set and SET.snf (a name ending in .set is "
                                 "taken as it is)")
        ->required()
        ->check(NonEmpty("the TrackSet name"));
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    cmd->callback([set, json, &context] {
        model::TrackSet loaded;
        model::TGameSettings settings;
        std::uint8_t reserved = 0;
        // Fills all three objects before anything is printed. No exception is caught here, so a
        // load that throws leaves stdout empty and does not reach the exit code below.
        model::LoadTrackSetFiles(SlotFileOf(*set), loaded, settings, reserved);
        if (*json) {
            nlohmann::ordered_json doc;
            doc["Name"] = Latin1ToUtf8(loaded.Name.Str());
            doc["Description"] = Latin1ToUtf8(loaded.Description.Str());
            doc["Creator"] = Latin1ToUtf8(loaded.Creator.Str());
            // slots refers into doc. ordered_json keeps its members in a vector, so adding another
            // key to doc may move them and leave the reference dangling; the slots are therefore
            // filled before GameSettings is added.
            auto& slots = doc["Slots"] = nlohmann::ordered_json::array();
            // Slots are numbered from 1 up to and including kSlotCount.
            for (int n = 1; n <= model::kSlotCount; ++n) {
                slots.push_back(SlotJson(n, loaded.Slot(n)));
            }
            doc["GameSettings"] = SettingsJson(settings);
            doc["HeaderReserved"] = reserved;
            std::cout << doc.dump(2) << '\n';
        } else {
            std::cout << "Name         " << Shown(loaded.Name.Str()) << '\n'
                      << "Description  " << Shown(loaded.Description.Str()) << '\n'
                      << "Creator      " << Shown(loaded.Creator.Str()) << "\n\n"
                      << "Slot Circuit                   Country                   Adjective             "
                         "    Laps Length m Tyre wear Track file\n";
            for (int n = 1; n <= model::kSlotCount; ++n) {
                const model::TTrackSlot& s = loaded.Slot(n);
                // The padding counts the bytes of the original text, not of the shown one, whose
                // length may differ after conversion. A six-letter name in a width of 26 gets 20
                // spaces, and a text of 26 bytes or more still gets one, so columns do not run
                // together.
                const auto column = [](const std::string& text, std::size_t width) {
                    const std::string shown = Shown(text);
                    return shown + std::string(text.size() < width ? width - text.size() : 1, ' ');
                };
                // setw holds for the next output only, so it is repeated before each number. Laps
                // is cast so that it cannot print as a character.
                std::cout << std::setw(4) << n << ' ' << column(s.Circuit.Str(), 26) << column(s.Country.Str(), 26)
                          << column(s.Adjective.Str(), 26) << std::setw(4) << int(s.Laps) << ' ' << std::setw(8)
                          << model::LengthToMeters(s.Length) << ' ' << std::setw(9) << s.TyreWear << ' '
                          << Shown(s.TrackFile.Str()) << '\n';
            }
            std::cout << '\n';
            PrintSettings(std::cout, settings);
        }
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
