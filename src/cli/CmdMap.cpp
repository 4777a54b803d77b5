/*
 * Registers the map command, which reads the layout of a track file and shows it as a text
 * summary, a JSON document or a picture. The callback opens the file, reads the layout, and, when
 * an output is named, fits the layout to a square picture, turns that into SVG text or PNG bytes
 * and writes them before it prints the result. The rounding helpers serve both the JSON and the
 * summary, so a value shown in both is rounded the same way. PNG drawing goes through a table of
 * cairo functions filled at first use; a build without cairo has a MapPng that refuses instead.
 */
#include "app/GameOperations.h"
#include "cli/CliSupport.h"
#include "io/ByteFile.h"
#include "io/System.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/Layout.h"
#include "trackfile/TrackMap.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>

#ifdef CIRCUITEER_PNG_BY_CAIRO
#include "io/OpenedFile.h"
#include "io/SharedLibrary.h"

#include <cairo.h>
#endif

namespace circuiteer::cli {

namespace {

// The help text and the range check of --size are both built from these constants, so they agree
// after a change. The size is used for width and height alike: at 4096 the ARGB32 surface takes
// 4096 x 4096 x 4 bytes, which is 64 MiB.
constexpr int kDefaultMapSize = 512;
constexpr int kSmallestMapSize = 64;
constexpr int kLargestMapSize = 4096;

// `value` to `decimals` decimal places, as the nearest double to that decimal (so the JSON
// shows it as written), without a negative zero.
double Rounded(double value, int decimals) {
    // std::round takes halves away from zero. With two decimals, -0.004 becomes -0.4, rounds to
    // -0.0 and stays -0.0 after the division; that compares equal to 0, so plain 0.0 is returned
    // and no minus sign reaches the output.
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;
    return r == 0 ? 0.0 : r;
}

std::string Fixed(double value, int decimals) {
    // The value is rounded before printf sees it, because printf rounds an exact half to even:
    // 0.125 with two decimals would print as 0.12, while Rounded makes it 0.13, as in the JSON.
    // snprintf cuts a text longer than 39 characters instead of running past the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, Rounded(value, decimals));
    return text;
}

double PolylineMetres(const std::vector<trackfile::TMapPoint>& points) {
    // Sums the lengths of the segments between neighbours, so the points (0,0), (3,4), (3,10) give
    // 5 + 6 = 11. No segment leads from the last point back to the first, which suits an open line
    // such as the pit lane. An empty list or a single point gives 0.
    double metres = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        metres += std::hypot(points[i].X - points[i - 1].X, points[i].Y - points[i - 1].Y);
    }
    return metres;
}

nlohmann::ordered_json PointsJson(const std::vector<trackfile::TMapPoint>& points) {
    // Made an array explicitly: a default JSON value is null, and an empty outline has to print as
    // [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const trackfile::TMapPoint& p : points) {
        // Two numbers in braces become a nested array, so each point is written as [x, y], to the
        // centimetre.
        list.push_back({Rounded(p.X, 2), Rounded(p.Y, 2)});
    }
    return list;
}

// Radians to degrees, so pi/2 gives 90. The result is not brought into a range of 0 to 360; a
// negative heading stays negative.
double HeadingDegrees(const trackfile::TTrackLayout& layout) { return layout.StartHeading * 180.0 / std::numbers::pi; }

