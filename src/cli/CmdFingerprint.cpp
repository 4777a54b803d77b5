/*
 * Registers the fingerprint subcommand, which reduces the installed season to short codes and can
 * compare them with another player's line. The callback finds the game folder, reads the season
 * from it, computes the fingerprint and, if asked, the comparison, all before printing, so both
 * output forms work from the same values. With --json one document holds the slots, the tables and
 * any comparison; as text, the listing and the comparison are alternatives.
 */
#include "cli/CliSupport.h"
#include "season/Fingerprint.h"

#include <iomanip>
#include <iostream>
#include <memory>

namespace circuiteer::cli {

namespace {

// The position here is also the index into fp.TableCodes: the output loops print the title of
// kTables[t] beside TableCodes.at(t). In another order a table would be shown with some other
// table's code.
constexpr std::array<season::SeasonTable, season::kSeasonTables> kTables = {
    season::SeasonTable::Names,    season::SeasonTable::Laps,       season::SeasonTable::Lengths,
    season::SeasonTable::TyreWear, season::SeasonTable::TrackFiles, season::SeasonTable::Settings};

// "slot 7 (Imola, circuits\f1ct07.dat)": a difference with what this game holds there.
std::string Described(const std::string& difference, const season::TSeason& season) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // difference that names no slot has nothing to look up and is returned unchanged.
    if (difference.rfind("slot ", 0) != 0) {
        return difference;
    }
    // Skips the five characters of "slot " and reads digits up to the first other character: "slot
    // 12: ..." gives 12. stoi throws when no number follows, so this has to change together with
    // the wording of the differences.
    const int n = std::stoi(difference.substr(5));
    const season::TSeasonSlot& slot = season.Slot(n);
    return difference + " (here: " + Shown(slot.Circuit()) + ", " + Shown(slot.LoadedTrackFile()) +
           (slot.Gp2LapTrackFile.empty() ? std::string() : " through GP2Lap") + ")";
}

} // namespace

void AddFingerprintCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "fingerprint",
        "Print the season fingerprint of the installed season: a short code two players compare to know "
        "they run the same season (track files, GP2.EXE's names, laps, lengths, tyre wear and track file "
        "list, and the settings a link race shares; under GP2Lap, what its gp2lap.cfg makes the game load). "
        "Reads only.");
    // CLI11 fills the option values during parsing, after this function has returned, so they live
    // in shared pointers that the callback's copies keep alive. context is captured by reference
    // and has to outlive the parse.
    auto json = std::make_shared<bool>(false);
    auto compare = std::make_shared<std::string>();
    cmd->add_flag("--json", *json, "Print one JSON document on stdout; messages go to stderr");
    cmd->add_option("--compare", *compare,
                    "The other player's full fingerprint line (GP2FP2 ...); exit 0 when the seasons match, 1 "
                    "naming each slot or table that differs or the part of the text that cannot be read")
        ->type_name("TEXT");
    cmd->callback([json, compare, cmd, &context] {
        // What is wrong with the game is said by the season's reading itself.
        QuietMessages quiet;
        const TGameContext game = OpenGame(context, quiet);
        const season::TSeason season = season::ReadInstalledSeason(game.GameDir);
        const season::TFingerprint fp = season::Fingerprint(season);
        // Asks whether the option was given, not whether its text is empty, so an empty text still
        // goes to CompareFingerprint instead of bringing up the listing.
        const bool comparing = cmd->count("--compare") > 0;
        season::TFingerprintComparison comparison;
        if (comparing) {
            comparison = season::CompareFingerprint(fp, *compare);
        }

        if (*json) {
            nlohmann::ordered_json doc;
            doc["fingerprint"] = fp.Code;
            doc["full"] = fp.Full;
            // Whether gp2lap.cfg was followed: then the slots are what GP2Lap makes the game load.
            doc["gp2lap"] = season.Gp2Lap;
            // The GP2Lap keys, here and in each slot, exist only when gp2lap.cfg was followed; a
            // reader of the document has to look at "gp2lap" first.
            if (season.Gp2Lap) {
                doc["catchTrackInfos"] = season.CatchTrackInfos;
                auto& problems = doc["gp2lapProblems"] = nlohmann::ordered_json::array();
                for (const std::string& problem : season.Gp2LapProblems) {
                    problems.push_back(ShownMessage(problem));
                }
            }
            auto& slots = doc["slots"] = nlohmann::ordered_json::array();
            // Slots count from 1 and SlotCodes from 0: slot 1 takes element 0, slot 7 element 6.
            for (int n = 1; n <= model::kSlotCount; ++n) {
                const season::TSeasonSlot& slot = season.Slot(n);
                nlohmann::ordered_json entry = {{"Slot", n},
                                                {"Code", fp.SlotCodes.at(static_cast<std::size_t>(n - 1))},
                                                {"Circuit", Latin1ToUtf8(slot.Circuit())},
                                                {"TrackFile", Latin1ToUtf8(slot.TrackFileName)},
                                                {"TrackFound", slot.TrackFound}};
                if (season.Gp2Lap) {
                    // The file GP2Lap loads in place of TrackFile, null where it loads that one.
                    entry["Gp2LapTrackFile"] = slot.Gp2LapTrackFile.empty()
                                                   ? nlohmann::ordered_json()
                                                   : nlohmann::ordered_json(Latin1ToUtf8(slot.Gp2LapTrackFile));
                    entry["InfoCaught"] = slot.InfoCaught;
                }
                if (!slot.TrackFound) {
                    entry["TrackProblem"] = ShownMessage(slot.TrackProblem);
                }
                slots.push_back(entry);
            }
            auto& tables = doc["tables"] = nlohmann::ordered_json::array();
            for (std::size_t t = 0; t < kTables.size(); ++t) {
                tables.push_back({{"Table", season::TableKey(kTables[t])},
                                  {"Title", season::TableTitle(kTables[t])},
                                  {"Code", fp.TableCodes.at(t)}});
            }
            if (comparing) {
                nlohmann::ordered_json result;
                result["match"] = comparison.Match();
                if (!comparison.ParseError.empty()) {
                    result["error"] = ShownMessage(comparison.ParseError);
                    std::cerr << "The fingerprint text cannot be read: " << ShownMessage(comparison.ParseError)
                              << '\n';
                }
                // Given as CompareFingerprint worded them. The circuit and file that Described
                // adds for the text output are already in "slots".
                result["differences"] = comparison.Differences;
                doc["compare"] = result;
            }
            // With the replace handler, bytes that are no UTF-8 come out as U+FFFD; nlohmann's
            // default handler would throw and no document would be printed.
            std::cout << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else if (!comparing) {
            std::cout << "Season fingerprint  " << fp.Code << "\n\n";
            if (season.Gp2Lap) {
                std::cout << "Through GP2Lap (gp2lap.cfg): its track list"
                          << (season.CatchTrackInfos ? " and the track files' info blocks (CatchTrackInfos)" : "")
                          << "\n";
                for (const std::string& problem : season.Gp2LapProblems) {
                    std::cout << "  " << ShownMessage(problem) << '\n';
                }
                std::cout << '\n';
            }
            for (int n = 1; n <= model::kSlotCount; ++n) {
                const season::TSeasonSlot& slot = season.Slot(n);
                // setw holds for one item, but std::left stays set on the stream. Without the
                // std::right after the circuit, the next slot number would be padded on the wrong
                // side, "7 " for " 7". A circuit longer than 25 characters is not cut and pushes
                // its file name to the right.
                std::cout << "slot " << std::setw(2) << n << "  " << fp.SlotCodes.at(static_cast<std::size_t>(n - 1))
                          << "  " << std::left << std::setw(25) << Shown(slot.Circuit()) << std::right << "  "
                          << Shown(slot.LoadedTrackFile())
                          << (slot.Gp2LapTrackFile.empty() ? std::string()
                                                           : " (GP2Lap's, not " + Shown(slot.TrackFileName) + ")")
                          << (slot.TrackFound ? std::string() : " (" + ShownMessage(slot.TrackProblem) + ")") << '\n';
            }
            std::cout << '\n';
            for (std::size_t t = 0; t < kTables.size(); ++t) {
                std::cout << std::left << std::setw(17) << season::TableTitle(kTables[t]) << std::right << "  "
                          << fp.TableCodes.at(t) << '\n';
            }
            std::cout << "\nThe line the other player pastes after --compare:\n" << fp.Full << '\n';
        }

        if (comparing && !*json) {
            if (!comparison.ParseError.empty()) {
                std::cerr << "The fingerprint text cannot be read: " << ShownMessage(comparison.ParseError) << '\n';
            } else if (comparison.Match()) {
                std::cout << "The seasons match: " << fp.Code << '\n';
            } else {
                std::cout << "The seasons differ (this game: " << fp.Code << "):\n";
                for (const std::string& difference : comparison.Differences) {
                    std::cout << "  " << Described(difference, season) << '\n';
                }
            }
        }
        // Without --compare this is 0, even when the listing shows track or gp2lap.cfg problems.
        context.ExitCode = comparing && !comparison.Match() ? 1 : 0;
    });
}

} // namespace circuiteer::cli
