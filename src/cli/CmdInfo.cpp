#include "cli/CliSupport.h"
#include "io/CheckWords.h"
#include "io/Errors.h"
#include "io/OpenedFile.h"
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
#include <string_view>
#include <system_error>
#include <vector>

namespace circuiteer::cli {

namespace {

// The errors of one preview, kept so they can be printed with the file they concern.
class KeptMessages : public model::Messages {
public:
    void Error(const std::string& text) override { errors.push_back(text); }
    // Kept in the same list as the errors, so the callback counts an information message as a
    // failure too.
    void Information(const std::string& text) override { errors.push_back(text); }
    // Answers every question with no, since a preview has nobody to ask.
    bool Confirm(const std::string&) override { return false; }
    std::vector<std::string> errors;
};

// Two values of four hex digits, a blank and the terminator take 10 of the 16 bytes. A sum of
// 0x1A2 with a rotating word of 0xF gives "01A2 000F".
std::string Words(const io::TCheckWords& w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X %04X", w.Sum, w.Rotating);
    return buf;
}

// The extension includes its dot, so the comparison does as well. TRACK.DAT matches after
// lowercasing.
bool IsDatName(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".dat";
}

// A file to preview; Listed when a folder listing found it, which said it is a regular file.
struct TInfoFile {
    std::filesystem::path Path;
    bool Listed = false;
};

// A folder stands for every *.dat in it (any case, not recursive), in name order.
std::vector<TInfoFile> Expand(const std::vector<std::string>& paths, int& failures) {
    std::vector<TInfoFile> files;
    for (const std::string& name : paths) {
        std::error_code ec;
        const std::filesystem::path named = io::sys::PathFromUtf8(name);
        if (!std::filesystem::is_directory(named, ec)) {
            files.push_back({named, false});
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
        // The entries share the folder's part, so their texts sort as the paths do, name by
        // name, without taking each path apart into its names for every comparison.
        std::sort(found.begin(), found.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
            return a.native() < b.native();
        });
        for (std::filesystem::path& path : found) {
            files.push_back({std::move(path), true});
        }
    }
    return files;
}

// The JSON text of a document as nlohmann's dump(2) writes it, byte for byte (two blanks a
// level, ": " after a key, "[]" and "{}" when empty, strings UTF-8 with only '"', '\\' and
// the control characters escaped), written as the entries come: building a document of a
// thousand entries and dumping it cost some 40,000 instructions an entry, more than reading
// and measuring the file.
class JsonText {
public:
    explicit JsonText(std::size_t expected = 0) { text_.reserve(expected); }
    void Open(char bracket) {
        BeforeValue();
        text_ += bracket;
        counts_.push_back(0);
    }
    void Close(char bracket) {
        const bool empty = counts_.back() == 0;
        counts_.pop_back();
        if (!empty) {
            NewLine();
        }
        text_ += bracket;
    }
    // A key of ours: plain ASCII, nothing in it to escape.
    void Key(std::string_view key) {
        Separate();
        text_ += '"';
        text_.append(key);
        text_.append("\": ");
        afterKey_ = true;
    }
    void String(std::string_view utf8) {
        BeforeValue();
        Quoted(utf8);
    }
    // Single-byte text (game text): each byte as the character of the same number.
    void Latin1String(std::string_view text) {
        BeforeValue();
        Quoted(Latin1ToUtf8(text));
    }
    void Number(double value) {
        BeforeValue();
        text_ += nlohmann::ordered_json(value).dump(); // nlohmann's own shortest form
    }
    void Null() {
        BeforeValue();
        text_ += "null";
    }
    // Writes the text so far to `out` and goes on with an empty one: a long listing goes out
    // in pieces rather than growing one string of all of it (on a virtual machine each page a
    // growing string first touches costs a fault of several microseconds).
    void WriteTo(std::ostream& out) {
        out << text_;
        text_.clear();
    }
    std::size_t Size() const { return text_.size(); }

private:
    void NewLine() {
        // Deep enough for the listing's four levels (the document, Files, an entry, CheckWords).
        static constexpr std::string_view kLineAndIndent = "\n                ";
        text_.append(kLineAndIndent.substr(0, 1 + std::min(2 * counts_.size(), kLineAndIndent.size() - 1)));
    }
    void Separate() {
        if (!counts_.empty()) {
            if (counts_.back()++ > 0) {
                text_ += ',';
            }
            NewLine();
        }
    }
    void BeforeValue() {
        if (afterKey_) {
            afterKey_ = false;
        } else {
            Separate();
        }
    }
    void Quoted(std::string_view utf8) {
        text_ += '"';
        std::size_t plain = 0; // the characters from here on are copied as they are
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (Escaped(utf8[i])) {
                text_.append(utf8.substr(plain, i - plain));
                Escape(utf8[i]);
                plain = i + 1;
            }
        }
        text_.append(utf8.substr(plain));
        text_ += '"';
    }
    static bool Escaped(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }
    void Escape(char c) {
        switch (c) {
        case '"':
            text_ += "\\\"";
            return;
        case '\\':
            text_ += "\\\\";
            return;
        case '\b':
            text_ += "\\b";
            return;
        case '\f':
            text_ += "\\f";
            return;
        case '\n':
            text_ += "\\n";
            return;
        case '\r':
            text_ += "\\r";
            return;
        case '\t':
            text_ += "\\t";
            return;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto b = static_cast<unsigned char>(c);
            text_ += "\\u00";
            text_ += kHex[b >> 4];
            text_ += kHex[b & 0xF];
        }
        }
    }

    std::string text_;
    std::vector<int> counts_; // the values written so far in each open object or array
    bool afterKey_ = false;
};

