/*
 * Adds the edit subcommand, which changes a TrackSet in memory and writes its two files in one
 * step at the end. The callback parses the slot arguments, fills an AppState from the files or
 * with defaults, copies the set, and then passes each edit to the app functions. Refusals are
 * gathered and thrown together before the save, so a refused run writes nothing. The kept copy is
 * compared with the prepared set to print what changed, and an existing set without differences is
 * not saved at all.
 */
#include "app/AppState.h"
#include "app/MainOperations.h"
#include "app/SlotEdits.h"
#include "cli/CliSupport.h"
#include "model/TrackSet.h"
#include "model/TrackSetFiles.h"

#include <cctype>
#include <iostream>
#include <map>
#include <system_error>

namespace circuiteer::cli {

namespace {

// One SLOT:KEY=VALUE argument.
struct TSlotArgument {
    std::string Text; // as given
    int Slot = 0;
    std::string Key;
    std::string Value;
};

// Splits at the first colon and the first equals sign, so "3:Laps=62" gives slot 3, key "Laps" and
// value "62". Only the form is tested here: the key and the slot number's range go on unchecked to
// app::ApplySlotEdit.
TSlotArgument ParseSlotArgument(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::size_t eq = text.find('=');
    // The colon must stand at index 1 or 2, which limits the slot to one or two characters and
    // keeps std::stoi from overflowing. Later colons and equals signs belong to the value, so
    // 3:TrackFile=C:\a=b.dat keeps its whole path.
    if (colon == std::string::npos || eq == std::string::npos || eq < colon || colon == 0 || colon > 2) {
        throw CLI::ValidationError(text, "expected SLOT:KEY=VALUE (slot 1 to 16), such as 3:Laps=62");
    }
    const std::string slot = text.substr(0, colon);
    // std::stoi alone would also accept a sign or a leading blank, and would stop quietly at a
    // letter, so each character is tested first.
    for (const char c : slot) {
        if (c < '0' || c > '9') {
            throw CLI::ValidationError(text, "expected SLOT:KEY=VALUE (slot 1 to 16), such as 3:Laps=62");
        }
    }
    // For "12:Laps=62" the colon is at 2 and the equals sign at 7, so the key takes 7 - 2 - 1 = 4
    // characters. With nothing after the equals sign the value is empty, which substr allows.
    return {text, std::stoi(slot), text.substr(colon + 1, eq - colon - 1), text.substr(eq + 1)};
}

// The quotes keep an empty field visible in a change line, as in '' -> 'Monza'.
std::string Quoted(const std::string& bytes) { return "'" + Shown(bytes) + "'"; }

// One line per field that differs: "Slot 3 Laps: 61 -> 62".
std::vector<std::string> Changes(const model::TrackSet& before, const model::TrackSet& after) {
    // Lines come out in field order, header first and then slot by slot, whatever the order of the
    // arguments. An empty result tells the callback that nothing differs.
    std::vector<std::string> lines;
    const auto text = [&lines](const std::string& what, const std::string& a, const std::string& b) {
        if (a != b) {
            lines.push_back(what + ": " + Quoted(a) + " -> " + Quoted(b));
        }
    };
    // The 64-bit parameters let number fields of different widths share this lambda.
    const auto number = [&lines](const std::string& what, std::int64_t a, std::int64_t b) {
        if (a != b) {
            lines.push_back(what + ": " + std::to_string(a) + " -> " + std::to_string(b));
        }
    };
    text("Name", before.Name.Str(), after.Name.Str());
    text("Description", before.Description.Str(), after.Description.Str());
    text("Creator", before.Creator.Str(), after.Creator.Str());
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& a = before.Slot(n);
        const model::TTrackSlot& b = after.Slot(n);
        const std::string slot = "Slot " + std::to_string(n) + " ";
        text(slot + "Circuit", a.Circuit.Str(), b.Circuit.Str());
        text(slot + "Country", a.Country.Str(), b.Country.Str());
        // No key in the help sets this field, but preparing the set for saving can alter it, so it
        // is compared too.
        text(slot + "CountryCopy", a.CountryCopy.Str(), b.CountryCopy.Str());
        text(slot + "Adjective", a.Adjective.Str(), b.Adjective.Str());
        number(slot + "Laps", a.Laps, b.Laps);
        // The length is compared in metres first, the unit the user types. When the metres agree
        // but the stored numbers do not, the raw values are shown instead, because the file would
        // still change.
        const std::int32_t metresBefore = model::LengthToMeters(a.Length);
        const std::int32_t metresAfter = model::LengthToMeters(b.Length);
        if (metresBefore != metresAfter) {
            number(slot + "LengthMeters", metresBefore, metresAfter);
        } else {
            number(slot + "Length", a.Length, b.Length); // feet the same metres stand for
        }
        number(slot + "TyreWear", a.TyreWear, b.TyreWear);
        text(slot + "TrackFile", a.TrackFile.Str(), b.TrackFile.Str());
        text(slot + "BigImage", a.BigImage.Str(), b.BigImage.Str());
        number(slot + "BigImageChecked", a.BigImageChecked, b.BigImageChecked);
        text(slot + "FramedImage", a.FramedImage.Str(), b.FramedImage.Str());
        number(slot + "FramedImageChecked", a.FramedImageChecked, b.FramedImageChecked);
    }
    return lines;
}

} // namespace

void AddEditCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "edit", "Create (--new) or change a TrackSet (SET.set + SET.snf) by the window's edit rules, "
                "saved as one transaction");
    // The callback runs during parsing, after this function has returned. The options write
    // through references into these values, and the shared pointers captured by the callback keep
    // them alive until then.
    auto set = std::make_shared<std::string>();
    auto isNew = std::make_shared<bool>(false);
    auto dryRun = std::make_shared<bool>(false);
    // Holds just the header options that were given, so a field without an entry stays untouched.
    // The map sorts its keys, so edits are applied as Creator, Description, Name.
    auto header = std::make_shared<std::map<std::string, std::string>>();
    auto edits = std::make_shared<std::vector<std::string>>();
    cmd->add_option("SET", *set, "The TrackSet: SET.set and SET.snf (a name ending in .set is taken as it is)")
        ->required()
        ->check(NonEmpty("the TrackSet name"));
    // Not marked as required: with --new, a set name alone is enough to create a TrackSet.
    cmd->add_option("EDITS", *edits,
                    "SLOT:KEY=VALUE, SLOT 1 to 16; the keys: Circuit, Country, Adjective (at most 25 "
                    "characters the game can show; accented letters become plain ones), Laps=0-255, "
                    "LengthMeters=0-" + std::to_string(app::kMaxLengthMeters) +
                        ", TyreWear=0-65535, TrackFile=PATH (the track button: the file's info block "
                        "is taken over into the slot; empty: no track file), BigImage, FramedImage "
                        "(picture files), BigImageChecked=on|off, FramedImageChecked=on|off")
        ->type_name("");
    cmd->add_flag("--new", *isNew, "Start from a new TrackSet (the sixteen default slots, no track files, "
                                   "an empty header, the default game settings); refused when SET.set exists");
    // Each name serves twice: lowercased as the option (--name) and unchanged as the map key that
    // app::ApplyHeaderEdit receives. The lambda can keep the bare pointer because string literals
    // live as long as the program.
    for (const char* field : {"Name", "Description", "Creator"}) {
        std::string option = std::string("--") + field;
        for (char& c : option) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        cmd->add_option_function<std::string>(
               option, [header, field](const std::string& value) { (*header)[field] = value; },
               std::string("The TrackSet's ") + field + " (at most 64 Latin-1 characters)")
            ->type_name("TEXT");
    }
    AddDryRunFlag(cmd, *dryRun);
    // The context is captured by reference, so it must outlive the parsing of the command line.
    cmd->callback([set, isNew, dryRun, header, edits, &context] {
        // Every argument's form first: a malformed one is wrong usage, and nothing is read.
        std::vector<TSlotArgument> arguments;
        for (const std::string& text : *edits) {
            arguments.push_back(ParseSlotArgument(text));
        }
        const std::filesystem::path slotFile = SlotFileOf(*set);
        const std::filesystem::path companion = model::CompanionName(slotFile);
        app::AppState state;
        state.Config.GameDir = ConfiguredGameDir(context);
        std::error_code ec;
        if (*isNew) {
            // Saving writes both files, so one of them left over is enough to refuse --new.
            for (const std::filesystem::path& file : {slotFile, companion}) {
                if (std::filesystem::exists(file, ec)) {
                    throw CommandRefused(file.string() + " exists; leave out --new to change the TrackSet");
                }
            }
            app::NewTrackSet(state);
        } else {
            // With an error code passed in, a failed query returns false instead of throwing, so a
            // path that cannot be examined is also reported as not existing.
            if (!std::filesystem::exists(slotFile, ec)) {
                throw CommandRefused(slotFile.string() + " does not exist; pass --new to create it");
            }
            // All three parts read here go back to SaveTrackSetFiles below, so the game settings
            // and the reserved header value survive an edit that does not concern them.
            model::LoadTrackSetFiles(slotFile, state.Set, state.GameSettings, state.HeaderReserved);
        }
        // Must be copied before the first edit. For an existing set the copy stays unprepared, so
        // anything PrepareSlotsForSave adjusts later is listed and counts as a change, even when
        // no edit was given.
        model::TrackSet before = state.Set;
        if (*isNew) {
            model::PrepareSlotsForSave(before); // a new set is told by its edits alone
        }

        std::vector<std::filesystem::path> trackFiles;
        // An empty TrackFile value means no track file, so there is no path to pass on. The paths
        // are collected first because RecoverGamesOf has to run before the edits use those files.
        for (const TSlotArgument& argument : arguments) {
            if (argument.Key == "TrackFile" && !argument.Value.empty()) {
                trackFiles.emplace_back(argument.Value);
            }
        }
        if (!trackFiles.empty()) {
            RecoverGamesOf(context, trackFiles);
        }

        // The header, then each slot's track file (the track button takes the whole slot over,
        // as a player chooses the file before editing the rest), then the other fields in the
        // order given. Every refusal is collected; any refusal writes nothing.
        std::vector<std::string> refusals;
        for (const auto& [field, value] : *header) {
            if (auto refusal = app::ApplyHeaderEdit(state.Set, field, value)) {
                refusals.push_back(*refusal);
            }
        }
        // With "3:Laps=62 3:TrackFile=x.dat" the first pass applies the track file and the second
        // the laps, so 62 stays. A single pass in the given order would let the file's info
        // replace it.
        for (const bool trackFilePass : {true, false}) {
            for (const TSlotArgument& argument : arguments) {
                if ((argument.Key == "TrackFile") != trackFilePass) {
                    continue;
                }
                // A refusal does not stop the loop, so one run reports them all. Edits already
                // accepted exist only in this local state, which the exception below discards.
                if (auto refusal = app::ApplySlotEdit(state, argument.Slot, argument.Key, argument.Value)) {
                    refusals.push_back(*refusal);
                }
            }
        }
        if (!refusals.empty()) {
            std::string text;
            for (const std::string& refusal : refusals) {
                text += (text.empty() ? "" : "\n") + refusal;
            }
            throw CommandRefused(text + "\nNothing was written.");
        }

        // Saved as the window saves: the country copy, the length the metres stand for.
        model::PrepareSlotsForSave(state.Set);
        // Compared after the preparation, so the printed lines describe the values that will be in
        // the files.
        const std::vector<std::string> lines = Changes(before, state.Set);
        // A new set is saved even without a single change line, because its files do not exist
        // yet.
        if (!*isNew && lines.empty()) {
            std::cout << "Nothing to change in " << slotFile.string() << "; nothing was written\n";
            context.ExitCode = 0;
            return;
        }
        if (*dryRun) {
            std::cout << (*isNew ? "Would create " : "Would change ") << slotFile.string() << " and "
                      << companion.string() << (lines.empty() ? "" : ":") << '\n';
        }
        for (const std::string& line : lines) {
            std::cout << line << '\n';
        }
        // The dry run leaves here, after every check and the full change list but before the only
        // call that writes the TrackSet.
        if (*dryRun) {
            context.ExitCode = 0;
            return;
        }
        model::SaveTrackSetFiles(slotFile, state.Set, state.GameSettings, state.HeaderReserved);
        std::cout << "TrackSet saved as " << slotFile.string() << " and " << companion.string() << '\n';
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
