/*
 * Builds a made-up game folder for trying the program: an executable with the tables it edits,
 * sixteen track files, their JAM files and a state file. Contents derive from slot numbers, names
 * and fixed seeds, so repeated runs give the same bytes. CreateSandbox drives the writing, while
 * the Build functions only return bytes and can be used alone. A track file is assembled front to
 * back with its offsets noted on the way, and check words are set last because they depend on the
 * bytes before them. Downloadable custom tracks are made by altering a finished track file.
 */
#include "sandbox/Sandbox.h"

#include "model/TrackSetFiles.h"

#include "model/KnownTracks.h"
#include "model/TrackSet.h"
#include "io/CheckWords.h"
#include "gamestate/LapRecord.h"
#include "gamestate/StateFile.h"
#include "gp2exe/NamesRegion.h"
#include "gp2exe/Offsets.h"
#include "gp2exe/Recognition.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/PitStrategy.h"
#include "io/Archive.h"
#include "io/Bytes.h"
#include "io/Errors.h"
#include "io/GamePath.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <utility>

namespace circuiteer::sandbox {

namespace {

// Indexed by slot - 1. The codes become part of the JAM file names, so slot 1 gets
// "gamejams\bratrk1.jam".
constexpr std::array<const char*, 16> kTrackCodes = {"bra", "pac", "smr", "mon", "esp", "can",
                                                      "fra", "gbr", "ger", "hun", "bel", "ita",
                                                      "por", "eur", "jpn", "aus"};

// A small deterministic generator, so that a sandbox is the same on every machine.
class Noise {
public:
    // The multiplication spreads neighbouring seeds such as slots 1 and 2 far apart. The added
    // constant keeps seed 0 from giving state 0, which the shifts and XORs in Next could never
    // leave.
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    std::uint8_t Next() {
        // The sequence depends on these shifts and on the number of calls made before, so an added
        // or dropped call changes the noise bytes that follow it in the file being built.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<std::uint8_t>(state_ >> 24);
    }
    // A byte that is never 0xFF, so no end word appears by chance.
    std::uint8_t NextBelowFF() { return static_cast<std::uint8_t>(Next() % 0xFF); }

private:
    std::uint32_t state_;
};

// Rotl3 and Rotr3 undo each other: Rotl3(0x2001) is 0x0009, the top bits coming back in at the
// bottom, and Rotr3(0x0009) is 0x2001 again. TrySolve relies on this to run the rotating word
// backwards.
std::uint16_t Rotl3(std::uint16_t r) { return static_cast<std::uint16_t>((r << 3) | (r >> 13)); }
std::uint16_t Rotr3(std::uint16_t r) { return static_cast<std::uint16_t>((r >> 3) | (r << 13)); }

void Append(io::Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Low byte first: 0x1234 is stored as 34 12. AppendU32 likewise puts the low word first.
void AppendU16(io::Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendU32(io::Bytes& out, std::uint32_t v) {
    AppendU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    AppendU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Tries to give the file the wanted byte sum and rotating word, with the four bytes at `at` adding
// up to adjustSum. The spread range absorbs the difference in the sum, and the four bytes then
// steer the rotating word. On false the file may already be changed, so the caller has to restore
// it.
bool TrySolve(io::Bytes& file, std::size_t at, std::size_t spreadBegin, std::size_t spreadEnd,
              std::uint16_t sum, std::uint16_t rotating, std::uint32_t adjustSum) {
    // The last four bytes hold the check words themselves and count towards neither word.
    const std::size_t covered = file.size() - 4;
    // Zeroed so that base leaves them out; adjustSum stands for them in the equation below.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), 4, 0);
    std::uint32_t base = 0;
    for (std::size_t i = 0; i < covered; ++i) {
        base += file[i];
    }
    // Lower the spread bytes evenly by e so that base - e + adjustSum == sum (mod 65536).
    const std::uint32_t e = (base + adjustSum - sum) & 0xFFFF;
    const std::size_t len = spreadEnd - spreadBegin;
    // With base 70000, adjustSum 500 and sum 1000, e is 69500 mod 65536 = 3964. Over 3824 bytes
    // that is 1 each with 140 left over, so the first 140 bytes drop by 2. The new sum is 70000 -
    // 3964 + 500 = 66536, which is 1000 mod 65536.
    const std::uint32_t per = e / static_cast<std::uint32_t>(len);
    const std::uint32_t rest = e % static_cast<std::uint32_t>(len);
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint32_t drop = per + (i < rest ? 1 : 0);
        // A byte must not wrap below 0, as that would add 256 to the sum. Bytes lowered before
        // this point stay lowered.
        if (file[spreadBegin + i] < drop) {
            return false;
        }
        file[spreadBegin + i] = static_cast<std::uint8_t>(file[spreadBegin + i] - drop);
    }
    // Computed only now because the lowered spread bytes may lie before `at` and enter this state.
    // Each step rotates left by three bits and adds the next byte.
    std::uint16_t before = 0; // the rotating word's state before byte `at`
    for (std::size_t i = 0; i < at; ++i) {
        before = static_cast<std::uint16_t>(Rotl3(before) + file[i]);
    }
    // Runs the same recurrence backwards from the wanted final word: if new = Rotl3(old) + byte,
    // then old = Rotr3(new - byte). The loop visits the last covered byte first and byte at + 4
    // last.
    std::uint16_t after = rotating; // the state it must have after byte at+3
    for (std::size_t k = covered; k-- > at + 4;) {
        after = Rotr3(static_cast<std::uint16_t>(after - file[k]));
    }
    // Three bytes are tried and the fourth follows from them, so at most 256 * 256 * 256
    // combinations are looked at. The fourth must fit in a byte, and the four must add up to
    // adjustSum, or the sum arranged above would be off.
    for (std::uint32_t c0 = 0; c0 < 256; ++c0) {
        const std::uint16_t s0 = static_cast<std::uint16_t>(Rotl3(before) + c0);
        for (std::uint32_t c1 = 0; c1 < 256; ++c1) {
            const std::uint16_t s1 = static_cast<std::uint16_t>(Rotl3(s0) + c1);
            for (std::uint32_t c2 = 0; c2 < 256; ++c2) {
                const std::uint16_t s2 = static_cast<std::uint16_t>(Rotl3(s1) + c2);
                const std::uint16_t c3 = static_cast<std::uint16_t>(after - Rotl3(s2));
                if (c3 < 256 && c0 + c1 + c2 + c3 == adjustSum) {
                    file[at] = static_cast<std::uint8_t>(c0);
                    file[at + 1] = static_cast<std::uint8_t>(c1);
                    file[at + 2] = static_cast<std::uint8_t>(c2);
                    file[at + 3] = static_cast<std::uint8_t>(c3);
                    return true;
                }
            }
        }
    }
    return false;
}

// Three names are the slot's own and the fourth is shared by all slots. A slot outside 1 to 16
// makes at() throw.
std::vector<std::string> JamNamesOf(int slot) {
    const std::string code = kTrackCodes.at(static_cast<std::size_t>(slot - 1));
    return {"gamejams\\" + code + "trk1.jam", "gamejams\\" + code + "trk2.jam",
            "gamejams\\" + code + "bgnd.jam", "gamejams\\pitcrew.jam"};
}

} // namespace

std::array<std::string, 16> TSandboxOptions::DefaultTrackFileNames() {
    std::array<std::string, 16> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t n = i + 1;
        // Two digits made by hand: n = 1 gives "01" and n = 10 gives "10".
        names[i] = std::string("circuits\\f1ct") + static_cast<char>('0' + n / 10) +
                   static_cast<char>('0' + n % 10) + ".dat";
    }
    return names;
}

void ForceCheckWords(io::Bytes& file, std::size_t at, std::size_t spreadBegin,
                     std::size_t spreadEnd, std::uint16_t sum, std::uint16_t rotating) {
    // Room is needed for the four chosen bytes and the four check bytes behind them, and an empty
    // spread range would mean a division by zero. Callers also keep the spread range clear of the
    // four bytes at `at`, since those are zeroed and chosen afterwards.
    if (file.size() < at + 4 + 4 || spreadEnd <= spreadBegin) {
        throw io::IoError("No room to choose the check words");
    }
    const io::Bytes original = file;
    // Only some sums of the four bytes can bridge the rotating word (about one in three, as
    // the rotation keeps the word close to the byte sum modulo 7), so try sums in turn.
    for (std::uint32_t adjustSum = 500; adjustSum < 760; ++adjustSum) {
        if (TrySolve(file, at, spreadBegin, spreadEnd, sum, rotating, adjustSum)) {
            io::SetCheckWords(file);
            return;
        }
        // Undoes the lowered spread bytes of the failed attempt, so that the next sum starts from
        // the same content.
        file = original;
    }
    throw io::IoError("Could not choose bytes for the requested check words");
}

namespace {

// The track file of `slot`'s made-up structure (setup, pit strategy, JAMs) holding `shape`.
io::Bytes BuildTrackFileUncached(int slot, TTrackFileLayout& layout, const TSandboxLayout& shape, bool checkPitBlock) {
    // Only the row's lap count goes into the file here. The row's check words are applied by
    // BuildTrackFile, after this function has returned.
    const model::TKnownTrack& row = model::KnownTrackRow(slot);
    Noise noise(static_cast<std::uint32_t>(slot));
    TTrackFileLayout where;
    // 31744 bytes plus 1500 per slot: 33244 for slot 1 and 55744 for slot 16. The filler further
    // down brings the file to this size.
    const std::size_t total = 31 * 1024 + static_cast<std::size_t>(slot) * 1500;

    // The area in front of the track data: the game does not read it; original files fill it.
    io::Bytes f(kTrackHeaderArea, 0xEF);

    // The offsets table; its pointers count from 4128. The object data, then the track data
    // (its header and section list), the setup and the pit lane data.
    const io::Bytes trackData = [&shape] {
        io::Bytes bytes = trackfile::EncodeLayoutHeader(shape.Header);
        const io::Bytes list = trackfile::EncodeSectionList(shape.Sections);
        bytes.insert(bytes.end(), list.begin(), list.end());
        return bytes;
    }();
    constexpr std::uint32_t kTrackDataPointer = 5600;
    // The setup normally starts at a place fixed by the slot, but a long section list pushes it
    // back, leaving at least 64 bytes after the track data. For slot 5 it stays at 7180 as long as
    // the track data is no longer than 1516 bytes.
    const std::uint32_t sectionsSize = std::max<std::uint32_t>(
        6000 + static_cast<std::uint32_t>(slot) * 236, kTrackDataPointer + static_cast<std::uint32_t>(trackData.size()) + 64);
    const std::uint32_t setupPointer = sectionsSize;
    const std::uint32_t pitPointer = setupPointer + static_cast<std::uint32_t>(kSetupSize);
    // Points at the final four bytes. For slot 1 that is 33244 - 4 - 4128 = 29112, so the file
    // must end up exactly `total` bytes long.
    const std::uint32_t checkBytesPointer = static_cast<std::uint32_t>(total - 4 - kTrackPointerBase);
    const std::uint32_t table[8] = {0, 2400, checkBytesPointer, 5100, kTrackDataPointer, setupPointer, pitPointer, 0};
    for (int i = 0; i < 8; ++i) {
        AppendU32(f, table[i]);
    }

    // The object data, then the track data.
    while (f.size() < static_cast<std::size_t>(kTrackPointerBase + kTrackDataPointer)) {
        f.push_back(noise.Next());
    }
    where.TrackData = static_cast<std::int64_t>(f.size());
    where.SectionList = where.TrackData + static_cast<std::int64_t>(shape.Header.Size());
    f.insert(f.end(), trackData.begin(), trackData.end());
    // Noise fills the gap, so that the setup begins exactly where the table already written says
    // it does.
    while (f.size() < static_cast<std::size_t>(kTrackPointerBase + setupPointer)) {
        f.push_back(noise.Next());
    }

    // The computer cars' setup: wings and gears are stored 105 below what the player sees.
    where.SetupRegion = static_cast<std::int64_t>(f.size());
    // Kept to one byte by wrapping: slot 1 has wing 9, and 9 - 105 = -96 is stored as 160.
    const auto stored = [](int shown) { return static_cast<std::uint8_t>((shown - 105) & 0xFF); };
    const int wing = 8 + slot % 9;
    const std::uint8_t setup[22] = {stored(wing),
                                    stored(wing + 2),
                                    stored(28 + slot % 5),
                                    stored(36 + slot % 5),
                                    stored(44 + slot % 4),
                                    stored(51 + slot % 4),
                                    stored(57 + slot % 3),
                                    stored(63 + slot % 3),
                                    static_cast<std::uint8_t>(52 + slot % 4), // compound A-D
                                    0x00,
                                    0x01,
                                    static_cast<std::uint8_t>(30 + slot), // track grip
                                    0x00,
                                    static_cast<std::uint8_t>(48 + slot % 7), // brake balance
                                    0x10,
                                    0x00,
                                    0x27,
                                    0x00,
                                    0x02,
                                    static_cast<std::uint8_t>(60 + slot % 11), // acceleration
                                    0x00,
                                    static_cast<std::uint8_t>(40 + slot % 13)}; // air resistance
    f.insert(f.end(), std::begin(setup), std::end(setup));
    // Fills the setup up to kSetupSize, the distance that pitPointer assumes between the setup and
    // the pit lane data.
    for (int i = 22; i < kSetupSize; ++i) {
        f.push_back(static_cast<std::uint8_t>(i * 3));
    }

    // Pit lane data: the pit lane's list of sections, ended by the word 0xFFFF.
    where.PitLaneData = static_cast<std::int64_t>(f.size());
    // The marker's last byte is noted as PitMarkerEnd after this list goes in, and the scan at the
    // end has to find it there.
    const io::Bytes pitList = trackfile::EncodeSectionList(shape.PitSections);
    f.insert(f.end(), pitList.begin(), pitList.end());
    where.PitMarkerEnd = static_cast<std::int64_t>(f.size()) - 1;

    // Camera entries of 32 bytes, ended by 0xFFFF.
    const int cameras = 4 + slot % 5;
    // Between 4 and 8 entries, each a two-byte word and 30 noise bytes. The word stays far below
    // 0xFFFF, the largest being 0x0B90, so it cannot be taken for the end word.
    for (int i = 0; i < cameras; ++i) {
        AppendU16(f, static_cast<std::uint16_t>(0x0100 + 0x180 * i + slot));
        for (int j = 2; j < 32; ++j) {
            f.push_back(noise.NextBelowFF());
        }
    }
    const std::size_t endWord = f.size();
    AppendU16(f, 0xFFFF);
    // These 22 bytes and the two of the end word make the 24 that separate endWord from the
    // strategy block. Changing their number moves the block away from the offset noted for it.
    for (int i = 0; i < 22; ++i) {
        f.push_back(static_cast<std::uint8_t>(i < 4 ? 0 : 0x20 + i));
    }

    // The computer cars' pit strategy for a full race; the shares add up to 100.
    where.StrategyBlock = static_cast<std::int64_t>(endWord) + 24;
    const int laps = row.Laps;
    // The one-stop share runs from 20 to 49 and the three-stop share from 5 to 14, so at least 37
    // remains for two stops. Slot 1 gets 27, 67 and 6.
    const int one = 20 + (slot * 7) % 30;
    const int three = 5 + slot % 10;
    const int two = 100 - one - three;
    io::Bytes block(51, 0);
    block[0] = static_cast<std::uint8_t>(laps);
    // Writes the percentage at `at` and the stop values at every second byte from at + 2, leaving
    // the bytes between them 0. The last group begins at 38 and has six values, at 40 to 50, which
    // just fits the 51-byte block.
    const auto group = [&block](std::size_t at, int percent, std::initializer_list<int> stops) {
        block[at] = static_cast<std::uint8_t>(percent);
        std::size_t k = at + 2;
        for (const int v : stops) {
            block[k] = static_cast<std::uint8_t>(v);
            k += 2;
        }
    };
    // The first number of each pair is a lap, rounded down: a 60-lap race gives lap 27 here, laps
    // 18 and 37 for two stops, and laps 13, 28 and 43 for three.
    group(6, one, {laps * 45 / 100, 8});
    group(22, two, {laps * 30 / 100, 6, laps * 62 / 100, 6});
    group(38, three, {laps * 22 / 100, 5, laps * 47 / 100, 5, laps * 72 / 100, 5});
    f.insert(f.end(), block.begin(), block.end());

    // The rest of the track data, then the tail: zero padding, a 32-bit value, the JAM count
    // and the JAM names up to the check bytes.
    const std::vector<std::string> jams = JamNamesOf(slot);
    // Counts what is still to come: 12 zero bytes, the 32-bit value, the JAM count and the four
    // check bytes, then the names with their terminators. Four names of 20 characters add 84, so
    // the noise stops 106 bytes before `total`.
    std::size_t tailSize = 12 + 4 + 2 + 4;
    for (const std::string& jam : jams) {
        tailSize += jam.size() + 1;
    }
    while (f.size() < total - tailSize) {
        f.push_back(noise.Next());
    }
    f.insert(f.end(), 12, 0);
    AppendU32(f, 0x1200u + static_cast<std::uint32_t>(slot) * 0x21u);
    AppendU16(f, static_cast<std::uint16_t>(jams.size()));
    where.JamNames = static_cast<std::int64_t>(f.size());
    for (const std::string& jam : jams) {
        Append(f, jam);
        f.push_back(0);
    }
    // Placeholders for the check words, which the callers fill in once the content is final.
    f.insert(f.end(), 4, 0);
    where.JamFiles = jams;

    // The strategy's scan must find the block where it was put: the pit lane list must hold
    // no earlier end marker.
    const std::optional<trackfile::TPitLocation> found = trackfile::FindPitBlock(f);
    // TrackFileWithLayout passes false, so there a pit list that misleads the scan is accepted
    // rather than reported.
    if (checkPitBlock && (!found || found->MarkerEnd != where.PitMarkerEnd || found->Block != where.StrategyBlock)) {
        throw io::IoError("sandbox track of slot " + std::to_string(slot) + ": the pit lane list hides its end marker");
    }
    // Assigned only on success, so an exception leaves the caller's layout as it was.
    layout = where;
    return f;
}

} // namespace

io::Bytes BuildTrackFile(int slot, TTrackFileLayout* layout) {
    // Choosing the check-word bytes is a search; a process builds each track file once.
    static std::array<std::optional<std::pair<io::Bytes, TTrackFileLayout>>, 16> cache;
    auto& cached = cache.at(static_cast<std::size_t>(slot - 1));
    if (!cached) {
        TTrackFileLayout where;
        // The cache entry is filled only after the check words have been found, so a failed build
        // leaves it empty and the next call tries again.
        io::Bytes bytes = BuildTrackFileUncached(slot, where, SandboxLayout(slot), true);
        const model::TKnownTrack& row = model::KnownTrackRow(slot);
        // Bytes 256 to 4079 take up the sum and 4088 to 4091 steer the rotating word, all in the
        // area the game does not read. With 3824 bytes to share at most 65535, no byte drops by
        // more than 18, little against the filler value 0xEF.
        ForceCheckWords(bytes, 4088, 256, 4080, row.SumWord, row.RotatingWord);
        cached.emplace(std::move(bytes), std::move(where));
    }
    if (layout != nullptr) {
        *layout = cached->second;
    }
    // Returns a copy, so callers such as BuildCustomTrack can alter it without touching the cache.
    return cached->first;
}

io::Bytes TrackFileWithLayout(const TSandboxLayout& layout, TTrackFileLayout* where) {
    TTrackFileLayout found;
    // Uses slot 5's size, setup and JAM names with the given layout and bypasses the cache. The
    // check words are then those of the content, not the ones in row 5 of the table.
    io::Bytes bytes = BuildTrackFileUncached(5, found, layout, false);
    io::SetCheckWords(bytes);
    if (where != nullptr) {
        *where = found;
    }
    return bytes;
}

io::Bytes BuildStateFile() {
    io::Bytes f(6476, 0);
    Noise noise(1994);
    // Settings and championship bytes the program does not touch.
    for (std::size_t i = 16; i < 600; ++i) {
        f[i] = static_cast<std::uint8_t>(noise.Next() & 0x3F);
    }
    f[gamestate::StateFile::QuickRaceLengthOffset] = 30;
    f[gamestate::StateFile::MultiplayerTurnsOffset] = 2;

    static const char* const kDrivers[] = {"D.Hill",   "M.Schumacher", "G.Berger", "J.Alesi",
                                           "M.Hakkinen", "R.Barrichello", "N.Mansell",
                                           "H.H.Frentzen"};
    static const char* const kTeams[] = {"Williams", "Benetton", "Ferrari", "Ferrari",
                                         "McLaren",  "Jordan",   "Williams", "Sauber"};
    constexpr std::uint16_t kFirstDay1994 = 5844; // 1 January 1994, counted from 1 January 1978
    for (int slot = 1; slot <= 16; ++slot) {
        const model::TKnownTrack& row = model::KnownTrackRow(slot);
        gamestate::TTrackRecords records;
        // Copies the characters without a terminator and without a length check, so a name added
        // to the lists must fit the record's arrays.
        const auto fill = [](gamestate::TLapRecord& r, const char* driver, const char* team) {
            std::copy_n(driver, std::char_traits<char>::length(driver), r.Driver.begin());
            std::copy_n(team, std::char_traits<char>::length(team), r.Team.begin());
        };
        // Driver and team share an index, so the two lists have to stay in step. The indexes q and
        // r differ for any slot, because 3 * slot + 1 and slot are an odd number apart: slot 1
        // gives 1 and 4.
        const std::size_t q = static_cast<std::size_t>(slot) % 8;
        const std::size_t r = static_cast<std::size_t>(slot * 3 + 1) % 8;
        fill(records.Qual, kDrivers[q], kTeams[q]);
        fill(records.Race, kDrivers[r], kTeams[r]);
        // About 52 m/s over a qualifying lap, a little slower in the race.
        records.Qual.TimeMs = static_cast<std::uint32_t>(row.LengthMeters) * 1000u / 52u;
        // The race lap is slower by 1537 ms for slot 1 and by 2092 ms for slot 16.
        records.Race.TimeMs = records.Qual.TimeMs + 1500u + static_cast<std::uint32_t>(slot) * 37u;
        // Slots lie 14 days apart: slot 1 gets day 5844 + 84 + 14 = 5942 for qualifying and 5944
        // for the race.
        records.Qual.Day = static_cast<std::uint16_t>(kFirstDay1994 + 84 + slot * 14);
        records.Race.Day = static_cast<std::uint16_t>(records.Qual.Day + 2);
        const std::size_t at = static_cast<std::size_t>(gamestate::StateFile::RecordsOffset) +
                               static_cast<std::size_t>(slot - 1) * gamestate::TTrackRecords::kSize;
        records.Encode(std::span<std::uint8_t, gamestate::TTrackRecords::kSize>(f.data() + at,
                                                                                 gamestate::TTrackRecords::kSize));
    }
    io::SetCheckWords(f);
    return f;
}

io::Bytes BuildJamFile(const std::string& name) {
    io::Bytes f;
    Append(f, "JAM ");
    // The name must not be empty, as its last character goes into the seed. Names of equal length
    // and ending share the same noise, and the name appended below tells their files apart.
    Noise noise(static_cast<std::uint32_t>(name.size() * 31 + static_cast<std::uint8_t>(name.back())));
    for (int i = 0; i < 60; ++i) {
        f.push_back(noise.Next());
    }
    Append(f, name);
    return f;
}

io::Bytes BuildCustomTrack(int slot, const std::string& circuit, const std::string& country,
                           const std::vector<std::string>& jams, int variant, const std::string& author,
                           int lengthMeters) {
    TTrackFileLayout layout;
    io::Bytes bytes = BuildTrackFile(slot, &layout);
    // Cuts the file just before the first JAM name and keeps the count word in front of it. That
    // word still says 4, so `jams` should hold four names.
    bytes.resize(static_cast<std::size_t>(layout.JamNames));
    for (const std::string& jam : jams) {
        Append(bytes, jam);
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), 4, 0);
    // A byte of the track data past the header area: another track than any of the game's.
    bytes[static_cast<std::size_t>(kTrackHeaderArea) + 200] ^= static_cast<std::uint8_t>(0x5A + variant);
    trackfile::TGp2Info info;
    info.Name = circuit;
    info.Country = country;
    info.Author = author;
    info.Year = "1997";
    info.Event = "Formula 1";
    // Numbered from 2 like the download's file names: variant 1 is "Variant 2" and comes as
    // phoenix_v2.dat.
    info.Desc = variant == 0 ? "A made-up circuit of the sandbox" : "Variant " + std::to_string(variant + 1);
    info.Laps = "58";
    info.Slot = std::to_string(slot);
    info.Tyre = "12000";
    info.LengthMeters = std::to_string(lengthMeters);
    trackfile::PlanTrackInfo(bytes, info);
    // Comes after the last step that is handed the bytes, since a later change would leave the
    // words out of date.
    io::SetCheckWords(bytes);
    return bytes;
}

io::Bytes BuildTrackDownload(const TDownloadOptions& options) {
    const std::vector<std::string> jams = {"gamejams\\phxjams\\phxtrk1.jam", "gamejams\\phxjams\\phxtrk2.jam",
                                           "gamejams\\phxjams\\phxbgnd.jam", "gamejams\\pitcrew.jam"};
    std::vector<std::pair<std::string, io::Bytes>> files;
    const std::string top = options.Flat ? "" : "Phoenix 1997/";
    // A count of 0 or less still yields one track. Passing v on changes a track byte differently
    // for each variant, so the files are not copies of one another.
    for (int v = 0; v < std::max(1, options.Variants); ++v) {
        const std::string name = v == 0 ? "phoenix.dat" : "phoenix_v" + std::to_string(v + 1) + ".dat";
        files.emplace_back(top + (options.Flat ? "" : "circuits/") + name,
                           BuildCustomTrack(5, "Phoenix Sandbox", "USA", jams, v));
    }
    // Leaves out the last name, the shared pit crew JAM, which CreateSandbox puts into the game
    // folder.
    for (std::size_t j = 0; j + 1 < jams.size(); ++j) {
        std::string path = jams[j];
        std::replace(path.begin(), path.end(), '\\', '/');
        const std::string leaf = path.substr(path.rfind('/') + 1);
        files.emplace_back(top + (options.Flat ? leaf : path), BuildJamFile(jams[j]));
    }
    const std::string form = "Title:       Phoenix Sandbox\r\n"
                             "Filenames:   phoenix.dat\r\n"
                             "Authors:     Sandbox Track Works\r\n"
                             "Description: A made-up street circuit for trying Circuiteer.\r\n"
                             "Install:     phoenix.dat into circuits, phx*.jam into gamejams\\phxjams\r\n";
    files.emplace_back(top + "gp2form.txt", io::Bytes(form.begin(), form.end()));
    // The entries point into `files`, which must not grow or be destroyed until the archive is
    // written.
    std::vector<std::pair<std::string, const io::Bytes*>> entries;
    for (const auto& [name, content] : files) {
        entries.emplace_back(name, &content);
    }
    return io::WriteArchive(entries, options.SevenZip ? io::ArchiveFormat::SevenZip : io::ArchiveFormat::Zip);
}

void WriteGp2Exe(const std::filesystem::path& file, const TSandboxOptions& options) {
    {
        // The inner block closes this stream before the file is resized and opened again.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write("MZ", 2);
        if (!out) {
            throw io::IoError::FromErrno(errno);
        }
    }
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(options.ExeSize));
    io::ByteFile exe = io::ByteFile::Open(file, io::OpenMode::ReadWrite);
    // Skips a write that would not fit, so a small ExeSize gives a file lacking some tables
    // instead of a longer one. With 700000 bytes the value at 673688 is written and the one at
    // 704464 is not.
    const auto put = [&exe](std::int64_t at, const io::Bytes& bytes) {
        if (at >= 0 && at + static_cast<std::int64_t>(bytes.size()) <= exe.Size()) {
            exe.Write(at, bytes);
        }
    };