nlohmann::ordered_json LayoutJson(const trackfile::TTrackLayout& layout, const std::string& shownPath) {
    // The ordered kind of JSON prints its keys in the order they are assigned below, so moving a
    // line changes the output.
    nlohmann::ordered_json doc;
    doc["file"] = shownPath;
    doc["lengthMeters"] = trackfile::ShownLengthMeters(layout.LengthMeters);
    doc["sections"] = layout.Sections.size();
    doc["closureMeters"] = Rounded(layout.ClosureMeters, 2);
    doc["turns"] = Rounded(layout.NetTurns, 3);
    doc["points"] = PointsJson(layout.Outline);
    doc["pitPoints"] = PointsJson(layout.PitOutline);
    // Needs a layout with at least one outline point, since front() of an empty vector is
    // undefined.
    const trackfile::TMapPoint start = layout.Outline.front();
    doc["start"] = {{"x", Rounded(start.X, 2)},
                    {"y", Rounded(start.Y, 2)},
                    {"headingDegrees", Rounded(HeadingDegrees(layout), 2)}};
    // The key is left out when there is no problem, so a reader can tell a lane that could not be
    // drawn from one that is simply absent, although pitPoints may be empty in both cases.
    if (!layout.PitLaneProblem.empty()) {
        doc["pitLaneProblem"] = ShownMessage(layout.PitLaneProblem);
    }
    return doc;
}

std::string LayoutSummary(const trackfile::TTrackLayout& layout, const std::string& shownPath) {
    // Each line carries its own newline, the last one too, so the caller prints the text without
    // adding one.
    std::string text = shownPath + '\n';
    text += "  Lap length: " + Fixed(layout.LengthMeters, 1) + " m\n";
    text += "  Sections: " + std::to_string(layout.Sections.size()) + '\n';
    text += "  Closure: " + Fixed(layout.ClosureMeters, 2) + " m\n";
    // The direction is chosen from the rounded number, so the word fits the figure beside it:
    // 0.004 prints as 0.00 and counts as a figure of eight, and -1 prints as -1.00
    // (anticlockwise).
    const double turns = Rounded(layout.NetTurns, 2);
    text += "  Net turns: " + Fixed(turns, 2) +
            (turns > 0 ? " (clockwise)" : turns < 0 ? " (anticlockwise)" : " (a figure of eight)") + '\n';
    text += "  Start heading: " + Fixed(HeadingDegrees(layout), 1) + " degrees\n";
    // A drawn lane is tested first. Should a layout hold both an outline and a problem text, the
    // summary gives the length and leaves the problem out, while the JSON shows both.
    if (!layout.PitOutline.empty()) {
        text += "  Pit lane: " + Fixed(PolylineMetres(layout.PitOutline), 1) + " m, " +
                std::to_string(layout.PitSections.size()) + " sections\n";
    } else if (!layout.PitLaneProblem.empty()) {
        text += "  Pit lane: not drawn: " + ShownMessage(layout.PitLaneProblem) + '\n';
    } else {
        text += "  Pit lane: none (its list has no section of any length)\n";
    }
    return text;
}

#ifdef CIRCUITEER_PNG_BY_CAIRO

// libcairo's calls, loaded only when a PNG is asked for (io/SharedLibrary.h): every other
// command, and map without --png, starts without it. The prototypes are <cairo.h>'s own.
struct TCairoCalls {
// This list is expanded twice, here into one field for each name and in CairoCalls into one load
// for each. A further cairo function is added to the list alone, and the fields and loads stay in
// step.
#define CIRCUITEER_CAIRO_CALLS(X)                                                                  \
    X(cairo_image_surface_create)                                                                  \
    X(cairo_surface_destroy)                                                                       \
    X(cairo_surface_write_to_png_stream)                                                           \
    X(cairo_create)                                                                                \
    X(cairo_status)                                                                                \
    X(cairo_status_to_string)                                                                      \
    X(cairo_destroy)                                                                               \
    X(cairo_set_source_rgb)                                                                        \
    X(cairo_set_line_width)                                                                        \
    X(cairo_set_line_join)                                                                         \
    X(cairo_set_line_cap)                                                                          \
    X(cairo_move_to)                                                                               \
    X(cairo_line_to)                                                                               \
    X(cairo_close_path)                                                                            \
    X(cairo_stroke)                                                                                \
    X(cairo_fill)                                                                                  \
    X(cairo_select_font_face)                                                                      \
    X(cairo_set_font_size)                                                                         \
    X(cairo_show_text)                                                                             \
    X(cairo_debug_reset_static_data)
    CIRCUITEER_CAIRO_CALLS(CIRCUITEER_LIBRARY_CALL_FIELD)
};

