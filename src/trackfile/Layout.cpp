#include "trackfile/Layout.h"

#include "io/OpenedFile.h"
#include "trackfile/InfoBlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace circuiteer::trackfile {

namespace {

constexpr std::int64_t kCheckBytes = 4;

// Argument counts by command byte, 0x80 first; 0 where the byte is no command. 0xC5's count
// depends on the pits word (CommandArgumentCount).
constexpr std::array<std::uint8_t, 0x61> kArgumentCounts = {
    2, 2, 2, 1, 1, 3, 1, 1, 2, 2, 6, 6, 2, 2, 3, 3,  // 80-8F
    2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 3, 1, 1, 1, 1, 1,  // 90-9F
    1, 1, 1, 1, 1, 1, 3, 3, 1, 2, 4, 3, 5, 0, 0, 3,  // A0-AF
    2, 0, 0, 0, 3, 3, 0, 0, 14, 2, 3, 5, 8, 3, 3, 3, // B0-BF
    2, 2, 3, 3, 4, 7, 2, 3, 8, 9, 5, 5, 3, 4, 2, 2,  // C0-CF
    3, 1, 2, 2, 1, 2, 1, 1, 1, 2, 2, 1, 2, 1, 4, 4,  // D0-DF
    2,                                               // E0
};

std::string Hex(std::int64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string Metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Reads a region of the file, held as `bytes` from file offset `base`, between `at` and `end`.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, std::int64_t base, std::int64_t at, std::int64_t end)
        : bytes_(bytes), base_(base), at_(at), end_(std::min(end, base + static_cast<std::int64_t>(bytes.size()))) {}

    bool Has(std::int64_t count) const { return at_ + count <= end_; }
    std::int64_t At() const { return at_; }
    std::uint8_t Byte() { return bytes_[static_cast<std::size_t>(at_++ - base_)]; }
    std::uint16_t Word() {
        const auto low = bytes_[static_cast<std::size_t>(at_ - base_)];
        const auto high = bytes_[static_cast<std::size_t>(at_ + 1 - base_)];
        at_ += 2;
        return static_cast<std::uint16_t>(low | (high << 8));
    }
    std::int16_t Signed() { return static_cast<std::int16_t>(Word()); }
    void Skip(std::int64_t count) { at_ += count; }
    std::uint8_t Peek(std::int64_t ahead) const { return bytes_[static_cast<std::size_t>(at_ + ahead - base_)]; }

private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t base_;
    std::int64_t at_;
    std::int64_t end_;
};

// The u32 at `at` of the offsets table (the table's bytes from 4096).
std::int64_t TableValue(std::span<const std::uint8_t> table, std::int64_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | table[static_cast<std::size_t>(at - kLayoutTableAt + i)];
    }
    return value;
}

bool IsKnownCommand(std::uint8_t code) {
    return code >= 0x80 && code < 0x80 + kArgumentCounts.size() && kArgumentCounts[code - 0x80] != 0;
}

// A section record of a list, without the commands in front of it.
struct TSectionRecord {
    std::uint8_t Length = 0;
    std::int16_t Curvature = 0;
    std::int16_t GradientChange = 0;
    std::uint16_t Flags = 0;
    std::uint8_t RightVerge = 0;
    std::uint8_t LeftVerge = 0;
};

