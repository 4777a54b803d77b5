// The JAM check: the name list found at the end of a track file, each name looked for under
// the game folder and nowhere else, and the lines the window and the command line show.
#include "fixtures/Fixtures.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "sandbox/Sandbox.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/JamCheck.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;
using Names = std::vector<std::string>;

namespace {

// A track file's tail as real files have it: track data, zero padding, a 32-bit value, a
// 16-bit count (given, since it is not always right), the names, four check bytes.
io::Bytes TrackTail(const Names& names, std::uint16_t count, const std::string& check = "WXYZ") {
    io::Bytes f = BytesOf("track data \x81\x92\xA3 more track data");
    f.insert(f.end(), 12, 0);
    // The low byte comes first. With a count of 2 the bytes run 21 12 00 00 02 00 and then the
    // first name: the last zero pair is the value's upper half, and the 02 00 after it is the
    // count, which the search steps over.
    const io::Bytes value = {0x21, 0x12, 0x00, 0x00, static_cast<std::uint8_t>(count & 0xFF),
                             static_cast<std::uint8_t>(count >> 8)};
    f.insert(f.end(), value.begin(), value.end());
    // One zero byte closes each name, so a list of non-empty names holds no zero pair that could
    // be taken for its start. The last name's zero and the four check bytes make up the final five
    // bytes, which the search leaves out.
    for (const std::string& name : names) {
        f.insert(f.end(), name.begin(), name.end());
        f.push_back(0);
    }
    f.insert(f.end(), check.begin(), check.end());
    return f;
}

// Test data with zero bytes in it has to come as a std::string literal with the s suffix; a plain
// literal turned into a string_view would end at its first zero byte.
io::Bytes Raw(std::string_view text) { return BytesOf(text); }

// A case's description as a test name.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& info) {
    // GoogleTest needs each name to be unique within its suite, so two descriptions that differ
    // only in punctuation would collide. "four bytes" becomes four_bytes.
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// Two outcomes are kept apart in names: std::nullopt means the bytes hold no list, an empty Names
// that a list was found with nothing in it. RunJamCheck refuses the first and passes the second.
struct ListCase {
    const char* what;
    io::Bytes tail;
    std::optional<Names> names;
};

class JamListTest : public testing::TestWithParam<ListCase> {};

// Take "\0\0ab" followed by "x.jam\0WXYZ": the final five bytes are the zero and WXYZ, the last
// pair before them is at offset 0, the bytes a and b at offsets 2 and 3 are stepped over, and the
// name runs from offset 4 to its zero.
TEST_P(JamListTest, FindsTheNamesAfterTheLastZeroPairBeforeTheFinalFiveBytes) {
    EXPECT_EQ(trackfile::FindJamNames(GetParam().tail), GetParam().names);
}

using namespace std::string_literals;

// Several cases sit just on the edge of the rule. Six zero bytes leave a single byte in front of
// the final five, too few for a pair; in "abcdefg\0\0XYZ" both zeros fall inside the final five.
// In "\0\0\2\0abcWXYZ" no zero closes the name, so it stops where the four check bytes begin.
INSTANTIATE_TEST_SUITE_P(
    JamTails, JamListTest,
    testing::Values(
        ListCase{"two names", TrackTail({"gamejams\\a.jam", "gamejams\\b.jam"}, 2), Names{"gamejams\\a.jam", "gamejams\\b.jam"}},
        ListCase{"a count that is wrong is not used", TrackTail({"a.jam", "b.jam", "c.jam"}, 7), Names{"a.jam", "b.jam", "c.jam"}},
        ListCase{"zero check bytes: the pairs inside the final five bytes are skipped",
                 TrackTail({"a.jam"}, 1, "\0\0\0\0"s), Names{"a.jam"}},
        ListCase{"the two bytes after the pair never join a name", Raw("\0\0ab"s + "x.jam\0WXYZ"s), Names{"x.jam"}},
        ListCase{"a name reaching the check bytes ends before them", Raw("\0\0\2\0abc" "WXYZ"s), Names{"abc"}},
        ListCase{"a list without names", Raw("\0\0\0\1WXYZ"s), Names{}},
        ListCase{"no zero byte before the end: no list", Raw("abcdefghijklmnop"), std::nullopt},
        ListCase{"lone zero bytes only: no list", Raw("a\0b\0c\0d\0e\0f\0WXYZ"s), std::nullopt},
        ListCase{"a pair only inside the final five bytes: no list", Raw("abcdefg\0\0XYZ"s), std::nullopt},
        ListCase{"six zero bytes: no pair wholly before the final five", io::Bytes(6, 0), std::nullopt},
        ListCase{"four bytes", Raw("\0\0\0\0"s), std::nullopt},
        ListCase{"empty", io::Bytes{}, std::nullopt}),
    CaseName<ListCase>);

TEST(JamList, TheSandboxTrackFilesListTheirJamsInOrder) {
    for (int slot = 1; slot <= 16; ++slot) {
        sandbox::TTrackFileLayout layout;
        const io::Bytes file = sandbox::BuildTrackFile(slot, &layout);
        EXPECT_EQ(trackfile::FindJamNames(file), layout.JamFiles) << "slot " << slot;
    }
}

// A game folder inside a scratch folder, so that files "outside the game" exist beside it.
struct Scene {
    // This has to stay the first member: game and track are built from it, and members are
    // initialised in the order they are declared.
    TempDir root;
    std::filesystem::path game = root / "game";
    std::filesystem::path track = game / "circuits" / "track.dat";