    const std::uint8_t variant = options.VariantByteU ? gp2exe::kVariantByteU : 0x75;
    // A size without known offsets falls back to those of the first known build, and `put` then
    // drops whatever lies outside the file.
    const gp2exe::TGp2Offsets o =
        gp2exe::OffsetsForSize(options.ExeSize, variant)
            .value_or(gp2exe::KnownBuilds[0].Offsets);
    if (options.ExeSize == gp2exe::kVariantBuildSize) {
        put(gp2exe::kVariantByteOffset, {variant});
    }

    // The game's own season as a saved TrackSet exports it (its country copy of "Great
    // Britain" is "GB"), so Import All, Save As and Export All leave this GP2.EXE as it is.
    model::TrackSet defaults;
    model::ResetSlots(defaults, true);
    model::PrepareSlotsForSave(defaults);
    io::Bytes names = gp2exe::EncodeNamesRegion(defaults);
    // Other data follows the region directly in the game's own file.
    Append(names, "Practice");
    names.push_back(0);
    Append(names, "Qualifying");
    names.push_back(0);
    put(o.NamesOffset, names);

    io::Bytes laps;
    io::Bytes lengths;
    io::Bytes tyres;
    for (const model::TTrackSlot& slot : defaults.Slots) {
        // Pushed first because k below is taken from laps.size() and so equals the slot number, 1
        // to 16. A length record is seven bytes: two for the length, one for the laps and four
        // more.
        laps.push_back(slot.Laps);
        AppendU16(lengths, slot.Length);
        lengths.push_back(slot.Laps);
        // The rest of each length record belongs to the game.
        const std::uint8_t k = static_cast<std::uint8_t>(laps.size());
        lengths.insert(lengths.end(), {static_cast<std::uint8_t>(0x30 + k), 0x01, 0x00, 0x0A});
        AppendU16(tyres, slot.TyreWear);
    }
    put(o.LapsOffset, laps);
    put(o.LapsOffset + 16 + gp2exe::kLengthRecordsGap, lengths);
    put(gp2exe::kTyreWearOffset, tyres);

