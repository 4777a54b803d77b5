// Any bytes as a track file held in memory: the layout reader returns a layout or raises
// LayoutError, nothing else. A layout it returns keeps its promises: an outline that starts at
// (0, 0), as long as its sections say, closing within 2 % of the lap, every point a number; a
// pit lane that leaves from a point of the outline, or none with the reason said; and its map
// fitted into 200 x 200 lies inside the picture and writes one whole <svg> element. The
// measured layout (LayoutDetail::Measure, what info --json reads) agrees with it to the bit:
// the same refusal, or the same length, closure, net turn, start and end of the lap.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "trackfile/InfoBlock.h"
#include "trackfile/Layout.h"
#include "trackfile/TrackMap.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzTrackLayout";
constexpr double kPictureSide = 200;

bool Finite(const trackfile::TMapPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

bool AllFinite(const std::vector<trackfile::TMapPoint>& points) { return std::all_of(points.begin(), points.end(), Finite); }

// Equal up to the rounding of a sum of a few thousand terms.
bool Near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}); }

// Every point at least `inset` inside the picture's edges (a line's half width; a tiny
// allowance for the arithmetic of fitting).
bool Inside(const std::vector<trackfile::TMapPoint>& points, double side, double inset) {
    const double low = inset - 1e-6;
    const double high = side - inset + 1e-6;
    return std::all_of(points.begin(), points.end(), [&](const trackfile::TMapPoint& p) {
        return Finite(p) && p.X >= low && p.X <= high && p.Y >= low && p.Y <= high;
    });
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

void CheckLayout(const trackfile::TTrackLayout& layout) {
    FUZZ_CHECK(!layout.Outline.empty(), kTarget, "a layout without an outline");
    FUZZ_CHECK(layout.Outline.front().X == 0 && layout.Outline.front().Y == 0, kTarget,
               "the outline does not start at (0, 0)");
    FUZZ_CHECK(AllFinite(layout.Outline) && AllFinite(layout.PitOutline), kTarget, "a point that is no number");
    FUZZ_CHECK(std::isfinite(layout.StartHeading) && std::isfinite(layout.NetTurns), kTarget,
               "a heading or turn that is no number");

    double units = 0;
    for (const trackfile::TTrackSection& s : layout.Sections) {
        units += s.Length;
    }
    FUZZ_CHECK(layout.LengthMeters > 0, kTarget, "a lap of no length");
    FUZZ_CHECK(Near(layout.LengthMeters, units * trackfile::kMetresPerLengthUnit), kTarget,
               "the lap's length is not its sections' lengths");
    const trackfile::TMapPoint first = layout.Outline.front();
    const trackfile::TMapPoint last = layout.Outline.back();
    FUZZ_CHECK(Near(layout.ClosureMeters, std::hypot(last.X - first.X, last.Y - first.Y)), kTarget,
               "the closure is not the distance from the outline's first point to its last");
    FUZZ_CHECK(layout.ClosureMeters <= trackfile::kMaxClosureShare * layout.LengthMeters, kTarget,
               "an outline missing closing by more than 2 % of the lap was returned");
    // A point at every length unit and at every section's end: at least one per unit, and
    // the walk takes no step longer than a unit.
    FUZZ_CHECK(layout.Outline.size() >= units + 1, kTarget, "fewer outline points than length units");

    if (!layout.PitOutline.empty()) {
        FUZZ_CHECK(layout.PitLaneProblem.empty(), kTarget, "a pit lane drawn and a reason it is not");
        const trackfile::TMapPoint leaves = layout.PitOutline.front();
        FUZZ_CHECK(std::any_of(layout.Outline.begin(), layout.Outline.end(),
                               [&](const trackfile::TMapPoint& p) { return p.X == leaves.X && p.Y == leaves.Y; }),
                   kTarget, "the pit lane leaves from no point of the track");
    } else if (!layout.PitLaneProblem.empty()) {
        FUZZ_CHECK(layout.PitSections.empty(), kTarget, "a pit lane not drawn keeps its sections");
    }
}

void CheckPicture(const trackfile::TTrackLayout& layout) {
    const trackfile::TMapPicture pic = trackfile::FitMap(layout, kPictureSide, kPictureSide);
    FUZZ_CHECK(!pic.Track.empty(), kTarget, "a layout with an outline gives a picture without a track");
    FUZZ_CHECK(pic.TrackWidth > 0 && pic.PitWidth > 0, kTarget, "a line of no width");
    FUZZ_CHECK(Inside(pic.Track, kPictureSide, pic.TrackWidth / 2), kTarget, "the track runs outside the picture");
    FUZZ_CHECK(Inside(pic.PitLane, kPictureSide, pic.PitWidth / 2), kTarget, "the pit lane runs outside the picture");
    FUZZ_CHECK(Inside({pic.StartA, pic.StartB}, kPictureSide, 0), kTarget,
               "the start/finish line lies outside the picture");
    FUZZ_CHECK(pic.Arrow.size() == 3 && AllFinite(pic.Arrow), kTarget, "the direction arrow is no triangle");
    FUZZ_CHECK(Inside(pic.Arrow, kPictureSide, 0), kTarget, "the direction arrow lies outside the picture");

    const std::string svg = trackfile::MapSvg(pic, "Fuzz <&> \xE9", trackfile::SvgUse::Standalone);
    FUZZ_CHECK(svg.rfind("<svg ", 0) == 0, kTarget, "the SVG does not begin with <svg");
    FUZZ_CHECK(svg.size() >= 6 && svg.compare(svg.size() - 6, 6, "</svg>") == 0, kTarget,
               "the SVG does not end with </svg>");
    FUZZ_CHECK(Count(svg, "<svg") == 1 && Count(svg, "</svg>") == 1, kTarget, "the SVG is not one <svg> element");
    FUZZ_CHECK(Count(svg, "<") == Count(svg, ">"), kTarget, "the SVG's tags are not balanced");
    FUZZ_CHECK(svg.find("nan") == std::string::npos && svg.find("inf") == std::string::npos, kTarget,
               "the SVG holds a number that is none");
}

// `refusal` is the map's LayoutError text ("" when it gave `map`).
void CheckMeasure(std::span<const std::uint8_t> file, const std::string& refusal, const trackfile::TTrackLayout& map) {
    trackfile::TTrackLayout measure;
    std::string measureRefusal;
    try {
        measure = trackfile::ReadTrackLayout(file, trackfile::LayoutDetail::Measure);
    } catch (const trackfile::LayoutError& e) {
        measureRefusal = e.what();
    } catch (const std::exception& e) {
        Fail(kTarget, std::string("the measure raised something other than LayoutError: ") + e.what());
    }
    FUZZ_CHECK(measureRefusal == refusal, kTarget, "the measure and the map refuse differently: \"" + measureRefusal +
                                                       "\" and \"" + refusal + "\"");
    if (!refusal.empty()) {
        return;
    }
    FUZZ_CHECK(measure.LengthMeters == map.LengthMeters && measure.ClosureMeters == map.ClosureMeters &&
                   measure.NetTurns == map.NetTurns && measure.StartHeading == map.StartHeading &&
                   measure.Header == map.Header,
               kTarget, "the measure's numbers are not the map's");
    FUZZ_CHECK(measure.Outline.size() == 2 && measure.Outline.back().X == map.Outline.back().X &&
                   measure.Outline.back().Y == map.Outline.back().Y,
               kTarget, "the measured lap does not end where the map's does");
}

} // namespace

int FuzzTrackLayout(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    trackfile::TTrackLayout layout;
    std::string refusal;
    try {
        layout = trackfile::ReadTrackLayout(file);
    } catch (const trackfile::LayoutError& e) {
        refusal = e.what();
        FUZZ_CHECK(!refusal.empty(), kTarget, "a refusal that says nothing");
    } catch (const std::exception& e) {
        Fail(kTarget, std::string("the reader raised something other than LayoutError: ") + e.what());
    }
    CheckMeasure(file, refusal, layout);
    if (!refusal.empty()) {
        return 0;
    }
    FUZZ_CHECK(static_cast<std::int64_t>(size) <= trackfile::kMaxPatchedTrackFileSize, kTarget,
               "a file larger than the game loads was read");
    CheckLayout(layout);
    CheckPicture(layout);
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzTrackLayout)
