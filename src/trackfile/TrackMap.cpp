/*
 * Turns a track's outline and pit lane into a drawable picture, and that picture into SVG text.
 * FitMap measures both outlines, picks one scale for both axes, and stores line widths, start
 * marks, arrow and scale bar in picture units. MapSvg does no geometry of its own: it prints those
 * stored values, so a change of placement belongs in FitMap. Both rely on the small helpers for
 * bounds, rounding and path text, and text content passes through XmlEscape.
 */
#include "trackfile/TrackMap.h"

#include "model/ShortString.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace circuiteer::trackfile {

namespace {

// The limits start inverted, so the first point added sets all four. Until a point is added the
// spans mean nothing, which is why FitMap returns on an empty outline before using them; an empty
// pit lane simply changes nothing.
struct TBounds {
    double MinX = std::numeric_limits<double>::max();
    double MinY = std::numeric_limits<double>::max();
    double MaxX = std::numeric_limits<double>::lowest();
    double MaxY = std::numeric_limits<double>::lowest();
    void Add(const std::vector<TMapPoint>& points) {
        for (const TMapPoint& p : points) {
            MinX = std::min(MinX, p.X);
            MinY = std::min(MinY, p.Y);
            MaxX = std::max(MaxX, p.X);
            MaxY = std::max(MaxY, p.Y);
        }
    }
};

// The longest of the usual scale lengths that takes at most `most` metres.
double ScaleLength(double most) {
    // Must stay in descending order, since the first length that fits is returned: at most 700
    // gives 500. Below 5 nothing fits and the result is 0, which FitMap takes as no scale bar.
    static constexpr std::array<double, 12> kLengths = {5000, 2000, 1000, 500, 250, 200, 100, 50, 25, 20, 10, 5};
    for (const double length : kLengths) {
        if (length <= most) {
            return length;
        }
    }
    return 0;
}

// One decimal at most, with a trailing ".0" dropped: 12.04 gives "12" and 12.5 stays "12.5".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) {
        s.resize(s.size() - 2);
    }
    // A small negative such as -0.04 prints as "-0.0" and is cut to "-0", so the sign is dropped
    // here.
    return s == "-0" ? "0" : s;
}

// The points (0, 0) and (10.5, 3), closed, give "M0 0 L10.5 3 Z"; no points and not closed give an
// empty string.
std::string PathData(const std::vector<TMapPoint>& points, bool closed) {
    std::string d;
    for (std::size_t i = 0; i < points.size(); ++i) {
        d += (i == 0 ? "M" : " L") + Number(points[i].X) + " " + Number(points[i].Y);
    }
    if (closed) {
        d += " Z";
    }
    return d;
}

} // namespace

TMapPicture FitMap(const TTrackLayout& layout, double width, double height) {
    TMapPicture pic;
    pic.Width = width;
    pic.Height = height;
    // Such a picture keeps its size but has no track and no scale bar, so MapSvg writes an empty
    // frame, with the title if there is one.
    if (layout.Outline.empty() || width <= 0 || height <= 0) {
        return pic;
    }
    const double side = std::min(width, height);
    // Line widths and font follow the shorter side within limits: 300 units give a track about 6.7
    // wide and a font of about 13.6.
    pic.TrackWidth = std::clamp(side / 45.0, 1.5, 8.0);
    pic.PitWidth = std::max(1.0, pic.TrackWidth * 0.55);
    pic.StartWidth = std::max(1.5, pic.TrackWidth * 0.8);
    pic.HasScale = side >= 120;
    pic.FontSize = std::clamp(side / 22.0, 9.0, 14.0);

    // The points are stroke centres, so the track's width is added to the margin to keep thick
    // lines inside the picture.
    const double margin = std::max(3.0, side * 0.06) + pic.TrackWidth;
    const double scaleRoom = pic.HasScale ? pic.FontSize * 1.9 : 0.0;
    TBounds b;
    b.Add(layout.Outline);
    b.Add(layout.PitOutline);
    // At least 1, so an outline with no extent along one axis doesn't divide by zero in the scale.
    const double spanX = std::max(b.MaxX - b.MinX, 1.0);
    const double spanY = std::max(b.MaxY - b.MinY, 1.0);
    const double roomX = std::max(width - 2 * margin, 1.0);
    const double roomY = std::max(height - 2 * margin - scaleRoom, 1.0);
    // The tighter axis decides the scale, which keeps the aspect; the offsets below centre the map
    // in what the other axis leaves over.
    const double scale = std::min(roomX / spanX, roomY / spanY);
    const double offX = margin + (roomX - spanX * scale) / 2;
    const double offY = margin + (roomY - spanY * scale) / 2;
    // North up: the picture's y runs down.
    const auto place = [&](TMapPoint p) { return TMapPoint{offX + (p.X - b.MinX) * scale, offY + (b.MaxY - p.Y) * scale}; };
    const auto placeAll = [&](const std::vector<TMapPoint>& points) {
        std::vector<TMapPoint> out;
        out.reserve(points.size());
        for (const TMapPoint& p : points) {
            out.push_back(place(p));
        }
        return out;
    };
    pic.Track = placeAll(layout.Outline);
    if (pic.Track.size() > 1) {
        pic.Track.pop_back(); // the lap's end lies on its start (the path closes there)
    }
    pic.PitLane = placeAll(layout.PitOutline);

    // The start/finish line across the track, and an arrow beside it the way the cars go, on
    // the left (pit lanes mostly leave to the right).
    const TMapPoint s = place(layout.Outline.front());
    // Heading 0 gives (0, -1), up the picture, and a quarter turn gives (1, 0), to the right.
    // `across` is then the right-hand side of travel, so negative multiples of it lie on the left.
    const TMapPoint dir{std::sin(layout.StartHeading), -std::cos(layout.StartHeading)};
    const TMapPoint across{-dir.Y, dir.X};
    const double half = pic.TrackWidth * 2.2;
    pic.StartA = {s.X - across.X * half, s.Y - across.Y * half};
    pic.StartB = {s.X + across.X * half, s.Y + across.Y * half};
    // Beside the track on the left, else on the right, else on the track itself: wherever it
    // stays inside the picture.
    const double length = pic.TrackWidth * 4.5;
    const double wing = length * 0.24;
    for (const double side : {-pic.TrackWidth * 3.2, pic.TrackWidth * 3.2, 0.0}) {
        // Half a length behind the line, so the arrow's middle is level with the start.
        const TMapPoint base{s.X + across.X * side - dir.X * length * 0.5, s.Y + across.Y * side - dir.Y * length * 0.5};
        pic.Arrow = {{base.X + dir.X * length, base.Y + dir.Y * length},
                     {base.X + across.X * wing, base.Y + across.Y * wing},
                     {base.X - across.X * wing, base.Y - across.Y * wing}};
        const bool inside = std::all_of(pic.Arrow.begin(), pic.Arrow.end(), [&](const TMapPoint& p) {
            return p.X >= 0 && p.Y >= 0 && p.X <= width && p.Y <= height;
        });
        // When no position fits, the last one tried, on the track itself, stays in place.
        if (inside) {
            break;
        }
    }

    if (pic.HasScale) {
        // A round length of about a third of the map, under the map's left end.
        const double metres = ScaleLength(std::max(spanX, spanY) * 0.35);
        const double left = std::max(margin, offX);
        if (metres <= 0 || left + metres * scale > width - margin) {
            pic.HasScale = false;
        } else {
            const double y = height - margin * 0.5 - pic.FontSize * 0.5;
            pic.ScaleA = {left, y};
            pic.ScaleB = {left + metres * scale, y};
            pic.ScaleLabel = metres >= 1000 ? Number(metres / 1000) + " km" : Number(metres) + " m";
            pic.ScaleLabelAt = {pic.ScaleB.X + pic.FontSize * 0.5, y + pic.FontSize * 0.35};
        }
    }
    return pic;
}

