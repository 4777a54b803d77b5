#include "app/GameOperations.h"

#include "app/GameWrite.h"

#include "app/MainOperations.h"
#include "app/SeasonOperations.h"
#include "io/CheckWords.h"
#include "gamestate/GameSettingsFile.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "io/System.h"
#include "io/AtomicFile.h"
#include "gamestate/Records.h"
#include "trackfile/CcSetup.h"
#include "trackfile/TrackCopy.h"
#include "season/ExportPlan.h"
#include "season/Gp2Lap.h"
#include "season/SeasonCheck.h"
#include "io/GamePath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

namespace circuiteer::app {

namespace {


// The GP2.EXE tables of the set planned into `write`; the image when it could be read.
std::optional<gp2exe::Gp2ExeImage> PlanExe(GameWrite& write, const model::TrackSet& set) {
    std::optional<gp2exe::Gp2ExeImage> exe = gp2exe::Gp2ExeImage::Load(write.Game(), write.problems);
    if (exe) {
        const std::vector<std::string> found = gp2exe::PlanGp2Data(*exe, set, write.Gp2ExeBackup(*exe).get());
        write.problems.insert(write.problems.end(), found.begin(), found.end());
    }
    return exe;
}

// A game file as the game names it: relative to its folder, DOS separators.
std::string GameName(const io::GameFolder& game, const std::filesystem::path& real) {
    std::string name = real.lexically_relative(game.Root()).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string SlotList(const std::vector<int>& slots) {
    std::string text = slots.size() == 1 ? "slot " : "slots ";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(slots[i]);
    }
    return text;
}

// What a change is about to write, a line each, for its report once it has: every file whose
// content changes, with what `notes` says of it ("circuits\f1ct05.dat <- /home/.../phx.dat",
// "GP2.EXE: slots 3, 5"); the files it adds to one folder together ("3 JAMs added in
// gamejams\phxjams, a new folder"). Taken from the plan before the commit, which has no
// difference left to find after it.
std::vector<std::string> WrittenLines(GameWrite& write, const std::map<std::filesystem::path, std::string>& notes) {
    std::vector<std::string> lines;
    const io::GameFolder& game = write.Game();
    const std::vector<std::filesystem::path> created = write.Changes().FoldersToCreate();
    // Added files, per folder, in the order they first come.
    std::vector<std::pair<std::filesystem::path, std::vector<std::filesystem::path>>> added;
    for (const std::filesystem::path& file : write.Changes().ChangedFiles()) {
        io::sys::TFileStatus st;
        if (io::sys::StatusOf(file, st) != 0 && !notes.contains(file)) {
            auto folder = std::find_if(added.begin(), added.end(), [&](const auto& f) { return f.first == file.parent_path(); });
            if (folder == added.end()) {
                added.emplace_back(file.parent_path(), std::vector<std::filesystem::path>{});
                folder = added.end() - 1;
            }
            folder->second.push_back(file);
            continue;
        }
        const auto note = notes.find(file);
        lines.push_back(GameName(game, file) + (note == notes.end() ? std::string() : note->second));
    }
    for (const auto& [folder, files] : added) {
        const bool jams = std::all_of(files.begin(), files.end(), [](const std::filesystem::path& f) {
            std::string extension = f.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return extension == ".jam";
        });
        const bool isNew = std::find(created.begin(), created.end(), folder) != created.end();
        const std::string where = folder == game.Root() ? std::string("the game folder") : GameName(game, folder);
        if (files.size() == 1) {
            lines.push_back(GameName(game, files.front()) + " added" + (isNew ? " in a new folder" : ""));
        } else {
            lines.push_back(std::to_string(files.size()) + (jams ? " JAMs" : " files") + " added in " + where +
                            (isNew ? ", a new folder" : ""));
        }
    }
    if (lines.empty()) {
        lines.push_back("no file changed: the game already holds all of it");
    }
    return lines;
}

// The notes of Export All's files: each track's source, the slots and settings in GP2.EXE.
std::map<std::filesystem::path, std::string> ExportNotes(GameWrite& write, const trackfile::TTrackCopyPlan& plan,
                                                         const gp2exe::Gp2ExeImage* exe, bool settings) {
    std::map<std::filesystem::path, std::string> notes;
    for (const auto& [target, source] : plan.Sources) {
        notes[target] = " \u2190 " + source;
    }
    if (exe != nullptr) {
        if (const io::Bytes* planned = write.Changes().Planned(exe->Path())) {
            const std::vector<int> slots = gp2exe::ChangedSlots(exe->Offsets(), exe->Original(), *planned);
            std::string note = slots.empty() ? std::string() : SlotList(slots);
            if (settings) {
                note += (note.empty() ? "" : "; ") + std::string("game settings");
            }
            notes[exe->Path()] = note.empty() ? std::string() : ": " + note;
        }
    }
    return notes;
}

std::string ReportWithSkipped(const std::string& first, const trackfile::TTrackCopyPlan& plan,
                              const std::string& rest) {
    const std::string skipped = trackfile::SkippedText(plan);
    return first + rest + (skipped.empty() ? std::string() : model::kLineBreak + skipped);
}

// A dry run's line about the track files: "16/16 tracks would be exported", and the skipped.
std::string WouldBeText(const trackfile::TTrackCopyPlan& plan) {
    const std::string skipped = trackfile::SkippedText(plan);
    return std::to_string(plan.Count) + "/16 tracks would be exported" +
           (skipped.empty() ? std::string() : model::kLineBreak + skipped);
}

// The season check's warnings, answered as the options say: the window asks once, the command
// line goes on only with --force. Returns whether the export goes on.
bool AnswerWarnings(const std::vector<std::string>& warnings, const TWriteOptions& options,
                    model::Messages& messages) {
    std::string text = "The season check found what the game may not take well:";
    for (const std::string& warning : warnings) {
        text += std::string(model::kLineBreak) + "  " + warning;
    }
    switch (options.Warnings) {
    case TWarningAnswer::Accept:
        return true;
    case TWarningAnswer::Refuse:
        messages.Error(text + model::kLineBreak + "Nothing was written.");
        return false;
    case TWarningAnswer::Ask:
        break;
    }
    return messages.Choose(text, {"Export anyway", "Cancel"}) == 0;
}

// GP2Lap's track list as Export All finds it under the lock, and what the answer about it
// planned.
struct TGp2LapStep {
    season::TGp2LapRead Read; // gp2lap.cfg as read, for the season check too
    std::optional<season::TGp2LapList> List;
    // Why gp2lap.cfg cannot be read as GP2Lap's list (a link, too large ...).
    std::string Problem;
    std::vector<std::string> Lines; // the dry run's
    bool Pointed = false;
    // The season check's findings about what GP2Lap loads for the slots the export writes:
    // the export's own question answers them (pointing GP2Lap makes them moot); its errors
    // hold again when the player leaves GP2Lap as it is.
    std::vector<season::TFinding> SetAside;
};

TGp2LapStep FindGp2LapStep(const GameWrite& write, const AppState& state) {
    TGp2LapStep step;
    io::Bytes content;
    step.Read = season::ReadGp2Lap(write.Game().Dir(), &content);
    step.Problem = step.Read.Problem;
    if (step.Problem.empty()) {
        try {
            step.List = season::Gp2LapListOf(write.Game(), step.Read.Config, std::move(content), state.Gp2TrackFiles,
                                             state.Set);
        } catch (const io::IoError& e) {
            step.Problem = e.what();
        }
    }
    return step;
}

// Takes out of `check` its findings about the files GP2Lap loads for the slots of `list`: all
// of them while the export's question is open or GP2Lap is pointed at the export; when GP2Lap
// is left as it is, the warnings that answer has answered (its errors hold).
std::vector<season::TFinding> TakeGp2LapFindings(season::TSeasonCheck& check, const season::TGp2LapList& list,
                                                 TGp2LapAnswer answer) {
    std::vector<season::TFinding> taken;
    std::erase_if(check.Findings, [&](const season::TFinding& finding) {
        const bool gp2lap =
            (answer != TGp2LapAnswer::Leave || finding.Level != season::Severity::Error) &&
            std::any_of(list.Elsewhere.begin(), list.Elsewhere.end(), [&](const season::TGp2LapRedirect& r) {
                return finding.Slot == r.Slot && (finding.File == r.Loads || finding.File == season::kGp2LapConfigName);
            });
        if (gp2lap) {
            taken.push_back(finding);
        }
        return gp2lap;
    });
    return taken;
}

// After the season check: GP2Lap's findings of the exported slots set aside, and what refuses
// pointing GP2Lap at the export put with the export's problems, so that one message says all.
void CheckGp2LapStep(TGp2LapStep& step, season::TSeasonCheck& check, const TWriteOptions& options,
                     std::vector<std::string>& problems) {
    if (step.List) {
        step.SetAside = TakeGp2LapFindings(check, *step.List, options.Gp2Lap);
    }
    if (options.Gp2Lap != TGp2LapAnswer::Point) {
        return;
    }
    // The season check reads the file as GP2Lap does and says so already when it cannot.
    const bool said = std::any_of(check.Findings.begin(), check.Findings.end(), [](const season::TFinding& f) {
        return f.Slot == 0 && f.File == season::kGp2LapConfigName;
    });
    if (!step.Problem.empty() && !said) {
        problems.push_back(step.Problem);
    }
    if (step.List && !step.List->Elsewhere.empty() && !step.List->Unwritable.empty()) {
        problems.push_back(step.List->Unwritable);
    }
}

// GP2Lap left as it is by the player's answer: the season check's errors about what it loads
// hold again. Returns whether the export goes on.
bool LeaveGp2Lap(const TGp2LapStep& step, model::Messages& messages) {
    std::vector<std::string> errors;
    for (const season::TFinding& finding : step.SetAside) {
        if (finding.Level == season::Severity::Error) {
            errors.push_back(finding.Text);
        }
    }
    if (!errors.empty()) {
        messages.Error(ProblemsText(errors));
        return false;
    }
    return true;
}

// Answers the question GP2Lap's track list raises as `options` say (one rule for the window's
// question and the command line's flags) and, when GP2Lap is to be pointed at the export,
// plans the keys' change. Returns whether the export goes on.
bool AnswerGp2Lap(GameWrite& write, TGp2LapStep& step, const TWriteOptions& options, model::Messages& messages,
                  TExportResult& result) {
    const char* lineBreak = model::kLineBreak;
    const bool refuse = options.Gp2Lap == TGp2LapAnswer::Refuse;
    const bool elsewhere = step.List && !step.List->Elsewhere.empty();
    if (options.Gp2Lap == TGp2LapAnswer::Leave) {
        if (write.DryRun() && elsewhere) {
            step.Lines.push_back("GP2Lap loads " + season::Gp2LapSlotsText(*step.List) + " from other files; " +
                                 step.List->Name + " is left as it is.");
        }
        return true;
    }
    // What the answer is about, and why GP2Lap can only be left as it is, if so.
    std::string text;
    std::string onlyLeave;
    if (!step.Problem.empty()) {
        text = step.Problem;
        onlyLeave = "GP2Lap's track list cannot be pointed at the season exported, so GP2Lap may race other files "
                    "than the ones the export writes.";
    } else if (elsewhere) {
        text = "GP2Lap loads " + season::Gp2LapSlotsText(*step.List) +
               " from other files than the ones this export writes, so under GP2Lap the game would race other "
               "tracks there (" + step.List->Name + "):";
        for (const std::string& line : season::Gp2LapElsewhereLines(*step.List)) {
            text += std::string(lineBreak) + "  " + line;
        }
        onlyLeave = step.List->Unwritable;
    } else {
        return true; // GP2Lap loads what the export writes
    }
    if (write.DryRun() && options.Gp2Lap != TGp2LapAnswer::Point) {
        if (!onlyLeave.empty()) {
            step.Lines.push_back(text + lineBreak + onlyLeave);
        } else {
            // What pointing GP2Lap would change; the export itself asks first.
            season::AddIndented(step.Lines,
                                "GP2Lap loads " + season::Gp2LapSlotsText(*step.List) +
                                    " from other files; pointing it at the season would change " + step.List->Name +
                                    ":",
                                season::Gp2LapKeyLines(*step.List));
        }
        result.Gp2LapUnanswered = refuse;
        return true;
    }
    if (refuse) {
        messages.Error(text + lineBreak + (onlyLeave.empty() ? "" : onlyLeave + lineBreak) +
                       "Say whether GP2Lap is to be pointed at the season exported." + lineBreak +
                       "Nothing was written.");
        result.Gp2LapUnanswered = true;
        return false;
    }
    if (options.Gp2Lap == TGp2LapAnswer::Ask) {
        if (!onlyLeave.empty()) {
            return messages.Choose(text + lineBreak + onlyLeave + lineBreak + "Export and leave GP2Lap as it is?",
                                   {"Leave GP2Lap As It Is", "Cancel"}) == 0 &&
                   LeaveGp2Lap(step, messages);
        }
        const std::size_t choice = messages.Choose(
            text + lineBreak + "Point GP2Lap at the season you export? Only those keys of " + step.List->Name +
                " change; Circuiteer keeps the file in " + io::kBackupFolderName +
                " the first time it changes it, and Restore puts it back.",
            {"Point GP2Lap Here", "Leave GP2Lap As It Is", "Cancel"});
        if (choice == 1) {
            return LeaveGp2Lap(step, messages);
        }
        if (choice != 0) {
            return false;
        }
    }
    // Pointed: what refuses it was among the export's problems (CheckGp2LapStep).
    season::PlanGp2LapTracks(*step.List, write.Changes(), write.problems);
    season::AddIndented(step.Lines, step.List->Name + ":", season::Gp2LapKeyLines(*step.List));
    step.Pointed = true;
    return write.Check(messages);
}

} // namespace

std::string ProblemsText(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += problem + model::kLineBreak;
    }
    return text + "Nothing was written.";
}