// Goes through one list from the cursor up to its FF FF, checking every record; `what` names
// it in the messages. Each command goes to onCommand(code, b1, count, arguments), `arguments`
// reading its count - 1 signed words; each section to onSection(record). What is kept of them
// is the caller's: the whole list for a map, only sums and the lap's end for a measure.
template <typename OnCommand, typename OnSection>
void ScanList(Cursor& c, std::uint16_t pits, const std::string& what, OnCommand onCommand, OnSection onSection) {
    while (true) {
        if (!c.Has(2)) {
            throw LayoutError("the " + what + " runs past its region without its end (FF FF)");
        }
        const std::int64_t recordAt = c.At();
        const std::uint8_t b1 = c.Peek(0);
        const std::uint8_t b2 = c.Peek(1);
        if (b1 == 0xFF && b2 == 0xFF) {
            c.Word();
            return;
        }
        if (b2 >= 0x80) {
            const std::optional<int> count = CommandArgumentCount(b2, pits);
            if (!count) {
                throw LayoutError("the " + what + " has an unknown command byte " + Hex(b2, 2) +
                                  " at offset " + std::to_string(recordAt));
            }
            if (!c.Has(2 + 2 * (*count - 1))) {
                throw LayoutError("the " + what + " runs past its region inside command " + Hex(b2, 2) +
                                  " at offset " + std::to_string(recordAt));
            }
            c.Word();
            onCommand(b2, b1, *count, c);
            c.Skip(2 * (*count - 1));
            continue;
        }
        if (b2 != 0) {
            throw LayoutError("the " + what + " has a record that is neither a section nor a command (" +
                              Hex(b1, 2) + " " + Hex(b2, 2) + ") at offset " + std::to_string(recordAt));
        }
        if (!c.Has(10)) {
            throw LayoutError("the " + what + " runs past its region inside the section at offset " +
                              std::to_string(recordAt));
        }
        c.Word();
        TSectionRecord s;
        s.Length = b1;
        s.Curvature = c.Signed();
        s.GradientChange = c.Signed();
        s.Flags = c.Word();
        s.RightVerge = c.Byte();
        s.LeftVerge = c.Byte();
        onSection(s);
    }
}

// Reads one list from the cursor up to its FF FF, every section with its commands.
std::vector<TTrackSection> ReadList(Cursor& c, std::uint16_t pits, const std::string& what) {
    std::vector<TTrackSection> sections;
    TTrackSection pending;
    ScanList(
        c, pits, what,
        [&](std::uint8_t code, std::uint8_t b1, int count, Cursor arguments) {
            TTrackCommand command;
            command.Code = code;
            command.Args.push_back(b1);
            for (int i = 1; i < count; ++i) {
                command.Args.push_back(arguments.Signed());
            }
            pending.Commands.push_back(std::move(command));
        },
        [&](const TSectionRecord& s) {
            pending.Length = s.Length;
            pending.Curvature = s.Curvature;
            pending.GradientChange = s.GradientChange;
            pending.Flags = s.Flags;
            pending.RightVerge = s.RightVerge;
            pending.LeftVerge = s.LeftVerge;
            sections.push_back(std::move(pending));
            pending = TTrackSection{};
        });
    if (!pending.Commands.empty()) {
        sections.push_back(std::move(pending));
    }
    return sections;
}

// Radians per metre of a section of `curvature`.
double RadiansPerMetre(std::int16_t curvature) {
    return 2 * std::numbers::pi * curvature / 65536.0 / kMetresPerLengthUnit;
}

// The point `d` metres along a straight from `at`, heading h (its sine and cosine given).
TMapPoint AlongStraight(TMapPoint at, double d, double sinH, double cosH) { return {at.X + d * sinH, at.Y + d * cosH}; }

// The point along an arc of k radians a metre from `at`, heading h there and e at the point.
// Exact from the arc's start, so no error adds up inside it.
TMapPoint AlongArc(TMapPoint at, double k, double sinH, double cosH, double sinE, double cosE) {
    return {at.X + (cosH - cosE) / k, at.Y + (sinE - sinH) / k};
}

struct TWalk {
    std::vector<TMapPoint> Points;
    std::vector<std::size_t> Starts;
    std::vector<double> StartHeadings;
    double Heading = 0;
};

