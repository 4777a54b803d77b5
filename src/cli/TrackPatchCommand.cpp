/*
 * Registers a subcommand that reads one region of a track file, applies KEY=VALUE assignments and
 * prints the resulting fields. The command object supplies the texts and a factory for the region,
 * so this flow knows no field by name. When the parser runs the callback, a fresh region goes
 * through Read, Assign for each argument, Write if there were arguments, and Shown. A failed real
 * write makes a second region read the file again for printing. Problems reach the user through
 * the messages object or exceptions, and the exit code through the shared context.
 */
#include "cli/TrackPatchCommand.h"

#include "io/ByteFile.h"
#include "io/System.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace circuiteer::cli {

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Checking length and digits first means std::stoi cannot throw here. Leading zeros are accepted:
// "007" gives 7, while "256", "-1" and "" give nullopt.
std::optional<std::uint8_t> ByteValue(const std::string& text) {
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    return value <= 255 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(value)) : std::nullopt;
}

void AddTrackPatchCommand(CLI::App& app, TCliContext& context, TTrackPatchCommand command) {
    auto* cmd = app.add_subcommand(command.Name, command.Description);
    auto file = std::make_shared<std::string>();
    auto assignments = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "Track file")->required()->check(NonEmpty("FILE"));
    cmd->add_option("KEY=VALUE", *assignments, command.AssignmentsHelp);
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    AddDryRunFlag(cmd, *dryRun);
    // The callback runs after this function has returned, so the option values live in shared
    // pointers that it copies. The context is held by reference and must outlive the parse.
    cmd->callback([file, assignments, json, dryRun, &context, command] {
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        const std::filesystem::path path = io::sys::PathFromUtf8(*file);
        RecoverGamesOf(context, {path});
        if (const std::optional<std::string> problem = io::NoRegularFileProblem(path)) {
            throw CommandRefused(ShownMessage(*file) + (problem->starts_with("is ") ? " " : ": ") + *problem);
        }
        const std::unique_ptr<TrackRegion> region = command.Region();
        if (!region->Read(path, messages)) {
            // The general text is added only when Read gave no error of its own, so a failure is
            // never silent.
            if (messages.Errors() == 0) {
                messages.Error(*file + ": " + command.NotRead);
            }
            context.ExitCode = 1;
            return;
        }
        for (const std::string& assignment : *assignments) {
            const std::size_t eq = assignment.find('=');
            if (eq == std::string::npos) {
                throw CLI::ValidationError("KEY=VALUE", "expected KEY=VALUE, got \"" + assignment + "\"");
            }
            // The split is at the first '=', so "A=B=C" assigns "B=C" to "A". A bad assignment
            // throws before Write, leaving the file unpatched.
            region->Assign(assignment.substr(0, eq), assignment.substr(eq + 1));
        }
        bool ok = true;
        std::unique_ptr<TrackRegion> shown = nullptr;
        if (!assignments->empty()) {
            // Write returns false when nothing was written, which is normal for a dry run; there
            // the absence of errors decides.
            ok = region->Write(ConfiguredGameDir(context), path, messages, {.DryRun = *dryRun}) ||
                 (*dryRun && messages.Errors() == 0);
            if (ok && !*dryRun && !command.Patched.empty()) {
                messages.Information(command.Patched);
            }
            if (!ok && !*dryRun) {
                // Refused or failed: what the file holds, not what was asked for.
                shown = command.Region();
                // The second read reports to its own message object, so its errors do not add to
                // the count that sets the exit code.
                QuietMessages quiet;
                if (!shown->Read(path, quiet)) {
                    shown.reset();
                }
            }
        }
        nlohmann::ordered_json out;
        out["File"] = ShownMessage(*file);
        std::string text = ShownMessage(*file) + '\n';
        for (TShownField& field : (shown ? shown : region)->Shown()) {
            out[field.Key] = std::move(field.Value);
            if (!field.Line.empty()) {
                text += "  " + field.Line + '\n';
            }
        }
        if (*json) {
            std::cout << out.dump(2) << '\n';
        } else {
            std::cout << text;
        }
        context.ExitCode = ok && messages.Errors() == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
