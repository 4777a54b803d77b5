#include "cli/CliSupport.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "model/TrackSet.h"
#include "model/TrackSetFiles.h"
#include "season/Gp2Lap.h"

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

// What GP2Lap makes the configured game load in place of its own slot files, when there is a
// game with a gp2lap.cfg: a set's slot exported there is not what GP2Lap races. A set is shown
// without a game as well, so a game that cannot be read only leaves this out (said on stderr
// when its gp2lap.cfg is the trouble).
season::TGp2LapLoads Gp2LapOfGame(const TCliContext& context) {
    std::string gameDir = ConfiguredGameDir(context);
    if (gameDir.empty()) {
        return {};
    }
    if (gameDir.back() != '/') {
        gameDir.push_back('/');
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(io::GameDirPath(gameDir), ec)) {
        return {};
    }
    try {
        QuietMessages quiet;
        gp2exe::TGp2Offsets offsets;
        gp2exe::DetectGp2Version(gameDir, offsets, quiet);
        gp2exe::Gp2TrackFileList own; // empty entries, GP2.EXE unread, count as GP2Lap's defaults
        gp2exe::ReadGp2TrackFiles(gameDir, offsets, own);
        return season::Gp2LapLoadsOf(gameDir, own);
    } catch (const io::IoError& e) {
        std::cerr << "GP2Lap's track list was not read: " << ShownMessage(e.what()) << '\n';
        return {};
    }
}

} // namespace

void AddShowCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand("show", "Print a saved TrackSet (SET.set + SET.snf): header, sixteen "
                                           "slots, game settings");
    auto set = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("SET", *set, "The TrackSet to print: SET.set and SET.snf (a name ending in .set is "
                                 "taken as it is). Where the game (--game or config.ini) runs through GP2Lap "
                                 "and its gp2lap.cfg loads another file for a slot, that file is shown too")
        ->required()
        ->check(NonEmpty("the TrackSet name"));
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    cmd->callback([set, json, &context] {
        // As every command that reads the game's or a set's files: an interrupted change of
        // them is completed first (the configured game, whose gp2lap.cfg is read below).
        RecoverGamesOf(context, {SlotFileOf(*set)});
        model::TrackSet loaded;
        model::TGameSettings settings;
        std::uint8_t reserved = 0;
        model::LoadTrackSetFiles(SlotFileOf(*set), loaded, settings, reserved);
        const season::TGp2LapLoads gp2lap = Gp2LapOfGame(context);
        const auto elsewhere = [&gp2lap](int n) -> const std::string& {
            return gp2lap.Elsewhere.at(static_cast<std::size_t>(n - 1));
        };
        if (*json) {
            nlohmann::ordered_json doc;
            doc["Name"] = Latin1ToUtf8(loaded.Name.Str());
            doc["Description"] = Latin1ToUtf8(loaded.Description.Str());
            doc["Creator"] = Latin1ToUtf8(loaded.Creator.Str());
            auto& slots = doc["Slots"] = nlohmann::ordered_json::array();
            for (int n = 1; n <= model::kSlotCount; ++n) {
                nlohmann::ordered_json slot = SlotJson(n, loaded.Slot(n));
                if (!elsewhere(n).empty()) {
                    // The file the game loads through GP2Lap in place of its own slot file.
                    slot["Gp2LapTrackFile"] = Latin1ToUtf8(elsewhere(n));
                }
                slots.push_back(slot);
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
                const auto column = [](const std::string& text, std::size_t width) {
                    const std::string shown = Shown(text);
                    return shown + std::string(text.size() < width ? width - text.size() : 1, ' ');
                };
                std::cout << std::setw(4) << n << ' ' << column(s.Circuit.Str(), 26) << column(s.Country.Str(), 26)
                          << column(s.Adjective.Str(), 26) << std::setw(4) << int(s.Laps) << ' ' << std::setw(8)
                          << model::LengthToMeters(s.Length) << ' ' << std::setw(9) << s.TyreWear << ' '
                          << Shown(s.TrackFile.Str())
                          << (elsewhere(n).empty() ? std::string()
                                                   : " (GP2Lap loads " + Shown(elsewhere(n)) + " in the game)")
                          << '\n';
            }
            std::cout << '\n';
            PrintSettings(std::cout, settings);
        }
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