    // Five zero bytes come before the first name, and each name ends with a zero.
    io::Bytes list(5, 0);
    for (const std::string& name : options.TrackFileNames) {
        Append(list, name);
        list.push_back(0);
    }
    put(o.TrackFilesOffset, list);
    put(o.YearOffset, {'1', '9', '9', '4'});

    // Game settings at their GP2 defaults; the qualifying fuel is stored one below the shown 7.
    put(1224468, {127, 126, 126, 114, 66});
    put(937730, {0x74, 0x0C});
    put(1029530, {0x72, 0x38});
    put(1078954, {0x72, 0x5C});
    put(704464, {6});
    put(673688, {12});
    exe.Close();
}

void CreateSandbox(const std::filesystem::path& dir, const TSandboxOptions& options) {
    std::error_code ec;
    if (std::filesystem::exists(dir, ec)) {
        // A plain file, a folder with content and a folder that cannot be examined are all
        // refused, so existing files are not overwritten.
        if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) {
            throw io::IoError("'" + dir.string() + "' is not an empty folder");
        }
    } else if (!std::filesystem::create_directories(dir, ec) || ec) {
        throw io::IoError::FromErrno(ec.value());
    }
    const auto writeFile = [](const std::filesystem::path& path, const io::Bytes& bytes) {
        // Track and JAM names contain folders that a new sandbox does not have yet.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw io::IoError("Could not write '" + path.string() + "'");
        }
    };

    WriteGp2Exe(dir / gp2exe::kGp2ExeName, options);
    const std::string gameDir = dir.string() + "/";
    for (int slot = 1; slot <= 16; ++slot) {
        const std::string& name = options.TrackFileNames.at(static_cast<std::size_t>(slot - 1));
        // A skipped name still stands in GP2.EXE, but neither its track file nor that slot's JAM
        // files are written.
        if (!io::IsSafeGameRelativeName(name)) {
            continue; // a made-up list may name things the game never could
        }
        TTrackFileLayout layout;
        writeFile(io::ResolveGamePath(gameDir, name), BuildTrackFile(slot, &layout));
        for (const std::string& jam : layout.JamFiles) {
            const std::filesystem::path jamPath = io::ResolveGamePath(gameDir, jam);
            // The pit crew JAM is named by all the tracks and is written only for the first of
            // them.
            if (!std::filesystem::exists(jamPath)) {
                writeFile(jamPath, BuildJamFile(jam));
            }
        }
    }
    writeFile(dir / gamestate::StateFile::kName, BuildStateFile());
}

} // namespace circuiteer::sandbox
