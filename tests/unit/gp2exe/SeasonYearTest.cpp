// The season year in GP2.EXE: Import takes the four bytes at YearOffset as they are; Export
// writes only a valid four-digit year, only over four ASCII digits, and only through the
// game's one way of writing (lock, checks, one transaction, backup of the untouched file).
#include "app/YearOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "gp2exe/SeasonYear.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::GameCopy;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {

// Runs the season year import and export against copies of a sandbox game, then checks the value
// returned, the messages recorded and the bytes left on disk. A case copies the shared sandbox,
// alters GP2.EXE where needed by poking bytes, resizing or removing it, and calls the operation.
// The import by build is the exception and makes one sandbox per executable size. The last two
// tests leave the game folder out and call the year rule and the planning step directly.
constexpr std::int64_t kYearOffset = 5661879; // the sandbox's default build

// One sandbox for the whole file; each case works on a copy of it.
const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}

// A string_view carries its own length, so zero bytes inside it survive the copy; a std::string
// made from a plain char pointer would stop at the first zero.
std::string Text(std::string_view bytes) { return std::string(bytes); }

io::Bytes Exe(const GameCopy& game) { return io::ReadWholeFile(game / "GP2.EXE"); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(SeasonYear, ImportReadsTheYearAtTheOffsetOfTheBuildTheFileIs) {
    for (const gp2exe::TGp2Build& build : gp2exe::KnownBuilds) {
        sandbox::TSandboxOptions options;
        options.ExeSize = build.Size;
        // The size decides the build, so each round needs a sandbox of its own instead of a copy
        // of the shared one, whose executable has one fixed size.
        SandboxGame game(options);
        RecordingMessages messages;
        EXPECT_EQ(app::ImportSeasonYear(game.GameDir(), messages), "1994") << build.Size;
        // The second year goes to this build's own offset: an import that looked anywhere else
        // would not come back with 2007.
        fixtures::Poke(game / "GP2.EXE", build.Offsets.YearOffset, fixtures::BytesOf("2007"));
        EXPECT_EQ(app::ImportSeasonYear(game.GameDir(), messages), "2007") << build.Size;
        EXPECT_TRUE(messages.log.empty()) << build.Size;
    }
}

TEST(SeasonYear, ImportTakesEachByteAsOneCharacterDigitOrNot) {
    // The first literal is split after its zero because "\04" would be read as one octal escape,
    // and its length is passed because the zero would otherwise end it. The four bytes are 31 39
    // 00 34.
    for (const std::string& held : {Text({"19\0" "4", 4}), Text("AB C"), Text("\xE9\x01\x7F\xFF"), Text("0000")}) {
        GameCopy game(Template().Path());
        fixtures::Poke(game / "GP2.EXE", kYearOffset, fixtures::BytesOf(held));
        RecordingMessages messages;
        const std::optional<std::string> year = app::ImportSeasonYear(game.GameDir(), messages);
        ASSERT_TRUE(year.has_value()) << gp2exe::ShownBytes(held);
        EXPECT_EQ(*year, held);
        EXPECT_TRUE(messages.log.empty());
    }
}

TEST(SeasonYear, ImportRefusesWhatItCannotReadAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<std::string(const GameCopy&)> prepare; // gives the GameDir to use
        std::string message;                                  // the start of the one error
    };
    const std::vector<Case> cases = {
        {"missing GP2.EXE", [](const GameCopy& g) { std::filesystem::remove(g / "GP2.EXE"); return g.GameDir(); },
         "GP2.EXE not found!"},
        {"no game directory", [](const GameCopy&) { return std::string(); }, "GP2.EXE not found!"},
        {"one byte longer than a known build",
         [](const GameCopy& g) { std::filesystem::resize_file(g / "GP2.EXE", 5707882); return g.GameDir(); },
         "GP2.EXE (5707882 bytes) is not a version Circuiteer knows: its size matches no known build, "
         "so the place of its season year is unknown."},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        const std::string gameDir = c.prepare(game);
        RecordingMessages messages;
        EXPECT_FALSE(app::ImportSeasonYear(gameDir, messages).has_value()) << c.name;
        ASSERT_EQ(messages.log.size(), 1u) << c.name;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        // rfind with start position 0 can match only at the very beginning, so this is a
        // starts-with test and whatever follows the given start is free.
        EXPECT_EQ(messages.log[0].text.rfind(c.message, 0), 0u) << c.name << ": " << messages.log[0].text;
    }
}

TEST(SeasonYear, ExportWritesTheFourDigitsAndNothingElseBackingUpTheFirstChange) {
    GameCopy game(Template().Path());
    // Taken before the first export, since it serves both as the base of the expected file and as
    // the content the backup must hold.
    const io::Bytes original = Exe(game);
    RecordingMessages messages;
    ASSERT_TRUE(app::ExportSeasonYear(game.GameDir(), "1995", messages));
    ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Data exported successfully"});
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Information);

    io::Bytes expected = original;
    // Copies the four digits without the literal's closing zero, over offsets 5661879 to 5661882;
    // a fifth byte would alter the one after the year.
    std::copy_n("1995", 4, expected.begin() + kYearOffset);
    EXPECT_TRUE(Exe(game) == expected); // every other byte as it was
    EXPECT_TRUE(io::ReadWholeFile(game / io::kBackupFolderName / "GP2.EXE") == original);

    // A second change keeps the untouched backup.
    ASSERT_TRUE(app::ExportSeasonYear(game.GameDir(), "2100", messages));
    EXPECT_EQ(app::ImportSeasonYear(game.GameDir(), messages), "2100");
    EXPECT_TRUE(io::ReadWholeFile(game / io::kBackupFolderName / "GP2.EXE") == original);
}