// The points of `sections` from `start`, at every length unit.
TWalk Walk(const std::vector<TTrackSection>& sections, TMapPoint start, double heading) {
    TWalk walk;
    walk.Points.push_back(start);
    TMapPoint at = start;
    for (const TTrackSection& s : sections) {
        walk.Starts.push_back(walk.Points.size() - 1);
        walk.StartHeadings.push_back(heading);
        const double k = RadiansPerMetre(s.Curvature);
        for (int unit = 1; unit <= s.Length; ++unit) {
            const double d = unit * kMetresPerLengthUnit;
            const TMapPoint p = s.Curvature == 0
                                    ? AlongStraight(at, d, std::sin(heading), std::cos(heading))
                                    : AlongArc(at, k, std::sin(heading), std::cos(heading), std::sin(heading + k * d),
                                               std::cos(heading + k * d));
            walk.Points.push_back(p);
        }
        if (s.Length > 0) {
            at = walk.Points.back();
            heading += k * s.Length * kMetresPerLengthUnit;
        }
    }
    walk.Heading = heading;
    return walk;
}

// The lap measured as its section list is read: its length, its net turn and where it ends,
// keeping no section and no point. Each section's end is worked out as Walk works out its
// last point, with the same arithmetic, so the lap ends where the drawn outline ends, to the
// last bit. A heading's sine and cosine are kept: the end heading of an arc is most often,
// to the bit, the start heading of the next section, so a section costs one sine and cosine.
class TLapMeasure {
public:
    explicit TLapMeasure(double heading) : heading_(heading) {}

    void Add(const TSectionRecord& s) {
        lengthUnits_ += s.Length;
        turn_ += static_cast<double>(s.Curvature) * s.Length;
        if (s.Length == 0) {
            return;
        }
        const double k = RadiansPerMetre(s.Curvature);
        const double d = s.Length * kMetresPerLengthUnit;
        const TSinCos h = SinCos(heading_);
        if (s.Curvature == 0) {
            end_ = AlongStraight(end_, d, h.Sin, h.Cos);
        } else {
            const TSinCos e = SinCos(heading_ + k * d);
            end_ = AlongArc(end_, k, h.Sin, h.Cos, e.Sin, e.Cos);
        }
        heading_ += k * s.Length * kMetresPerLengthUnit;
    }

    double LengthUnits() const { return lengthUnits_; }
    double Turn() const { return turn_; }
    TMapPoint End() const { return end_; }

private:
    struct TSinCos {
        double Sin = 0;
        double Cos = 0;
    };

    // sin and cos of `angle`, from the last ones worked out when it is the same value.
    TSinCos SinCos(double angle) {
        const auto bits = std::bit_cast<std::uint64_t>(angle);
        if (!cached_ || bits != cachedAngle_) {
            cached_ = true;
            cachedAngle_ = bits;
            cachedValue_ = {std::sin(angle), std::cos(angle)};
        }
        return cachedValue_;
    }

    double heading_;
    double lengthUnits_ = 0;
    double turn_ = 0;
    TMapPoint end_{0, 0};
    bool cached_ = false;
    std::uint64_t cachedAngle_ = 0;
    TSinCos cachedValue_;
};

