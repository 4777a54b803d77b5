/*
 * Gathers what would go wrong, or is worth knowing, if a season were exported to a game folder, as
 * one sorted list of findings. CheckSeason looks first at the folder, GP2.EXE, the saved state and
 * GP2Lap's list, then walks the slots. A slot's own file goes through CheckTrack and a file GP2Lap
 * substitutes goes through CheckGp2LapSlot; both end in CheckTrackContent, so the two are judged
 * by the same rules. The steps append to one Collector and share one JamLookups. If the folder
 * cannot be opened, the checks that read files are skipped, while names and lap counts are still
 * checked.
 */
#include "season/SeasonCheck.h"

#include "gamestate/GameSettingsFile.h"
#include "gp2exe/Gp2Data.h"
#include "io/CheckWords.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "io/GameChanges.h"
#include "io/GamePath.h"
#include "season/Gp2Lap.h"
#include "trackfile/JamCheck.h"
#include "trackfile/PitStrategy.h"
#include "trackfile/TrackCopy.h"

#include <algorithm>
#include <map>
#include <optional>

namespace circuiteer::season {

namespace {

// Space, dot, colon, the path separators and control characters fall through to the final search
// and are refused. IsDos83Part depends on the dot being refused here.
bool IsDosNameCharacter(unsigned char c) {
    if (c >= 128) {
        return true; // the code page's letters
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Only the first dot splits the name; a later one stays in the extension and fails the character
// test. "f1ct01.dat" gives a base of 6 and an extension of 3 and passes; "a.b.c" gives the
// extension "b.c", which is short enough but holds a dot. "." and ".." fail because their base is
// empty.
bool IsDos83Part(std::string_view part) {
    const std::size_t dot = part.find('.');
    const std::string_view base = part.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    // A bare trailing dot, as in "track.", leaves an empty extension and is refused, whereas a
    // name without a dot may go without one.
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::string_view::npos && extension.empty())) {
        return false;
    }
    return std::all_of(base.begin(), base.end(), [](char c) { return IsDosNameCharacter(static_cast<unsigned char>(c)); }) &&
           std::all_of(extension.begin(), extension.end(),
                       [](char c) { return IsDosNameCharacter(static_cast<unsigned char>(c)); });
}

// Findings stay in the order they were added; CheckSeason's stable sort relies on this to keep
// related findings of a slot in sequence.
class Collector {
public:
    void Add(Severity level, int slot, std::string file, std::string text) {
        findings.push_back({level, slot, std::move(file), std::move(text)});
    }
    std::vector<TFinding> findings;
};

// The JAM look-ups of one check. The tracks of a season name many JAMs alike (every track
// names the pit crew's), and each name is looked for in the game folder once.
class JamLookups {
public:
    // Only a reference to the folder name is kept, so the string passed in must outlive this
    // object.
    explicit JamLookups(const std::string& gameDir) : gameDir_(gameDir) {}
    trackfile::JamLookup Of(const std::string& jam) {
        // The Missing stored here is a placeholder, replaced at once when the name is new. Names
        // are compared as spelled, so two spellings that differ in case are looked up separately.
        const auto [known, added] = known_.try_emplace(jam, trackfile::JamLookup::Missing);
        if (added) {
            known->second = trackfile::LookUpJam(gameDir_, jam);
        }
        return known->second;
    }

private:
    const std::string& gameDir_;
    std::map<std::string, trackfile::JamLookup> known_;
};

// The checks of a track file read for slot `n` (`source` holds its content).
void CheckTrackContent(int n, const trackfile::TTrackSource& source, const std::string& shownName,
                       const TCheckOptions& options, JamLookups& jamLookups, Collector& found) {
    const std::string slot = "Slot " + std::to_string(n) + ": ";
    const std::string file = source.Path.string();
    const io::TCheckWords stored = io::StoredCheckWords(source.Content);
    const io::TCheckWords computed = io::ComputedCheckWords(source.Content);
    // A mismatch does not end the check: the JAM names and the pit strategy are still examined.
    if (stored != computed) {
        found.Add(Severity::Warning, n, shownName,
                  slot + file + " stores the check words " + io::CheckWordsText(stored) + " but its content gives " +
                      io::CheckWordsText(computed) + "; the game may refuse the track.");
    }
    // Taking the last elements of a span requires at least that many to exist, so the window is
    // capped at the content's size.
    const std::size_t tail = std::min<std::size_t>(source.Content.size(), trackfile::kJamTailWindow);
    const std::optional<std::vector<std::string>> jams =
        trackfile::FindJamNames(std::span(source.Content).last(tail));
    // No list at all differs from an empty list. The first is reported and ends the check here,
    // before the pit strategy; the second passes through the loops below without a finding.
    if (!jams) {
        found.Add(Severity::Warning, n, shownName, slot + file + " holds no list of the JAM files it needs.");
        return;
    }
    // The JAMs the game lacks, by the folder they go in: a track of its own often names a
    // folder of them, said in one finding rather than one a JAM.
    std::vector<std::pair<std::string, std::vector<std::string>>> lacking;
    for (const std::string& jam : *jams) {
        const trackfile::JamLookup where = jamLookups.Of(jam);
        // Tested before JamProvided, so a reserved name is an error even if the operation brings
        // that JAM along. The dereference below relies on ReservedNameProblem giving a reason for
        // each name LookUpJam calls Reserved.
        if (where == trackfile::JamLookup::Reserved) {
            found.Add(Severity::Error, n, shownName,
                      slot + file + " names the JAM file " + jam + ", which no track may name: " +
                          *io::ReservedNameProblem(jam) + ".");
            continue;
        }
        // JamProvided is tested before it is called because calling an empty std::function throws.
        // A provided JAM also skips the outside-the-folder warning that follows.
        if (where == trackfile::JamLookup::Found || (options.JamProvided && options.JamProvided(jam))) {
            continue;
        }
        if (where == trackfile::JamLookup::OutsideGame) {
            found.Add(Severity::Warning, n, shownName,
                      slot + file + " needs the JAM file " + jam + ", whose name leads outside the game folder.");
            continue;
        }
        // The folder keeps its closing separator: "gamejams\phx\a.jam" has its last separator at
        // 12, so the folder is the first 13 characters, "gamejams\phx\". A name without a
        // separator gets an empty folder, shown later as the game folder itself.
        const std::size_t cut = jam.find_last_of("\\/");
        const std::string folder = cut == std::string::npos ? std::string() : jam.substr(0, cut + 1);
        // Folders whose DosNameKey is equal share a group, which shows the spelling met first. A
        // vector searched in order keeps the groups in the order the track names them.
        auto group = std::find_if(lacking.begin(), lacking.end(), [&](const auto& g) {
            return io::DosNameKey(g.first) == io::DosNameKey(folder);
        });
        // The result of insert is taken because growing the vector may invalidate the old
        // iterator.
        if (group == lacking.end()) {
            group = lacking.insert(lacking.end(), {folder, {}});
        }
        group->second.push_back(jam);
    }
    for (const auto& [folder, names] : lacking) {
        if (names.size() == 1) {
            found.Add(Severity::Warning, n, shownName,
                      slot + file + " needs the JAM file " + names.front() + ", which the game folder lacks.");
            continue;
        }
        std::string list;
        for (const std::string& name : names) {
            list += (list.empty() ? "" : ", ") + name.substr(folder.size());
        }
        found.Add(Severity::Warning, n, shownName,
                  slot + file + ": " + std::to_string(names.size()) + " JAM files missing in " +
                      (folder.empty() ? std::string("the game folder") : folder) + " (" + list + ").");
    }
    // The computer cars' pit strategy, by the rule the pit strategy editors apply.
    if (const std::optional<trackfile::TPitLocation> pit = trackfile::FindPitBlock(source.Content)) {
        for (const std::string& problem : trackfile::PitPlanProblems(trackfile::DecodePitStrategy(source.Content, pit->Block))) {
            found.Add(Severity::Warning, n, shownName,
                      slot + file + ": in the computer cars' pit strategy, " + problem + ".");
        }
    }
}

// The track file `named` for slot `n`, read once and checked.
void CheckTrack(const std::string& gameDir, int n, const std::string& named, const TCheckOptions& options,
                JamLookups& jamLookups, Collector& found) {
    const trackfile::TTrackSource source = trackfile::ReadTrackSource(gameDir, n, named);
    // The reader's text is used as it stands, and nothing further is checked because there is no
    // content to judge.
    if (!source.Problem.empty()) {
        found.Add(Severity::Error, n, named, source.Problem);
        return;
    }
    CheckTrackContent(n, source, named, options, jamLookups, found);
}

// What GP2Lap makes of slot `n`: the file it loads in place of the game's own `gameName`.
void CheckGp2LapSlot(const std::string& gameDir, int n, const TGp2LapConfig& gp2lap, const std::string& gameName,
                     const std::string& trackFile, const TCheckOptions& options, JamLookups& jamLookups,
                     Collector& found) {
    const std::string slot = "Slot " + std::to_string(n) + ": ";
    // When the game's own name is unknown, GP2Lap's default for the slot stands in, so a
    // redirection can still be recognised.
    const std::string own = gameName.empty() ? DefaultGp2LapTrackFile(n) : gameName;
    if (!gp2lap.Redirects(n, own)) {
        return;
    }
    const std::string loads = gp2lap.TrackFileOf(n);
    // This file has already been checked by CheckTrack as the slot's own, so a note is enough and
    // its findings are not repeated.
    if (!trackFile.empty() && SameTrackFile(gameDir, trackFile, loads)) {
        found.Add(Severity::Note, n, loads,
                  slot + "GP2Lap loads " + loads + ", the slot's own track file, in place of " + own + ".");
        return;
    }
    found.Add(Severity::Warning, n, loads,
              slot + "GP2Lap loads " + loads + ", not " + own + ": a season exported here is not what GP2Lap races.");
    // Checked before reading: a name the game cannot open is an error whether or not the file
    // exists. The warning above stays in the list either way.
    if (!IsDos83Path(loads)) {
        found.Add(Severity::Error, n, loads,
                  slot + "GP2Lap's file for the slot (" + Gp2LapKeyName(n) + " in " + kGp2LapConfigName + "), " + loads +
                      ", is no DOS 8.3 name; the game cannot open it.");
        return;
    }
    const trackfile::TTrackSource source = trackfile::ReadTrackSource(gameDir, n, loads);
    if (!source.Problem.empty()) {
        // A problem may already begin with the slot prefix, which is removed so that it appears
        // once. For slot 4 the prefix "Slot 4: " is 8 characters, and the rest follows the new
        // introduction.
        const std::string problem =
            source.Problem.starts_with(slot) ? source.Problem.substr(slot.size()) : source.Problem;
        found.Add(Severity::Error, n, loads,
                  slot + "GP2Lap's file for the slot (" + Gp2LapKeyName(n) + " in " + kGp2LapConfigName + "): " + problem);
        return;
    }
    // The file GP2Lap races, checked as the slot's own would be (from the content just read).
    CheckTrackContent(n, source, loads, options, jamLookups, found);
}

} // namespace

bool TSeasonCheck::HasErrors() const {
    return std::any_of(Findings.begin(), Findings.end(), [](const TFinding& f) { return f.Level == Severity::Error; });
}

bool TSeasonCheck::HasWarnings() const {
    return std::any_of(Findings.begin(), Findings.end(), [](const TFinding& f) { return f.Level == Severity::Warning; });
}

std::vector<std::string> TSeasonCheck::Texts(Severity level) const {
    std::vector<std::string> texts;
    for (const TFinding& finding : Findings) {
        if (finding.Level == level) {
            texts.push_back(finding.Text);
        }
    }
    return texts;
}

// Errors outrank warnings: one error among five warnings gives 1.
int TSeasonCheck::ExitCode() const { return HasErrors() ? 1 : HasWarnings() ? 3 : 0; }

const char* SeverityWord(Severity level) {
    switch (level) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// Walks the name from separator to separator. In "circuits\f1ct01.dat" the first is at 8, so
// "circuits" is tested, then "f1ct01.dat" from 9 on. A leading, doubled or trailing separator
// yields an empty part and fails, as does a drive prefix, because of its colon.
bool IsDos83Path(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = name.find_first_of("\\/", at);
        if (!IsDos83Part(name.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at))) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        at = end + 1;
    }
}

