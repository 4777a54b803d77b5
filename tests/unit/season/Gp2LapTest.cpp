// GP2Lap's track list read as GP2Lap reads it (gp2lap.cfg texts of every kind players keep),
// the values CatchTrackInfos takes from a track's first 2,000 bytes, and the writer that
// changes a key's value and no other byte.
#include "season/Gp2Lap.h"

#include "fixtures/Fixtures.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"

#include <gtest/gtest.h>

#include <map>

namespace circuiteer::season {

namespace {

using fixtures::BytesOf;
using fixtures::ErrorOf;
using fixtures::GameCopy;
using fixtures::SandboxGame;
using namespace std::string_literals;

// Built on the first call and then shared, as making a sandbox game for each test would repeat the
// work. It is handed out const: a test that writes files works on a GameCopy of it, so no change
// leaks into another test.
const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}

// The string_view carries its own length, so a case text with a zero byte in the middle reaches
// the parser whole.
TGp2LapConfig Parse(std::string_view text) { return ParseGp2LapConfig(BytesOf(text)); }

// The lines of a file as GP2Lap splits them (at every LF and every CR).
std::vector<std::string> Lines(const io::Bytes& bytes) {
    // Starting with one line means the result is never empty, so callers may use back() at once.
    // CR LF counts as two line ends: "a\r\nb" gives "a", "" and "b". The writer test compares
    // these indices with TGp2LapKey::Line, so both must count alike.
    std::vector<std::string> lines(1);
    for (const std::uint8_t b : bytes) {
        if (b == '\n' || b == '\r') {
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(b));
        }
    }
    return lines;
}

// The longest name the writer takes; the refusal test adds one character to it to cross the limit.
const std::string k190(190, 'a');

} // namespace

