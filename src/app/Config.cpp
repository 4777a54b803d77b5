/*
 * Decides where config.ini lives, writes it, and reads it back into the configuration values and
 * the GP2 offsets. The first nine lines have no keys and are known only by their position, so
 * ConfigText and ParseConfig must keep the same order; the optional tenth line carries a key.
 * ReadConfig writes a missing file from the caller's current values and then parses it like any
 * other, while ParseConfig and ConfigText work on memory alone.
 */
#include "app/Config.h"

#include "io/AtomicFile.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"
#include "io/Errors.h"
#include "io/System.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace circuiteer::app {

namespace {

constexpr const char* kFileName = "config.ini";
constexpr const char* kCommentLine = "// Don't change this file !!";
constexpr std::string_view kEmulatorKey = "Emulator=";

// Lines end at CR, at LF or at CR LF, as a text file reader takes them.
std::vector<std::string> SplitLines(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            // CR LF must count as one line end. Counted as two, it would put an empty line after
            // each text and move every later value off its index.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            current.push_back(c);
        }
    }
    // A last line without a line end still counts, while a closing line end adds no empty line:
    // "a", CR LF, CR LF, "b" gives "a", "" and "b".
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}

// A variable that is set but empty is treated as not set. The last resort is relative to the
// current folder.
std::filesystem::path UserConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] != '\0') {
        return std::filesystem::path(xdg) / "Circuiteer";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / "Circuiteer";
    }
    // Windows has no HOME of its own: the user's application data, as the season library.
    if (const std::filesystem::path appData = io::sys::ApplicationDataFolder(); !appData.empty()) {
        return appData / "Circuiteer";
    }
    return std::filesystem::path(".config") / "Circuiteer";
}

} // namespace

// The first match wins: the environment variable, the user's folder for a program in the installed
// folder, the program's own folder, then the user's folder.
std::filesystem::path ConfigFilePath(const std::filesystem::path& programDir,
                                     const std::filesystem::path& userConfigDir,
                                     const std::filesystem::path& installedDir) {
    if (const char* dir = std::getenv("CIRCUITEER_CONFIG_DIR"); dir != nullptr && dir[0] != '\0') {
        return std::filesystem::path(dir) / kFileName;
    }
    const std::filesystem::path user = (userConfigDir.empty() ? UserConfigDir() : userConfigDir) / kFileName;
    std::error_code ec;
    // The same folder by any name (Debian's /bin is /usr/bin).
    if (!programDir.empty() && !installedDir.empty() && std::filesystem::equivalent(programDir, installedDir, ec)) {
        return user;
    }
    const std::filesystem::path beside = programDir / kFileName;
    // A config.ini already beside the program is chosen even where the folder cannot be written.
    if (std::filesystem::exists(beside, ec) ||
        (!programDir.empty() && io::sys::MayWriteInto(programDir))) {
        return beside;
    }
    return user;
}

void WriteConfig(const std::filesystem::path& file, const TConfigValues& values,
                 const gp2exe::TGp2Offsets& offsets) {
    const std::string text = ConfigText(values, offsets);
    if (file.has_parent_path()) {
        // A failure to make the folder is ignored here, and the write is still tried.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    io::ReplaceFileContent(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size()));
}

std::string ConfigText(const TConfigValues& values, const gp2exe::TGp2Offsets& offsets) {
    std::string text;
    const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    line(kCommentLine);
    line(values.GameDir);
    line(io::IntToStr(values.ConfigReserved1));
    line(io::IntToStr(values.ConfigReserved2));
    line(io::IntToStr(values.ConfigReserved3));
    line(io::IntToStr(offsets.NamesOffset));
    line(io::IntToStr(offsets.LapsOffset));
    line(io::IntToStr(offsets.LengthsOffset));
    line(io::IntToStr(offsets.TrackFilesOffset));
    // Only when set, so a player who never sets one keeps the nine lines as they always were.
    if (!values.Emulator.empty()) {
        line(std::string(kEmulatorKey) + values.Emulator);
    }
    return text;
}

void ReadConfig(const std::filesystem::path& file, TConfigValues& values,
                gp2exe::TGp2Offsets& offsets, model::Messages& messages) {
    io::Bytes bytes;
    // config.ini is nine short lines; anything much larger is no config.ini of ours.
    constexpr std::int64_t kConfigMaxSize = 1 << 16;
    if (!io::FileExists(file)) {
        WriteConfig(file, values, offsets);
    }
    bytes = io::ReadBoundedFile(file, kConfigMaxSize, file.string());
    ParseConfig(bytes, values, offsets, messages);
}

void ParseConfig(std::span<const std::uint8_t> bytes, TConfigValues& values, gp2exe::TGp2Offsets& offsets,
                 model::Messages& messages) {
    std::vector<std::string> lines = SplitLines(bytes);
    // Taken before the resize, which cuts off everything after the ninth line.
    const std::string emulatorLine = lines.size() > 9 ? lines[9] : std::string();
    lines.resize(9); // missing lines read as empty texts
    values.GameDir = lines[1];
    // Only the low byte is kept: 300 becomes 44.
    values.ConfigReserved1 = static_cast<std::uint8_t>(io::StrToInt(lines[2]) & 0xFF);
    values.ConfigReserved2 = static_cast<std::uint8_t>(io::StrToInt(lines[3]) & 0xFF);
    values.ConfigReserved3 = static_cast<std::uint8_t>(io::StrToInt(lines[4]) & 0xFF);
    offsets.NamesOffset = io::StrToInt(lines[5]);
    offsets.LapsOffset = io::StrToInt(lines[6]);
    offsets.LengthsOffset = io::StrToInt(lines[7]);
    offsets.TrackFilesOffset = io::StrToInt(lines[8]);
    // A missing tenth line, or one without the key, clears any earlier Emulator value.
    values.Emulator = emulatorLine.starts_with(kEmulatorKey) ? emulatorLine.substr(kEmulatorKey.size()) : std::string();
    // Only a notice, as the other values are already set; HasGameDir reports the same text as an
    // error.
    if (values.GameDir.empty()) {
        messages.Information(kNoGameDirMessage);
    }
}

bool HasGameDir(const std::string& gameDir, model::Messages& messages) {
    if (gameDir.empty()) {
        messages.Error(kNoGameDirMessage);
        return false;
    }
    return true;
}

} // namespace circuiteer::app