void ImportAll(AppState& state, model::Messages& messages, const ShowSettings& show) {
    if (state.GameDir().empty()) {
        // Stops the window's Import All as a standard error does: nothing was imported.
        throw io::IoError(kNoGameDirMessage);
    }
    ResetTrackSet(state, true);
    const bool imported = gp2exe::ImportGp2Data(state.GameDir(), state.Set, messages);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    if (imported) {
        ImportTracks(state);
    }
    gamestate::ImportGameSettings(state.GameDir(), state.GameSettings);
    if (show) {
        show(); // the window's settings dialog, whose controls keep their state between imports
    } else {
        // As a window that has just started shows them: through a dialog just built.
        model::TSettingsControls controls = model::FreshSettingsControls();
        model::PassThroughControls(state.GameSettings, controls);
    }
}

void ImportData(AppState& state, model::Messages& messages) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return;
    }
    ResetTrackSet(state, false);
    gp2exe::ImportGp2Data(state.GameDir(), state.Set, messages);
}

void ImportTracks(AppState& state) {
    for (int n = 1; n <= model::kSlotCount; ++n) {
        state.Set.Slot(n).TrackFile.Assign(state.Gp2TrackFiles.at(static_cast<std::size_t>(n - 1)));
    }
}

TExportResult ExportData(AppState& state, model::Messages& messages, const TWriteOptions& options) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return {};
    }
    GameWrite write(state.GameDir(), options);
    std::optional<gp2exe::Gp2ExeImage> exe;
    if (write.Ready()) {
        exe = PlanExe(write, state.Set);
    }
    if (!write.Check(messages)) {
        messages.Information(kNamesNotPatched);
        return {};
    }
    write.Changes().Replace(exe->Path(), std::move(exe->Content()), true);
    if (write.DryRun()) {
        std::vector<std::string> lines;
        season::AddIndented(lines, "GP2.EXE:",
               gp2exe::DescribeGp2DataChanges(exe->Offsets(), exe->Original(), *write.Changes().Planned(exe->Path())));
        write.ReportDryRun(messages, lines);
        return {};
    }
    const std::vector<std::string> written = WrittenLines(write, ExportNotes(write, {}, &*exe, false));
    const bool patched = write.Commit(messages);
    if (patched) {
        messages.Report(kNamesPatched, written);
    } else {
        messages.Information(kNamesNotPatched);
    }
    return {0, patched, patched};
}