// What is read from each text: the slots that load another file than their default, whether
// CatchTrackInfos is on, and the keys a Problem names.
TEST(Gp2LapConfig, IsReadAsGp2LapReadsIt) {
    // The defaults stand for a text that leaves CatchTrackInfos on and names no bad key, so a case
    // spells out just what differs. A slot listed in files must also count as redirected, and one
    // left out must not.
    struct Case {
        std::string name;
        std::string text;
        std::map<int, std::string> files; // every other slot: its default
        bool catchTrackInfos = true;
        std::vector<std::string> problems = {}; // the keys named, in order
    };
    // A folder letter and a backslash, then 188 more characters: 2 + 188 = 190. The case after it
    // adds one x, and that single character turns an accepted name into a Problem.
    const std::string nameOf190 = "t\\" + std::string(188, 'x'); // 190 characters
    // Two kinds of bad value are told apart. An unquoted, empty or half-quoted value leaves the
    // slot at its default without a word; a name that is too long, leads out of the game or into
    // the backup folder, or holds a zero byte does so with a Problem. Texts with a zero byte need
    // the s suffix, since a plain literal would end at that zero when made into a std::string.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"the shipped form", "[Tracks]\r\nf1ct04=\"tracks\\phx.dat\"\r\nCatchTrackInfos = 1\r\n", {{4, "tracks\\phx.dat"}}},
        {"comments and other sections",
         "; f1ct04=\"no\\one.dat\"\n# f1ct05=\"no\\two.dat\"\n[Other]\nf1ct06=\"sec\\six.dat\"\n[f1ct07=\"x.dat\"]\n",
         {{6, "sec\\six.dat"}}},
        {"keys in any case", "F1CT04=\"a.dat\"\nF1ct05=\"b.dat\"\ncatchtrackinfos=0\n", {{4, "a.dat"}, {5, "b.dat"}}, false},
        {"blanks around the key and the =", " \t f1ct04 \t=   \"a.dat\"  \n", {{4, "a.dat"}}},
        {"a key twice: the first line wins", "f1ct04=\"one.dat\"\nf1ct04=\"two.dat\"\n", {{4, "one.dat"}}},
        {"the first line wins even without a value", "f1ct04=one.dat\nf1ct04=\"two.dat\"\n", {}},
        {"an unquoted value is not set", "f1ct04 = tracks\\phx.dat\n", {}},
        {"a lone quote is no value", "f1ct04 = \"tracks\\phx.dat\n", {}},
        {"an empty value is not set", "f1ct04 = \"\"\n", {}},
        {"the first to the last quote, backslashes literal", "f1ct04=\"a\\b.dat\" ; \"c\"\n", {{4, "a\\b.dat\" ; \"c"}}},
        {"190 characters", "f1ct04=\"" + nameOf190 + "\"\n", {{4, nameOf190}}},
        {"191 characters", "f1ct04=\"" + nameOf190 + "x\"\n", {}, true, {"f1ct04"}},
        {"out of the game", "f1ct04=\"..\\x.dat\"\nf1ct05=\"c:\\gp2\\x.dat\"\nf1ct06=\"/etc/x.dat\"\n", {}, true,
         {"f1ct04", "f1ct05", "f1ct06"}},
        {"into the backup folder", "f1ct08=\"CircBack\\f1ct08.dat\"\n", {}, true, {"f1ct08"}},
        {"LF, CR LF and CR line ends", "f1ct01=\"a.dat\"\nf1ct02=\"b.dat\"\r\nf1ct03=\"c.dat\"\rf1ct04=\"d.dat\"",
         {{1, "a.dat"}, {2, "b.dat"}, {3, "c.dat"}, {4, "d.dat"}}},
        {"binary bytes as they are",
         "\xff\xfe f1ct04=\"x.dat\"\n\x01\nf1ct05=\"b\xe9.dat\"\nf1ct06=\"c\0d.dat\"\n"s,
         {{5, "b\xe9.dat"}}, true, {"f1ct06"}},
        {"no such keys", "f1ct00=\"a.dat\"\nf1ct17=\"b.dat\"\nf1ct4=\"c.dat\"\nxf1ct05=\"d.dat\"\nf1ct06x=\"e.dat\"\n", {}},
        {"no =", "f1ct04 \"a.dat\"\n", {}},
        {"CatchTrackInfos = 0", "CatchTrackInfos = 0\n", {}, false},
        {"CatchTrackInfos = -0", "CatchTrackInfos=-0\n", {}, false},
        {"CatchTrackInfos = 2", "CatchTrackInfos = 2\n", {}, true},
        {"CatchTrackInfos, digits then text", "CatchTrackInfos = 0 ; off\n", {}, false},
        {"CatchTrackInfos, a word", "CatchTrackInfos = off\n", {}, true},
        {"CatchTrackInfos, quoted", "CatchTrackInfos = \"0\"\n", {}, true},
        {"CatchTrackInfos, the first line", "CatchTrackInfos=0\nCatchTrackInfos=1\n", {}, false},
        {"CatchTrackInfos, commented out", ";CatchTrackInfos=0\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TGp2LapConfig config = Parse(c.text);
        // All 16 slots are looked at, not just the ones a case names, so a key that lands in a
        // neighbouring slot fails too.
        for (int slot = 1; slot <= 16; ++slot) {
            const auto it = c.files.find(slot);
            EXPECT_EQ(config.TrackFileOf(slot), it == c.files.end() ? DefaultGp2LapTrackFile(slot) : it->second)
                << "slot " << slot;
            EXPECT_EQ(config.Redirects(slot), it != c.files.end()) << "slot " << slot;
        }
        EXPECT_EQ(config.CatchTrackInfos, c.catchTrackInfos);
        // An ASSERT, because the loop below indexes config.Problems by the expected count.
        ASSERT_EQ(config.Problems.size(), c.problems.size());
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            // The blank after the key makes the match end at the whole key.
            EXPECT_NE(config.Problems[k].find("gp2lap.cfg: " + c.problems[k] + " "), std::string::npos) << config.Problems[k];
            // Cuts the number from the key: "f1ct04" leaves "04", which stoi reads in base ten as
            // 4, so the message must also stand in Tracks[3].
            const int slot = std::stoi(c.problems[k].substr(4));
            EXPECT_EQ(config.Tracks.at(static_cast<std::size_t>(slot - 1)).Problem, config.Problems[k]);
        }
    }
}