// Raises IoError, naming the package libcairo2, when the library cannot be loaded.
const TCairoCalls& CairoCalls() {
    // Both statics are set up on the first call and reused afterwards. If loading throws, the
    // static counts as not initialised and a later call tries again. The library is static as
    // well, because its function pointers are usable only while it stays loaded.
    static io::SharedLibrary library({"libcairo.so.2"}, "Drawing a map as PNG", "libcairo2");
    static const TCairoCalls loaded = [] {
        TCairoCalls calls;
        CIRCUITEER_CAIRO_CALLS(CIRCUITEER_LIBRARY_CALL_LOAD)
        return calls;
    }();
    return loaded;
}

// cairo's text keeps its fonts, and fontconfig its configuration, for the life of the process;
// both are given back once the picture is drawn, so that a leak checker sees nothing left
// (the command draws one picture and ends; nothing else in it uses fontconfig).
void ReleaseFontCaches(const TCairoCalls& c) {
    // Call this after the context and surface are destroyed, as cairo wants no live objects when
    // its static data is reset. The reset comes before FcFini because cairo's cached fonts hold
    // fontconfig objects.
    c.cairo_debug_reset_static_data();
    static io::SharedLibrary fontconfig({"libfontconfig.so.1"}, "Releasing the font caches", "libfontconfig1");
    try {
        using TFcFini = void (*)(); // void FcFini(void) of <fontconfig/fontconfig.h>
        // The symbol comes without a type, so it is cast to the signature of FcFini and called at
        // once.
        reinterpret_cast<TFcFini>(fontconfig.Symbol("FcFini"))();
    } catch (const io::IoError&) {
        // A cairo without fontconfig: nothing of it to give back.
    }
}

