#include "cli/CliSupport.h"
#include "io/CheckWords.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/System.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/Layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

namespace circuiteer::cli {

namespace {

// The errors of one preview, kept so they can be printed with the file they concern.
class KeptMessages : public model::Messages {
public:
    void Error(const std::string& text) override { errors.push_back(text); }
    void Information(const std::string& text) override { errors.push_back(text); }
    bool Confirm(const std::string&) override { return false; }
    std::vector<std::string> errors;
};

std::string Words(const io::TCheckWords& w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X %04X", w.Sum, w.Rotating);
    return buf;
}

bool IsDatName(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".dat";
}

// A folder stands for every *.dat in it (any case, not recursive), in name order.
std::vector<std::filesystem::path> Expand(const std::vector<std::string>& paths, int& failures) {
    std::vector<std::filesystem::path> files;
    for (const std::string& name : paths) {
        std::error_code ec;
        const std::filesystem::path named = io::sys::PathFromUtf8(name);
        if (!std::filesystem::is_directory(named, ec)) {
            files.push_back(named);
            continue;
        }
        std::vector<std::filesystem::path> found;
        for (std::filesystem::directory_iterator it(named, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (IsDatName(it->path()) && it->is_regular_file(typeEc)) {
                found.push_back(it->path());
            }
        }
        if (ec) {
            ++failures;
            std::cerr << ShownMessage(name) << ": " << ShownMessage(ec.message()) << '\n';
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Control bytes (an author's line breaks) as blanks, for a table a person reads.
std::string OneLine(const std::string& text) {
    std::string line = text;
    std::replace_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
    return Shown(line);
}

// The lap's length by the track's layout (to 0.1 m, as map --json gives it), or null and why
// the file gives no map. Only the track data is read for it (the lap measured, its closure
// checked, no outline drawn), and only --json asks.
void AddLayoutLength(nlohmann::ordered_json& entry, const std::filesystem::path& file) {
    try {
        const double metres = trackfile::ReadTrackLayoutFile(file, trackfile::LayoutDetail::Measure).LengthMeters;
        entry["LayoutLengthMeters"] = trackfile::ShownLengthMeters(metres);
    } catch (const io::IoError& e) {
        entry["LayoutLengthMeters"] = nullptr;
        entry["LayoutProblem"] = ShownMessage(e.what());
    }
}

} // namespace

void AddInfoCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "info", "The track selection preview of track files; a folder means every *.dat in it");
    auto paths = std::make_shared<std::vector<std::string>>();
    auto verify = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    cmd->add_option("PATH", *paths, "Track files, or folders of them")->required()->check(NonEmpty("PATH"));
    cmd->add_flag("--verify", *verify, "Also check the stored check words against the computed ones");
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    cmd->callback([paths, verify, json, &context] {
        RecoverGamesOf(context, std::vector<std::filesystem::path>(paths->begin(), paths->end()));
        int failures = 0;
        const std::vector<std::filesystem::path> files = Expand(*paths, failures);
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        std::string table;
        for (const std::filesystem::path& file : files) {
            const std::string shownPath = ShownMessage(file.string());
            io::sys::TFileStatus st;
            if (io::sys::StatusOf(file, st) != 0 || !st.IsFile()) {
                ++failures;
                std::cerr << shownPath << ": File not found\n";
                continue;
            }
            // A file larger than the game loads is no track file: it is listed as such, nothing
            // of it is read (not even for --verify), and the other files are still listed.
            const auto size = static_cast<std::uintmax_t>(st.Size);
            if (const std::optional<std::string> tooLarge =
                    trackfile::TrackFileTooLarge(file, static_cast<std::int64_t>(size))) {
                ++failures;
                std::cerr << ShownMessage(*tooLarge) << '\n';
                const std::string said = "too large for a track file (" + std::to_string(size) + " bytes)";
                list.push_back({{"File", shownPath}, {"Error", said}});
                table += shownPath + ": " + said + '\n';
                continue;
            }
            trackfile::TGp2Info preview;
            KeptMessages kept;
            trackfile::ReadPreviewInfo(file, preview, kept);
            for (const std::string& error : kept.errors) {
                ++failures;
                std::cerr << shownPath << ": " << ShownMessage(error) << '\n';
            }
            const std::pair<const char*, const std::string*> fields[] = {
                {"Name", &preview.Name},       {"Country", &preview.Country}, {"Author", &preview.Author},
                {"Year", &preview.Year},       {"Event", &preview.Event},     {"Desc", &preview.Desc},
                {"Laps", &preview.Laps},       {"Slot", &preview.Slot},       {"Tyre", &preview.Tyre},
                {"LengthMeters", &preview.LengthMeters}};
            nlohmann::ordered_json entry;
            entry["File"] = shownPath;
            table += shownPath + '\n';
            for (const auto& [key, value] : fields) {
                entry[key] = Latin1ToUtf8(*value);
                if (!value->empty()) {
                    table += "  " + std::string(key) + ": " + OneLine(*value) + '\n';
                }
            }
            if (*json) {
                AddLayoutLength(entry, file);
            }
            if (*verify) {
                try {
                    const io::TFileCheckWords words = io::ReadFileCheckWords(file);
                    const bool ok = words.Stored == words.Computed;
                    failures += ok ? 0 : 1;
                    entry["CheckWords"] = {{"Stored", Words(words.Stored)},
                                           {"Computed", Words(words.Computed)},
                                           {"Verdict", ok ? "OK" : "BAD"}};
                    table += "  CheckWords: stored " + Words(words.Stored) + "  computed " +
                             Words(words.Computed) + "  " + (ok ? "OK" : "BAD") + '\n';
                } catch (const io::IoError& e) {
                    ++failures;
                    entry["CheckWords"] = {{"Verdict", "BAD"}};
                    table += "  CheckWords: BAD\n";
                    std::cerr << shownPath << ": " << ShownMessage(e.what()) << '\n';
                }
            }
            list.push_back(std::move(entry));
        }
        if (*json) {
            std::cout << nlohmann::ordered_json{{"Files", std::move(list)}}.dump(2) << '\n';
        } else {
            std::cout << table;
        }
        context.ExitCode = failures == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
