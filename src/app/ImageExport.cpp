/*
 * Prepares one run of an external picture tool that puts a slot's picture into the game's archive,
 * and reports how the run went; the tool is not started here. PreparePictureExport checks slot,
 * picture and tool, takes the game's lock, backs up the archive and returns everything in one
 * TPictureExport. That object has to be kept while the tool runs, because the lock lives in its
 * Hold. The same object then goes to ReportPictureToolNotStarted or ReportPictureToolEnd, which
 * turn the outcome into an error or a status text.
 */
#include "app/ImageExport.h"

#include "images/PictureTool.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameChanges.h"

#include <system_error>

namespace circuiteer::app {

namespace fs = std::filesystem;

namespace {

std::string Describe(int slot, bool framed) {
    return std::string("the ") + (framed ? "framed" : "big") + " image of slot " + std::to_string(slot);
}

// Looks at the first two bytes only. A file that cannot be opened or read counts as no Windows
// program, so a failure here costs no more than a hint in the message.
bool IsWindowsProgram(const fs::path& file) {
    try {
        const io::ByteFile tool = io::ByteFile::Open(file, io::OpenMode::Read);
        // A file of 0 or 1 bytes has no room for the mark, and the read below asks for two.
        if (tool.Size() < 2) {
            return false;
        }
        const io::Bytes head = tool.Read(0, 2);
        return head[0] == 'M' && head[1] == 'Z';
    } catch (const io::IoError&) {
        return false;
    }
}

// The slot descriptions start in lower case to fit inside a sentence; this makes "the big image of
// slot 3" into "The big image of slot 3". Text that is empty or does not start with a to z comes
// back unchanged.
std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

} // namespace

std::optional<TPictureExport> PreparePictureExport(const AppState& state, int slot, bool framed,
                                                   const std::vector<fs::path>& toolFolders,
                                                   model::Messages& messages) {
    const int number = images::PictureNumber(slot, framed);
    // A picture number of 0 ends the export without a message, and before HasGameDir is asked.
    if (number == 0 || !HasGameDir(state.GameDir(), messages)) {
        return std::nullopt;
    }
    TPictureExport run;
    run.Slot = slot;
    run.Framed = framed;
    run.Number = number;
    run.What = Describe(slot, framed);
    const model::TTrackSlot& s = state.Set.Slot(slot);
    const std::string picture = framed ? s.FramedImage.Str() : s.BigImage.Str();
    if (picture.empty()) {
        messages.Error("No picture file is chosen for " + run.What + ", so there is nothing to export.");
        return std::nullopt;
    }
    std::error_code ec;
    // The tool is meant to run in its own folder (WorkingDir), where a relative picture path would
    // point somewhere else.
    const fs::path picturePath = fs::absolute(fs::path(picture), ec);
    if (ec || !fs::is_regular_file(picturePath, ec)) {
        messages.Error("The picture file " + picture + " of " + run.What +
                       " was not found; the picture tool was not started.");
        return std::nullopt;
    }
    run.Picture = picturePath.string();

    const std::optional<fs::path> tool = images::FindPictureTool(toolFolders);
    if (!tool) {
        std::string places;
        for (const fs::path& folder : toolFolders) {
            // Lists each place searched, so that two folders A and B read as the tool's path in A,
            // " or ", its path in B.
            places += (places.empty() ? "" : " or ") + (folder / images::kPictureToolName).string();
        }
        messages.Error("File was not found: " + places + model::kLineBreak + "The picture tool " +
                       images::kPictureToolName + " has to lie in Circuiteer's own folder or in its data folder; " +
                       run.What + " was not exported.");
        return std::nullopt;
    }
    run.Tool = *tool;
    run.WorkingDir = tool->parent_path();

    try {
        const io::GameFolder game(state.GameDir());
        run.Archive = game.ResolveForWrite(images::kPictureArchiveName);
        if (!fs::is_regular_file(run.Archive, ec)) {
            // Thrown instead of shown here, so that a missing archive gets the same heading and
            // the same exit as a failed lock or backup.
            throw io::IoError("File not found: " + run.Archive.string() +
                              " (the game's picture archive)");
        }
        // The lock is stored in the result, not in a local variable, so it outlasts this function
        // and still covers the tool's own writing.
        run.Hold.emplace(game.HoldFor("the picture tool is exporting " + run.What + " into " +
                                      run.Archive.string()));
        // The tool changes the archive itself, outside any transaction, so the backup has to be
        // committed before it can start. ReportPictureToolEnd counts on that copy when it points
        // the player to the restore.
        io::GameChanges changes(game);
        changes.KeepBackup(run.Archive);
        changes.Commit(run.Hold->Lock());
    } catch (const io::IoError& e) {
        // Returning nullopt drops run, and a Hold taken before the failure goes with it.
        messages.Error(Capitalised(run.What) + " was not exported:" + model::kLineBreak + e.what());
        return std::nullopt;
    }
    run.Arguments = images::PictureToolArguments(number, run.Archive.string(), run.Picture);
    return run;
}

void ReportPictureToolNotStarted(const TPictureExport& run, const std::string& reason,
                                 model::Messages& messages) {
    std::string text = "The picture tool " + run.Tool.string() + " could not be started: " + reason +
                       model::kLineBreak + Capitalised(run.What) + " was not exported.";
    // The real tool is a DOS/Windows program ("MZ"): say what lets such a program start here.
    if (io::FileExists(run.Tool) && IsWindowsProgram(run.Tool)) {
        text += std::string(model::kLineBreak) +
                "It is a Windows program: this system starts it only when it is set up to run "
                "Windows programs directly (for example Wine registered with binfmt_misc).";
    }
    messages.Error(text);
}

std::string ReportPictureToolEnd(const TPictureExport& run, std::optional<int> exitCode,
                                 model::Messages& messages) {
    const std::string head = "The picture tool did not export " + run.What + " (picture #" +
                             std::to_string(run.Number) + " from " + run.Picture + "):" +
                             model::kLineBreak;
    // Without an exit code the tool may have stopped halfway through writing, so this message,
    // unlike the one for a failing exit code, warns about the archive and names the way back.
    if (!exitCode) {
        messages.Error(head + "it stopped before it had finished. " + run.Archive.string() +
                       " may be damaged; Restore Original Game Files puts back the copy kept "
                       "before the first export.");
        return {};
    }
    const std::optional<std::string> text = images::PictureToolExitText(*exitCode, run.Number, run.Picture);
    if (*exitCode == 0) {
        return *text + ": " + run.What + " (picture #" + std::to_string(run.Number) + ")";
    }
    // A code that has no text of its own is shown as a number: 7 gives "it ended with exit code
    // 7.".
    messages.Error(head + (text ? *text : "it ended with exit code " + std::to_string(*exitCode) + "."));
    return {};
}

} // namespace circuiteer::app
