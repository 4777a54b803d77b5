/*
 * Registers the commands that fill, print and prune the track library, each as a subcommand whose
 * callback does its work while main's app.parse runs. A callback takes the game directory from the
 * context where it has to tell which JAMs are missing, calls the library, prints text or one JSON
 * document and leaves its result in context.ExitCode. A refusal is thrown instead, and main prints
 * it and ends with exit code 1. Listing and showing share one JSON builder, so an entry has the
 * same base keys in both; showing and removing share one lookup, so an unknown name gets the same
 * answer.
 */
#include "cli/CliSupport.h"
#include "io/Errors.h"
#include "library/TrackLibrary.h"
#include "trackfile/Layout.h"

#include <cmath>
#include <optional>

#include <iostream>

namespace circuiteer::cli {

namespace {

// The number counts when stoll consumes the whole text: "61" gives 61, while "61 laps" stops after
// two of its seven characters and gives null. Empty text, text without a leading number and a
// value too large for long long make stoll throw, which also ends in null.
nlohmann::ordered_json NumberOrNull(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size()) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

// The keys print in the order they are assigned here, since ordered_json keeps insertion order.
// gameDir may be empty when no game is configured.
nlohmann::ordered_json TrackJson(const library::TLibraryTrack& t, const std::string& gameDir) {
    nlohmann::ordered_json entry;
    entry["name"] = t.Name;
    entry["file"] = t.File.string();
    entry["folder"] = t.Folder.string();
    entry["circuit"] = Shown(t.Info.Name);
    entry["country"] = Shown(t.Info.Country);
    entry["author"] = Shown(t.Info.Author);
    entry["year"] = NumberOrNull(t.Info.Year);
    entry["laps"] = NumberOrNull(t.Info.Laps);
    entry["lengthMeters"] = NumberOrNull(t.Info.LengthMeters);
    entry["source"] = t.Source;
    entry["sourceEntry"] = t.SourceEntry;
    // A default-constructed value is JSON null, so the key is present even without a readme;
    // "problem" below is left out instead when there is nothing to report.
    entry["readme"] = t.Readme.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(t.Readme);
    nlohmann::ordered_json jams = nlohmann::ordered_json::array();
    for (const library::TLibraryJam& jam : t.Jams) {
        jams.push_back({{"name", jam.Name}, {"stored", jam.Stored}});
    }
    entry["jams"] = jams;
    entry["jamsMissing"] = library::MissingJams(t, gameDir);
    if (!t.Problem.empty()) {
        entry["problem"] = ShownMessage(t.Problem);
    }
    return entry;
}

// Looks a track up by name or throws CommandRefused, so a caller needs no check of its own. The
// refusal names the tracks that do exist, as in "A", "B", or tells how to add one when the library
// is empty.
library::TLibraryTrack Named(const std::string& name) {
    if (std::optional<library::TLibraryTrack> track = library::FindTrack(name)) {
        return std::move(*track);
    }
    std::string known;
    for (const library::TLibraryTrack& t : library::ListTracks()) {
        known += (known.empty() ? "" : ", ") + ("\"" + t.Name + "\"");
    }
    throw CommandRefused("No track \"" + name + "\" is in the track library " + library::TracksDir().string() +
                         (known.empty() ? std::string("; add one with 'track add ARCHIVE'.")
                                        : "; its tracks are: " + known + "."));
}

// The track command must outlive this call, as the subcommand belongs to it, and context must live
// until parsing has ended, because the callback holds a reference to it.
void AddAdd(CLI::App& track, TCliContext& context) {
    auto* cmd = track.add_subcommand(
        "add", "Add the tracks of downloaded archives (zip, 7z, rar), folders or track files to the track library, "
               "each with the JAM files it names");
    // The option values are shared pointers because the callback runs after this function has
    // returned: the parser writes through the references given to add_option and add_flag, and the
    // callback's copies keep the targets alive.
    auto paths = std::make_shared<std::vector<std::string>>();
    auto replace = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    cmd->add_option("PATH", *paths, "An archive, a folder or a track file (several may be given)")
        ->required()
        ->check(NonEmpty("the archive's name"));
    cmd->add_flag("--replace", *replace, "Replace a track the library holds already (otherwise it is kept)");
    cmd->add_flag("--dry-run", *dryRun, "Read and check everything and print what would be added; write nothing");
    cmd->add_flag("--json", *json, "Print one JSON document on stdout: the tracks added");
    cmd->callback([paths, replace, dryRun, json, &context] {
        PrintMessages messages(false);
        const std::string gameDir = ConfiguredGameDir(context);
        // An interrupted change of the game's files is completed before AddTracks is given that
        // folder. Without a configured game there is nothing to complete, and the tracks are added
        // with an empty gameDir.
        if (!gameDir.empty()) {
            RecoverGamesOf(context, {});
        }
        std::vector<std::filesystem::path> sources(paths->begin(), paths->end());
        library::TAddOptions options;
        options.Replace = *replace;
        options.DryRun = *dryRun;
        library::TAddResult result;
        try {
            result = library::AddTracks(sources, gameDir, messages, options);
        } catch (const io::IoError& e) {
            // main would end with exit code 1 for an IoError too; the change of type lets the text
            // pass through ShownLines first, like the report below.
            throw CommandRefused(ShownLines(e.what()));
        }
        // One declined track is enough to set this: three added and one kept still give exit code
        // 1. Both output forms end in that same code.
        bool declined = false;
        for (const library::TAddedTrack& t : result.Tracks) {
            declined = declined || t.Declined;
        }
        if (*json) {
            nlohmann::ordered_json doc;
            doc["dryRun"] = *dryRun;
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const library::TAddedTrack& t : result.Tracks) {
                nlohmann::ordered_json entry;
                entry["name"] = t.Name;
                entry["file"] = t.File.string();
                entry["entry"] = t.Track.Entry;
                entry["circuit"] = Shown(t.Track.Info.Name);
                // The order of the tests decides where several flags are set: unchanged wins over
                // kept, and kept over replaced.
                entry["status"] = t.Unchanged ? "unchanged" : t.Declined ? "kept" : t.Replaced ? "replaced" : "added";
                nlohmann::ordered_json stored = nlohmann::ordered_json::array();
                nlohmann::ordered_json inGame = nlohmann::ordered_json::array();
                nlohmann::ordered_json missing = nlohmann::ordered_json::array();
                // Each JAM goes into exactly one list, and a source other than Missing or Game
                // counts as stored. The conditional yields a reference to the chosen array, so
                // push_back fills that array itself; the arrays are copied into the entry
                // afterwards, so they must be complete by then.
                for (const library::TTrackJam& jam : t.Track.Jams) {
                    (jam.Source == library::JamSource::Missing ? missing
                     : jam.Source == library::JamSource::Game  ? inGame
                                                               : stored)
                        .push_back(jam.GameName);
                }
                entry["jamsStored"] = stored;
                entry["jamsInGame"] = inGame;
                entry["jamsMissing"] = missing;
                list.push_back(std::move(entry));
            }
            doc["tracks"] = list;
            doc["report"] = ShownLines(result.Report);
            std::cout << doc.dump(2) << '\n';
        } else {
            std::cout << ShownLines(result.Report) << '\n';
            if (declined) {
                // This goes to stderr so that stdout holds just the report. With --json the hint
                // is not printed, and the "kept" status carries the news.
                std::cerr << "A track the library holds already, with other files, was kept; run with --replace to "
                             "replace it.\n";
            }
        }
        context.ExitCode = declined ? 1 : 0;
    });
}

// Reports on the library without changing it. Tracks with a problem or missing JAMs do not affect
// the exit code, which is 0 for an empty library as well.
void AddList(CLI::App& track, TCliContext& context) {
    auto* cmd = track.add_subcommand("list", "List the tracks of the track library");
    auto json = std::make_shared<bool>(false);
    cmd->add_flag("--json", *json, "Print one JSON document on stdout: a list of tracks");
    cmd->callback([json, &context] {
        const std::string gameDir = ConfiguredGameDir(context);
        const std::vector<library::TLibraryTrack> tracks = library::ListTracks();
        if (*json) {
            // Starting from an explicit array makes an empty library print [] rather than null, so
            // this branch has to come before the test for no tracks.
            nlohmann::ordered_json doc = nlohmann::ordered_json::array();
            for (const library::TLibraryTrack& t : tracks) {
                doc.push_back(TrackJson(t, gameDir));
            }
            std::cout << doc.dump(2) << '\n';
        } else if (tracks.empty()) {
            std::cout << "No track is in the track library " << library::TracksDir().string()
                      << "; add one with 'track add ARCHIVE'.\n";
        } else {
            for (const library::TLibraryTrack& t : tracks) {
                std::cout << t.Name << "  " << Shown(t.Info.Name);
                if (!t.Info.Country.empty()) {
                    std::cout << ", " << Shown(t.Info.Country);
                }
                if (!t.Info.LengthMeters.empty()) {
                    std::cout << ", " << Shown(t.Info.LengthMeters) << " m";
                }
                if (!t.Info.Author.empty()) {
                    std::cout << " (by " << Shown(t.Info.Author) << ")";
                }
                std::cout << '\n' << "    " << t.File.string() << '\n';
                const std::vector<std::string> missing = library::MissingJams(t, gameDir);
                if (!missing.empty()) {
                    std::cout << "    " << missing.size() << " of " << t.Jams.size() << " JAMs missing"
                              << (gameDir.empty() ? " (no game chosen to look in)" : "") << '\n';
                }
                if (!t.Problem.empty()) {
                    std::cout << "    " << ShownMessage(t.Problem) << '\n';
                }
            }
        }
        context.ExitCode = 0;
    });
}

// What the track's layout says, for its description: the lap's length, or why there is no map.
struct TrackMapSummary {
    // Set once the layout has been read. Callers test this field to choose between the map and
    // Problem.
    std::optional<double> LengthMeters;
    bool PitLane = false;
    std::string Problem;
};

// Turns a failed read into a Problem text, so a track whose file cannot be read still gets the
// rest of its description. Exceptions other than IoError pass through to main.
TrackMapSummary MapOf(const std::filesystem::path& file) {
    TrackMapSummary summary;
    try {
        const trackfile::TTrackLayout layout = trackfile::ReadTrackLayoutFile(file);
        summary.LengthMeters = trackfile::ShownLengthMeters(layout.LengthMeters);
        summary.PitLane = !layout.PitOutline.empty();
    } catch (const io::IoError& e) {
        summary.Problem = e.what();
    }
    return summary;
}

void AddShow(CLI::App& track, TCliContext& context) {
    auto* cmd = track.add_subcommand("show", "Show one track of the track library: its info, map, JAMs and readme");
    auto name = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("NAME", *name, "The track's name, as 'track list' shows it")
        ->required()
        ->check(NonEmpty("the track's name"));
    cmd->add_flag("--json", *json, "Print one JSON document on stdout");
    cmd->callback([name, json, &context] {
        const std::string gameDir = ConfiguredGameDir(context);
        // Runs before any output, so an unknown name leaves stdout empty.
        const library::TLibraryTrack t = Named(*name);
        const std::vector<std::string> missing = library::MissingJams(t, gameDir);
        if (*json) {
            // Extends the entry that 'track list --json' prints; the keys added below follow the
            // shared ones.
            nlohmann::ordered_json doc = TrackJson(t, gameDir);
            doc["event"] = Shown(t.Info.Event);
            doc["description"] = Shown(t.Info.Desc);
            doc["tyreWear"] = NumberOrNull(t.Info.Tyre);
            doc["readmeText"] = library::ReadmeText(t);
            const TrackMapSummary map = MapOf(t.File);
            // The measured length of the layout, separate from "lengthMeters", which comes from
            // the track's info text. It is null when the layout could not be read.
            doc["layoutLengthMeters"] = map.LengthMeters ? nlohmann::ordered_json(*map.LengthMeters) : nlohmann::ordered_json();
            if (!map.Problem.empty()) {
                doc["layoutProblem"] = map.Problem;
            }
            std::cout << doc.dump(2) << '\n';
            context.ExitCode = 0;
            return;
        }
        // Skips a row whose value is empty, so missing info leaves no bare label. The key carries
        // its own padding to align the values.
        const auto line = [](const char* key, const std::string& value) {
            if (!value.empty()) {
                std::cout << key << value << '\n';
            }
        };
        line("Name:         ", t.Name);
        line("Track file:   ", t.File.string());
        line("Circuit:      ", Shown(t.Info.Name));
        line("Country:      ", Shown(t.Info.Country));
        line("Author:       ", Shown(t.Info.Author));
        line("Year:         ", Shown(t.Info.Year));
        line("Event:        ", Shown(t.Info.Event));
        line("Laps:         ", Shown(t.Info.Laps));
        line("Length (m):   ", Shown(t.Info.LengthMeters));
        line("Tyre wear:    ", Shown(t.Info.Tyre));
        line("Description:  ", Shown(t.Info.Desc));
        line("Source:       ", t.Source + (t.SourceEntry.empty() ? "" : " (" + t.SourceEntry + ")"));
        line("Problem:      ", ShownMessage(t.Problem));
        const TrackMapSummary map = MapOf(t.File);
        // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest metre:
        // 4319.6 becomes 4320.1 and prints as 4320.
        line("Map:          ", map.LengthMeters ? "a lap of " + std::to_string(static_cast<long>(*map.LengthMeters + 0.5)) +
                                                      " m" + (map.PitLane ? " with its pit lane" : "") +
                                                      " ('circuiteer-cli map FILE --svg OUT' draws it)"
                                                : "none: " + map.Problem);
        std::cout << "JAMs:         " << t.Jams.size() << " named, " << missing.size() << " missing"
                  << (gameDir.empty() ? " (no game chosen to look in)" : "") << '\n';
        for (const std::string& jam : missing) {
            std::cout << "  missing: " << jam << '\n';
        }
        // A line end is added when the readme lacks one, so that whatever the terminal shows next
        // starts on its own line.
        if (const std::string readme = library::ReadmeText(t); !readme.empty()) {
            std::cout << "\nReadme (" << t.Readme << "):\n" << readme << (readme.ends_with('\n') ? "" : "\n");
        }
        context.ExitCode = 0;
    });
}

void AddRemove(CLI::App& track, TCliContext& context) {
    auto* cmd = track.add_subcommand("remove", "Remove a track from the track library (the game is not touched)");
    auto name = std::make_shared<std::string>();
    cmd->add_option("NAME", *name, "The track's name, as 'track list' shows it")
        ->required()
        ->check(NonEmpty("the track's name"));
    cmd->callback([name, &context] {
        // Called for its refusal alone, the returned track being dropped: an unknown name stops
        // here with the list of known tracks, before RemoveTrack is reached.
        Named(*name);
        const std::filesystem::path folder = library::RemoveTrack(*name);
        std::cout << "Track \"" << *name << "\" removed from the track library (" << folder.string()
                  << "); the game is not touched\n";
        context.ExitCode = 0;
    });
}

} // namespace

void AddTrackCommand(CLI::App& app, TCliContext& context) {
    auto* track = app.add_subcommand("track", "The track library: add downloaded tracks, list, show, remove");
    // Exactly one subcommand has to follow. A bare 'track' raises RequiredError, which main
    // answers with the names registered below and exit code 2.
    track->require_subcommand(1);
    AddAdd(*track, context);
    AddList(*track, context);
    AddShow(*track, context);
    AddRemove(*track, context);
}

} // namespace circuiteer::cli
