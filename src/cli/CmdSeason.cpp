/*
 * Registers the season command and its subcommands, which build, install, list, apply and remove
 * season packs and write a calendar page. Each Add function declares its options and a callback
 * that owns their values through shared pointers, because it runs after the function has returned.
 * The callbacks are independent of each other: they load the game's state from the shared context
 * where they need it, hand the work to the app and season code, and turn the outcome into text or
 * JSON. Trouble with the configured game stops a switch, but listing and installing carry on with
 * a note on stderr when the season check cannot be made.
 */
#include "app/AppState.h"
#include "app/MainOperations.h"
#include "app/SeasonOperations.h"
#include "cli/CliSupport.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "model/TrackSetFiles.h"
#include "season/Calendar.h"
#include "season/Fingerprint.h"
#include "season/Library.h"
#include "season/Pack.h"

#include <iostream>

namespace circuiteer::cli {

namespace {

void AddPack(CLI::App& season, TCliContext& context) {
    auto* cmd = season.add_subcommand("pack", "Write a season pack (a .gp2season zip) of a TrackSet: the set, "
                                              "the tracks it names that are not the game's own, and their JAMs");
    auto set = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("SET", *set, "The TrackSet: SET.set and SET.snf (a name ending in .set is taken as it is)")
        ->required()
        ->check(NonEmpty("the TrackSet name"));
    cmd->add_option("OUT", *out, "The pack to write (OUT.gp2season)")->required()->check(NonEmpty("the pack name"));
    cmd->callback([set, out, &context] {
        PrintMessages messages(context.Yes);
        // The slot file is worked out once, so recovery and packing refer to the same path.
        const std::filesystem::path slotFile = SlotFileOf(*set);
        // Recovery comes before the game's state is loaded, so the pack is made from what the
        // folder holds afterwards.
        RecoverGamesOf(context, {slotFile, *out});
        const app::AppState state = GameState(context, messages);
        std::cout << app::MakeSeasonPack(state, slotFile, *out) << '\n';
        context.ExitCode = 0;
    });
}

void AddInstall(CLI::App& season, TCliContext& context) {
    auto* cmd = season.add_subcommand("install", "Check a season pack and install it into the season library");
    auto pack = std::make_shared<std::string>();
    auto yes = std::make_shared<bool>(false);
    cmd->add_option("PACK", *pack, "The season pack (.gp2season)")->required()->check(NonEmpty("the pack name"));
    cmd->add_flag("--yes", *yes, "Answer Yes when a season of that name is already installed (replace it)");
    cmd->callback([pack, yes, &context] {
        // Yes can come from the shared context or from this command's own flag; either is enough.
        PrintMessages messages(context.Yes || *yes);
        // Read first because the contents decide whether the player's game is needed at all.
        const season::TPackContents contents = season::ReadPackFile(*pack);
        // Slots that take the game's own tracks are filled from the player's game.
        std::optional<season::TGameTracks> tracks;
        const std::string gameDir = ConfiguredGameDir(context);
        // The tracks are read only if the pack needs them and a game folder is configured.
        // Otherwise the optional stays empty and InstallPack receives a null pointer.
        if (season::NeedsGame(contents) && !gameDir.empty()) {
            RecoverGamesOf(context, {});
            tracks = season::ReadGameTracks(io::GameFolder(gameDir));
        }
        // The pointer refers into the local optional, which lives until the callback ends and so
        // outlasts the call.
        const season::TInstallResult result =
            season::InstallPack(contents, *pack, tracks ? &*tracks : nullptr, messages);
        if (!result.Installed) {
            context.ExitCode = 1;
            return;
        }
        std::cout << "Season \"" << result.Name << "\" " << (result.Replaced ? "replaced" : "installed") << " in "
                  << result.Folder.string() << '\n';
        // Checked against the game it is installed for, with the plan a switch would commit.
        if (!gameDir.empty()) {
            // The season is already installed at this point. A refusal and an exception are
            // therefore brought to the same text and shown as a note, and the exit code stays 0.
            std::optional<std::string> refusal;
            try {
                refusal = app::SwitchRefusal(GameState(context, messages), result.Folder);
            } catch (const std::exception& e) {
                refusal = e.what();
            }
            if (refusal) {
                std::cerr << ShownLines("The game in " + gameDir + " cannot switch to it as it stands:\n" + *refusal)
                          << '\n';
            }
        }
        context.ExitCode = 0;
    });
}

void AddList(CLI::App& season, TCliContext& context) {
    auto* cmd = season.add_subcommand("list", "List the seasons installed in the season library");
    auto json = std::make_shared<bool>(false);
    cmd->add_flag("--json", *json, "Print one JSON document on stdout: a list of seasons");
    cmd->callback([json, &context] {
        const std::vector<season::TInstalledSeason> seasons = season::ListSeasons();
        // With a game, each season's check against it, as the Seasons window shows it.
        std::optional<app::AppState> state;
        if (!ConfiguredGameDir(context).empty()) {
            PrintMessages messages(false);
            messages.InformationToStderr(true); // stdout holds the list alone
            try {
                state = GameState(context, messages);
            } catch (const std::exception& e) {
                std::cerr << ShownMessage(e.what()) << " (the seasons are listed without their check)\n";
                state.reset();
            }
        }
        // The season the game runs now, by its fingerprint, as the Seasons window marks it.
        std::string gameCode;
        if (state) {
            try {
                // Taken from what is installed in the game folder, not from the library. A failure
                // leaves the code empty, and no season is marked as running.
                gameCode = season::Fingerprint(season::ReadInstalledSeason(state->GameDir())).Code;
            } catch (const std::exception&) {
                gameCode.clear(); // cannot be told
            }
        }
        // The empty code is ruled out first; without that test a season with an empty fingerprint
        // would match a game whose fingerprint is unknown.
        const auto running = [&gameCode](const season::TInstalledSeason& s) {
            return !gameCode.empty() && s.Fingerprint == gameCode;
        };
        // Gives nothing when there is no game to check against or the season already has a problem
        // of its own. A read error becomes the text for that one season, so the others are still
        // listed.
        const auto verdict = [&state](const season::TInstalledSeason& s) -> std::optional<std::string> {
            if (!state || !s.Problem.empty()) {
                return std::nullopt;
            }
            try {
                return app::VerdictText(app::CheckSeasonFolder(*state, s.Folder));
            } catch (const io::IoError& e) {
                return std::string("cannot be read: ") + e.what();
            }
        };
        // JSON is tested before the empty list, so with no season installed the output is [] and
        // not the sentence meant for people.
        if (*json) {
            nlohmann::ordered_json doc = nlohmann::ordered_json::array();
            for (const season::TInstalledSeason& s : seasons) {
                nlohmann::ordered_json entry;
                entry["name"] = s.Name;
                entry["folder"] = s.Folder.string();
                entry["description"] = s.Description;
                entry["creator"] = s.Creator;
                entry["circuits"] = s.Circuits;
                entry["fingerprint"] = s.Fingerprint;
                const std::optional<std::string> check = verdict(s);
                // The key is present for each season and is null when there was no check, whereas
                // "problem" below appears only when there is one.
                entry["check"] = check ? nlohmann::ordered_json(ShownMessage(*check)) : nlohmann::ordered_json();
                entry["running"] = running(s);
                if (!s.Problem.empty()) {
                    entry["problem"] = s.Problem;
                }
                doc.push_back(std::move(entry));
            }
            std::cout << doc.dump(2) << '\n';
        } else if (seasons.empty()) {
            std::cout << "No season is installed in " << season::SeasonsDir().string() << '\n';
        } else {
            for (const season::TInstalledSeason& s : seasons) {
                std::cout << s.Name << (s.Creator.empty() ? "" : " (by " + s.Creator + ")") << "  "
                          << s.Folder.string() << '\n';
                if (!s.Description.empty()) {
                    std::cout << "    " << s.Description << '\n';
                }
                // The verdict reads the season's folder, so it is asked for once and its text kept
                // for printing.
                if (const std::optional<std::string> check = verdict(s)) {
                    std::cout << "    season check: " << ShownMessage(*check) << '\n';
                }
                if (running(s)) {
                    std::cout << "    the game runs this season now\n";
                }
                if (!s.Problem.empty()) {
                    std::cout << "    " << ShownMessage(s.Problem) << '\n';
                }
            }
        }
        context.ExitCode = 0;
    });
}

void AddSwitch(CLI::App& season, TCliContext& context) {
    auto* cmd = season.add_subcommand("switch", "Switch the game to an installed season: the season check, then "
                                                "Export All with the JAM files the season brings, as one change");
    auto name = std::make_shared<std::string>();
    auto force = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    cmd->add_option("NAME", *name, "The season's name, as 'season list' shows it")
        ->required()
        ->check(NonEmpty("the season's name"));
    cmd->add_flag("--force", *force,
                  "Go on when the season check warns or a JAM of the game is replaced (never past an error)");
    AddDryRunFlag(cmd, *dryRun);
    const std::shared_ptr<app::TGp2LapAnswer> gp2lap = AddGp2LapFlags(cmd);
    cmd->callback([name, force, dryRun, gp2lap, &context] {
        PrintMessages messages(context.Yes);
        const std::vector<season::TInstalledSeason> seasons = season::ListSeasons();
        // Points into `seasons`, which must stay unchanged while it is used.
        const season::TInstalledSeason* chosen = nullptr;
        for (const season::TInstalledSeason& s : seasons) {
            // The name has to match exactly, including upper and lower case. The loop does not
            // stop at a match, so of two equal names the later one would be chosen.
            if (s.Name == *name) {
                chosen = &s;
            }
        }
        if (chosen == nullptr) {
            // Collects the names for the message in the form "A", "B"; the comma is put in front
            // of each name but the first. If the text stays empty, the message suggests installing
            // a pack instead.
            std::string known;
            for (const season::TInstalledSeason& s : seasons) {
                known += (known.empty() ? "" : ", ") + ("\"" + s.Name + "\"");
            }
            throw CommandRefused("No season \"" + *name + "\" is installed in " + season::SeasonsDir().string() +
                                 (known.empty() ? std::string("; install one with 'season install PACK'.")
                                                : "; the installed seasons are: " + known + "."));
        }
        // Tested before the game is loaded, so a season with a known problem is refused without
        // touching the game's state.
        if (!chosen->Problem.empty()) {
            throw CommandRefused("The season \"" + chosen->Name + "\" cannot be switched to: " + chosen->Problem);
        }
        app::AppState state = GameState(context, messages);
        // The flags are read here, at run time, because they have their values only after parsing.
        // Without --force a warning is answered with a refusal, which comes back in the result and
        // leads to the hint below.
        app::TWriteOptions options;
        options.DryRun = *dryRun;
        options.Warnings = *force ? app::TWarningAnswer::Accept : app::TWarningAnswer::Refuse;
        options.Gp2Lap = *gp2lap;
        const app::TExportResult result = app::SwitchToSeason(state, chosen->Folder, messages, {}, options);
        if (result.RefusedForWarnings) {
            std::cerr << "Run with --force to switch anyway.\n";
        }
        SayGp2LapFlags(result);
        if (result.Written) {
            std::cout << "The game in " << state.GameDir() << " now runs the season \"" << chosen->Name << "\"\n";
        }
        // Success needs two things: no error reported, and either a written change or a dry run. A
        // switch refused for its warnings thus gives 1, and so does a dry run that met an error.
        context.ExitCode = messages.Errors() == 0 && (result.Written || *dryRun) ? 0 : 1;
    });
}

// Takes the context to match its siblings but leaves it unnamed, since removing a season needs
// nothing from the game.
void AddRemove(CLI::App& season, TCliContext&) {
    auto* cmd = season.add_subcommand("remove", "Remove an installed season from the season library (the game is "
                                                "not touched)");
    auto name = std::make_shared<std::string>();
    cmd->add_option("NAME", *name, "The season's name, as 'season list' shows it")
        ->required()
        ->check(NonEmpty("the season's name"));
    cmd->callback([name] {
        // The line below is printed after the removal has returned, so an exception leaves no
        // false report of success.
        const std::filesystem::path folder = season::RemoveSeason(*name);
        std::cout << "Season \"" << *name << "\" removed from the season library (" << folder.string()
                  << "); the game is not touched\n";
    });
}

void AddCalendar(CLI::App& season, TCliContext& context) {
    auto* cmd = season.add_subcommand(
        "calendar", "Write the season's calendar: one self-contained HTML page (inline maps and style, no script, "
                    "nothing loaded from elsewhere) with each race's round, map, circuit, country, laps, lap length, "
                    "race distance and track author, and the season's name, creator, description and fingerprint");
    auto set = std::make_shared<std::string>();
    auto html = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("SET", *set, "The TrackSet: SET.set and SET.snf (default: the season installed in the game)")
        ->check(NonEmpty("the TrackSet name"));
    cmd->add_option("--html", *html, "The page to write (.html is added to a name without an extension)")
        ->required()
        ->type_name("OUT")
        ->check(NonEmpty("the page's file name"));
    cmd->add_flag("--json", *json, "Print one JSON document on stdout: the file written, its slots and the slots "
                                   "without a map");
    cmd->callback([set, html, json, &context] {
        PrintMessages messages(context.Yes);
        messages.InformationToStderr(*json);
        // The extension is settled first, so that recovery, writing and the report all use the
        // same path.
        const std::filesystem::path out = season::CalendarFileName(*html);
        // The output is always among the paths to recover; the set's file joins it only when a set
        // was named.
        std::vector<std::filesystem::path> paths{out};
        if (!set->empty()) {
            paths.push_back(SlotFileOf(*set));
        }
        RecoverGamesOf(context, paths);
        app::AppState state = GameState(context, messages);
        // Records where the set came from, so the page can be built for a named TrackSet or for
        // the season installed in the game.
        season::CalendarOf of = season::CalendarOf::TrackSet;
        // An empty name stands for an argument that was not given. The set is then imported from
        // the game into `state`; otherwise it is loaded from the set's files into the same object,
        // and the code after the branches need not know which.
        if (set->empty()) {
            // As `check` reads it: the season the game runs now.
            QuietMessages quiet;
            app::ImportAll(state, quiet);
            of = season::CalendarOf::InstalledSeason;
        } else {
            // The loader wants somewhere to put this value; it is not used afterwards.
            std::uint8_t reserved = 0;
            model::LoadTrackSetFiles(SlotFileOf(*set), state.Set, state.GameSettings, reserved);
        }
        // The page is built in full before the file is written, so an exception while building it
        // leaves the output as it was.
        const season::TCalendarPage page =
            season::SeasonCalendar(state.GameDir(), state.Gp2TrackFiles, state.Set, state.GameSettings, of);
        season::WriteCalendarFile(state.GameDir(), out, page);
        if (*json) {
            nlohmann::ordered_json doc;
            doc["file"] = ShownMessage(out.string());
            doc["slots"] = model::kSlotCount;
            // An explicit array, so that a calendar with a map for each slot prints [] and not
            // null.
            doc["slotsWithoutMap"] = nlohmann::ordered_json::array();
            for (const season::TCalendarGap& gap : page.NoMap) {
                doc["slotsWithoutMap"].push_back({{"slot", gap.Slot}, {"reason", ShownMessage(gap.Reason)}});
            }
            // An unknown fingerprint is written as null under a key that is always there; the
            // reason follows under its own key only when there is one.
            doc["fingerprint"] = page.FingerprintCode.empty() ? nlohmann::ordered_json()
                                                              : nlohmann::ordered_json(page.FingerprintCode);
            if (!page.FingerprintProblem.empty()) {
                doc["fingerprintProblem"] = ShownLines(page.FingerprintProblem);
            }
            std::cout << doc.dump(2) << '\n';
        } else {
            std::cout << ShownLines(season::CalendarReport(out, page)) << '\n';
            // Slots without a map are reported one by one but do not count as a failure: the page
            // has been written and the exit code is 0.
            for (const season::TCalendarGap& gap : page.NoMap) {
                std::cout << "  slot " << gap.Slot << ": no map: " << ShownMessage(gap.Reason) << '\n';
            }
        }
        context.ExitCode = 0;
    });
}

} // namespace

void AddSeasonCommand(CLI::App& app, TCliContext& context) {
    auto* season = app.add_subcommand("season", "Season packs, the season library and the season calendar: pack, install, list, switch, remove, calendar");
    // One of the season commands (more may join them).
    season->require_subcommand(1);
    // The subcommands appear in the help in the order they are added here.
    AddPack(*season, context);
    AddInstall(*season, context);
    AddList(*season, context);
    AddSwitch(*season, context);
    AddRemove(*season, context);
    AddCalendar(*season, context);
}

} // namespace circuiteer::cli
