/*
 * Sets up the program's state at start-up, for New, and when the player picks a GP2.EXE.
 * LoadStartupState reads the configuration, completes an interrupted change in the game folder,
 * detects the build, reads the track file names and ends with a default TrackSet. UseChosenGp2Exe
 * turns a file or folder path into a game folder and alters the state only after the build has
 * been recognised. Both work on one AppState, and their later steps take the folder from its
 * GameDir(), so it has to be set before recovery and detection.
 */
#include "app/MainOperations.h"

#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace circuiteer::app {

// Only the TrackSet and the game settings are handed on, so the configuration, the offsets and the
// game's own track file list survive a reset.
void ResetTrackSet(AppState& state, bool clearTrackFiles) {
    model::ResetSlots(state.Set, clearTrackFiles);
    model::ResetHeader(state.Set);
    model::SetGp2Defaults(state.GameSettings);
}

void NewTrackSet(AppState& state) { ResetTrackSet(state, true); }

namespace {

// Says nothing: the start-up tells of a missing game folder itself.
class Silent : public model::Messages {
public:
    void Error(const std::string&) override {}
    void Information(const std::string&) override {}
    // Nobody sees the question, so the answer is no.
    bool Confirm(const std::string&) override { return false; }
};

// The sizes are compared first because std::equal would otherwise read past a shorter b. The casts
// are needed because std::toupper is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The GP2.EXE of a folder, in whatever case it is there.
std::optional<std::filesystem::path> Gp2ExeIn(const std::filesystem::path& folder) {
    std::error_code ec;
    // The folder is scanned because a lookup by one spelling would miss "gp2.exe" on a
    // case-sensitive file system. With the error code given, a folder that is missing or cannot be
    // opened ends the loop and gives nullopt.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A folder that happens to be called GP2.EXE is passed over.
        if (EqualsIgnoringCase(it->path().filename().string(), gp2exe::kGp2ExeName) &&
            std::filesystem::is_regular_file(it->path(), ec)) {
            return it->path();
        }
    }
    return std::nullopt;
}

constexpr const char* kKeptGame = "Pick the GP2.EXE of your game; the game folder stays as it was.";

} // namespace

std::string UnknownGp2ExeReason(const std::string& exePath, std::int64_t size) {
    std::string sizes;
    for (std::size_t i = 0; i < gp2exe::KnownBuilds.size(); ++i) {
        // With three builds of 10, 20 and 30 bytes the text becomes "10, 20 or 30": nothing before
        // the first, " or " before the last, a comma before the others.
        sizes += (i == 0 ? "" : i + 1 == gp2exe::KnownBuilds.size() ? " or " : ", ") +
                 std::to_string(gp2exe::KnownBuilds[i].Size);
    }
    return exePath + " is " + std::to_string(size) +
           " bytes long: no GP2.EXE Circuiteer knows has that size (the known builds have " + sizes +
           " bytes), so the places of its tables are unknown.";
}

void LoadStartupState(AppState& state, model::Messages& messages) {
    Silent silent;
    // Only messages are swallowed; an exception from ReadConfig still leaves this function, before
    // the state is reset.
    app::ReadConfig(state.ConfigPath, state.Config, state.Gp2Offsets, silent);
    if (state.GameDir().empty()) {
        NewTrackSet(state);
        return;
    }
    // A change that a crash left unfinished is completed before anything is read; when that
    // fails the player is told, and the start goes on.
    try {
        io::RecoverGameFolder(state.GameDir());
    } catch (const io::IoError& e) {
        messages.Error(e.what());
    }
    // The offsets go through detection before they are used to find the track file names in
    // GP2.EXE.
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, messages);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    // The reset empties the slots but keeps the Gp2TrackFiles just read.
    NewTrackSet(state);
}


bool UseChosenGp2Exe(AppState& state, std::string_view chosenPath, model::Messages& messages) {
    const std::filesystem::path chosen{std::string(chosenPath)};
    std::error_code ec;
    std::string gameDir;
    if (!chosenPath.empty() && std::filesystem::is_directory(chosen, ec)) {
        if (!Gp2ExeIn(chosen)) {
            messages.Error("There is no GP2.EXE in " + std::string(chosenPath) + model::kLineBreak +
                           kKeptGame);
            return false;
        }
        gameDir = std::string(chosenPath);
        // The other branch ends its folder with a slash too, so GameDir has one form: "/games/gp2"
        // becomes "/games/gp2/".
        if (gameDir.back() != '/') {
            gameDir.push_back('/');
        }
    } else if (EqualsIgnoringCase(chosen.filename().string(), gp2exe::kGp2ExeName) &&
               Gp2ExeIn(std::filesystem::absolute(chosen, ec).parent_path())) {
        // The folder holding the file, even where "GP2.EXE" also names a folder on the way.
        gameDir = std::filesystem::absolute(chosen).parent_path().string() + "/";
    } else {
        messages.Error(std::string(chosenPath) + (std::filesystem::exists(chosen, ec) ? " is not GP2.EXE." : " does not exist.") +
                       model::kLineBreak + kKeptGame);
        return false;
    }
    // The build is recognised before anything is taken: a file of no known build is refused
    // now, not at the first import or export.
    const std::filesystem::path exePath = *Gp2ExeIn(gameDir);
    // The path comes from the folder scan, so the file is opened under the spelling it has on
    // disk. Both refusals below return before anything in the state has changed.
    try {
        const io::ByteFile exe = io::ByteFile::Open(exePath, io::OpenMode::Read);
        if (!gp2exe::RecogniseGp2Exe(exe)) {
            messages.Error(UnknownGp2ExeReason(exePath.string(), exe.Size()) + model::kLineBreak + kKeptGame);
            return false;
        }
    } catch (const io::IoError& e) {
        messages.Error(exePath.string() + " cannot be read: " + e.what() + model::kLineBreak + kKeptGame);
        return false;
    }
    // GameDir is set first because recovery and detection read it, and the configuration is
    // written last because it also stores the offsets that detection works on.
    state.Config.GameDir = gameDir;
    io::RecoverGameFolder(state.GameDir());
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, messages);
    app::WriteConfig(state.ConfigPath, state.Config, state.Gp2Offsets);
    return true;
}

} // namespace circuiteer::app