    // Both JAMs outside the game really exist, so a lookup that left the game folder would find
    // one and print OK. The track file is not written here: each test decides what stands in its
    // place.
    Scene() {
        std::filesystem::create_directories(game / "gamejams");
        std::filesystem::create_directories(game / "circuits");
        std::filesystem::create_directories(root / "elsewhere");
        WriteBytes(root / "outside.jam", BytesOf("JAM outside"));
        WriteBytes(root / "elsewhere" / "x.jam", BytesOf("JAM elsewhere"));
    }
    std::string GameDir() const { return game.string() + "/"; }
    void Jam(const std::string& relative) const { WriteBytes(game / relative, BytesOf("JAM")); }
    std::vector<std::string> Check(const Names& names) const {
        WriteBytes(track, TrackTail(names, static_cast<std::uint16_t>(names.size())));
        return trackfile::RunJamCheck(GameDir(), track).Lines;
    }
};

// Four lines come before the first name, the fourth being a single space and not an empty string,
// so name number n stands at index n + 3.
std::vector<std::string> Lines(const std::string& heading, const std::string& gameDir, const Names& named) {
    std::vector<std::string> lines = {heading, "", "Looking for the JAMs in " + gameDir + " ...", " "};
    lines.insert(lines.end(), named.begin(), named.end());
    return lines;
}

const std::string kOutside = " NOT FOUND! (not looked for: the name leads outside the game folder)";

// The folder, the names and the expected lines come from functions because the cases are built
// before any Scene exists, and some of them contain the scratch folder's path.
struct CheckCase {
    const char* what;
    std::function<void(const Scene&)> prepare;
    std::function<Names(const Scene&)> names;
    bool passed;
    std::function<Names(const Scene&)> named; // the lines after the heading
};

class JamCheckLinesTest : public testing::TestWithParam<CheckCase> {};

TEST_P(JamCheckLinesTest, ShowsEachNameFoundOrMissing) {
    const CheckCase& c = GetParam();
    Scene scene;
    c.prepare(scene);
    const std::vector<std::string> lines = scene.Check(c.names(scene));
    EXPECT_EQ(lines, Lines(c.passed ? "JAM Check passed" : "JAM Check failed!", scene.GameDir(), c.named(scene)));
}

// Gives the braced lists in the lambdas below a type, since a lambda cannot deduce its return type
// from a bare braced list.
Names Fixed(Names names) { return names; }

// Each line repeats the name as the track file spells it, not as the disk does:
// GAMEJAMS\BRTRK1.JAM is printed although the file is gamejams/brtrk1.jam. One missing name is
// enough for the failed heading, yet the names after it are still looked for.
INSTANTIATE_TEST_SUITE_P(
    JamFolders, JamCheckLinesTest,
    testing::Values(
        CheckCase{"all found, any case",
                  [](const Scene& s) { s.Jam("gamejams/brtrk1.jam"); s.Jam("gamejams/PITCREW.JAM"); },
                  [](const Scene&) { return Fixed({"GAMEJAMS\\BRTRK1.JAM", "gamejams\\pitcrew.jam"}); }, true,
                  [](const Scene&) { return Fixed({"1 - GAMEJAMS\\BRTRK1.JAM OK", "2 - gamejams\\pitcrew.jam OK"}); }},
        CheckCase{"the second missing",
                  [](const Scene& s) { s.Jam("gamejams/a.jam"); },
                  [](const Scene&) { return Fixed({"gamejams\\a.jam", "gamejams\\b.jam"}); }, false,
                  [](const Scene&) { return Fixed({"1 - gamejams\\a.jam OK", "!! 2 - gamejams\\b.jam NOT FOUND!"}); }},
        CheckCase{"a folder named like a JAM is not found",
                  [](const Scene& s) { std::filesystem::create_directories(s.game / "gamejams" / "dir.jam"); },
                  [](const Scene&) { return Fixed({"gamejams\\dir.jam"}); }, false,
                  [](const Scene&) { return Fixed({"!! 1 - gamejams\\dir.jam NOT FOUND!"}); }},
        CheckCase{"a name with .. is not looked for",
                  [](const Scene& s) { s.Jam("a.jam"); },
                  [](const Scene&) { return Fixed({"..\\outside.jam", "gamejams\\..\\..\\outside.jam", "a.jam"}); }, false,
                  [](const Scene&) {
                      // From gamejams the first .. leads back to the game folder and the second to
                      // root, where outside.jam exists. Refused names keep their numbers, so a.jam
                      // is still number 3.
                      return Fixed({"!! 1 - ..\\outside.jam" + kOutside, "!! 2 - gamejams\\..\\..\\outside.jam" + kOutside,
                                    "3 - a.jam OK"});
                  }},
        CheckCase{"an absolute name is not looked for", [](const Scene&) {},
                  [](const Scene& s) { return Fixed({(s.root / "outside.jam").string(), "C:\\outside.jam", "\\outside.jam"}); },
                  false,
                  [](const Scene& s) {
                      // The first name is the full path of a file that exists, so a plain lookup
                      // would find it. A drive letter and a leading backslash count as leading
                      // outside too.
                      return Fixed({"!! 1 - " + (s.root / "outside.jam").string() + kOutside,
                                    "!! 2 - C:\\outside.jam" + kOutside, "!! 3 - \\outside.jam" + kOutside});
                  }},
        CheckCase{"a folder linked out of the game is not looked into",
                  [](const Scene& s) { std::filesystem::create_directory_symlink(s.root / "elsewhere", s.game / "linked"); },
                  [](const Scene&) { return Fixed({"linked\\x.jam"}); }, false,
                  [](const Scene&) { return Fixed({"!! 1 - linked\\x.jam" + kOutside}); }},
        CheckCase{"a link to a JAM inside the game is followed",
                  [](const Scene& s) {
                      // What counts is where a link ends: this target lies inside the game folder,
                      // unlike that of the folder link in the case before.
                      s.Jam("gamejams/real.jam");
                      std::filesystem::create_symlink(s.game / "gamejams" / "real.jam", s.game / "gamejams" / "link.jam");
                  },
                  [](const Scene&) { return Fixed({"gamejams\\link.jam"}); }, true,
                  [](const Scene&) { return Fixed({"1 - gamejams\\link.jam OK"}); }},
        CheckCase{"no names", [](const Scene&) {}, [](const Scene&) { return Fixed({}); }, true,
                  [](const Scene&) { return Fixed({}); }}),
    CaseName<CheckCase>);

TEST(JamCheck, EachPressStartsAfresh) {
    Scene scene;
    // This run finds a.jam missing and its lines are dropped. The second run would still show NOT
    // FOUND if anything of this lookup were kept.
    scene.Check({"gamejams\\a.jam"});
    scene.Jam("gamejams/a.jam");
    EXPECT_EQ(scene.Check({"gamejams\\a.jam"}), Lines("JAM Check passed", scene.GameDir(), {"1 - gamejams\\a.jam OK"}));
}

TEST(JamCheck, TheSandboxGamePasses) {
    const fixtures::SandboxGame game;
    const std::string slot1 = sandbox::TSandboxOptions::DefaultTrackFileNames()[0];
    const trackfile::TJamCheckResult result =
        trackfile::RunJamCheck(game.GameDir(), io::ResolveGamePath(game.GameDir(), slot1));
    EXPECT_TRUE(result.Passed);
    sandbox::TTrackFileLayout layout;
    sandbox::BuildTrackFile(1, &layout);
    ASSERT_EQ(result.Lines.size(), 4 + layout.JamFiles.size());
    EXPECT_EQ(result.Lines[4], "1 - " + layout.JamFiles[0] + " OK");
}

// The game loads no track file over 62,000 bytes, and the check takes none either: a larger
// file is refused, naming it, before any of it is read. A sparse file of gigabytes (zero bytes
// at its end, which would read as an empty list that passes) is refused at once.
TEST(JamCheck, AFileLargerThanTheGameLoadsIsRefusedUnread) {
    struct Case {
        const char* what;
        std::int64_t size;
        bool refused;
    } const cases[] = {
        {"the largest the game loads", trackfile::kMaxPatchedTrackFileSize, false},
        {"one byte more", trackfile::kMaxPatchedTrackFileSize + 1, true},
        {"a sparse file of four gigabytes", std::int64_t{4} << 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.Jam("gamejams/a.jam");
        // Track data in front of the list, up to the size asked for where it is within reach.
        const io::Bytes tail = TrackTail({"gamejams\\a.jam"}, 1);
        // The filler has no zero byte, so the list in the tail is the only one. For the first two
        // sizes the file is complete here, at 62,000 and 62,001 bytes, and the second still ends
        // in a valid list: only its length can get it refused.
        io::Bytes file(static_cast<std::size_t>(std::min<std::int64_t>(c.size, trackfile::kMaxPatchedTrackFileSize + 1)) -
                           tail.size(),
                       0xEF);
        file.insert(file.end(), tail.begin(), tail.end());
        WriteBytes(scene.track, file);
        // Changes nothing for the first two sizes. The third file grows from 62,001 bytes to
        // 4,294,967,296, and the added bytes read as zeros.
        std::filesystem::resize_file(scene.track, static_cast<std::uintmax_t>(c.size));
        const auto start = std::chrono::steady_clock::now();
        const std::string error = fixtures::ErrorOf([&] { trackfile::RunJamCheck(scene.GameDir(), scene.track); });
        // The time limit guards the "unread" part of the rule: the error text alone would look the
        // same if it came after a full read.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        if (!c.refused) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(trackfile::RunJamCheck(scene.GameDir(), scene.track).Lines,
                      Lines("JAM Check passed", scene.GameDir(), {"1 - gamejams\\a.jam OK"}));
            continue;
        }
        EXPECT_EQ(error, scene.track.string() + " is too large for a track file: it is " + std::to_string(c.size) +
                             " bytes long, and the game loads none over 62000 bytes.");
    }
}