// Control bytes (an author's line breaks) as blanks, for a table a person reads.
std::string OneLine(const std::string& text) {
    std::string line = text;
    // Each control byte becomes one blank, so a CR LF pair gives two. The cast matters: where char
    // is signed, accented Latin-1 letters are negative and would count as below 32.
    std::replace_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
    return Shown(line);
}

// How much of the JSON text is written out at a time.
constexpr std::size_t kJsonPiece = 64 * 1024;

// The lap's length by the track's layout (to 0.1 m, as map --json gives it), or null and why
// the file gives no map. Only the track data is read for it (the lap measured, its closure
// checked, no outline drawn), through the file the preview opened, and only --json asks.
void AddLayoutLength(JsonText& entry, io::OpenedFile& file) {
    try {
        const double metres = trackfile::ReadTrackLayoutFile(file, trackfile::LayoutDetail::Measure).LengthMeters;
        entry.Key("LayoutLengthMeters");
        entry.Number(trackfile::ShownLengthMeters(metres));
    } catch (const io::IoError& e) {
        entry.Key("LayoutLengthMeters");
        entry.Null();
        entry.Key("LayoutProblem");
        entry.String(ShownMessage(e.what()));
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
        std::vector<TInfoFile> files = Expand(*paths, failures);
        // One of the two is printed: the JSON document with --json, the table without.
        JsonText list(*json ? kJsonPiece + kJsonPiece / 8 : 0);
        list.Open('{');
        list.Key("Files");
        list.Open('[');
        std::string table;
        for (TInfoFile& named : files) {
            const std::string shownPath = ShownMessage(named.Path.string());
            // One open, and one look at the open file, for all that is read of it here.
            io::OpenedFile opened = io::OpenedFile::Open(std::move(named.Path), named.Listed);
            const std::filesystem::path& file = opened.Path();
            const std::optional<io::sys::TFileStatus>& st = opened.Status();
            if (!st || !st->IsFile()) {
                ++failures;
                std::cerr << shownPath << ": File not found\n";
                continue;
            }
            // A file larger than the game loads is no track file: it is listed as such, nothing
            // of it is read (not even for --verify), and the other files are still listed.
            const auto size = static_cast<std::uintmax_t>(st->Size);
            if (const std::optional<std::string> tooLarge =
                    trackfile::TrackFileTooLarge(file, static_cast<std::int64_t>(size))) {
                ++failures;
                std::cerr << ShownMessage(*tooLarge) << '\n';
                const std::string said = "too large for a track file (" + std::to_string(size) + " bytes)";
                if (*json) {
                    list.Open('{');
                    list.Key("File");
                    list.String(shownPath);
                    list.Key("Error");
                    list.String(said);
                    list.Close('}');
                } else {
                    table += shownPath + ": " + said + '\n';
                }
                continue;
            }
            trackfile::TGp2Info preview;
            KeptMessages kept;
            trackfile::ReadPreviewInfo(opened, preview, kept);
            for (const std::string& error : kept.errors) {
                ++failures;
                std::cerr << shownPath << ": " << ShownMessage(error) << '\n';
            }
            const std::pair<const char*, const std::string*> fields[] = {
                {"Name", &preview.Name},       {"Country", &preview.Country}, {"Author", &preview.Author},
                {"Year", &preview.Year},       {"Event", &preview.Event},     {"Desc", &preview.Desc},
                {"Laps", &preview.Laps},       {"Slot", &preview.Slot},       {"Tyre", &preview.Tyre},
                {"LengthMeters", &preview.LengthMeters}};
            if (*json) {
                list.Open('{');
                list.Key("File");
                list.String(shownPath);
                for (const auto& [key, value] : fields) {
                    list.Key(key);
                    list.Latin1String(*value);
                }
                AddLayoutLength(list, opened);
            } else {
                table += shownPath + '\n';
                for (const auto& [key, value] : fields) {
                    if (!value->empty()) {
                        table += "  " + std::string(key) + ": " + OneLine(*value) + '\n';
                    }
                }
            }
            if (*verify) {
                try {
                    const io::TFileCheckWords words = io::ReadFileCheckWords(file);
                    const bool ok = words.Stored == words.Computed;
                    failures += ok ? 0 : 1;
                    if (*json) {
                        list.Key("CheckWords");
                        list.Open('{');
                        list.Key("Stored");
                        list.String(Words(words.Stored));
                        list.Key("Computed");
                        list.String(Words(words.Computed));
                        list.Key("Verdict");
                        list.String(ok ? "OK" : "BAD");
                        list.Close('}');
                    } else {
                        table += "  CheckWords: stored " + Words(words.Stored) + "  computed " +
                                 Words(words.Computed) + "  " + (ok ? "OK" : "BAD") + '\n';
                    }
                } catch (const io::IoError& e) {
                    ++failures;
                    if (*json) {
                        list.Key("CheckWords");
                        list.Open('{');
                        list.Key("Verdict");
                        list.String("BAD");
                        list.Close('}');
                    } else {
                        table += "  CheckWords: BAD\n";
                    }
                    std::cerr << shownPath << ": " << ShownMessage(e.what()) << '\n';
                }
            }
            if (*json) {
                list.Close('}');
                if (list.Size() >= kJsonPiece) {
                    list.WriteTo(std::cout);
                }
            }
        }
        list.Close(']');
        list.Close('}');
        if (*json) {
            list.WriteTo(std::cout);
            std::cout << '\n';
        } else {
            std::cout << table;
        }
        context.ExitCode = failures == 0 ? 0 : 1;
    });
}

} // namespace circuiteer::cli