void SetColour(const TCairoCalls& c, cairo_t* cr, const char* hex) {
    // Each %02x reads two hex digits: "#ff8000" gives 255, 128 and 0, which become 1.0, about 0.5
    // and 0.0 in cairo's range. A part that does not parse keeps its 0.
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(hex, "#%02x%02x%02x", &r, &g, &b);
    c.cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

void AddPath(const TCairoCalls& c, cairo_t* cr, const std::vector<trackfile::TMapPoint>& points, bool closed) {
    // Only adds to the current path; the caller's stroke or fill draws it and also clears it for
    // the next shape. The first point must be a move, or a line would run to it from wherever the
    // path stood.
    for (std::size_t i = 0; i < points.size(); ++i) {
        (i == 0 ? c.cairo_move_to : c.cairo_line_to)(cr, points[i].X, points[i].Y);
    }
    if (closed) {
        c.cairo_close_path(cr);
    }
}

// cairo hands over the PNG in pieces, one call for each, and `closure` is the buffer MapPng
// passed. Pieces are appended in the order they come; a status other than success would stop the
// writing.
cairo_status_t AppendToBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<io::Bytes*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The picture drawn as MapSvg writes it: the same shapes, colours and widths, on a clear
// background.
io::Bytes MapPng(const trackfile::TMapPicture& pic) {
    // The functions are loaded before any cairo object exists, so a missing library raises its
    // error with nothing to release. Shapes drawn later cover earlier ones: track, pit lane, start
    // line and arrow, then the scale.
    const TCairoCalls& c = CairoCalls();
    const int width = static_cast<int>(std::lround(pic.Width));
    const int height = static_cast<int>(std::lround(pic.Height));
    // cairo returns an object in an error state rather than null, and later calls on it do
    // nothing. That is why the drawing below goes unchecked and a single status test follows it.
    cairo_surface_t* surface = c.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = c.cairo_create(surface);
    if (!pic.Track.empty()) {
        c.cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        c.cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The track is closed, joining its last point to its first; the pit lane below stays open.
        // The round joins and caps set here remain in force for the pit lane too.
        AddPath(c, cr, pic.Track, true);
        SetColour(c, cr, trackfile::kMapTrackColour);
        c.cairo_set_line_width(cr, pic.TrackWidth);
        c.cairo_stroke(cr);
    }
    if (pic.PitLane.size() > 1) {
        AddPath(c, cr, pic.PitLane, false);
        SetColour(c, cr, trackfile::kMapPitColour);
        c.cairo_set_line_width(cr, pic.PitWidth);
        c.cairo_stroke(cr);
    }
    // Back to flat ends for the start line and the scale bar. A round cap would lengthen a line by
    // half its width at each end, for example by 2 pixels at a width of 4.
    c.cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    c.cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (!pic.Track.empty()) {
        AddPath(c, cr, {pic.StartA, pic.StartB}, false);
        SetColour(c, cr, trackfile::kMapStartColour);
        c.cairo_set_line_width(cr, pic.StartWidth);
        c.cairo_stroke(cr);
        // The arrow is filled with the colour still set from the start line.
        AddPath(c, cr, pic.Arrow, true);
        c.cairo_fill(cr);
    }
    if (pic.HasScale) {
        SetColour(c, cr, trackfile::kMapScaleColour);
        AddPath(c, cr, {pic.ScaleA, pic.ScaleB}, false);
        c.cairo_set_line_width(cr, 2);
        c.cairo_stroke(cr);
        c.cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        c.cairo_set_font_size(cr, pic.FontSize);
        c.cairo_move_to(cr, pic.ScaleLabelAt.X, pic.ScaleLabelAt.Y);
        c.cairo_show_text(cr, pic.ScaleLabel.c_str());
    }
    io::Bytes png;
    // The context's status holds the first error of all the drawing above. The PNG is written only
    // if there was none, and its own status then takes the place of the first.
    cairo_status_t status = c.cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = c.cairo_surface_write_to_png_stream(surface, AppendToBytes, &png);
    }
    // Cleanup runs on success and failure alike, and so stands before the throw. The status is a
    // plain value whose text can still be asked for once the objects are gone.
    c.cairo_destroy(cr);
    c.cairo_surface_destroy(surface);
    ReleaseFontCaches(c);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw CommandRefused(std::string("The map could not be drawn as a PNG: ") + c.cairo_status_to_string(status));
    }
    return png;
}

#else

// Same signature as the cairo version, so the callback needs no condition. --png is still parsed
// in such a build and is refused here, before any file is written.
io::Bytes MapPng(const trackfile::TMapPicture&) {
    throw CommandRefused("This circuiteer-cli draws no PNG (it was built without cairo); write an SVG with --svg OUT");
}

#endif

} // namespace

