#include "sandbox/Sandbox.h"

#include "model/KnownTracks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace circuiteer::sandbox {

using trackfile::TTrackCommand;
using trackfile::TTrackSection;

namespace {

// A piece of a shape: `units` length units turning `degrees` (right when positive).
struct TPiece {
    double Units;
    double Degrees;
};

// The shapes of the sixteen sandbox circuits: a motif repeated `Copies` times. A motif turning
// 360 / Copies degrees, repeated, closes whatever its pieces (each copy is the one before it
// turned by the same angle). The first piece is the main straight, where the start/finish
// line and the pit lane lie.
struct TShape {
    int Copies;
    std::vector<TPiece> Motif;
};

const std::array<TShape, 16>& Shapes() {
    static const std::array<TShape, 16> shapes = {{
        {4, {{80, 0}, {20, 90}}},                                    // 1 a square
        {2, {{110, 0}, {40, 180}}},                                  // 2 an oval
        {3, {{90, 0}, {30, 120}}},                                   // 3 a triangle
        {0, {}},                                                     // 4 a figure-of-eight
        {5, {{70, 0}, {8, -25}, {8, 25}, {18, 72}}},                 // 5 a pentagon with chicanes
        {2, {{120, 0}, {10, 45}, {10, -45}, {30, 180}}},             // 6 an oval with esses
        {4, {{70, 0}, {12, -30}, {24, 120}}},                        // 7 a square with bumps
        {6, {{60, 0}, {14, 60}}},                                    // 8 a hexagon
        {2, {{170, 0}, {12, 90}, {30, 0}, {12, 90}}},                // 9 long straights
        {3, {{70, 0}, {16, 90}, {14, -60}, {16, 90}}},               // 10 twisty
        {2, {{100, 0}, {26, 150}, {12, -60}, {14, 90}}},             // 11 a sweeping loop
        {2, {{150, 0}, {6, 25}, {6, -25}, {34, 180}}},               // 12 fast with a chicane
        {4, {{65, 0}, {24, 135}, {12, -45}}},                        // 13 a square of hairpins
        {3, {{75, 0}, {10, -30}, {24, 150}}},                        // 14 a rounded triangle
        {5, {{65, 0}, {18, 100}, {10, -28}}},                        // 15 a star of hairpins
        {6, {{55, 0}, {12, 80}, {8, -20}}},                          // 16 a flower
    }};
    return shapes;
}

TTrackSection Section(int units, std::int16_t curvature) {
    TTrackSection s;
    s.Length = static_cast<std::uint8_t>(units);
    s.Curvature = curvature;
    s.RightVerge = 12;
    s.LeftVerge = 12;
    return s;
}

std::int16_t CurvatureFor(int units, double degrees) {
    return static_cast<std::int16_t>(std::lround(degrees / 360.0 * 65536.0 / units));
}

// A piece as sections of at most 40 units; an arc's sections turn alike.
void AddPiece(std::vector<TTrackSection>& out, int units, double degrees) {
    const std::int16_t curvature = degrees == 0 ? 0 : CurvatureFor(units, degrees);
    while (units > 0) {
        const int part = std::min(units, 40);
        out.push_back(Section(part, curvature));
        units -= part;
    }
}

TTrackCommand Command(std::uint8_t code, std::uint16_t pits, std::int16_t first = 0) {
    TTrackCommand c;
    c.Code = code;
    c.Args.push_back(first);
    const int count = trackfile::CommandArgumentCount(code, pits).value_or(1);
    for (int i = 1; i < count; ++i) {
        c.Args.push_back(static_cast<std::int16_t>(i * 16 + code % 7));
    }
    return c;
}

// The pit lane: out to the right of the track, along it and back.
std::vector<TTrackSection> PitLane(int along) {
    std::vector<TTrackSection> pit;
    AddPiece(pit, 4, 40);
    AddPiece(pit, 7, 0);
    AddPiece(pit, 4, -40);
    AddPiece(pit, along, 0);
    AddPiece(pit, 4, -40);
    AddPiece(pit, 7, 0);
    AddPiece(pit, 4, 40);
    for (TTrackSection& s : pit) {
        s.RightVerge = 6;
        s.LeftVerge = 6;
    }
    // The pit strategy's scan finds the end of this list by its last section's flags.
    pit.back().Flags = 0x1000;
    return pit;
}

// How far along the track the pit lane rejoins it, in length units.
int PitLaneReach(const std::vector<TTrackSection>& pit) {
    double heading = 0;
    const std::vector<trackfile::TMapPoint> points = trackfile::WalkSections(pit, {0, 0}, heading);
    return static_cast<int>(std::lround(points.back().Y / trackfile::kMetresPerLengthUnit));
}

// The main straight of `units`, its first section carrying the list's first command, the pit
// lane leaving at the second and rejoining at the third.
void AddMainStraight(std::vector<TTrackSection>& out, int units, int pitReach, std::uint16_t pits) {
    const int first = 4;
    if (units < first + pitReach + 4) {
        throw std::logic_error("sandbox layout: main straight too short for its pit lane");
    }
    std::vector<TTrackSection> straight;
    AddPiece(straight, first, 0);
    straight.front().Commands.push_back(Command(0xC5, pits, 3));
    straight.front().Commands.push_back(Command(0x8A, pits));
    std::vector<TTrackSection> pitPart;
    AddPiece(pitPart, pitReach, 0);
    pitPart.front().Commands.push_back(Command(trackfile::kPitLaneLeavesCommand, pits, 1));
    std::vector<TTrackSection> rest;
    AddPiece(rest, units - first - pitReach, 0);
    rest.front().Commands.push_back(Command(trackfile::kPitLaneRejoinsCommand, pits, 1));
    rest.front().Commands.push_back(Command(0xB8, pits));
    for (auto* part : {&straight, &pitPart, &rest}) {
        out.insert(out.end(), part->begin(), part->end());
    }
}

} // namespace

