/*
 * Builds the HTML page of a season: a header with its name, totals and fingerprint, then a card
 * per slot with map, distances and track author. SeasonCalendar is the entry that starts from a
 * game folder: it gets the fingerprint, has CalendarTracks turn each slot into a file path or a
 * reason, and hands both to CalendarPage, which reads the files and puts the markup together. A
 * path that does not resolve, a layout refused with an IoError or a missing fingerprint becomes
 * text on the page, and the rest is still built. The returned TCalendarPage also carries those
 * problems, from which CalendarReport words its message once the page is written.
 */
#include "season/Calendar.h"

#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "model/Messages.h"
#include "season/Fingerprint.h"
#include "season/Manifest.h"
#include "season/Pack.h"
#include "io/OpenedFile.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/Layout.h"
#include "trackfile/TrackMap.h"

#include <cstdint>
#include <exception>

namespace circuiteer::season {

namespace {

// The maps' size on the page (CSS lets them grow and shrink with their card).
constexpr double kMapWidth = 240;
// 240 by 150 is 8:5, the aspect ratio the .map rule in kStyle reserves on screen; change the two
// together, or the drawing no longer fills its box.
constexpr double kMapHeight = 150;

// Game text (one byte per character) for the page.
std::string Game(const std::string& text) { return trackfile::XmlEscape(text, true); }

// A message for the page: host paths (UTF-8) and game text mixed.
std::string Message(const std::string& text) { return trackfile::XmlEscape(MessageToUtf8(text), false); }

// Blanks, tabs and line breaks (an author on two lines) as one blank, none at the ends.
std::string OneLine(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char ch : text) {
        // The cast matters where char is signed: accented game letters lie above 0x7F and would
        // compare as negative, so they would be dropped as blanks. Control characters below the
        // space count as blanks too.
        if (static_cast<unsigned char>(ch) <= ' ') {
            // A blank is only remembered here and written when a visible character follows. That
            // drops blanks at the end, and the test for empty output drops those at the start: "
            // A \n B " gives "A B".
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += ch;
    }
    return out;
}

// Metres as kilometres with three decimals: "4.326 km".
std::string Km(std::int64_t metres) {
    const bool negative = metres < 0;
    const std::int64_t m = negative ? -metres : metres;
    std::string fraction = std::to_string(m % 1000);
    // The remainder loses its leading zeros as a number, so they are put back: 5042 m has the
    // remainder 42, which becomes "042" and gives "5.042 km". The sign is kept apart because -50 m
    // has a whole part of 0, which could not carry it.
    fraction.insert(0, 3 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(m / 1000) + "." + fraction + " km";
}

// Why a slot shows no map, naming its file by the file's name alone: the page is published,
// and the folders of the organiser's disk are nobody's business.
std::string NoMapReason(const std::filesystem::path& file, const std::string& text) {
    const std::string full = file.string();
    const std::string name = file.filename().string();
    std::string reason = text;
    // The search goes on behind the name just put in. For a path without folders, full and name
    // are the same text, and searching again from the same place would never end. An empty path is
    // ruled out because an empty string is found everywhere.
    for (std::size_t at = reason.find(full); !full.empty() && at != std::string::npos;
         at = reason.find(full, at + name.size())) {
        reason.replace(at, full.size(), name);
    }
    // "NAME: no map: why" (the layout reader's words) is what the page's "No map:" says.
    const std::string layoutWords = name + ": no map: ";
    // This runs after the paths were shortened, since the prefix is built from the bare name.
    // "X.DAT: no map: too short" becomes "X.DAT: too short", as CalendarPage writes its own "No
    // map: " in front. A reason that does not mention the file at all gets the name added.
    if (reason.starts_with(layoutWords)) {
        reason = name + ": " + reason.substr(layoutWords.size());
    } else if (reason.find(name) == std::string::npos) {
        reason = name + ": " + reason;
    }
    return OneLine(reason);
}

// What one card needs from its track file. CalendarPage decides by Svg alone: when it is empty,
// NoMap is shown and the slot is listed in the page's NoMap.
struct TSlotTrack {
    std::string Svg;    // the map, or empty
    std::string NoMap;  // why there is none
    std::string Author; // game text, or empty when the track says none
};

// Without a path there is nothing to open, and the problem CalendarTracks noted becomes the
// reason. Otherwise map and author are read independently of each other from the one opened file.
TSlotTrack ReadSlotTrack(const TCalendarTrack& track, const std::string& circuit) {
    TSlotTrack out;
    if (track.File.empty()) {
        out.NoMap = OneLine(track.Problem);
        return out;
    }
    // One open for the map and the author: the head the layout reads holds the info block.
    io::OpenedFile file = io::OpenedFile::Open(track.File);
    // Svg is assigned only after reading, fitting and drawing have all succeeded, so an IoError on
    // the way leaves it empty and NoMap filled.
    try {
        const trackfile::TTrackLayout layout = trackfile::ReadTrackLayoutFile(file);
        out.Svg = trackfile::MapSvg(trackfile::FitMap(layout, kMapWidth, kMapHeight),
                                    "Map of " + (circuit.empty() ? std::string("the circuit") : circuit),
                                    trackfile::SvgUse::InsideHtml);
    } catch (const io::IoError& e) {
        out.NoMap = NoMapReason(track.File, e.what());
    }
    // A separate try, so that a track whose layout cannot be read may still name its author. If
    // there is no info, or it cannot be read, Author stays empty and the card says "not given".
    try {
        trackfile::TGp2Info info;
        // ReadTrackInfo wants a slot to work with; this one is thrown away, because laps, length
        // and names on the page come from the season's own slot.
        model::TTrackSlot scratch;
        if (trackfile::ReadTrackInfo(file, info, scratch)) {
            out.Author = OneLine(info.Author);
        }
    } catch (const io::IoError&) {
        // Said by the map's line already: the file cannot be read.
    } catch (const io::ConversionError&) {
        // A number of the info block holds no number: the block names no author for sure.
    }
    return out;
}

// Goes into the page's style element as it stands, without escaping. The print rules at the end
// override the screen rules above them, so they have to stay last.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
body{margin:0;font-family:"DejaVu Sans",Verdana,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;color:#1f2d3d;background:#eef1f5;line-height:1.4}
header{background:#1f2d3d;color:#fff;padding:28px 20px 24px}
.inner,main,footer{max-width:1240px;margin:0 auto}
h1{margin:0;font-size:2rem;line-height:1.2;overflow-wrap:anywhere}
.kind{margin:0 0 4px;font-size:.8rem;letter-spacing:.12em;text-transform:uppercase;color:#f0b27a}
.creator{margin:4px 0 0;color:#d5dde6}
.description{margin:10px 0 0;max-width:60em;overflow-wrap:anywhere}
.summary{margin:10px 0 0;color:#d5dde6}
.fingerprint{margin:16px 0 0;padding:10px 12px;border-radius:6px;background:rgba(255,255,255,.08)}
.fingerprint p{margin:0}
.code{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:1.35rem;letter-spacing:.06em;font-weight:700;white-space:nowrap}
.full{margin-top:4px!important;font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:.72rem;color:#c3ccd6;overflow-wrap:anywhere}
main{display:grid;grid-template-columns:repeat(auto-fill,minmax(280px,1fr));gap:18px;padding:20px}
.race{background:#fff;border-radius:8px;box-shadow:0 1px 3px rgba(31,45,61,.18);padding:14px 16px 12px;break-inside:avoid;page-break-inside:avoid;display:flex;flex-direction:column}
.round{margin:0;font-size:.78rem;font-weight:700;letter-spacing:.1em;text-transform:uppercase;color:#c0392b}
h2{margin:2px 0 0;font-size:1.2rem;line-height:1.25;overflow-wrap:anywhere}
.country{margin:0 0 10px;color:#5b6b7c;overflow-wrap:anywhere}
.map{display:flex;align-items:center;justify-content:center;aspect-ratio:8/5;background:#f6f8fa;border-radius:6px;overflow:hidden}
.map svg{display:block;width:100%;height:auto}
.nomap{margin:0;padding:12px;color:#8a5a00;font-size:.88rem;text-align:center;overflow-wrap:anywhere}
dl{display:grid;grid-template-columns:auto 1fr;gap:3px 12px;margin:12px 0 0;font-size:.93rem}
dt{color:#5b6b7c}
dd{margin:0;text-align:right;overflow-wrap:anywhere}
.num{white-space:nowrap;font-variant-numeric:tabular-nums}
footer{padding:0 20px 24px;color:#5b6b7c;font-size:.8rem}
@media (max-width:520px){
header{padding:20px 14px 18px}
h1{font-size:1.55rem}
main{padding:12px;gap:12px}
footer{padding:0 14px 18px}
.code{font-size:1.15rem}
}
@media print{
@page{margin:12mm}
body{background:#fff;color:#000}
header{background:none;color:#000;padding:0 0 10px;border-bottom:2px solid #000}
.kind,.creator,.summary,.full{color:#333}
.fingerprint{background:none;border:1px solid #999}
main{grid-template-columns:repeat(3,1fr);gap:8px;padding:10px 0}
.race{box-shadow:none;border:1px solid #999;border-radius:0;padding:8px 10px}
dl{font-size:.8rem;gap:2px 8px}
.map{background:none;aspect-ratio:auto}
.map svg{width:84%}
footer{padding:0;color:#333}
}
)";

} // namespace

// Gives the file of each slot, slot n at index n - 1. A slot that cannot be resolved keeps an
// empty File and gets a Problem, the pair ReadSlotTrack tests for; one bad slot does not stop the
// others.
TCalendarTracks CalendarTracks(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                               const model::TrackSet& set) {
    TCalendarTracks tracks;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        TCalendarTrack& track = tracks.at(static_cast<std::size_t>(n - 1));
        std::string name = set.Slot(n).TrackFile.Str();
        if (name.empty()) {
            // The game keeps its own track there.
            name = gameFiles.at(static_cast<std::size_t>(n - 1));
        }
        if (name.empty()) {
            track.Problem = "the slot names no track file, and the game's track file list was not read";
            continue;
        }
        try {
            track.File = io::ResolveTrackFilePath(gameDir, name);
        } catch (const io::IoError& e) {
            track.Problem = e.what();
        }
    }
    return tracks;
}

// Makes the page from what it is given; the only files it reads are the tracks'. Names from the
// set are kept as game text and pass through Game() at each place they enter the markup, while
// reasons and the fingerprint pass through Message().
TCalendarPage CalendarPage(const model::TrackSet& set, const TCalendarTracks& tracks, const std::string& fingerprint,
                           const std::string& fingerprintProblem) {
    TCalendarPage page;
    const std::string name = set.Name.Str();
    // Already escaped here, so it is put into the title element below without a second pass, which
    // would show the entities as text.
    const std::string title = name.empty() ? std::string("Season calendar") : Game(name) + " – season calendar";

    // The cards are built before the header, because the header states the total distance and the
    // number of races, which are known only after the loop.
    std::string races;
    std::int64_t total = 0;
    int rounds = 0;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& slot = set.Slot(n);
        const std::string circuit = slot.Circuit.Str();
        const TSlotTrack track = ReadSlotTrack(tracks.at(static_cast<std::size_t>(n - 1)), circuit);
        if (track.Svg.empty()) {
            page.NoMap.push_back({n, track.NoMap});
        }
        // Held in 64 bits, so the product with the laps is computed in 64 bits as well: 4326 m
        // over 58 laps is 250908 m, shown as "250.908 km".
        const std::int64_t lap = model::LengthToMeters(slot.Length);
        const std::int64_t distance = lap * slot.Laps;
        // A slot without laps still gets its card, but counts neither as a race nor towards the
        // total in the summary.
        if (slot.Laps > 0) {
            total += distance;
            ++rounds;
        }
        const std::string round = std::to_string(n);
        races += "<article class=\"race\" id=\"round-" + round + "\">\n";
        races += "<p class=\"round\">Round " + round + "</p>\n";
        races += "<h2>" + (circuit.empty() ? std::string("(no circuit name)") : Game(circuit)) + "</h2>\n";
        const std::string country = slot.Country.Str();
        races += "<p class=\"country\">" + (country.empty() ? std::string("(no country)") : Game(country)) + "</p>\n";
        races += "<div class=\"map\">";
        // The map is markup and goes in unchanged; the reason is plain text and must be escaped.
        if (!track.Svg.empty()) {
            races += track.Svg;
        } else {
            races += "<p class=\"nomap\">No map: " + Message(track.NoMap) + "</p>";
        }
        races += "</div>\n<dl>\n";
        races += "<dt>Laps</dt><dd class=\"num\">" + std::to_string(slot.Laps) + "</dd>\n";
        races += "<dt>Lap length</dt><dd class=\"num\">" + Km(lap) + "</dd>\n";
        races += "<dt>Race distance</dt><dd class=\"num\">" + Km(distance) + "</dd>\n";
        races += "<dt>Track author</dt><dd>" + (track.Author.empty() ? std::string("not given") : Game(track.Author)) +
                 "</dd>\n";
        races += "</dl>\n</article>\n";
    }

    // A reference into the result, so everything appended below lands in page.Html without a copy
    // at the end.
    std::string& html = page.Html;
    html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"Circuiteer\">\n";
    html += "<title>" + title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<header>\n<div class=\"inner\">\n<p class=\"kind\">Grand Prix 2 season calendar</p>\n";
    html += "<h1>" + (name.empty() ? std::string("Untitled season") : Game(name)) + "</h1>\n";
    const std::string creator = set.Creator.Str();
    if (!creator.empty()) {
        html += "<p class=\"creator\">by " + Game(creator) + "</p>\n";
    }
    const std::string description = set.Description.Str();
    if (!description.empty()) {
        html += "<p class=\"description\">" + Game(description) + "</p>\n";
    }
    html += "<p class=\"summary\">" + std::to_string(rounds) + (rounds == 1 ? " race, " : " races, ") + Km(total) +
            " of racing</p>\n";
    html += "<div class=\"fingerprint\">\n";
    if (!fingerprint.empty()) {
        // The code players read to each other, then the whole line `fingerprint --compare` takes.
        const std::size_t from = fingerprint.find(' ');
        const std::size_t to = from == std::string::npos ? from : fingerprint.find(' ', from + 1);
        // The code is the second word of the line: for "season 12-34 rest" the blanks are at 6 and
        // 12, so 5 characters from position 7 give "12-34". With no second blank the code runs to
        // the end; with no blank at all the whole line is the code.
        page.FingerprintCode = from == std::string::npos ? fingerprint
                                                         : fingerprint.substr(from + 1, to == std::string::npos
                                                                                            ? to
                                                                                            : to - from - 1);
        html += "<p>Season fingerprint: <span class=\"code\">" + Message(page.FingerprintCode) + "</span></p>\n";
        html += "<p class=\"full\">" + Message(fingerprint) + "</p>\n";
    } else {
        // The full text is kept for CalendarReport, while the page gets only the first line of it.
        page.FingerprintProblem = fingerprintProblem.empty() ? std::string("It was not given.") : fingerprintProblem;
        // The first line says what; the lines after it (each refusal of the export, naming the
        // organiser's files) are for the organiser, who has them from the season check.
        std::string what = page.FingerprintProblem.substr(0, page.FingerprintProblem.find_first_of("\r\n"));
        // A first line ending in a colon announces lines that the page leaves out, so "Refused:"
        // becomes "Refused; the season check says why."
        if (what.ends_with(":")) {
            what.back() = ';';
            what += " the season check says why.";
        }
        html += "<p>Season fingerprint: none. " + Message(what) + "</p>\n";
    }
    html += "</div>\n</div>\n</header>\n<main>\n" + races + "</main>\n";
    html += "<footer>\n<p>Made with Circuiteer. Compare the fingerprint with your own (GP2 &rarr; Season Fingerprint, "
            "or circuiteer-cli fingerprint) to know that your game runs this season.</p>\n</footer>\n";
    html += "</body>\n</html>\n";
    return page;
}

// The fingerprint is taken from the season installed in the game folder or worked out from `set`
// and `settings`; the settings matter only in the second case. The cards come from `set` either
// way.
TCalendarPage SeasonCalendar(const std::string& gameDir, const gp2exe::Gp2TrackFileList& gameFiles,
                             const model::TrackSet& set, const model::TGameSettings& settings, CalendarOf of) {
    std::string fingerprint;
    std::string problem;
    if (gameDir.empty()) {
        problem = "No game folder is set, and the fingerprint is that of a season in a game.";
    } else {
        try {
            fingerprint = Fingerprint(of == CalendarOf::InstalledSeason ? ReadInstalledSeason(gameDir)
                                                                        : SeasonOfSet(gameDir, set, settings))
                              .Full;
        } catch (const io::IoError& e) {
            // An IoError costs the page only its fingerprint: the empty string makes CalendarPage
            // show this problem instead.
            problem = e.what();
        }
    }
    return CalendarPage(set, CalendarTracks(gameDir, gameFiles, set), fingerprint, problem);
}

// Turns the name the user typed, as UTF-8, into the path to write, and throws an IoError for a
// folder.
std::filesystem::path CalendarFileName(const std::string& given) {
    std::filesystem::path out = io::sys::PathFromUtf8(given);
    std::error_code ec;
    // The slash is tested on the text because a folder that does not exist yet is not recognised
    // by is_directory. The error code keeps a missing path, the usual case for a new file, from
    // throwing.
    if (given.ends_with('/') || std::filesystem::is_directory(out, ec)) {
        throw io::IoError(given + " is a folder: name the calendar's file (for example " +
                          (out / "season.html").string() + ")");
    }
    // Only a name without an extension is completed: "season" becomes "season.html", but
    // "season.v2" already has the extension ".v2" and stays as it is.
    if (out.extension().empty()) {
        out += ".html";
    }
    return out;
}

void WriteCalendarFile(const std::string& configuredGameDir, const std::filesystem::path& out,
                       const TCalendarPage& page) {
    const io::Bytes bytes(page.Html.begin(), page.Html.end());
    WritePackFile(configuredGameDir, out, bytes);
}

// Words the result for the user, for example "2 without a map: slots 3, 7". The slots come in
// ascending order because CalendarPage adds them in its loop.
std::string CalendarReport(const std::filesystem::path& out, const TCalendarPage& page) {
    std::string text = "Season calendar written: " + out.string() + " (" + std::to_string(model::kSlotCount) + " slots";
    if (page.NoMap.empty()) {
        text += ", each with its map)";
    } else {
        text += ", " + std::to_string(page.NoMap.size()) + " without a map: slot" + (page.NoMap.size() == 1 ? " " : "s ");
        for (std::size_t i = 0; i < page.NoMap.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(page.NoMap[i].Slot);
        }
        text += ")";
    }
    // Unlike the page, this message gives the problem in full, with all its lines, for the
    // organiser to act on.
    if (!page.FingerprintProblem.empty()) {
        text += std::string(model::kLineBreak) + "The page has no season fingerprint: " + page.FingerprintProblem;
    }
    return text;
}

} // namespace circuiteer::season