TExportResult ExportTracks(AppState& state, model::Messages& messages, const TWriteOptions& options) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return {};
    }
    GameWrite write(state.GameDir(), options);
    trackfile::TTrackCopyPlan plan;
    if (write.Ready()) {
        plan = trackfile::PlanTrackFiles(write.Game(), state.Gp2TrackFiles, state.Set, write.Changes());
        write.problems.insert(write.problems.end(), plan.Problems.begin(), plan.Problems.end());
    }
    if (!write.Check(messages)) {
        return {};
    }
    const std::string report = ReportWithSkipped(trackfile::TracksExportedText(plan.Count), plan, "");
    if (write.DryRun()) {
        write.ReportDryRun(messages, {WouldBeText(plan)});
        return {};
    }
    const std::vector<std::string> written = WrittenLines(write, ExportNotes(write, plan, nullptr, false));
    if (!write.Commit(messages, trackfile::kCopyError)) {
        return {};
    }
    messages.Report(report, written);
    return {plan.Count, false, true};
}

season::TCheckOptions CheckOptionsBringing(const std::vector<TBroughtFile>& brought) {
    season::TCheckOptions options;
    options.JamProvided = [&brought](const std::string& name) {
        return std::any_of(brought.begin(), brought.end(), [&name](const TBroughtFile& file) {
            return io::DosNameKey(file.GameName) == io::DosNameKey(name);
        });
    };
    return options;
}