// Letter case and the direction of the slashes must not make two names differ. Without a second
// argument Redirects compares with GP2Lap's default for the slot; with one, it compares with the
// file name given.
TEST(Gp2LapConfig, TheGameFileComparesAsDosComparesNames) {
    const TGp2LapConfig config = Parse("f1ct04=\"CIRCUITS/F1CT04.DAT\"\nf1ct05=\"tracks\\x.dat\"\n");
    EXPECT_FALSE(config.Redirects(4));
    EXPECT_FALSE(config.Redirects(5, "Tracks/X.dat"));
    // No line sets slot 6, yet it is redirected: GP2Lap would load circuits\f1ct06.dat where the
    // name passed in is circuits\other.dat.
    EXPECT_TRUE(config.Redirects(6, "circuits\\other.dat")); // GP2Lap's default, not GP2.EXE's entry
    EXPECT_EQ(DefaultGp2LapTrackFile(4), "circuits\\f1ct04.dat");
}

// gp2lap.cfg in a game folder: found in any case; a link, a folder and a huge file refused; a
// name that leads outside the game or into the backup folder through a link not taken.
TEST(Gp2LapConfig, IsReadFromTheGameFolderOnlyAsAFileOfIt) {
    GameCopy game(Template().Path());
    // A game folder without gp2lap.cfg is an ordinary state and gives an empty optional, not an
    // error.
    EXPECT_FALSE(ReadGp2LapConfig(game.GameDir()).has_value());

    fixtures::WriteBytes(game / "GP2LAP.CFG", BytesOf("f1ct04=\"tracks\\phx.dat\"\r\n"));
    std::optional<TGp2LapConfig> config = ReadGp2LapConfig(game.GameDir());
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->TrackFileOf(4), "tracks\\phx.dat");
    EXPECT_TRUE(config->Problems.empty());

    // Links on the way of a name: out of the game, and into the backup folder.
    fixtures::TempDir outside;
    // The test creates none of the files named through the links, so it is the folders on the way
    // that decide, whether or not the file exists.
    std::filesystem::create_directory_symlink(outside.Path(), game / "away");
    std::filesystem::create_directory(game / "CIRCBACK");
    // The text of back\f1ct05.dat says nothing of the backup folder; that shows up only when the
    // link is followed on disk, which parsing the text alone cannot do.
    std::filesystem::create_directory_symlink(game / "CIRCBACK", game / "back");
    fixtures::WriteBytes(game / "GP2LAP.CFG",
                         BytesOf("f1ct04=\"away\\phx.dat\"\nf1ct05=\"back\\f1ct05.dat\"\nf1ct06=\"tracks\\ok.dat\"\n"));
    config = ReadGp2LapConfig(game.GameDir());
    ASSERT_EQ(config->Problems.size(), 2u);
    EXPECT_NE(config->Problems[0].find("f1ct04 names away\\phx.dat, which leads outside the game folder"),
              std::string::npos)
        << config->Problems[0];
    EXPECT_NE(config->Problems[1].find("f1ct05 names back\\f1ct05.dat, which leads to CIRCBACK/f1ct05.dat"),
              std::string::npos)
        << config->Problems[1];
    // A refused name puts its own slot back to the default and leaves the others alone: slot 6
    // keeps its name from the same file.
    EXPECT_EQ(config->TrackFileOf(4), "circuits\\f1ct04.dat");
    EXPECT_EQ(config->TrackFileOf(5), "circuits\\f1ct05.dat");
    EXPECT_EQ(config->TrackFileOf(6), "tracks\\ok.dat");

    // What is refused, before anything is read.
    const std::filesystem::path cfg = game / "GP2LAP.CFG";
    // The old file has to go first, as create_symlink fails on a path that exists.
    std::filesystem::remove(cfg);
    fixtures::WriteBytes(game / "real.cfg", BytesOf("f1ct04=\"x.dat\"\n"));
    // The link's target lies inside the game folder and would parse well, so the refusal rests on
    // its being a link and not on where it leads.
    std::filesystem::create_symlink(game / "real.cfg", cfg);
    EXPECT_EQ(ErrorOf([&] { ReadGp2LapConfig(game.GameDir()); }),
              cfg.string() + " is a link; Circuiteer reads GP2Lap's track list only from a file of the game folder, "
                             "never through a link.");
    std::filesystem::remove(cfg);
    std::filesystem::create_directory(cfg);
    EXPECT_EQ(ErrorOf([&] { ReadGp2LapConfig(game.GameDir()); }), cfg.string() + " is not a regular file.");
    std::filesystem::remove(cfg);
    fixtures::WriteBytes(cfg, {});
    // 100 * 1,048,576 = 104,857,600, the size the message below must quote, a hundred times the
    // limit.
    std::filesystem::resize_file(cfg, 100LL << 20); // sparse: refused by its size
    EXPECT_EQ(ErrorOf([&] { ReadGp2LapConfig(game.GameDir()); }),
              cfg.string() + " is 104857600 bytes long, more than the 1048576 bytes Circuiteer reads of GP2Lap's "
                             "track list.");
}

