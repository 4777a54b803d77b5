#pragma once

#include "app/AppState.h"
#include "io/GameFolder.h"
#include "model/Messages.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace circuiteer::app {

// One run of the picture tool for a slot's big or framed image: what to start, and the
// game's lock, held until the tool has ended (so nothing else changes the game meanwhile, and
// a second run waits for the first).
struct TPictureExport {
    int Slot = 0;
    bool Framed = false;
    int Number = 0;                  // the picture number in the archive
    std::string What;                // "the big image of slot 3", for messages
    std::string Picture;             // the picture file, as an absolute host path
    std::filesystem::path Archive;   // the game's picture archive
    std::filesystem::path Tool;      // Gp2hipic.exe in the program's folder or the data folder
    std::filesystem::path WorkingDir; // the folder the tool lies in
    std::vector<std::string> Arguments;
    std::optional<io::HeldGameFolder> Hold;
};

// Everything before the picture tool starts for slot `slot`'s big or framed image: the
// picture file must exist, the tool must lie in one of `toolFolders` (the program's folder,
// then the player's data folder; the PATH is never searched),
// the game's archive must exist inside the game folder; then the game's lock is taken and the
// archive is backed up (the first time) as one transaction. Refusals are shown, naming the
// slot and the file, and give nullopt; nothing has been started or written then.
std::optional<TPictureExport> PreparePictureExport(const AppState& state, int slot, bool framed,
                                                   const std::vector<std::filesystem::path>& toolFolders,
                                                   model::Messages& messages);

// The tool could not be started (`reason` says why): shown as an error naming the tool.
void ReportPictureToolNotStarted(const TPictureExport& run, const std::string& reason,
                                 model::Messages& messages);

// The tool has ended: a non-zero exit code is shown as an error in the tool's words (nullopt
// means it did not end normally). Returns the status text of a successful export, or empty.
std::string ReportPictureToolEnd(const TPictureExport& run, std::optional<int> exitCode,
                                 model::Messages& messages);

} // namespace circuiteer::app
