#pragma once

#include "trackfile/Layout.h"

#include <string>
#include <vector>

namespace circuiteer::trackfile {

// A track's map as a picture: what is drawn where, in the picture's own units (pixels at
// scale 1, y downwards), fitted into a width and a height with the aspect kept. The window
// paints it with Qt, the command line writes it as SVG or PNG, the season calendar puts the
// SVG inline: one picture everywhere.
struct TMapPicture {
    double Width = 0;
    double Height = 0;

    std::vector<TMapPoint> Track; // closed: the last point joins the first
    std::vector<TMapPoint> PitLane;
    double TrackWidth = 0; // line widths
    double PitWidth = 0;

    TMapPoint StartA, StartB; // the start/finish line across the track
    double StartWidth = 0;
    std::vector<TMapPoint> Arrow; // a filled triangle pointing the way the cars go

    // The scale bar (left at the bottom) and its label, e.g. "500 m"; none in a small picture.
    bool HasScale = false;
    TMapPoint ScaleA, ScaleB;
    std::string ScaleLabel;
    TMapPoint ScaleLabelAt; // the label's left end on its baseline
    double FontSize = 0;
};

// The colours the pictures use ("#rrggbb").
inline constexpr const char* kMapTrackColour = "#1f2d3d";
inline constexpr const char* kMapPitColour = "#d9822b";
inline constexpr const char* kMapStartColour = "#c0392b";
inline constexpr const char* kMapScaleColour = "#555555";

// Fits `layout` into width × height (the line widths grow with the picture; the scale bar
// shows from 120 units across).
TMapPicture FitMap(const TTrackLayout& layout, double width, double height);

// The picture as one SVG element (<svg …>…</svg>) referring to nothing outside it. `title`,
// when not empty, becomes its <title> (escaped; Latin-1 text as UTF-8). A standalone picture
// (an .svg file) carries the SVG namespace; one inside an HTML page needs none.
enum class SvgUse { Standalone, InsideHtml };
std::string MapSvg(const TMapPicture& picture, const std::string& title = {}, SvgUse use = SvgUse::Standalone);

// Text as UTF-8 escaped for XML and HTML; `latin1` takes each byte as the character of its
// number (game text), otherwise the text is UTF-8 already (host paths).
std::string XmlEscape(const std::string& text, bool latin1);

} // namespace circuiteer::trackfile