TExportResult ExportAll(AppState& state, model::Messages& messages, const ShowSettings& show,
                        const TWriteOptions& options) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return {};
    }
    // The JAMs a track from elsewhere brings beside it go in with it (and out again with Restore).
    std::vector<TBroughtFile> jams;
    try {
        jams = JamsBesideTracks(state.GameDir(), state.Set);
    } catch (const io::IoError& e) {
        messages.Error(ProblemsText({e.what()}));
        return {};
    }
    return ExportAllWith(state, messages, show, options, jams);
}

TExportResult ExportAllWith(AppState& state, model::Messages& messages, const ShowSettings& show,
                            const TWriteOptions& options, const std::vector<TBroughtFile>& brought) {
    if (!HasGameDir(state.GameDir(), messages)) {
        return {};
    }
    GameWrite write(state.GameDir(), options);
    season::TSeasonExportPlan season;
    season::TSeasonCheck check;
    TGp2LapStep gp2lap;
    if (write.Ready()) {
        gp2lap = FindGp2LapStep(write, state);
        // The season check under the lock, so that what it saw is what gets written. The files
        // brought along are present for it.
        season::TCheckOptions checkOptions = CheckOptionsBringing(brought);
        checkOptions.Gp2Lap = &gp2lap.Read; // read once under the lock
        check = season::CheckSeason(state.GameDir(), state.Gp2TrackFiles, state.Set, checkOptions);
        CheckGp2LapStep(gp2lap, check, options, write.problems);
        if (check.HasErrors()) {
            const std::vector<std::string> errors = check.Texts(season::Severity::Error);
            write.problems.insert(write.problems.end(), errors.begin(), errors.end());
        } else {
            // The plan the season fingerprint of a set is read from, too.
            season = season::PlanSeasonExport(write.Game(), state.Gp2TrackFiles, state.Set, state.GameSettings, true,
                                              write.Changes(), write.problems);
            for (const TBroughtFile& file : brought) {
                try {
                    write.Changes().Replace(write.Game().ResolveForWrite(file.GameName), file.Content);
                } catch (const io::IoError& e) {
                    write.problems.push_back(e.what());
                }
            }
        }
    }
    if (!write.Check(messages)) {
        return {};
    }
    std::vector<std::string> warnings = check.Texts(season::Severity::Warning);
    for (const TBroughtFile& file : brought) {
        if (!file.Replaces.empty()) {
            warnings.push_back(file.Replaces);
        }
    }
    if (!warnings.empty() && !write.DryRun() && !AnswerWarnings(warnings, options, messages)) {
        TExportResult refused;
        refused.RefusedForWarnings = true;
        return refused;
    }
    TExportResult result;
    if (!AnswerGp2Lap(write, gp2lap, options, messages, result)) {
        return result;
    }
    // GP2.EXE once, with names, tables and settings; its read-only state goes as the
    // names step's "archive only" did.
    const trackfile::TTrackCopyPlan& plan = season.Tracks;
    const gp2exe::Gp2ExeImage& exe = *season.Exe;
    const std::vector<std::string>& settingsLines = season.SettingsLines;

    std::string report =
        ReportWithSkipped(trackfile::TracksExportedText(plan.Count), plan,
                          model::kLineBreak + kNamesPatched + model::kLineBreak + "0 pictures exported");
    if (write.DryRun()) {
        std::vector<std::string> lines;
        season::AddIndented(lines, "GP2.EXE:",
               gp2exe::DescribeGp2DataChanges(exe.Offsets(), exe.Original(), *write.Changes().Planned(exe.Path())));
        lines.insert(lines.end(), settingsLines.begin(), settingsLines.end());
        lines.push_back(WouldBeText(plan));
        lines.insert(lines.end(), gp2lap.Lines.begin(), gp2lap.Lines.end());
        season::AddIndented(lines, "The season check warns:", warnings);
        write.ReportDryRun(messages, lines);
        return result;
    }
    std::map<std::filesystem::path, std::string> notes = ExportNotes(write, plan, &exe, !settingsLines.empty());
    if (gp2lap.Pointed) {
        notes[gp2lap.List->Path] = ": " + season::Gp2LapSlotsText(*gp2lap.List) + " (GP2Lap's track list)";
    }
    const std::vector<std::string> written = WrittenLines(write, notes);
    if (!write.Commit(messages)) {
        return {};
    }
    if (show) {
        show();
    }
    // GP2Lap left as it is: the report says what GP2Lap still races instead.
    if (!gp2lap.Pointed && gp2lap.List && !gp2lap.List->Elsewhere.empty()) {
        report += std::string(model::kLineBreak) + gp2lap.List->Name + " is left as it is: under GP2Lap the game races";
        for (const std::string& line : season::Gp2LapElsewhereLines(*gp2lap.List)) {
            report += std::string(model::kLineBreak) + "  " + line;
        }
    }
    // One report: the settings', the tracks' and the names' words, then what was written.
    messages.Report(gamestate::kSettingsPatched + model::kLineBreak + report, written);
    result.TracksExported = plan.Count;
    result.NamesPatched = true;
    result.Written = true;
    return result;
}