TEST(CatchTrackInfo, TakesWhatGp2LapTakesFromTheFirst2000Bytes) {
    struct Case {
        std::string name;
        std::string head; // at the start of a track file
        std::optional<TCaughtTrackInfo> caught;
    };
    // Builds the expected result with Length worked out from the meters: 4755 * 3282 / 1000 =
    // 15605 after integer division. The cast keeps 16 bits, so 20000 meters give 65640, which
    // wraps to 65640 - 65536 = 104.
    const auto info = [](std::string name, std::string country, int laps, int meters, std::uint16_t tyre) {
        TCaughtTrackInfo c;
        c.Name = std::move(name);
        c.Country = std::move(country);
        c.Laps = laps;
        c.LengthMeters = meters;
        c.Length = static_cast<std::uint16_t>(meters * 3282 / 1000);
        c.Tyre = tyre;
        return c;
    };
    // A block without fields still gives a result, with empty texts, 13 laps, 4310 meters and tyre
    // 0x4EAC; a head that does not begin with the #GP2INFO tag gives none. Numbers may be
    // hexadecimal: LengthMeters 0x10 is 16 meters, so Length is 16 * 3282 / 1000 = 52.
    const std::vector<Case> cases = {
        {"a track editor's block",
         "#GP2INFO|Name|Phoenix Park|Country|USA|Created|x|Author|A|Year|1997|Event|F1|Desc|d|Laps|58|Slot|3|Tyre|"
         "12000|LengthMeters|4755|LapRecord|1:20|#",
         info("Phoenix Park", "USA", 58, 4755, 12000)},
        {"no number fields: GP2Lap's defaults", "#GP2INFO|Name|Short|Country|Nowhere|#",
         info("Short", "Nowhere", 13, 4310, 0x4EAC)},
        {"tags in any case and order", "#gp2info|TYRE|9000|laps|20|lengthMETERS|3000|nAmE|N|#", info("N", "", 20, 3000, 9000)},
        {"the first of a tag twice", "#GP2INFO|Laps|20|Laps|30|#", info("", "", 20, 4310, 0x4EAC)},
        {"empty and non-numbers are absent", "#GP2INFO|Laps||Tyre|lots|LengthMeters|0x10|#", info("", "", 13, 16, 0x4EAC)},
        {"after the closing |# nothing counts", "#GP2INFO|Laps|20|#|Tyre|1|", info("", "", 20, 4310, 0x4EAC)},
        {"a zero byte ends the text", "#GP2INFO|Laps|20|\0|Tyre|1|#"s, info("", "", 20, 4310, 0x4EAC)},
        {"a wrapped length", "#GP2INFO|LengthMeters|20000|#", info("", "", 13, 20000, 0x4EAC)},
        {"another first tag", "#GP2INFX|Name|X|#", std::nullopt},
        {"no '#' first", " #GP2INFO|Name|X|#", std::nullopt},
        {"no block", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const io::Bytes track = fixtures::TrackFileWithHead(c.head);
        const std::optional<TCaughtTrackInfo> caught = CatchTrackInfo(track);
        // Once both sides agree here, the check of caught below covers reading c.caught as well.
        ASSERT_EQ(caught.has_value(), c.caught.has_value());
        if (caught) {
            EXPECT_EQ(caught->Name, c.caught->Name);
            EXPECT_EQ(caught->Country, c.caught->Country);
            EXPECT_EQ(caught->Laps, c.caught->Laps);
            EXPECT_EQ(caught->LengthMeters, c.caught->LengthMeters);
            EXPECT_EQ(caught->Length, c.caught->Length);
            EXPECT_EQ(caught->Tyre, c.caught->Tyre);
        }
    }
}

TEST(CatchTrackInfo, OnlyTheFirst2000BytesOfAFileOfThatSizeCount) {
    // This opening is 22 bytes long. Filling up to 1,999 and then adding one byte tests both sides
    // of the size limit.
    io::Bytes head = BytesOf("#GP2INFO|Laps|20|Name|");
    head.resize(1999, 'n');
    EXPECT_FALSE(CatchTrackInfo(head).has_value()) << "a file of 1,999 bytes is skipped";
    head.push_back('n');
    // These nine bytes lie past byte 2,000. Were they read, they would end the name and set the
    // tyre to 1; instead the name is 1,978 letters long and the tyre stays at its default. The
    // part that counts has no closing |#, and the block is taken all the same.
    head.insert(head.end(), {'|', 'T', 'y', 'r', 'e', '|', '1', '|', '#'});
    const std::optional<TCaughtTrackInfo> caught = CatchTrackInfo(head);
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->Laps, 20);
    EXPECT_EQ(caught->Name, std::string(2000 - 22, 'n')) << "the value cut off where the 2,000 bytes end";
    EXPECT_EQ(caught->Tyre, 0x4EAC);
}

