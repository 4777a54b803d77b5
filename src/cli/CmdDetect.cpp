#include "app/MainOperations.h"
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
        // "GP2.EXE not found!" is said here, before anything else, and given in the JSON.
        QuietMessages quiet;
        const TGameContext game = OpenGame(context, quiet);
        const std::string exePath = game.GameDir + gp2exe::kGp2ExeName;
        // Why nothing more is shown: a GP2.EXE that is missing or of no known build has no
        // offsets and no track file list, so no table of them (zeros) is printed.
        std::string reason;
        if (!game.Detect.Opened) {
            reason = gp2exe::kGp2NotFound + model::kLineBreak + "There is no readable GP2.EXE in " + game.GameDir;
        } else if (!game.Detect.Recognised) {
            reason = app::UnknownGp2ExeReason(exePath, game.Detect.Size);
        }
        if (!reason.empty()) {
            messages.Error(reason);
        }
        gp2exe::Gp2TrackFileList trackFiles;
        if (game.Detect.Recognised) {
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
            if (!reason.empty()) {
                std::string line = reason;
                for (std::size_t at = line.find(model::kLineBreak); at != std::string::npos;
                     at = line.find(model::kLineBreak, at)) {
                    line.replace(at, 2, "\n");
                }
                doc["Reason"] = line;
            } else {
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
            }
            // A host path that is no UTF-8 shows its stray bytes as U+FFFD.
            std::cout << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else if (game.Detect.Opened) {
            std::cout << "GP2.EXE          " << exePath << '\n'
                      << "Size             " << game.Detect.Size
                      << (game.Detect.Recognised ? " (known build)" : " (unknown build)") << '\n';
            if (game.Detect.Recognised) {
                std::cout << "NamesOffset      " << o.NamesOffset << '\n'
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
        }
        context.ExitCode = reason.empty() ? 0 : 1;
    });
}

} // namespace circuiteer::cli