bool ExportGameSettings(const std::string& gameDir, model::TGameSettings& settings,
                        model::Messages& messages, const ShowSettings& show, const TWriteOptions& options) {
    if (!HasGameDir(gameDir, messages)) {
        return false;
    }
    GameWrite write(gameDir, options);
    std::optional<gp2exe::Gp2ExeImage> exe;
    std::optional<gamestate::TStateFileImage> sav;
    if (write.Ready()) {
        exe = gp2exe::Gp2ExeImage::Load(write.Game(), write.problems);
        if (exe && io::IsReadOnly(exe->Path())) {
            write.problems.push_back(io::ReadOnlyProblem(exe->Path()));
        }
        sav = gamestate::LoadStateFileForChange(write.Game(), write.problems);
    }
    if (!write.Check(messages)) {
        return false;
    }
    // A read-only GP2.EXE was refused above: the player's choice, not made writable here.
    const std::vector<std::string> settingsLines = season::PlanGameSettings(*exe, *sav, settings, false, write.Changes());
    if (write.DryRun()) {
        write.ReportDryRun(messages, settingsLines);
        return false;
    }
    if (!write.Commit(messages)) {
        return false;
    }
    if (show) {
        show();
    }
    messages.Information(gamestate::kSettingsPatched);
    return true;
}