// The writer changes the keys' values and nothing else: every other line stays byte for byte,
// and the file reads back with the names set.
TEST(SetGp2LapTracks, ChangesOnlyTheKeysValues) {
    struct Case {
        std::string name;
        std::string text;
        std::string appendedEnd; // the line end a missing key's line gets
    };
    // Between them the texts hold a key that is quoted, unquoted, half-quoted, repeated, commented
    // out and missing. Where the last line has no line end, the writer must add one before it
    // appends, or "other=1" would run into the new key.
    const std::vector<Case> cases = {
        {"CR LF", "[Tracks]\r\n; f1ct09=\"no.dat\"\r\nF1CT04 = \"tracks\\phx.dat\" ; old\r\n  f1ct05 = unquoted\r\n"
                  "f1ct04=\"second.dat\"\r\nCatchTrackInfos = 1\r\n",
         "\r\n"},
        {"LF, no line end at the end", "f1ct04=\"a.dat\"\nf1ct05=\"\nother=1", "\n"},
        {"binary bytes", "\xff\x00\x01 f1ct04=\"a.dat\"\n f1ct04=\"x.dat\"\r\nf1ct05 =\xe9\n"s, "\n"},
        {"empty", "", "\r\n"},
    };
    // Slot 9 has no live key in any of the texts, so its line is appended each time; it stands
    // last here, which lets the check of the file's end look for it alone. Slot 4 is given its
    // default name.
    const std::vector<std::pair<int, std::string>> names = {
        {4, "circuits\\f1ct04.dat"}, {5, "tracks\\five.dat"}, {9, "tracks\\nine.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const io::Bytes before = BytesOf(c.text);
        const TGp2LapConfig old = ParseGp2LapConfig(before);
        const io::Bytes after = SetGp2LapTracks(before, names);
        const TGp2LapConfig now = ParseGp2LapConfig(after);
        for (const auto& [slot, name] : names) {
            // Set is checked rather than Redirects, because slot 4's new name equals its default
            // and so redirects nothing though it is written out.
            EXPECT_TRUE(now.Tracks.at(static_cast<std::size_t>(slot - 1)).Set) << slot;
            EXPECT_EQ(now.TrackFileOf(slot), name);
        }
        EXPECT_EQ(now.CatchTrackInfos, old.CatchTrackInfos);
        // Every line but the keys' first lines is as it was; a missing key's line comes last.
        const std::vector<std::string> was = Lines(before);
        const std::vector<std::string> is = Lines(after);
        // (The empty text after a file's last line end is where the added lines go.)
        const std::size_t kept = !was.back().empty() ? was.size() : was.size() - 1;
        for (std::size_t line = 0; line < kept; ++line) {
            // The old parse tells which lines may differ. It goes by Found, not Set, since an
            // unquoted value also gets rewritten in place. A second f1ct04 line is not the key's
            // line and must stay as it was.
            const bool edited = std::any_of(names.begin(), names.end(), [&](const auto& n) {
                const TGp2LapKey& key = old.Tracks.at(static_cast<std::size_t>(n.first - 1));
                return key.Found && key.Line == line;
            });
            if (!edited) {
                EXPECT_EQ(is.at(line), was[line]) << "line " << line;
            }
        }
        const std::string added = "f1ct09=\"tracks\\nine.dat\"" + c.appendedEnd;
        // Guards the subtraction below from reaching before the start of the bytes.
        ASSERT_GE(after.size(), added.size());
        EXPECT_EQ(std::string(after.end() - static_cast<std::ptrdiff_t>(added.size()), after.end()), added);
    }
    // The bytes around a quoted value stay, the value alone changes.
    EXPECT_EQ(SetGp2LapTracks(BytesOf(" F1CT04 = \"old.dat\" ; keep\r\n"), {{4, "new.dat"}}),
              BytesOf(" F1CT04 = \"new.dat\" ; keep\r\n"));
    // Without quotes there is no value to swap within, so all after the = is replaced, the two
    // blanks included.
    EXPECT_EQ(SetGp2LapTracks(BytesOf("f1ct04 =  old.dat\r\nx\r\n"), {{4, "new.dat"}}),
              BytesOf("f1ct04 =\"new.dat\"\r\nx\r\n"));
}

TEST(SetGp2LapTracks, RefusesANameGp2LapCannotTake) {
    const io::Bytes file = BytesOf("f1ct04=\"a.dat\"\n");
    // Exactly 190 characters still pass; the next line tries 191. The input is const and the
    // writer returns new bytes, so each call starts from the same text.
    EXPECT_EQ(SetGp2LapTracks(file, {{4, k190}}), BytesOf("f1ct04=\"" + k190 + "\"\n"));
    EXPECT_NE(ErrorOf([&] { SetGp2LapTracks(file, {{4, k190 + "a"}}); }).find("f1ct04: "), std::string::npos);
    EXPECT_NE(ErrorOf([&] { SetGp2LapTracks(file, {{4, "a\".dat"}}); }).find("'\"'"), std::string::npos);
    // A line end inside a name would split the key's line in two when the file is read back.
    EXPECT_NE(ErrorOf([&] { SetGp2LapTracks(file, {{4, "a\r\n.dat"}}); }).find("line end"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { SetGp2LapTracks(file, {{17, "a.dat"}}); }).find("no slot 17"), std::string::npos);
}

} // namespace circuiteer::season