std::string XmlEscape(const std::string& text, bool latin1) {
    std::string out;
    for (const char ch : latin1 ? model::Latin1ToUtf8(text) : text) {
        // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative
        // and turn into blanks below.
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (b < 0x20 && ch != '\n' && ch != '\t') {
                out += ' '; // XML takes no control characters
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// Later elements paint over earlier ones, so the order here puts the pit lane over the track and
// the start marks over both.
std::string MapSvg(const TMapPicture& pic, const std::string& title, SvgUse use) {
    std::string svg = "<svg";
    if (use == SvgUse::Standalone) {
        svg += " xmlns=\"http://www.w3.org/2000/svg\"";
    }
    svg += " width=\"" + Number(pic.Width) + "\" height=\"" + Number(pic.Height) + "\" viewBox=\"0 0 " +
           Number(pic.Width) + " " + Number(pic.Height) + "\" role=\"img\">";
    if (!title.empty()) {
        // The title is converted from Latin-1 here; one already in UTF-8 would be encoded twice.
        svg += "<title>" + XmlEscape(title, true) + "</title>";
    }
    if (!pic.Track.empty()) {
        svg += "<path d=\"" + PathData(pic.Track, true) + "\" fill=\"none\" stroke=\"" + kMapTrackColour +
               "\" stroke-width=\"" + Number(pic.TrackWidth) + "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
    }
    if (pic.PitLane.size() > 1) {
        svg += "<path d=\"" + PathData(pic.PitLane, false) + "\" fill=\"none\" stroke=\"" + kMapPitColour +
               "\" stroke-width=\"" + Number(pic.PitWidth) + "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
    }
    if (!pic.Track.empty()) {
        svg += "<line x1=\"" + Number(pic.StartA.X) + "\" y1=\"" + Number(pic.StartA.Y) + "\" x2=\"" +
               Number(pic.StartB.X) + "\" y2=\"" + Number(pic.StartB.Y) + "\" stroke=\"" + kMapStartColour +
               "\" stroke-width=\"" + Number(pic.StartWidth) + "\"/>";
        svg += "<path d=\"" + PathData(pic.Arrow, true) + "\" fill=\"" + kMapStartColour + "\"/>";
    }
    if (pic.HasScale) {
        svg += "<line x1=\"" + Number(pic.ScaleA.X) + "\" y1=\"" + Number(pic.ScaleA.Y) + "\" x2=\"" +
               Number(pic.ScaleB.X) + "\" y2=\"" + Number(pic.ScaleB.Y) + "\" stroke=\"" + kMapScaleColour +
               "\" stroke-width=\"2\"/>";
        svg += "<text x=\"" + Number(pic.ScaleLabelAt.X) + "\" y=\"" + Number(pic.ScaleLabelAt.Y) +
               "\" font-family=\"sans-serif\" font-size=\"" + Number(pic.FontSize) + "\" fill=\"" + kMapScaleColour +
               "\">" + XmlEscape(pic.ScaleLabel, false) + "</text>";
    }
    svg += "</svg>";
    return svg;
}

} // namespace circuiteer::trackfile