bool WritePlayerFile(const std::string& configuredGameDir, const std::filesystem::path& file, io::Bytes content,
                     bool makeWritable, model::Messages& messages, const TWriteOptions& options,
                     std::vector<std::string> problems) {
    io::TWriteTarget target;
    try {
        target = io::LocateWriteTarget(configuredGameDir, file);
    } catch (const io::IoError& e) {
        problems.push_back(e.what());
    }
    if (!target.GameDir.empty()) {
        GameWrite write(target.GameDir, options);
        write.problems.insert(write.problems.end(), problems.begin(), problems.end());
        if (write.Ready() && write.problems.empty()) {
            write.Changes().Replace(target.Real, std::move(content), makeWritable);
        }
        return write.Finish(messages);
    }
    if (!problems.empty()) {
        messages.Error(ProblemsText(problems));
        return false;
    }
    if (options.DryRun) {
        messages.Information(std::string("Dry run: nothing was written.") + model::kLineBreak +
                             "Files that would change:" + model::kLineBreak + "  " + file.string());
        return false;
    }
    try {
        io::ReplaceFileContent(file, content, makeWritable);
    } catch (const io::IoError& e) {
        messages.Error(file.string() + ": " + e.what());
        return false;
    }
    return true;
}

bool ChangePlayerFile(const std::string& configuredGameDir, const std::filesystem::path& file, std::int64_t sizeLimit,
                      bool makeWritable, const TContentChange& change, model::Messages& messages,
                      const TWriteOptions& options) {
    std::vector<std::string> problems;
    io::TWriteTarget target;
    try {
        target = io::LocateWriteTarget(configuredGameDir, file);
    } catch (const io::IoError& e) {
        messages.Error(ProblemsText({e.what()}));
        return false;
    }
    // Reads the file as it is now and plans its new content; the problems found go to `into`.
    const auto plan = [&](const std::filesystem::path& path, std::vector<std::string>& into) -> std::optional<io::Bytes> {
        try {
            io::Bytes content = io::ReadBoundedFile(path, sizeLimit, file.string());
            std::vector<std::string> found = change(content);
            if (found.empty()) {
                return content;
            }
            into.insert(into.end(), found.begin(), found.end());
        } catch (const io::IoError& e) {
            const std::string text = e.what();
            into.push_back(text.find(file.string()) == std::string::npos ? file.string() + ": " + text : text);
        }
        return std::nullopt;
    };
    if (target.GameDir.empty()) {
        std::optional<io::Bytes> content = plan(file, problems);
        if (!content) {
            messages.Error(ProblemsText(problems));
            return false;
        }
        return WritePlayerFile(configuredGameDir, file, std::move(*content), makeWritable, messages, options);
    }
    GameWrite write(target.GameDir, options);
    if (write.Ready()) {
        // Under the lock (a dry run takes none and writes nothing): what is read here is what
        // the commit replaces.
        if (std::optional<io::Bytes> content = plan(target.Real, write.problems)) {
            write.Changes().Replace(target.Real, std::move(*content), makeWritable);
        }
    }
    return write.Finish(messages);
}

