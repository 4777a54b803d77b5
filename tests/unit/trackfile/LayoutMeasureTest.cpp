// A measured layout (LayoutDetail::Measure, what info --json reads) goes through the section
// list without keeping it and works out only where the lap ends. These tests hold it to the
// drawn layout (LayoutDetail::Outline) of the same bytes: the same length, closure, net turn
// and start to the last bit, and the same refusal, word for word, for every damaged file.
#include "fixtures/Fixtures.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "trackfile/Layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace circuiteer::trackfile {
namespace {

// Where each record of the section list at `sectionList` begins, and whether it is a command.
struct TRecord {
    std::size_t At = 0;
    bool Command = false;
};

std::vector<TRecord> RecordsOf(const io::Bytes& file, std::int64_t sectionList, std::uint16_t pits) {
    std::vector<TRecord> records;
    auto at = static_cast<std::size_t>(sectionList);
    while (!(file[at] == 0xFF && file[at + 1] == 0xFF)) {
        const std::uint8_t b2 = file[at + 1];
        const bool command = b2 >= 0x80;
        records.push_back({at, command});
        at += command ? 2 * static_cast<std::size_t>(*CommandArgumentCount(b2, pits)) : 10;
    }
    return records;
}

// What one reading of a file says: the fields a measure keeps, or why there is no map.
struct TReading {
    std::string Error;
    TTrackLayout Layout;
};

TReading Read(const std::function<TTrackLayout()>& read) {
    TReading reading;
    reading.Error = fixtures::ErrorOf([&] { reading.Layout = read(); });
    return reading;
}

// The measure of `file` says what its map says: the same refusal, or the same numbers to the
// bit, the same header and the same end of the lap; and it keeps no section and no pit lane.
void ExpectMeasureMatchesMap(const TReading& map, const TReading& measure) {
    ASSERT_EQ(measure.Error, map.Error);
    if (!map.Error.empty()) {
        return;
    }
    const TTrackLayout& m = measure.Layout;
    const TTrackLayout& whole = map.Layout;
    EXPECT_EQ(m.LengthMeters, whole.LengthMeters);
    EXPECT_EQ(m.ClosureMeters, whole.ClosureMeters);
    EXPECT_EQ(m.NetTurns, whole.NetTurns);
    EXPECT_EQ(m.StartHeading, whole.StartHeading);
    EXPECT_EQ(m.Header, whole.Header);
    ASSERT_EQ(m.Outline.size(), 2u);
    EXPECT_EQ(m.Outline.front().X, 0.0);
    EXPECT_EQ(m.Outline.front().Y, 0.0);
    EXPECT_EQ(m.Outline.back().X, whole.Outline.back().X);
    EXPECT_EQ(m.Outline.back().Y, whole.Outline.back().Y);
    EXPECT_TRUE(m.Sections.empty());
    EXPECT_TRUE(m.PitSections.empty());
    EXPECT_TRUE(m.PitOutline.empty());
}

void PutU32(io::Bytes& file, std::int64_t at, std::int64_t value) {
    for (int i = 0; i < 4; ++i) {
        file[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

TEST(MeasuredLayout, TheSandboxsSixteenTracksMeasureAsTheirMapsToTheBit) {
    const fixtures::TempDir dir;
    for (int slot = 1; slot <= 16; ++slot) {
        SCOPED_TRACE(slot);
        const io::Bytes file = sandbox::BuildTrackFile(slot);
        const TReading map = Read([&] { return ReadTrackLayout(file); });
        ASSERT_EQ(map.Error, "");
        ExpectMeasureMatchesMap(map, Read([&] { return ReadTrackLayout(file, LayoutDetail::Measure); }));
        // From disk, through the regions read in blocks, the same.
        const std::filesystem::path path = dir / ("t" + std::to_string(slot) + ".dat");
        fixtures::WriteBytes(path, file);
        ExpectMeasureMatchesMap(map, Read([&] { return ReadTrackLayoutFile(path, LayoutDetail::Measure); }));
    }
}

TEST(MeasuredLayout, ADamagedFileIsRefusedWithTheMapsWords) {
    struct Case {
        const char* name;
        int slot;
        // Damages the file, given where its parts lie and its section list's records.
        std::function<void(io::Bytes&, const sandbox::TTrackFileLayout&, const std::vector<TRecord>&)> damage;
        const char* error; // a part of the map's refusal, so the case is the fault it names; "" none
    };
    auto nthRecord = [](const std::vector<TRecord>& records, bool command, int n) {
        for (const TRecord& r : records) {
            if (r.Command == command && n-- == 0) {
                return r.At;
            }
        }
        ADD_FAILURE() << "no such record";
        return records.front().At;
    };
    const std::vector<Case> cases = {
        {"cut short inside the section list", 2,
         [](io::Bytes& f, const sandbox::TTrackFileLayout& w, const auto&) {
             f.resize(static_cast<std::size_t>(w.SectionList + 60));
         },
         "the section list runs past its region"},
        {"too short for its offsets table", 3, [](io::Bytes& f, const auto&, const auto&) { f.resize(4100); },
         "too short for a track's offsets table"},
        {"the section list running into the setup", 4,
         [](io::Bytes& f, const sandbox::TTrackFileLayout& w, const auto&) {
             PutU32(f, sandbox::kSetupPointerOffset, w.SectionList + 101 - sandbox::kTrackPointerBase);
         },
         "the section list runs past its region"},
        {"a track data pointer past the file", 5,
         [](io::Bytes& f, const auto&, const auto&) {
             PutU32(f, kTrackDataPointerAt, static_cast<std::int64_t>(f.size()));
         },
         "the track data pointer"},
        {"a header without a section list", 6,
         [](io::Bytes& f, const sandbox::TTrackFileLayout& w, const auto&) {
             // Every record's second byte made no command, so the kerb words never end.
             for (std::int64_t at = w.SectionList + 1; at < w.SectionList + 200; at += 2) {
                 f[static_cast<std::size_t>(at)] = 0x10;
             }
         },
         "kerb words"},
        {"an unknown command byte", 7,
         [&](io::Bytes& f, const auto&, const std::vector<TRecord>& r) { f[nthRecord(r, true, 1) + 1] = 0xAD; },
         "has an unknown command byte 0xAD at offset"},
        {"a record neither a section nor a command", 8,
         [&](io::Bytes& f, const auto&, const std::vector<TRecord>& r) { f[nthRecord(r, false, 3) + 1] = 0x12; },
         "neither a section nor a command (0x"},
        {"an outline that does not close", 9,
         [](io::Bytes& f, const auto&, const std::vector<TRecord>& r) {
             // The curvature's high byte of every section raised a little: every arc tighter.
             for (const TRecord& s : r) {
                 if (!s.Command && (f[s.At + 2] != 0 || f[s.At + 3] != 0)) {
                     f[s.At + 3] = static_cast<std::uint8_t>(f[s.At + 3] + 1);
                 }
             }
         },
         "the outline misses closing by"},
        {"no section of any length", 10,
         [](io::Bytes& f, const auto&, const std::vector<TRecord>& r) {
             for (const TRecord& s : r) {
                 if (!s.Command) {
                     f[s.At] = 0;
                 }
             }
         },
         "the section list has no section of any length"},
        {"a list ended halfway round", 11,
         [](io::Bytes& f, const auto&, const std::vector<TRecord>& r) {
             // Half a lap does not close. (The sandbox's lists end with commands left before
             // FF FF, a section of their own, so the whole tracks show that case.)
             const TRecord& half = r[r.size() / 2];
             ASSERT_FALSE(half.Command);
             f[half.At] = f[half.At + 1] = 0xFF;
         },
         "the outline misses closing by"},
        {"a damaged pit lane (not read for a measure, not drawn on the map)", 12,
         [](io::Bytes& f, const sandbox::TTrackFileLayout& w, const auto&) {
             f[static_cast<std::size_t>(w.PitLaneData + 1)] = 0x12;
         },
         ""},
    };
    const fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox::TTrackFileLayout where;
        io::Bytes file = sandbox::BuildTrackFile(c.slot, &where);
        const std::vector<TRecord> records = RecordsOf(file, where.SectionList, sandbox::SandboxLayout(c.slot).Header.Pits);
        c.damage(file, where, records);
        const TReading map = Read([&] { return ReadTrackLayout(file); });
        if (*c.error == '\0') {
            EXPECT_EQ(map.Error, "");
        } else {
            EXPECT_NE(map.Error.find(c.error), std::string::npos) << map.Error;
        }
        ExpectMeasureMatchesMap(map, Read([&] { return ReadTrackLayout(file, LayoutDetail::Measure); }));
        // From disk the message names the file, alike.
        const std::filesystem::path path = dir / "t.dat";
        fixtures::WriteBytes(path, file);
        ExpectMeasureMatchesMap(Read([&] { return ReadTrackLayoutFile(path); }),
                                Read([&] { return ReadTrackLayoutFile(path, LayoutDetail::Measure); }));
    }
}

// Every byte of a section list changed in turn: lengths and curvatures a little off (closures
// that need the last bit to agree), records falling out of step, lists ended early, unknown
// commands. The measure and the map agree on every one.
TEST(MeasuredLayout, EveryByteOfASectionListChangedMeasuresAsTheMap) {
    int refused = 0, read = 0;
    for (const int slot : {1, 4, 13}) {
        SCOPED_TRACE(slot);
        sandbox::TTrackFileLayout where;
        const io::Bytes file = sandbox::BuildTrackFile(slot, &where);
        const std::vector<TRecord> records = RecordsOf(file, where.SectionList, sandbox::SandboxLayout(slot).Header.Pits);
        const std::size_t end = records.back().At + (records.back().Command ? 2 : 10) + 2;
        for (std::size_t at = static_cast<std::size_t>(where.SectionList); at < end; ++at) {
            for (const int change : {1, -1, 0x100 - file[at], 0xFF - file[at], 0xAD - file[at]}) {
                io::Bytes changed = file;
                changed[at] = static_cast<std::uint8_t>(changed[at] + change);
                SCOPED_TRACE(testing::Message() << "byte " << at << " + " << change);
                const TReading map = Read([&] { return ReadTrackLayout(changed); });
                (map.Error.empty() ? read : refused)++;
                ExpectMeasureMatchesMap(map, Read([&] { return ReadTrackLayout(changed, LayoutDetail::Measure); }));
                if (testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
    // Both kinds were met many times, so both were compared.
    EXPECT_GT(refused, 100);
    EXPECT_GT(read, 100);
}

} // namespace circuiteer::trackfile