TSandboxLayout SandboxLayout(int slot) {
    const model::TKnownTrack& row = model::KnownTrackRow(slot);
    TSandboxLayout layout;
    trackfile::TLayoutHeader& h = layout.Header;
    h.StartHeading = static_cast<std::uint16_t>(slot * 4096 + 1024);
    h.StartX = static_cast<std::int16_t>(100 * slot);
    h.StartY = static_cast<std::int16_t>(-50 * slot);
    h.StartWidth = 1200;
    h.PoleSide = slot % 2 == 0 ? -768 : 768;
    // Odd slots have the long form of command 0xC5; the headers are 28, 32 and 36 bytes long.
    h.Pits = static_cast<std::uint16_t>(slot % 2 == 1 ? trackfile::kPitsWordLongC5 | 0x11 : 0x11);
    h.RightVerge = 14;
    h.LeftVerge = 14;
    h.Kerb = static_cast<std::uint8_t>(slot % 3 == 1 ? 4 : 2);
    for (int i = 0; i < 4 + 2 * (slot % 3); ++i) {
        h.KerbWords.push_back(static_cast<std::uint16_t>(0x0102 + 0x0111 * i));
    }

    layout.PitSections = PitLane(12);
    const int reach = PitLaneReach(layout.PitSections);
    std::vector<TTrackSection>& s = layout.Sections;
    if (slot == 4) {
        // A figure-of-eight: two loops of 270 degrees joined by straights crossing at the start.
        AddMainStraight(s, 54, reach, h.Pits);
        AddPiece(s, 256, 270);
        AddPiece(s, 108, 0);
        AddPiece(s, 256, -270);
        AddPiece(s, 54, 0);
    } else {
        const TShape& shape = Shapes().at(static_cast<std::size_t>(slot - 1));
        double motifUnits = 0;
        for (const TPiece& p : shape.Motif) {
            motifUnits += p.Units;
        }
        // Stretched to about the length the game's table gives the slot.
        const double scale = row.LengthMeters / trackfile::kMetresPerLengthUnit / (motifUnits * shape.Copies);
        for (int copy = 0; copy < shape.Copies; ++copy) {
            for (std::size_t i = 0; i < shape.Motif.size(); ++i) {
                const int units = std::max(2, static_cast<int>(std::lround(shape.Motif[i].Units * scale)));
                if (copy == 0 && i == 0) {
                    AddMainStraight(s, units, reach, h.Pits);
                } else {
                    AddPiece(s, units, shape.Motif[i].Degrees);
                }
            }
        }
    }
    // Commands left before the end form a section of length 0.
    TTrackSection tail;
    tail.Commands.push_back(Command(0xA6, h.Pits));
    s.push_back(tail);
    return layout;
}

} // namespace circuiteer::sandbox
