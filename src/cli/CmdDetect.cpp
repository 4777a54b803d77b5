#include "cli/CliSupport.h"

#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>

namespace circuiteer::cli {

void AddDetectCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "detect", "Recognise GP2.EXE: its size, the five offsets and the sixteen track file names");
    auto json = std::make_shared<bool>(false);
    cmd->add_flag("--json", *json, "Print one JSON document on stdout; messages go to stderr");
    cmd->callback([json, &context] {
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        const TGameContext game = OpenGame(context, messages);
        gp2exe::Gp2TrackFileList trackFiles;
        if (game.Detect.Opened) {
            gp2exe::ReadGp2TrackFiles(game.GameDir, game.Offsets, trackFiles);
        }
        const gp2exe::TGp2Offsets& o = game.Offsets;
        if (*json) {
            nlohmann::ordered_json doc;
            // A host path is the host's own text; the track file names are game text.
            doc["GameDir"] = game.GameDir;
            doc["Found"] = game.Detect.Opened;
            doc["Size"] = game.Detect.Size;
            doc["Recognised"] = game.Detect.Recognised;
            doc["NamesOffset"] = o.NamesOffset;
            doc["LapsOffset"] = o.LapsOffset;
            doc["LengthsOffset"] = o.LengthsOffset;
            doc["YearOffset"] = o.YearOffset;
            doc["TrackFilesOffset"] = o.TrackFilesOffset;
            doc["TyreWearOffset"] = gp2exe::kTyreWearOffset;
            auto& list = doc["TrackFiles"] = nlohmann::ordered_json::array();
            for (std::size_t i = 0; i < trackFiles.size(); ++i) {
                list.push_back({{"Slot", i + 1}, {"TrackFile", Latin1ToUtf8(trackFiles[i])}});
            }
            // A host path that is no UTF-8 shows its stray bytes as U+FFFD.
            std::cout << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else if (game.Detect.Opened) {
            std::cout << "GP2.EXE          " << game.GameDir << "GP2.EXE\n"
                      << "Size             " << game.Detect.Size
                      << (game.Detect.Recognised ? " (known build)" : " (unknown build)") << '\n'
                      << "NamesOffset      " << o.NamesOffset << '\n'
                      << "LapsOffset       " << o.LapsOffset << '\n'
                      << "LengthsOffset    " << o.LengthsOffset << '\n'
                      << "YearOffset       " << o.YearOffset << '\n'
                      << "TrackFilesOffset " << o.TrackFilesOffset << '\n'
                      << "Track files\n";
            for (std::size_t i = 0; i < trackFiles.size(); ++i) {
                std::cout << std::setw(4) << i + 1 << "  "
                          << (trackFiles[i].empty() ? "(not read)" : Shown(trackFiles[i])) << '\n';
            }
        }
        if (game.Detect.Opened && !game.Detect.Recognised) {
            std::cerr << "GP2.EXE of " << game.Detect.Size
                      << " bytes is no known build; its offsets are not set\n";
        }
        context.ExitCode = (game.Detect.Opened && game.Detect.Recognised) ? 0 : 1;
    });
}

} // namespace circuiteer::cli