TEST(SeasonYear, ExportRefusesWithEveryReasonAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const GameCopy&)> damage;
        std::string year;
        // More than one entry means the export must gather the problems of the file and of the
        // year into a single error rather than stop at the first.
        std::vector<std::string> problems; // each found in the one error
    };
    const auto none = [](const GameCopy&) {};
    const auto poke = [](std::string bytes) {
        // The bytes are captured by value because the returned lambda runs after poke's parameter
        // is gone.
        return [bytes](const GameCopy& g) { fixtures::Poke(g / "GP2.EXE", kYearOffset, fixtures::BytesOf(bytes)); };
    };
    // The stored bytes are reported in hex: 31 39 is "19", 00 the zero byte and 34 the "4".
    const std::string notDigits =
        "GP2.EXE holds no season year at offset 5661879: the four bytes there (31 39 00 34) are not ASCII digits";
    const std::string range = "give four digits from 1900 to 2100.";
    const std::vector<Case> cases = {
        {"empty year", none, "", {"There is no year to write into GP2.EXE"}},
        {"three digits", none, "199", {"\"199\" is not a season year GP2.EXE can take: " + range}},
        {"five digits", none, "19951", {"\"19951\" is not a season year"}},
        {"a letter", none, "19x5", {"\"19x5\" is not a season year"}},
        {"a blank", none, " 995", {"\" 995\" is not a season year"}},
        {"a zero byte", none, Text({"19\0" "5", 4}), {"\"19<00>5\" is not a season year"}},
        {"before 1900", none, "1899", {"\"1899\" is not a season year"}},
        {"after 2100", none, "2101", {"\"2101\" is not a season year"}},
        {"no digits at YearOffset", poke(Text({"19\0" "4", 4})), "1995", {notDigits}},
        {"no digits at YearOffset, their text exported back", poke(Text({"19\0" "4", 4})), Text({"19\0" "4", 4}),
         {notDigits, "\"19<00>4\" is not a season year"}},
        {"one byte longer than a known build",
         [](const GameCopy& g) { std::filesystem::resize_file(g / "GP2.EXE", 5707882); }, "1995",
         {"GP2.EXE (5707882 bytes) is not a version Circuiteer knows: its size matches no known build"}},
        {"missing GP2.EXE", [](const GameCopy& g) { std::filesystem::remove(g / "GP2.EXE"); }, "1995",
         {"GP2.EXE not found!"}},
        {"missing GP2.EXE and no year", [](const GameCopy& g) { std::filesystem::remove(g / "GP2.EXE"); }, "",
         {"GP2.EXE not found!", "There is no year to write"}},
        {"read-only GP2.EXE", [](const GameCopy& g) { io::SetReadOnly(g / "GP2.EXE"); }, "1995",
         {"File access denied: ", "/GP2.EXE (the file is read-only)"}},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        c.damage(game);
        // Taken after the damage, so the comparison below sees only what the export itself did;
        // taken earlier, the poked, resized or removed executable would count as a difference.
        const auto before = fixtures::Snapshot(game.Path());
        RecordingMessages messages;
        EXPECT_FALSE(app::ExportSeasonYear(game.GameDir(), c.year, messages)) << c.name;
        ASSERT_EQ(messages.log.size(), 1u) << c.name;
        EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Error) << c.name;
        const std::string& text = messages.log[0].text;
        for (const std::string& problem : c.problems) {
            EXPECT_TRUE(Contains(text, problem)) << c.name << ": " << text;
        }
        EXPECT_TRUE(Contains(text, "Nothing was written.")) << c.name;
        EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before) << c.name; // no backup folder either
    }
}

TEST(SeasonYear, AYearIsFourDigitsFrom1900To2100) {
    for (const char* valid : {"1900", "1994", "2000", "2100"}) {
        EXPECT_FALSE(gp2exe::SeasonYearProblem(valid).has_value()) << valid;
    }
    // Beside years out of range and wrong lengths, these are spellings a general number parser
    // might accept: "1e03" has four characters but a letter among them, and "0x7D0" is 2000 in
    // hexadecimal yet five characters long.
    for (const char* invalid : {"", "1899", "2101", "0000", "9999", "199", "19945", "-994", "+994", "1e03", "0x7D0"}) {
        EXPECT_TRUE(gp2exe::SeasonYearProblem(invalid).has_value()) << invalid;
    }
}

TEST(SeasonYear, PlanningLeavesContentThatEndsBeforeTheYearAsItWas) {
    gp2exe::TGp2Offsets offsets;
    offsets.YearOffset = 10;
    // Ten dots and three digits make 13 bytes. A year at offset 10 takes bytes 10 to 13 and so
    // needs 14, which leaves the content one byte short.
    io::Bytes content = fixtures::BytesOf("..........199");
    const io::Bytes before = content;
    const std::vector<std::string> problems = gp2exe::PlanSeasonYear(content, offsets, "1995");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(Contains(problems[0], "ends before its season year at offset 10")) << problems[0];
    EXPECT_TRUE(content == before);
}