TSeasonCheck CheckSeason(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                         const model::TrackSet& set, const TCheckOptions& options) {
    Collector found;
    // Stays empty when the folder cannot be opened; the later steps test it before touching files.
    std::optional<io::GameFolder> game;
    try {
        game.emplace(gameDir);
    } catch (const io::IoError& e) {
        found.Add(Severity::Error, 0, gameDir, e.what());
    }

    // Remembers whether GP2.EXE was read, so that an empty track file name is reported per slot
    // only when no earlier finding explains it.
    bool exeRead = false;
    if (game) {
        // Whether GP2.EXE is a known build and the names fit, with the room the export measures
        // (the untouched GP2.EXE of the backup folder counts).
        std::vector<std::string> problems;
        exeRead = gp2exe::CheckGp2DataOfGame(*game, set, problems);
        for (const std::string& problem : problems) {
            found.Add(Severity::Error, 0, "GP2.EXE", problem);
        }
        // The list is reused, so without clearing it the GP2.EXE problems would be reported again
        // under f1gstate.sav.
        problems.clear();
        if (std::optional<gamestate::TStateFileImage> sav = gamestate::LoadStateFileForChange(*game, problems)) {
            const io::TCheckWords stored = io::StoredCheckWords(sav->Content);
            const io::TCheckWords computed = io::ComputedCheckWords(sav->Content);
            if (stored != computed) {
                found.Add(Severity::Warning, 0, sav->Path.string(),
                          sav->Path.string() + " stores the check words " + io::CheckWordsText(stored) +
                              " but its content gives " + io::CheckWordsText(computed) +
                              "; Export All writes them afresh with the settings.");
            }
        }
        for (const std::string& problem : problems) {
            found.Add(Severity::Error, 0, "f1gstate.sav", problem);
        }
    }

    // GP2Lap's track list, which decides what the game loads when players start it so.
    std::optional<TGp2LapConfig> gp2lap;
    if (game) {
        const TGp2LapRead read = options.Gp2Lap != nullptr ? *options.Gp2Lap : ReadGp2Lap(gameDir);
        // Configuration and problem are handled independently: without a configuration, the GP2Lap
        // steps for the slots are skipped.
        gp2lap = read.Config;
        if (!read.Problem.empty()) {
            found.Add(Severity::Error, 0, kGp2LapConfigName,
                      read.Problem + " What GP2Lap makes the game load was not checked.");
        }
    }
    if (gp2lap) {
        for (int n = 1; n <= model::kSlotCount; ++n) {
            // Slots count from 1 and the lists from 0, hence n - 1 here and for gameFiles below.
            const std::string& problem = gp2lap->Tracks.at(static_cast<std::size_t>(n - 1)).Problem;
            if (!problem.empty()) {
                found.Add(Severity::Warning, n, kGp2LapConfigName, "Slot " + std::to_string(n) + ": " + problem);
            }
        }
    }

    // One cache serves the whole run, including the files GP2Lap loads.
    JamLookups jamLookups(gameDir);
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const std::string slot = "Slot " + std::to_string(n) + ": ";
        const std::string& gameName = gameFiles.at(static_cast<std::size_t>(n - 1));
        const std::string trackFile = set.Slot(n).TrackFile.Str();
        if (gameName.empty()) {
            // Without GP2.EXE there is no list, and that is said once above.
            if (exeRead) {
                found.Add(Severity::Error, n, trackFile,
                          slot + "the game's track file list was not read, so " +
                              (trackFile.empty() ? std::string("the slot has no file in the game.")
                                                 : trackFile + " has nowhere to go."));
            }
        } else if (!IsDos83Path(gameName)) {
            found.Add(Severity::Error, n, gameName,
                      slot + "the game's name for the slot's track file, " + gameName +
                          ", is no DOS 8.3 name; the game cannot open it.");
        }
        if (set.Slot(n).Laps == 0) {
            found.Add(Severity::Warning, n, trackFile, slot + "the race has 0 laps.");
        }
        // What follows reads files from the game folder; the name and lap checks above do not need
        // it.
        if (!game) {
            continue;
        }
        // The slot's own file comes first, then the game's. With neither name known there is no
        // file to read, and only GP2Lap's can still be checked.
        if (!trackFile.empty()) {
            CheckTrack(gameDir, n, trackFile, options, jamLookups, found);
        } else if (!gameName.empty()) {
            found.Add(Severity::Note, n, gameName,
                      slot + "no track file is named; the game keeps its own, " + gameName + ".");
            CheckTrack(gameDir, n, gameName, options, jamLookups, found);
        }
        if (gp2lap) {
            CheckGp2LapSlot(gameDir, n, *gp2lap, gameName, trackFile, options, jamLookups, found);
        }
    }

    TSeasonCheck check;
    check.Findings = std::move(found.findings);
    // Severity declares Error, Warning, Note in that order, so the smaller value is the worse one.
    // A warning for slot 2, an error for slot 5 and an error for the season (slot 0) come out as
    // error 0, error 5, warning 2.
    std::stable_sort(check.Findings.begin(), check.Findings.end(), [](const TFinding& a, const TFinding& b) {
        return a.Level != b.Level ? a.Level < b.Level : a.Slot < b.Slot;
    });
    return check;
}

} // namespace circuiteer::season