std::optional<std::string> CheckWordsFileProblem(const std::filesystem::path& file, const io::Bytes& content) {
    if (!io::CarriesCheckWords(file)) {
        return file.string() +
               " carries no check words: only track files (*.dat), f1gstate.sav and records files (*.REC) have them";
    }
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".rec") {
        if (std::optional<std::string> problem = gamestate::RecordsFileProblem(content)) {
            return file.string() + " is not a records file: " + *problem;
        }
        return std::nullopt;
    }
    if (extension == ".dat") {
        // A damaged track file is still one (its words are what --fix is for); a few bytes or
        // megabytes named .dat are not.
        const auto size = static_cast<std::int64_t>(content.size());
        if (size < trackfile::kMinTrackFileSize || size > trackfile::kMaxTrackFileSize) {
            return file.string() + " is " + std::to_string(size) + " bytes long, no track file (" +
                   std::to_string(trackfile::kMinTrackFileSize) + " bytes at least); its last bytes are left as they are";
        }
    }
    return std::nullopt;
}

bool RewriteCheckWords(const std::string& gameDir, const std::filesystem::path& file, model::Messages& messages,
                       const TWriteOptions& options) {
    return ChangePlayerFile(gameDir, file, io::kMaxChecksummedFileSize, false,
                            [&file](io::Bytes& content) -> std::vector<std::string> {
                                if (std::optional<std::string> problem = CheckWordsFileProblem(file, content)) {
                                    return {*problem};
                                }
                                io::SetCheckWords(content);
                                return {};
                            },
                            messages, options);
}

namespace {

// Whether the file at `path` holds `content` but for its last four bytes.
bool DiffersOnlyInCheckBytes(const std::filesystem::path& path, const io::Bytes& content) {
    try {
        const io::Bytes now = io::ReadBoundedFile(path, io::kMaxWholeFileSize, path.string());
        return now.size() == content.size() && now.size() >= io::kMinimumCheckedSize &&
               std::equal(now.begin(), now.end() - 4, content.begin());
    } catch (const io::IoError&) {
        return false;
    }
}

// Why a backup's content is no file of its kind as Circuiteer kept it: a GP2.EXE whose size is
// no known build's, a file with check words (f1gstate.sav, a track file, a records file)
// whose stored words are not those of its bytes, or a gp2lap.cfg that is no text file of the
// size Circuiteer changes (Export All keeps only such a one). Other files are taken as they
// are.
std::optional<std::string> BackupContentProblem(const io::TBackupFile& file, const io::Bytes& content) {
    std::string name = std::filesystem::path(file.Name).generic_string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string size = std::to_string(content.size()) + " bytes";
    if (name == "gp2.exe") {
        if (!gp2exe::OffsetsForSize(static_cast<std::int64_t>(content.size()))) {
            return "The backup " + file.Backup.string() + " (" + size +
                   ") is no GP2.EXE of a version Circuiteer knows: its size matches no known build.";
        }
    } else if (name == io::AsciiLower(season::kGp2LapConfigName)) {
        if (!season::Gp2LapConfigChangeable(content)) {
            return "The backup " + file.Backup.string() + " (" + size +
                   ") is no gp2lap.cfg Circuiteer kept: it is larger than " +
                   std::to_string(season::kGp2LapMaxConfigSize) + " bytes or holds zero bytes.";
        }
    } else if (io::CarriesCheckWords(file.Name)) {
        if (content.size() < io::kMinimumCheckedSize) {
            return "The backup " + file.Backup.string() + " (" + size + ") is too short to hold check words.";
        }
        const io::TCheckWords stored = io::StoredCheckWords(content);
        const io::TCheckWords computed = io::ComputedCheckWords(content);
        // A game file that came with wrong check words keeps them in its backup when
        // `checksum --fix` was its only change: the backup is then the game file as it is now
        // but for the four check bytes.
        if (stored != computed && !DiffersOnlyInCheckBytes(file.Target, content)) {
            char words[64];
            std::snprintf(words, sizeof words, "stored %04X %04X, computed %04X %04X", stored.Sum,
                          stored.Rotating, computed.Sum, computed.Rotating);
            return "The backup " + file.Backup.string() + " has wrong check words (" + words +
                   "): it is not the file Circuiteer kept.";
        }
    }
    return std::nullopt;
}

} // namespace