void AddMapCommand(CLI::App& app, TCliContext& context) {
    auto* cmd = app.add_subcommand(
        "map", "The track's layout read from its track data: a summary, its map as SVG or PNG "
               "(start/finish line, direction, pit lane, scale), or --json with the outline's points");
    // The callback runs after this function has returned, so the option values live in shared
    // objects that the lambda keeps alive. `context` is captured by reference and must outlive the
    // parsing.
    auto file = std::make_shared<std::string>();
    auto svg = std::make_shared<std::string>();
    auto png = std::make_shared<std::string>();
    auto size = std::make_shared<int>(kDefaultMapSize);
    auto json = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "The track file (a path on this computer, as given)")
        ->required()
        ->check(NonEmpty("FILE"))
        ->type_name("");
    auto* svgOption = cmd->add_option("--svg", *svg, "Write the map as an SVG picture to OUT")
                          ->type_name("OUT")
                          ->check(NonEmpty("the SVG file"));
    auto* pngOption = cmd->add_option("--png", *png, "Write the map as a PNG picture to OUT (needs libcairo2)")
                          ->type_name("OUT")
                          ->check(NonEmpty("the PNG file"));
    // At most one of the two names can be set, which the callback relies on when it picks its
    // single output.
    svgOption->excludes(pngOption);
    auto* sizeOption = cmd->add_option("--size", *size,
                                       "The picture's width and height in pixels (" +
                                           std::to_string(kSmallestMapSize) + " to " +
                                           std::to_string(kLargestMapSize) + ", default " +
                                           std::to_string(kDefaultMapSize) + ")")
                           ->type_name("PX")
                           ->check(CLI::Range(kSmallestMapSize, kLargestMapSize));
    cmd->add_flag("--json", *json, "Print one JSON document on stdout (messages go to stderr)");
    cmd->callback([file, svg, png, size, json, sizeOption, &context] {
        // Asks whether the option was given, not what it holds: --size 512 equals the default but
        // is still refused without a picture.
        if (sizeOption->count() > 0 && svg->empty() && png->empty()) {
            throw CLI::ValidationError("--size", "sizes a picture: give --svg OUT or --png OUT with it");
        }
        const std::filesystem::path path = io::sys::PathFromUtf8(*file);
        const std::string out = !svg->empty() ? *svg : *png;
        // The track file and the output, if there is one, are both passed to the recovery step
        // before either is opened or written.
        std::vector<std::filesystem::path> met{path};
        if (!out.empty()) {
            met.push_back(io::sys::PathFromUtf8(out));
        }
        RecoverGamesOf(context, met);
        if (const std::optional<std::string> problem = io::NoRegularFileProblem(path)) {
            // A problem text starting with "is " continues the file name as a sentence; other
            // texts follow a colon.
            throw CommandRefused(ShownMessage(*file) + (problem->starts_with("is ") ? " " : ": ") + *problem);
        }
        // One open for the layout and the SVG's title. Raises LayoutError, naming the file,
        // when it gives no map: exit 1, nothing written.
        io::OpenedFile opened = io::OpenedFile::Open(path);
        const trackfile::TTrackLayout layout = trackfile::ReadTrackLayoutFile(opened);
        const std::string shownPath = ShownMessage(path.string());

        if (!out.empty()) {
            const trackfile::TMapPicture picture = trackfile::FitMap(layout, *size, *size);
            io::Bytes content;
            if (!svg->empty()) {
                // Read for the title alone, so its messages are kept quiet; the PNG branch does
                // without it.
                trackfile::TGp2Info preview;
                QuietMessages quiet;
                trackfile::ReadPreviewInfo(opened, preview, quiet);
                const std::string text = trackfile::MapSvg(picture, preview.Name, trackfile::SvgUse::Standalone);
                content.assign(text.begin(), text.end());
            } else {
                content = MapPng(picture);
            }
            // The picture is complete in memory by now, so a drawing that fails leaves the output
            // file as it was.
            PrintMessages messages(context.Yes);
            messages.InformationToStderr(*json);
            // As every file a player names: replaced whole where named, or through the game's
            // transaction when it lies in a game folder; a link from there to outside is refused.
            const std::filesystem::path outPath = io::sys::PathFromUtf8(out);
            // `content` is moved away here and must not be used afterwards. When the write is
            // refused the command ends with exit code 1 and prints no layout, not even with
            // --json.
            if (!app::WritePlayerFile(ConfiguredGameDir(context), outPath, std::move(content), false, messages, {})) {
                context.ExitCode = 1;
                return;
            }
            (*json ? std::cerr : std::cout) << "Map of " << shownPath << " written to " << ShownMessage(out) << " ("
                                            << *size << " x " << *size << " px)\n";
        }
        // With --json the document is printed whether or not a picture was written. Without it,
        // the summary appears only when no picture was asked for.
        if (*json) {
            std::cout << LayoutJson(layout, shownPath).dump(2) << '\n';
        } else if (out.empty()) {
            std::cout << LayoutSummary(layout, shownPath);
        }
        context.ExitCode = 0;
    });
}

} // namespace circuiteer::cli
