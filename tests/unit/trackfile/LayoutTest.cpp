// A track's layout: the header found by its kerb words, the section and pit lane lists read
// by their commands' argument counts, the outline of exact arcs, and every way a file can fail
// to give a map (with a message saying why, never a wrong picture).
#include "fixtures/Fixtures.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "trackfile/Layout.h"
#include "trackfile/TrackMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using namespace circuiteer;
using trackfile::TTrackSection;

namespace {

TTrackSection Piece(int units, double degrees) {
    TTrackSection s;
    s.Length = static_cast<std::uint8_t>(units);
    s.Curvature = static_cast<std::int16_t>(std::lround(degrees / 360.0 * 65536.0 / units));
    return s;
}

trackfile::TTrackCommand Command(std::uint8_t code, int count) {
    trackfile::TTrackCommand c;
    c.Code = code;
    for (int i = 0; i < count; ++i) {
        c.Args.push_back(static_cast<std::int16_t>(i + 1));
    }
    return c;
}

// A layout of `sections` (the first carrying a command, as the section list begins with one),
// with the sandbox's header and no pit lane unless given.
sandbox::TSandboxLayout Shape(std::vector<TTrackSection> sections, std::vector<TTrackSection> pit = {}) {
    sandbox::TSandboxLayout layout;
    layout.Header.KerbWords = {0x0101, 0x0202, 0x0303, 0x0404};
    sections.front().Commands.insert(sections.front().Commands.begin(), Command(0x83, 1));
    layout.Sections = std::move(sections);
    layout.PitSections = std::move(pit);
    return layout;
}

double SumOfSections(const std::vector<TTrackSection>& sections) {
    double units = 0;
    for (const TTrackSection& s : sections) {
        units += s.Length;
    }
    return units * trackfile::kMetresPerLengthUnit;
}

std::string LayoutErrorOf(const io::Bytes& file) {
    try {
        trackfile::ReadTrackLayout(file);
    } catch (const trackfile::LayoutError& e) {
        return e.what();
    }
    return "";
}

void PutU32(io::Bytes& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace

TEST(TrackLayout, ShapesBuiltFromSectionsCloseAndMeasureTheSumOfTheirSections) {
    struct Case {
        const char* name;
        sandbox::TSandboxLayout layout;
        double turns;
    };
    const std::vector<TTrackSection> pit = {Piece(4, 30), Piece(6, -30), Piece(10, 0), Piece(6, -30), Piece(4, 30)};
    std::vector<TTrackSection> oval = {Piece(20, 0), Piece(60, 0), Piece(40, 180), Piece(80, 0), Piece(40, 180)};
    oval[1].Commands.push_back(Command(0x86, 1));
    oval[3].Commands.push_back(Command(0x87, 1));
    const std::vector<Case> cases = {
        {"square", Shape({Piece(50, 0), Piece(16, 90), Piece(50, 0), Piece(16, 90), Piece(50, 0), Piece(16, 90),
                          Piece(50, 0), Piece(16, 90)}),
         1.0},
        {"oval with a pit lane", Shape(oval, pit), 1.0},
        {"anticlockwise triangle", Shape({Piece(60, 0), Piece(24, -120), Piece(60, 0), Piece(24, -120), Piece(60, 0),
                                          Piece(24, -120)}),
         -1.0},
        // Two loops of 270 degrees, one each way, their straights crossing at the start.
        {"figure-of-eight", Shape({Piece(54, 0), Piece(128, 135), Piece(128, 135), Piece(108, 0), Piece(128, -135),
                                   Piece(128, -135), Piece(54, 0)}),
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const trackfile::TTrackLayout read = trackfile::ReadTrackLayout(sandbox::TrackFileWithLayout(c.layout));
        EXPECT_EQ(read.Sections, c.layout.Sections);
        EXPECT_DOUBLE_EQ(read.LengthMeters, SumOfSections(c.layout.Sections));
        EXPECT_LT(read.ClosureMeters, 0.0025 * read.LengthMeters);
        EXPECT_NEAR(read.NetTurns, c.turns, 0.001);
        EXPECT_EQ(read.Outline.size(), 1 + static_cast<std::size_t>(read.LengthMeters / trackfile::kMetresPerLengthUnit + 0.5));
        // Every outline point lies one length unit from the one before it, or less on an arc.
        for (std::size_t i = 1; i < read.Outline.size(); ++i) {
            const double step = std::hypot(read.Outline[i].X - read.Outline[i - 1].X, read.Outline[i].Y - read.Outline[i - 1].Y);
            ASSERT_LE(step, trackfile::kMetresPerLengthUnit + 1e-9);
            ASSERT_GT(step, trackfile::kMetresPerLengthUnit * 0.99);
        }
    }
}

TEST(TrackLayout, AnArcIsExactAndThePitLaneLeavesAtItsCommand) {
    // A circle of four quarter arcs: every point lies on one circle (no drift from stepping).
    const sandbox::TSandboxLayout circle = Shape({Piece(64, 90), Piece(64, 90), Piece(64, 90), Piece(64, 90)});
    const trackfile::TTrackLayout read = trackfile::ReadTrackLayout(sandbox::TrackFileWithLayout(circle));
    const double radius = 256 * trackfile::kMetresPerLengthUnit / (2 * std::acos(-1.0));
    // Heading north and turning right, the centre lies east of the start.
    for (const trackfile::TMapPoint& p : read.Outline) {
        ASSERT_NEAR(std::hypot(p.X - radius, p.Y), radius, 1e-6);
    }
    EXPECT_LT(read.ClosureMeters, 1e-6);
    EXPECT_TRUE(read.PitOutline.empty());
    EXPECT_EQ(read.PitLaneProblem, "");

    // The sandbox's pit lanes leave at 0x86 and rejoin within a few metres of 0x87's section.
    for (int slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(slot);
        const sandbox::TSandboxLayout shape = sandbox::SandboxLayout(slot);
        const trackfile::TTrackLayout lap = trackfile::ReadTrackLayout(sandbox::BuildTrackFile(slot));
        ASSERT_FALSE(lap.PitOutline.empty()) << lap.PitLaneProblem;
        double heading = lap.StartHeading;
        std::vector<std::size_t> starts;
        const std::vector<trackfile::TMapPoint> points = trackfile::WalkSections(lap.Sections, {0, 0}, heading, &starts);
        std::size_t leaves = 0, rejoins = 0;
        for (std::size_t i = 0; i < lap.Sections.size(); ++i) {
            if (lap.Sections[i].Carries(trackfile::kPitLaneLeavesCommand)) leaves = starts[i];
            if (lap.Sections[i].Carries(trackfile::kPitLaneRejoinsCommand)) rejoins = starts[i];
        }
        EXPECT_NEAR(lap.PitOutline.front().X, points[leaves].X, 1e-9);
        EXPECT_NEAR(lap.PitOutline.front().Y, points[leaves].Y, 1e-9);
        const double miss = std::hypot(lap.PitOutline.back().X - points[rejoins].X, lap.PitOutline.back().Y - points[rejoins].Y);
        EXPECT_LT(miss, 12.0);
        EXPECT_EQ(lap.PitSections, shape.PitSections);
    }
}

TEST(TrackLayout, TheSandboxsSixteenCircuitsAreSixteenClosedShapes) {
    std::vector<std::size_t> headerSizes;
    std::vector<std::string> outlines;
    for (int slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(slot);
        const sandbox::TSandboxLayout shape = sandbox::SandboxLayout(slot);
        sandbox::TTrackFileLayout where;
        const io::Bytes file = sandbox::BuildTrackFile(slot, &where);
        const trackfile::TTrackLayout lap = trackfile::ReadTrackLayout(file);
        EXPECT_EQ(lap.Header, shape.Header);
        EXPECT_EQ(where.SectionList - where.TrackData, static_cast<std::int64_t>(lap.Header.Size()));
        EXPECT_EQ(lap.Sections, shape.Sections);
        EXPECT_DOUBLE_EQ(lap.LengthMeters, SumOfSections(shape.Sections));
        EXPECT_LT(lap.ClosureMeters, 0.0025 * lap.LengthMeters);
        EXPECT_NEAR(std::abs(lap.NetTurns), slot == 4 ? 0.0 : 1.0, 0.002);
        headerSizes.push_back(lap.Header.Size());
        // The shape, turned to the same heading, as a rough text to tell the shapes apart.
        std::string outline;
        for (const TTrackSection& s : lap.Sections) {
            outline += std::to_string(s.Curvature == 0 ? 0 : s.Curvature > 0 ? 1 : -1);
        }
        outlines.push_back(outline + "/" + std::to_string(static_cast<int>(lap.LengthMeters)));
    }
    // Measured only, a lap has the same length and closure; from disk, the same layout.
    const fixtures::TempDir dir;
    for (int slot : {1, 4, 9}) {
        const io::Bytes file = sandbox::BuildTrackFile(slot);
        const trackfile::TTrackLayout whole = trackfile::ReadTrackLayout(file);
        const trackfile::TTrackLayout measured = trackfile::ReadTrackLayout(file, trackfile::LayoutDetail::Measure);
        EXPECT_DOUBLE_EQ(measured.LengthMeters, whole.LengthMeters);
        EXPECT_NEAR(measured.ClosureMeters, whole.ClosureMeters, 1e-6);
        EXPECT_EQ(measured.Outline.size(), 2u); // the start and the lap's end
        EXPECT_TRUE(measured.PitOutline.empty());
        fixtures::WriteBytes(dir / "t.dat", file);
        const trackfile::TTrackLayout read = trackfile::ReadTrackLayoutFile(dir / "t.dat");
        EXPECT_EQ(read.Sections, whole.Sections);
        EXPECT_EQ(read.PitSections, whole.PitSections);
        EXPECT_EQ(read.Outline.size(), whole.Outline.size());
    }

    // The made-up download's track says the length its layout has, as real info blocks do.
    const trackfile::TTrackLayout custom = trackfile::ReadTrackLayout(sandbox::BuildCustomTrack(5, "Phoenix", "USA", {}));
    EXPECT_NEAR(custom.LengthMeters, 4755, 1.0);

    std::sort(outlines.begin(), outlines.end());
    EXPECT_EQ(std::unique(outlines.begin(), outlines.end()), outlines.end());
    for (const std::size_t size : {28u, 32u, 36u}) {
        EXPECT_NE(std::find(headerSizes.begin(), headerSizes.end(), size), headerSizes.end()) << size;
    }
}

TEST(TrackLayout, CommandC5TakesItsArgumentCountFromThePitsWord) {
    for (const std::uint16_t pits : {std::uint16_t{0}, trackfile::kPitsWordLongC5}) {
        SCOPED_TRACE(pits);
        std::vector<TTrackSection> square = {Piece(50, 90), Piece(50, 90), Piece(50, 90), Piece(50, 90)};
        square[1].Commands.push_back(Command(0xC5, pits != 0 ? 8 : 7));
        sandbox::TSandboxLayout layout = Shape(square);
        layout.Header.Pits = pits;
        io::Bytes file = sandbox::TrackFileWithLayout(layout);
        EXPECT_EQ(trackfile::ReadTrackLayout(file).Sections, layout.Sections);
        // Read with the other count, the list falls out of step and is refused, not misdrawn.
        sandbox::TTrackFileLayout where;
        sandbox::TrackFileWithLayout(layout, &where);
        file[static_cast<std::size_t>(where.TrackData) + 15] ^= 0x02;
        EXPECT_NE(LayoutErrorOf(file), "");
    }
}

TEST(TrackLayout, AFileWhoseLayoutCannotBeReadGivesNoMapAndSaysWhy) {
    sandbox::TTrackFileLayout where;
    const io::Bytes good = sandbox::BuildTrackFile(3, &where);
    const auto list = static_cast<std::size_t>(where.SectionList);
    const auto header = static_cast<std::size_t>(where.TrackData);
    struct Case {
        const char* name;
        std::function<void(io::Bytes&)> damage;
        const char* says;
    };
    const std::vector<Case> cases = {
        // The list begins with C5 (8 arguments in slot 3) and 8A (6 arguments).
        {"a command byte outside the table", [&](io::Bytes& f) { f[list + 16 + 1] = 0xAD; }, "unknown command byte 0xAD at offset"},
        {"a record that is neither", [&](io::Bytes& f) {
             f[list + 16 + 12 + 1] = 0x41;
         }, "neither a section nor a command (0x04 0x41)"},
        {"a list without its end", [&](io::Bytes& f) {
             // Sections of length 0 from the first section to the end of the track data.
             for (std::size_t at = list + 28; at + 10 <= static_cast<std::size_t>(where.SetupRegion); at += 10) {
                 std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(at), 10, 0);
             }
         }, "runs past its region"},
        {"kerb words running past the track data", [&](io::Bytes& f) {
             // The setup region, and so the end of the track data, two kerb words in.
             PutU32(f, 4116, static_cast<std::uint32_t>(header + 24 - 4128));
         }, "kerb words run past the track data"},
        {"more kerb words than a header has", [&](io::Bytes& f) {
             for (std::size_t at = header + 20; at < static_cast<std::size_t>(where.SetupRegion); ++at) {
                 f[at] = 0x11;
             }
         }, "more than 64 kerb words"},
        {"an outline that does not close", [&](io::Bytes& f) {
             // A square with one corner of 100 degrees.
             f = sandbox::TrackFileWithLayout(Shape({Piece(50, 0), Piece(16, 100), Piece(50, 0), Piece(16, 90),
                                                     Piece(50, 0), Piece(16, 90), Piece(50, 0), Piece(16, 90)}));
         }, "misses closing by"},
        {"a track data pointer outside the file", [&](io::Bytes& f) { PutU32(f, 4112, 0x7FFFFFF0); }, "track data pointer"},
        {"a track data pointer into the check bytes", [&](io::Bytes& f) {
             PutU32(f, 4112, static_cast<std::uint32_t>(f.size() - 4 - 4128));
         }, "track data pointer"},
        {"a file cut inside its offsets table", [&](io::Bytes& f) { f.resize(4120); }, "too short"},
        {"a file of 62,001 bytes", [&](io::Bytes& f) { f.resize(62001, 0); }, "62001 bytes long"},
        {"no section of any length", [&](io::Bytes& f) {
             f[list + 16 + 12] = 0;
             f[list + 16 + 12 + 10] = 0xFF;
             f[list + 16 + 12 + 11] = 0xFF;
         }, "no section of any length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::Bytes file = good;
        c.damage(file);
        EXPECT_NE(LayoutErrorOf(file).find(c.says), std::string::npos) << LayoutErrorOf(file);
    }
    // A pit lane that cannot be read leaves the lap's map, without the pit lane, saying why.
    io::Bytes file = good;
    file[static_cast<std::size_t>(where.PitLaneData) + 1] = 0xB2;
    const trackfile::TTrackLayout lap = trackfile::ReadTrackLayout(file);
    EXPECT_TRUE(lap.PitOutline.empty());
    EXPECT_NE(lap.PitLaneProblem.find("pit lane list has an unknown command byte 0xB2"), std::string::npos);

    // From disk: the message names the file; a large one is refused before it is read.
    const fixtures::TempDir dir;
    io::Bytes damaged = good;
    damaged[list + 17] = 0xAD;
    fixtures::WriteBytes(dir / "bad.dat", damaged);
    EXPECT_NE(fixtures::ErrorOf([&] { trackfile::ReadTrackLayoutFile(dir / "bad.dat"); })
                  .find((dir / "bad.dat").string() + ": no map: the section list has an unknown command byte 0xAD"),
              std::string::npos);
    fixtures::WriteBytes(dir / "big.dat", io::Bytes(62001, 0));
    EXPECT_NE(fixtures::ErrorOf([&] { trackfile::ReadTrackLayoutFile(dir / "big.dat"); }).find("big.dat"), std::string::npos);
}

TEST(TrackLayout, RandomAndCutShortListsNeverCrashOrHang) {
    const io::Bytes good = sandbox::BuildTrackFile(7);
    std::uint32_t noise = 12345;
    const auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return noise;
    };
    int maps = 0;
    for (int round = 0; round < 400; ++round) {
        io::Bytes file = good;
        if (round % 2 == 0) {
            file.resize(4128 + next() % (good.size() - 4128));
        } else {
            for (int k = 0; k < 1 + round % 9; ++k) {
                file[4128 + next() % (file.size() - 4128)] = static_cast<std::uint8_t>(next());
            }
        }
        try {
            const trackfile::TTrackLayout lap = trackfile::ReadTrackLayout(file);
            ++maps;
            ASSERT_LE(lap.ClosureMeters, 0.02 * lap.LengthMeters);
            const trackfile::TMapPicture pic = trackfile::FitMap(lap, 100, 80);
            for (const trackfile::TMapPoint& p : pic.Track) {
                ASSERT_TRUE(p.X >= 0 && p.X <= 100 && p.Y >= 0 && p.Y <= 80);
            }
        } catch (const trackfile::LayoutError&) {
        }
    }
    EXPECT_GT(maps, 0); // damage past the lists leaves the map as it was
}

TEST(TrackMap, TheSvgIsFittedSelfContainedAndEscaped) {
    const trackfile::TTrackLayout lap = trackfile::ReadTrackLayout(sandbox::BuildTrackFile(2));
    const trackfile::TMapPicture pic = trackfile::FitMap(lap, 300, 200);
    ASSERT_FALSE(pic.Track.empty());
    for (const trackfile::TMapPoint& p : pic.Track) {
        ASSERT_GE(p.X, pic.TrackWidth / 2);
        ASSERT_LE(p.X, 300 - pic.TrackWidth / 2);
        ASSERT_GE(p.Y, pic.TrackWidth / 2);
        ASSERT_LE(p.Y, 200 - pic.TrackWidth / 2);
    }
    EXPECT_TRUE(pic.HasScale);
    EXPECT_FALSE(pic.PitLane.empty());
    const std::string svg = trackfile::MapSvg(pic, "Caf\xE9 <&> \"x\"", trackfile::SvgUse::InsideHtml);
    EXPECT_EQ(svg.rfind("<svg width=\"300\" height=\"200\" viewBox=\"0 0 300 200\"", 0), 0u) << svg.substr(0, 80);
    EXPECT_NE(svg.find("<title>Caf\xC3\xA9 &lt;&amp;&gt; &quot;x&quot;</title>"), std::string::npos);
    EXPECT_EQ(svg.find("http"), std::string::npos);
    EXPECT_NE(trackfile::MapSvg(pic).find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    // The direction arrow stays inside the picture, whatever the shape and size.
    for (int slot = 1; slot <= 16; ++slot) {
        const trackfile::TTrackLayout shape = trackfile::ReadTrackLayout(sandbox::BuildTrackFile(slot));
        for (const double side : {64.0, 200.0, 512.0}) {
            const trackfile::TMapPicture small = trackfile::FitMap(shape, side, side * 0.75);
            for (const trackfile::TMapPoint& p : small.Arrow) {
                ASSERT_TRUE(p.X >= 0 && p.Y >= 0 && p.X <= side && p.Y <= side * 0.75) << slot << " at " << side;
            }
        }
    }
    // A small picture has no scale bar; a large one's bar is a round length.
    EXPECT_FALSE(trackfile::FitMap(lap, 64, 48).HasScale);
    const std::string label = trackfile::FitMap(lap, 800, 800).ScaleLabel;
    EXPECT_TRUE(label == "500 m" || label == "1 km" || label == "250 m") << label;
}