int RestoreGameFiles(const std::string& gameDir, model::Messages& messages, const TWriteOptions& options) {
    if (!HasGameDir(gameDir, messages)) {
        return 0;
    }
    GameWrite write(gameDir, options);
    std::vector<io::TBackupFile> backups;
    std::vector<std::filesystem::path> removals;
    std::vector<std::filesystem::path> addedFolders;
    if (write.Ready()) {
        // Every backup is checked before anything is put back: one that cannot be trusted
        // refuses the whole restore, so the game never ends half restored.
        io::TBackupList found = io::ListBackups(write.Game());
        write.problems.insert(write.problems.end(), found.Problems.begin(), found.Problems.end());
        backups = std::move(found.Files);
        for (const io::TBackupFile& file : backups) {
            try {
                io::Bytes content = io::ReadBoundedFile(file.Backup, io::kMaxWholeFileSize, file.Backup.string());
                if (const std::optional<std::string> problem = BackupContentProblem(file, content)) {
                    write.problems.push_back(*problem);
                    continue;
                }
                write.Changes().Replace(file.Target, std::move(content), true);
            } catch (const io::IoError& e) {
                write.problems.push_back(e.what());
            }
        }
        // The files Circuiteer added go again; one with a backup is put back instead.
        const io::TAddedList added = io::ReadAddedList(write.Game());
        write.problems.insert(write.problems.end(), added.Problems.begin(), added.Problems.end());
        for (const std::string& name : added.Names) {
            if (name.ends_with('/')) {
                // A folder Circuiteer made for files it added: removed after them (below).
                const std::filesystem::path folder = write.Game().Root() / io::sys::PathFromUtf8(name.substr(0, name.size() - 1));
                std::error_code ec;
                if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) {
                    addedFolders.push_back(folder);
                }
                continue;
            }
            const std::filesystem::path target = write.Game().Root() / name;
            if (std::any_of(backups.begin(), backups.end(), [&](const io::TBackupFile& b) { return b.Target == target; })) {
                continue;
            }
            std::error_code ec;
            const std::filesystem::file_status status = std::filesystem::symlink_status(target, ec);
            if (status.type() == std::filesystem::file_type::not_found) {
                continue;
            }
            if (std::filesystem::is_directory(status)) {
                write.problems.push_back(target.string() + ", which Circuiteer added as a file, is a folder now.");
                continue;
            }
            write.Changes().Remove(target);
            removals.push_back(target);
        }
        // The folders go when nothing is left in them, the deepest first: one that keeps a file
        // the player put there stays, and is not said to be removed.
        std::sort(addedFolders.begin(), addedFolders.end(),
                  [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
        for (const std::filesystem::path& folder : addedFolders) {
            bool empties = true;
            std::error_code ec;
            for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                empties = empties && std::find(removals.begin(), removals.end(), it->path()) != removals.end();
            }
            if (empties && !ec) {
                write.Changes().RemoveFolder(folder);
                removals.push_back(folder);
            }
        }
    }
    if (!write.Check(messages)) {
        return 0;
    }
    const std::vector<std::filesystem::path> changed = write.Changes().ChangedFiles();
    if (!changed.empty() || !removals.empty()) {
        // The list goes with the files it names.
        write.Changes().Remove(write.Game().BackupFolder() / io::kAddedListName);
    }
    if (write.DryRun()) {
        write.ReportDryRun(messages, {});
        return 0;
    }
    if (changed.empty()) {
        messages.Information(backups.empty() && removals.empty()
                                 ? "Circuiteer has not changed any file of this game: there is nothing to restore."
                                 : "Every game file is as it was before Circuiteer first changed it: there is nothing to restore.");
        return 0;
    }
    const auto relative = [&](const std::filesystem::path& file) {
        return file.lexically_relative(write.Game().Root()).string();
    };
    std::vector<std::string> putBack;
    std::vector<std::string> removed;
    for (const auto& file : changed) {
        (std::find(removals.begin(), removals.end(), file) != removals.end() ? removed : putBack).push_back(relative(file));
    }
    // The files first, the question last: "Restore 3 files in /games/gp2?".
    std::string question;
    if (!putBack.empty()) {
        question = std::string("Put back as they were before Circuiteer first changed them (the copies kept in ") +
                   io::kBackupFolderName + "):";
        for (const std::string& file : putBack) {
            question += std::string(model::kLineBreak) + "  " + file;
        }
        question += model::kLineBreak;
    }
    if (!removed.empty()) {
        question += "Remove, as Circuiteer added them to the game:";
        for (const std::string& file : removed) {
            question += std::string(model::kLineBreak) + "  " + file;
        }
        question += model::kLineBreak;
    }
    question += "Restore " + std::to_string(changed.size()) + " file" + (changed.size() == 1 ? "" : "s") + " in " +
                write.Game().Root().string() + "?";
    if (!messages.Confirm(question)) {
        return 0;
    }
    if (!write.Commit(messages)) {
        return 0;
    }
    std::string done;
    if (!putBack.empty()) {
        done = std::to_string(putBack.size()) + " game file" + (putBack.size() == 1 ? "" : "s") + " restored from " +
               write.Game().BackupFolder().string();
    }
    if (!removed.empty()) {
        done += std::string(done.empty() ? "" : model::kLineBreak) + std::to_string(removed.size()) + " added file" +
                (removed.size() == 1 ? "" : "s") + " removed";
    }
    messages.Information(done);
    return static_cast<int>(changed.size());
}

} // namespace circuiteer::app