struct RefusalCase {
    const char* what;
    std::function<void(const Scene&)> prepare;
    // A flag and not a step of prepare, because Scene::GameDir returns a path in any case; the
    // empty setting has to be put in at the call.
    bool emptyGameDir;
    const char* says;
};

class JamCheckRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(JamCheckRefusalTest, SaysWhyTheCheckCannotRun) {
    const RefusalCase& c = GetParam();
    Scene scene;
    c.prepare(scene);
    try {
        trackfile::RunJamCheck(c.emptyGameDir ? "" : scene.GameDir(), scene.track);
        FAIL() << "no refusal";
    } catch (const io::IoError& e) {
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
}

// In the missing folder case remove_all takes the circuits folder along, so the track file cannot
// be there either, and the expected text shows that the game folder is reported first. In the
// empty GameDir case the track file does hold a list, an empty one, so only the setting can cause
// the refusal.
INSTANTIATE_TEST_SUITE_P(
    JamRefusals, JamCheckRefusalTest,
    testing::Values(
        RefusalCase{"empty GameDir", [](const Scene& s) { WriteBytes(s.track, TrackTail({}, 0)); }, true,
                    "No game directory is set"},
        RefusalCase{"missing game folder",
                    [](const Scene& s) { std::filesystem::remove_all(s.game); },
                    false, "does not exist"},
        RefusalCase{"missing track file", [](const Scene&) {}, false, "Track file not found: "},
        RefusalCase{"a folder in the track file's place",
                    [](const Scene& s) { std::filesystem::create_directories(s.track); }, false, "Track file not found: "},
        RefusalCase{"no zero byte before the end",
                    [](const Scene& s) { WriteBytes(s.track, BytesOf("no zero byte anywhere in here")); }, false,
                    "holds no JAM list"},
        RefusalCase{"shorter than five bytes", [](const Scene& s) { WriteBytes(s.track, BytesOf("ab")); }, false,
                    "holds no JAM list"},
        RefusalCase{"empty", [](const Scene& s) { WriteBytes(s.track, {}); }, false, "holds no JAM list"}),
    CaseName<RefusalCase>);

} // namespace
