/*
 * Plans a start of the game in a DOS emulator, prepares it, and words what the player is told
 * about it; nothing here launches a process. PlanPlay checks the game folder, the game program and
 * the emulator without writing anything and gathers the answers in a plan. PrepareRun consumes
 * that plan: it takes the folder's lock, writes the configuration and returns a run that owns both
 * plan and lock. The functions share no state beyond these two values, and a check that fails
 * throws io::IoError.
 */
#include "app/Play.h"

#include "io/GamePath.h"

#include "io/AtomicFile.h"
#include "io/Errors.h"

#include <algorithm>
#include <span>
#include <system_error>

namespace circuiteer::app {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kPathListSeparator = ';';
constexpr const char* kProgramSuffix = ".exe";
#else
constexpr char kPathListSeparator = ':';
constexpr const char* kProgramSuffix = "";
#endif

// The file's type is read through symbolic links, so a link to a program counts. Outside Windows
// one execute bit, whoever it belongs to, is enough; a folder is refused although folders usually
// carry such bits too.
bool IsProgramFile(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) {
        return false;
    }
#ifdef _WIN32
    return true;
#else
    constexpr fs::perms kRunnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (status.permissions() & kRunnable) != fs::perms::none;
#endif
}

// The first program `name` in the folders of `searchPath`. Only absolute folders count: an
// empty or relative entry would run whatever the current folder holds.
std::optional<fs::path> FindOnSearchPath(const std::string& name, std::string_view searchPath) {
    // With ':' as separator, "/a:/b" (size 5) gives "/a" from 0 to 2, then "/b" from 3 to 5, and
    // at = 6 ends the loop. When no separator is left, find returns npos, which min cuts down to
    // the size.
    for (std::size_t at = 0; at <= searchPath.size();) {
        const std::size_t end = std::min(searchPath.find(kPathListSeparator, at), searchPath.size());
        const fs::path folder(std::string(searchPath.substr(at, end - at)));
        at = end + 1;
        if (!folder.is_absolute()) {
            continue;
        }
        if (const fs::path candidate = folder / (name + kProgramSuffix); IsProgramFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// For display only: an empty word becomes '' so that it stays visible in the line.
std::string Quoted(const std::string& word) {
    return word.find_first_of(" \t'\"") == std::string::npos && !word.empty() ? word : "'" + word + "'";
}

} // namespace

// No configured emulator and none on the path gives nullopt, which PlanPlay turns into the install
// message. A configured one that cannot be found throws instead of falling back to the default, so
// the player's choice is never silently replaced.
std::optional<fs::path> FindEmulator(const std::string& configured, std::string_view searchPath) {
    if (configured.empty()) {
        return FindOnSearchPath(kDefaultEmulator, searchPath);
    }
    // A bare name ("dosbox-x") is looked for as the system's own programs are; a path is taken
    // as it is.
    const fs::path given(configured);
    // "dosbox-x" has no parent path and is searched for; "./dosbox" has one and is checked where
    // it points.
    if (!given.has_parent_path()) {
        if (std::optional<fs::path> found = FindOnSearchPath(configured, searchPath)) {
            return found;
        }
        throw io::IoError("The emulator " + configured +
                          " set in the settings (Emulator= in config.ini) was not found in the folders of PATH; the "
                          "game was not started.");
    }
    if (!IsProgramFile(given)) {
        throw io::IoError("The emulator " + configured +
                          " set in the settings (Emulator= in config.ini) is not a program file; the game was not "
                          "started.");
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec);
    return ec ? given : absolute;
}

std::optional<std::string> DosPathProblem(std::string_view path) {
    for (const char c : path) {
        if (c == '"') {
            return "its path holds a quote (\"), which would end the path in DOSBox's mount command";
        }
        if (c == '%') {
            return "its path holds a '%', which DOSBox's start-up commands take for a variable";
        }
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there, count as below 0x20 and get every accented folder name refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "its path holds a line break or another control character, which DOSBox's configuration "
                   "cannot carry";
        }
    }
    return std::nullopt;
}

std::string GameProgramOf(const fs::path& gameRoot) {
    bool hasGp2 = false;
    std::error_code ec;
    for (fs::directory_iterator it(gameRoot, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's own error code keeps one unreadable entry from ending the loop, whose
        // condition tests ec.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) {
            continue;
        }
        // DOS names in any case; the configuration starts the program by its upper-case name.
        const std::string name = io::AsciiLower(it->path().filename().string());
        if (name == "gp2lap.exe") {
            return "GP2LAP.EXE";
        }
        // Only remembered, not returned: the folder's order is unspecified, so gp2lap.exe may
        // still follow and takes precedence.
        hasGp2 = hasGp2 || name == "gp2.exe";
    }
    if (!hasGp2) {
        throw io::IoError("GP2.EXE not found in " + gameRoot.string() + "; the game was not started.");
    }
    return "GP2.EXE";
}

// The root goes between the quotes unescaped, so it must have passed DosPathProblem first, as
// PlanPlay ensures.
std::string DosBoxConfiguration(const std::string& gameRoot, const std::string& program) {
    return "# Written by Circuiteer at every Start Game, so changes here are lost: DOSBox starts\n"
           "# Grand Prix 2 from the game folder below, and closes when the game ends.\n"
           "[autoexec]\n"
           "mount c \"" +
           gameRoot +
           "\"\n"
           "c:\n" +
           program +
           "\n"
           "exit\n";
}

// The stem drops the extension: "DOSBOX.EXE" gives "DOSBox", while "dosbox-x" keeps its file name.
std::string EmulatorName(const fs::path& emulator) {
    return io::AsciiLower(emulator.stem().string()) == "dosbox" ? "DOSBox" : emulator.filename().string();
}

std::string GameRunningText(const std::string& emulatorName, const std::string& gameDir, std::time_t started) {
    // "%H:%M" needs five characters and the closing NUL; the "?" stays when the time cannot be
    // converted.
    char clock[8] = "?";
    if (const std::tm* local = std::localtime(&started)) {
        std::strftime(clock, sizeof clock, "%H:%M", local);
    }
    return "The game is running in " + emulatorName + " (started by Circuiteer at " + clock +
           "): nothing in the game folder " + gameDir +
           " is changed while the game may be using its files. Quit the game, then try again.";
}

TPlayPlan PlanPlay(const std::string& gameDir, const std::string& configuredEmulator, const fs::path& dataDir,
                   std::string_view searchPath) {
    const io::GameFolder game(gameDir);
    const std::string root = game.Root().string();
    if (const std::optional<std::string> problem = DosPathProblem(root)) {
        throw io::IoError("DOSBox cannot mount the game folder " + root + ": " + *problem +
                          ". Move or rename the folder; the game was not started.");
    }
    TPlayPlan plan;
    plan.GameDir = gameDir;
    plan.Program = GameProgramOf(game.Root());
    const std::optional<fs::path> emulator = FindEmulator(configuredEmulator, searchPath);
    if (!emulator) {
        throw io::IoError(kEmulatorMissingMessage);
    }
    plan.Emulator = *emulator;
    plan.Name = EmulatorName(plan.Emulator);
    std::error_code ec;
    // Made absolute because the emulator opens this file itself and may run in another current
    // folder.
    const fs::path data = fs::absolute(dataDir, ec);
    plan.ConfFile = (ec ? dataDir : data) / "dosbox-gp2.conf";
    plan.Configuration = DosBoxConfiguration(root, plan.Program);
    plan.Arguments = {"-conf", plan.ConfFile.string()};
    return plan;
}

std::string CommandLineText(const TPlayPlan& plan) {
    std::string text = Quoted(plan.Emulator.string());
    for (const std::string& argument : plan.Arguments) {
        text += " " + Quoted(argument);
    }
    return text;
}

TPlayRun PrepareRun(TPlayPlan plan, std::time_t now) {
    TPlayRun run;
    run.Refusal = GameRunningText(plan.Name, plan.GameDir, now);
    // The lock comes before the file is written, so a refused start leaves the configuration
    // untouched. It lives in the returned run, which must be kept until the emulator has ended.
    run.Hold.emplace(io::GameFolder(plan.GameDir).HoldRefusing(run.Refusal));
    std::error_code ec;
    fs::create_directories(plan.ConfFile.parent_path(), ec);
    io::ReplaceFileContent(plan.ConfFile, std::span(reinterpret_cast<const std::uint8_t*>(plan.Configuration.data()),
                                                    plan.Configuration.size()));
    // Moved last, since the steps above still read the plan.
    run.Plan = std::move(plan);
    return run;
}

std::string PlayNotStartedText(const TPlayPlan& plan, const std::string& reason) {
    return plan.Name + " (" + plan.Emulator.string() + ") could not be started: " + reason +
           "; the game was not started.";
}

// Any exit code, zero or not, counts as a normal end. Only the text is made here; the lock lasts
// as long as the run's Hold.
std::string PlayEndText(const TPlayRun& run, std::optional<int> exitCode) {
    const std::string head = run.Plan.Name + (exitCode ? " has ended (exit code " + std::to_string(*exitCode) + ")"
                                                       : std::string(" did not end normally"));
    return head + ": the game folder " + run.Plan.GameDir + " may be changed again.";
}

} // namespace circuiteer::app