double Distance(TMapPoint a, TMapPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

double ShownLengthMeters(double metres) { return std::round(metres * 10) / 10; }

std::optional<int> CommandArgumentCount(std::uint8_t code, std::uint16_t pitsWord) {
    if (!IsKnownCommand(code)) {
        return std::nullopt;
    }
    if (code == 0xC5) {
        return (pitsWord & kPitsWordLongC5) != 0 ? 8 : 7;
    }
    return kArgumentCounts[code - 0x80];
}

bool TTrackSection::Carries(std::uint8_t code) const {
    return std::any_of(Commands.begin(), Commands.end(), [code](const TTrackCommand& c) { return c.Code == code; });
}

std::vector<TMapPoint> WalkSections(const std::vector<TTrackSection>& sections, TMapPoint start, double& heading,
                                    std::vector<std::size_t>* sectionStarts) {
    TWalk walk = Walk(sections, start, heading);
    heading = walk.Heading;
    if (sectionStarts != nullptr) {
        *sectionStarts = std::move(walk.Starts);
    }
    return std::move(walk.Points);
}

namespace {

// Where the lists lie, from the offsets table of a file of `size` bytes.
struct TLayoutRegions {
    std::int64_t Track = 0, TrackEnd = 0; // the track data: header and section list
    std::int64_t Pit = 0, PitEnd = 0;     // the pit lane data
    std::string PitProblem;               // why the pit lane data cannot be read, or ""
};

TLayoutRegions FindRegions(std::span<const std::uint8_t> table, std::int64_t size) {
    if (size > kMaxPatchedTrackFileSize) {
        throw LayoutError("the file is " + std::to_string(size) + " bytes long, larger than a track file the game loads (" +
                          std::to_string(kMaxPatchedTrackFileSize) + " bytes)");
    }
    if (size < kLayoutPointerBase + kCheckBytes) {
        throw LayoutError("the file is too short for a track's offsets table (" + std::to_string(size) + " bytes)");
    }
    const std::int64_t limit = size - kCheckBytes;
    // The check bytes' own entry, the object data, the setup and the pit lane data.
    std::array<std::int64_t, 4> others{};
    static constexpr std::array<std::int64_t, 4> kAt = {4104, 4108, 4116, kPitLaneDataPointerAt};
    for (std::size_t i = 0; i < others.size(); ++i) {
        others[i] = TableValue(table, kAt[i]) + kLayoutPointerBase;
    }
    TLayoutRegions r;
    r.Track = TableValue(table, kTrackDataPointerAt) + kLayoutPointerBase;
    if (r.Track >= limit) {
        throw LayoutError("the track data pointer (" + std::to_string(r.Track) +
                          ") lies outside the file or in its check bytes");
    }
    // Each list ends where the next region the table names begins, or at the check bytes.
    r.TrackEnd = limit;
    for (const std::int64_t other : others) {
        if (other > r.Track && other < r.TrackEnd) {
            r.TrackEnd = other;
        }
    }
    r.Pit = others[3];
    if (r.Pit >= limit) {
        r.PitProblem = "the pit lane data pointer (" + std::to_string(r.Pit) + ") lies outside the file or in its check bytes";
        r.Pit = r.PitEnd = 0;
    } else {
        r.PitEnd = limit;
        for (const std::int64_t other : {others[0], others[1], others[2], r.Track}) {
            if (other > r.Pit && other < r.PitEnd) {
                r.PitEnd = other;
            }
        }
    }
    return r;
}

// The layout from the track data (`track`, from file offset r.Track) and, for the outline,
// the pit lane data (`pit`, from r.Pit).
TTrackLayout ReadLayout(const TLayoutRegions& r, std::span<const std::uint8_t> track, std::span<const std::uint8_t> pit,
                        LayoutDetail detail) {
    TTrackLayout layout;
    Cursor c(track, r.Track, r.Track, r.TrackEnd);
    if (!c.Has(static_cast<std::int64_t>(kLayoutHeaderFixedSize) + 2)) {
        throw LayoutError("the track data header runs past the track data");
    }
    TLayoutHeader& h = layout.Header;
    h.StartHeading = c.Word();
    h.StartGradient = c.Signed();
    h.StartX = c.Signed();
    h.StartY = c.Signed();
    h.StartZ = c.Signed();
    h.StartWidth = c.Signed();
    h.PoleSide = c.Signed();
    h.Pits = c.Word();
    h.RightVerge = c.Byte();
    h.LeftVerge = c.Byte();
    h.Kerb = c.Byte();
    h.AfterKerb = c.Byte();
    // The kerb words run up to the first record that is a command: the section list. (Room
    // for the most there may be, so the header costs one allocation.)
    h.KerbWords.reserve(kMaxKerbWords);
    while (true) {
        if (!c.Has(2)) {
            throw LayoutError("the track data header's kerb words run past the track data (no section list found)");
        }
        if (IsKnownCommand(c.Peek(1))) {
            break;
        }
        if (h.KerbWords.size() == kMaxKerbWords) {
            throw LayoutError("the track data header has more than " + std::to_string(kMaxKerbWords) +
                              " kerb words (no section list found)");
        }
        h.KerbWords.push_back(c.Word());
    }
    layout.StartHeading = 2 * std::numbers::pi * h.StartHeading / 65536.0;

    // A map keeps every section and draws every length unit; a measure goes through the same
    // list with the same checks and keeps only the sums and where the lap ends.
    double lengthUnits = 0;
    double turn = 0;
    TWalk lap;
    if (detail == LayoutDetail::Outline) {
        layout.Sections = ReadList(c, h.Pits, "section list");
        for (const TTrackSection& s : layout.Sections) {
            lengthUnits += s.Length;
            turn += static_cast<double>(s.Curvature) * s.Length;
        }
        lap = Walk(layout.Sections, {0, 0}, layout.StartHeading);
        layout.Outline = lap.Points;
    } else {
        TLapMeasure measure(layout.StartHeading);
        ScanList(
            c, h.Pits, "section list", [](std::uint8_t, std::uint8_t, int, const Cursor&) {},
            [&](const TSectionRecord& s) { measure.Add(s); });
        lengthUnits = measure.LengthUnits();
        turn = measure.Turn();
        layout.Outline = {{0, 0}, measure.End()};
    }
    if (lengthUnits == 0) {
        throw LayoutError("the section list has no section of any length");
    }
    layout.LengthMeters = lengthUnits * kMetresPerLengthUnit;
    layout.NetTurns = turn / 65536.0;

    layout.ClosureMeters = Distance(layout.Outline.front(), layout.Outline.back());
    if (layout.ClosureMeters > kMaxClosureShare * layout.LengthMeters) {
        char share[32];
        std::snprintf(share, sizeof share, "%.1f", 100.0 * layout.ClosureMeters / layout.LengthMeters);
        throw LayoutError("the outline misses closing by " + Metres(layout.ClosureMeters) + " m (" + share +
                          " % of the lap's " + Metres(layout.LengthMeters) + " m)");
    }
    if (detail == LayoutDetail::Measure) {
        return layout;
    }

    // The pit lane: its list, drawn from the start of the section carrying 0x86. A pit lane
    // that cannot be read leaves the map without it, saying why.
    try {
        if (!r.PitProblem.empty()) {
            throw LayoutError(r.PitProblem);
        }
        Cursor p(pit, r.Pit, r.Pit, r.PitEnd);
        layout.PitSections = ReadList(p, h.Pits, "pit lane list");
        const bool pitLength = std::any_of(layout.PitSections.begin(), layout.PitSections.end(),
                                           [](const TTrackSection& s) { return s.Length > 0; });
        if (pitLength) {
            const auto leaves = std::find_if(layout.Sections.begin(), layout.Sections.end(),
                                             [](const TTrackSection& s) { return s.Carries(kPitLaneLeavesCommand); });
            if (leaves == layout.Sections.end()) {
                throw LayoutError("no section of the track carries the pit lane's start (command 0x86)");
            }
            const auto i = static_cast<std::size_t>(leaves - layout.Sections.begin());
            layout.PitOutline = Walk(layout.PitSections, lap.Points[lap.Starts[i]], lap.StartHeadings[i]).Points;
        }
    } catch (const LayoutError& e) {
        layout.PitSections.clear();
        layout.PitOutline.clear();
        layout.PitLaneProblem = e.what();
    }
    return layout;
}

// The bytes of [from, to) that the file has (none past its end).
std::span<const std::uint8_t> Region(std::span<const std::uint8_t> file, std::int64_t from, std::int64_t to) {
    const auto size = static_cast<std::int64_t>(file.size());
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::clamp<std::int64_t>(to, from, size);
    return file.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

} // namespace

TTrackLayout ReadTrackLayout(std::span<const std::uint8_t> file, LayoutDetail detail) {
    const auto size = static_cast<std::int64_t>(file.size());
    // FindRegions refuses a file too short for its table before it reads the table.
    const TLayoutRegions r = FindRegions(Region(file, kLayoutTableAt, kLayoutPointerBase), size);
    return ReadLayout(r, Region(file, r.Track, r.TrackEnd), Region(file, r.Pit, r.PitEnd), detail);
}

TTrackLayout ReadTrackLayoutFile(const std::filesystem::path& path, LayoutDetail detail) {
    io::OpenedFile file = io::OpenedFile::Open(path);
    return ReadTrackLayoutFile(file, detail);
}

TTrackLayout ReadTrackLayoutFile(io::OpenedFile& file, LayoutDetail detail) {
    file.ThrowUnlessOpen();
    const std::int64_t size = file.Size();
    if (std::optional<std::string> tooLarge = TrackFileTooLarge(file.Path(), size)) {
        throw LayoutError(*tooLarge);
    }
    try {
        // The offsets table, then each list's region in one block: not the whole file.
        std::span<const std::uint8_t> table;
        if (size >= kLayoutPointerBase + kCheckBytes) {
            table = file.Region(kLayoutTableAt, static_cast<std::size_t>(kLayoutPointerBase - kLayoutTableAt));
        }
        const TLayoutRegions r = FindRegions(table, size);
        const std::span<const std::uint8_t> track = file.Region(r.Track, static_cast<std::size_t>(r.TrackEnd - r.Track));
        std::span<const std::uint8_t> pit;
        if (detail == LayoutDetail::Outline && r.PitEnd > r.Pit) {
            pit = file.Region(r.Pit, static_cast<std::size_t>(r.PitEnd - r.Pit));
        }
        return ReadLayout(r, track, pit, detail);
    } catch (const LayoutError& e) {
        throw LayoutError(file.Path().string() + ": no map: " + e.what());
    }
}

std::vector<std::uint8_t> EncodeSectionList(const std::vector<TTrackSection>& sections) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const TTrackSection& s = sections[i];
        for (const TTrackCommand& command : s.Commands) {
            out.push_back(static_cast<std::uint8_t>(command.Args.empty() ? 0 : command.Args[0]));
            out.push_back(command.Code);
            for (std::size_t a = 1; a < command.Args.size(); ++a) {
                PutWord(out, static_cast<std::uint16_t>(command.Args[a]));
            }
        }
        const bool trailingCommands = i + 1 == sections.size() && !s.Commands.empty() &&
                                      s == TTrackSection{0, 0, 0, 0, 0, 0, s.Commands};
        if (trailingCommands) {
            break;
        }
        out.push_back(s.Length);
        out.push_back(0);
        PutWord(out, static_cast<std::uint16_t>(s.Curvature));
        PutWord(out, static_cast<std::uint16_t>(s.GradientChange));
        PutWord(out, s.Flags);
        out.push_back(s.RightVerge);
        out.push_back(s.LeftVerge);
    }
    PutWord(out, 0xFFFF);
    return out;
}

std::vector<std::uint8_t> EncodeLayoutHeader(const TLayoutHeader& h) {
    std::vector<std::uint8_t> out;
    PutWord(out, h.StartHeading);
    PutWord(out, static_cast<std::uint16_t>(h.StartGradient));
    PutWord(out, static_cast<std::uint16_t>(h.StartX));
    PutWord(out, static_cast<std::uint16_t>(h.StartY));
    PutWord(out, static_cast<std::uint16_t>(h.StartZ));
    PutWord(out, static_cast<std::uint16_t>(h.StartWidth));
    PutWord(out, static_cast<std::uint16_t>(h.PoleSide));
    PutWord(out, h.Pits);
    out.push_back(h.RightVerge);
    out.push_back(h.LeftVerge);
    out.push_back(h.Kerb);
    out.push_back(h.AfterKerb);
    for (const std::uint16_t w : h.KerbWords) {
        PutWord(out, w);
    }
    return out;
}

} // namespace circuiteer::trackfile
