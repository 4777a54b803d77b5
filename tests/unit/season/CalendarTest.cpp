// The season calendar: one page holding every race's round, names, laps, lengths, distance,
// author and map, the season's header and fingerprint, game text escaped and turned into
// UTF-8, a line saying why for a track that gives no map, and nothing the page would load from
// elsewhere.
#include "season/Calendar.h"

#include "app/AppState.h"
#include "app/MainOperations.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "season/Fingerprint.h"
#include "trackfile/InfoBlock.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;
using circuiteer::fixtures::TempDir;

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

// The page's part about one slot: from its <article> to the next.
std::string RaceOf(const std::string& html, int slot) {
    const std::string start = "<article class=\"race\" id=\"round-" + std::to_string(slot) + "\">";
    const std::size_t from = html.find(start);
    if (from == std::string::npos) {
        return {};
    }
    return html.substr(from, html.find("</article>", from) - from);
}

constexpr const char* kFingerprint =
    "GP2FP2 ABCD-EFGH-JKLM s1=AAAA s2=AAAA s3=AAAA s4=AAAA s5=AAAA s6=AAAA s7=AAAA s8=AAAA s9=AAAA "
    "s10=AAAA s11=AAAA s12=AAAA s13=AAAA s14=AAAA s15=AAAA s16=AAAA names=AAAA laps=AAAA lengths=AAAA "
    "tyrewear=AAAA trackfiles=AAAA settings=AAAA";

// A season of the game's sixteen slots, each naming a track file of a folder of its own, the
// made-up game's track of its slot; some slots changed to show what the page does with them.
class CalendarPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::ResetSlots(set, true);
        set.Name.Assign("Saison d'\xE9t\xE9 <1996>");
        set.Creator.Assign("Ana & Ferr\xE9");
        set.Description.Assign("\"Sunday\" evenings");
        for (int n = 1; n <= model::kSlotCount; ++n) {
            const std::filesystem::path file = tracks / ("track" + std::to_string(n) + ".dat");
            fixtures::WriteBytes(file, sandbox::BuildTrackFile(n));
            set.Slot(n).TrackFile.Assign(file.string());
        }
        // Slot 2: a track editor's file whose info block names its author in game text.
        io::Bytes custom = sandbox::BuildTrackFile(2);
        trackfile::TGp2Info info;
        info.Name = "S\xE3o Paulo";
        info.Author = "Jos\xE9 <Fast> & \"Co\"\r\nRacing";
        ASSERT_TRUE(trackfile::PlanTrackInfo(custom, info).empty());
        fixtures::WriteBytes(tracks / "track2.dat", custom);
        set.Slot(2).SetCircuit("S\xE3o Paulo <GP>");
        set.Slot(2).SetCountry("Br\xE9sil & co");
        // Slot 3: no track file at all; slot 4: a file that is no track file.
        std::filesystem::remove(tracks / "track3.dat");
        fixtures::WriteBytes(tracks / "track4.dat", io::Bytes(5000, 0x41));
        page = season::CalendarPage(set, season::CalendarTracks("", {}, set), kFingerprint);
    }

    TempDir tracks;
    model::TrackSet set;
    season::TCalendarPage page;
};

TEST_F(CalendarPageTest, holdsEveryRaceWithItsNumbersNamesAndAuthor) {
    const std::string& html = page.Html;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const std::string race = RaceOf(html, n);
        ASSERT_FALSE(race.empty()) << "slot " << n;
        EXPECT_NE(race.find("Round " + std::to_string(n) + "<"), std::string::npos) << race;
        EXPECT_NE(race.find("<dt>Laps</dt><dd class=\"num\">" + std::to_string(set.Slot(n).Laps) + "<"),
                  std::string::npos)
            << race;
    }
    // Worked out by hand from the game's table: laps, lap length, laps x lap length.
    struct Case {
        int slot;
        const char* circuit;
        const char* country;
        const char* lap;
        const char* distance;
        const char* author;
    };
    const Case cases[] = {
        {1, "Interlagos", "Brazil", "4.326 km", "307.146 km", "Microprose"},
        {2, "S\xC3\xA3o Paulo &lt;GP&gt;", "Br\xC3\xA9sil &amp; co", "3.724 km", "309.092 km",
         "Jos\xC3\xA9 &lt;Fast&gt; &amp; &quot;Co&quot; Racing"},
        {9, "Hockenheim", "Germany", "6.803 km", "306.135 km", "Microprose"},
        {16, "Adelaide", "Australia", "3.781 km", "306.261 km", "Microprose"},
    };
    for (const Case& c : cases) {
        const std::string race = RaceOf(html, c.slot);
        EXPECT_NE(race.find(std::string("<h2>") + c.circuit + "</h2>"), std::string::npos) << race;
        EXPECT_NE(race.find(std::string(">") + c.country + "</p>"), std::string::npos) << race;
        EXPECT_NE(race.find(std::string("Lap length</dt><dd class=\"num\">") + c.lap + "<"), std::string::npos) << race;
        EXPECT_NE(race.find(std::string("Race distance</dt><dd class=\"num\">") + c.distance + "<"), std::string::npos)
            << race;
        EXPECT_NE(race.find(std::string("Track author</dt><dd>") + c.author + "<"), std::string::npos) << race;
    }
}

TEST_F(CalendarPageTest, headerCarriesTheSeasonAndItsFingerprint) {
    const std::string& html = page.Html;
    EXPECT_NE(html.find("<h1>Saison d&#39;\xC3\xA9t\xC3\xA9 &lt;1996&gt;</h1>"), std::string::npos);
    EXPECT_NE(html.find("<title>Saison d&#39;\xC3\xA9t\xC3\xA9 &lt;1996&gt;"), std::string::npos);
    EXPECT_NE(html.find("by Ana &amp; Ferr\xC3\xA9<"), std::string::npos);
    EXPECT_NE(html.find(">&quot;Sunday&quot; evenings<"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"code\">ABCD-EFGH-JKLM</span>"), std::string::npos);
    EXPECT_NE(html.find(kFingerprint), std::string::npos) << "the whole line, to paste after --compare";

    const season::TCalendarPage without =
        season::CalendarPage(set, season::CalendarTracks("", {}, set), "", "Export All would be refused.");
    EXPECT_NE(without.Html.find("Season fingerprint: none. Export All would be refused."), std::string::npos);
}

TEST_F(CalendarPageTest, aTrackWithoutAMapGivesItsReasonNeverAPicture) {
    ASSERT_EQ(page.NoMap.size(), 2u);
    EXPECT_EQ(page.NoMap[0].Slot, 3);
    EXPECT_EQ(page.NoMap[1].Slot, 4);
    for (const season::TCalendarGap& gap : page.NoMap) {
        const std::string name = "track" + std::to_string(gap.Slot) + ".dat";
        EXPECT_NE(gap.Reason.find(name), std::string::npos) << gap.Reason;
        const std::string race = RaceOf(page.Html, gap.Slot);
        EXPECT_EQ(race.find("<svg"), std::string::npos) << race;
        EXPECT_NE(race.find("<p class=\"nomap\">No map: "), std::string::npos) << race;
        EXPECT_NE(race.find(name), std::string::npos) << race;
        EXPECT_NE(race.find("Track author</dt><dd>not given<"), std::string::npos) << race;
    }
    // Every other slot has its map, drawn: a closed track path inside an inline <svg>.
    for (int n = 1; n <= model::kSlotCount; ++n) {
        if (n == 3 || n == 4) {
            continue;
        }
        const std::string race = RaceOf(page.Html, n);
        EXPECT_EQ(Count(race, "<svg"), 1u) << "slot " << n;
        EXPECT_NE(race.find("<path d=\"M"), std::string::npos) << "slot " << n;
    }
    EXPECT_EQ(Count(page.Html, "<svg"), 14u);
    // Published pages name a track file by its name, not by the organiser's folders.
    EXPECT_EQ(page.Html.find(tracks.Path().string()), std::string::npos);
}

TEST_F(CalendarPageTest, isOnePageByItselfInUtf8) {
    const std::string& html = page.Html;
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
    EXPECT_NE(html.find("@media print"), std::string::npos);
    EXPECT_NE(html.find("break-inside:avoid"), std::string::npos);
    EXPECT_TRUE(IsUtf8(html)) << "game text is turned into UTF-8";
    for (const char* outside : {"http", "src=", "href=", "<script", "url(", "@import", "xmlns", "<link", "<img"}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    // Game text never reaches the page unescaped.
    EXPECT_EQ(html.find("<1996>"), std::string::npos);
    EXPECT_EQ(html.find("<Fast>"), std::string::npos);
    EXPECT_EQ(html.find("\"Co\""), std::string::npos);
}

// On a game: a slot naming no track file shows the game's own, the fingerprint is the season's.
TEST(SeasonCalendarTest, theInstalledSeasonOfAGameWithItsFingerprint) {
    const SandboxGame game;
    app::AppState state;
    state.Config.GameDir = game.GameDir();
    RecordingMessages quiet;
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::NewTrackSet(state); // no slot names a track file: the game keeps its own

    const season::TCalendarTracks tracks = season::CalendarTracks(state.GameDir(), state.Gp2TrackFiles, state.Set);
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const season::TCalendarTrack& track = tracks.at(static_cast<std::size_t>(n - 1));
        EXPECT_TRUE(std::filesystem::is_regular_file(track.File)) << "slot " << n << ": " << track.Problem;
    }
    const season::TCalendarPage page = season::SeasonCalendar(state.GameDir(), state.Gp2TrackFiles, state.Set,
                                                              state.GameSettings, season::CalendarOf::InstalledSeason);
    EXPECT_TRUE(page.NoMap.empty()) << page.NoMap.front().Reason;
    EXPECT_EQ(Count(page.Html, "<svg"), 16u);
    const std::string full = season::Fingerprint(season::ReadInstalledSeason(state.GameDir())).Full;
    EXPECT_NE(page.Html.find(full), std::string::npos);

    // A TrackSet whose Export All would be refused (a track file that is not there) still gets
    // its page: no fingerprint, saying why, and that slot without its map.
    state.Set.Slot(5).TrackFile.Assign("circuits\\gone.dat");
    state.Set.Slot(6).TrackFile.Assign("..\\outside.dat");
    const season::TCalendarPage refused = season::SeasonCalendar(
        state.GameDir(), state.Gp2TrackFiles, state.Set, state.GameSettings, season::CalendarOf::TrackSet);
    EXPECT_NE(refused.Html.find("Season fingerprint: none. Export All of this TrackSet would be refused; the season "
                                "check says why."),
              std::string::npos);
    // Each refusal is the organiser's to read, in the report, not the players' on the page.
    EXPECT_NE(refused.FingerprintProblem.find("Slot 5: "), std::string::npos) << refused.FingerprintProblem;
    EXPECT_EQ(refused.Html.find("Slot 5: "), std::string::npos);
    EXPECT_NE(season::CalendarReport("league.html", refused)
                  .find("\n\rThe page has no season fingerprint: Export All of this TrackSet would be refused:"),
              std::string::npos);
    ASSERT_EQ(refused.NoMap.size(), 2u);
    EXPECT_EQ(refused.NoMap[0].Slot, 5);
    EXPECT_NE(refused.NoMap[0].Reason.find("gone.dat"), std::string::npos) << refused.NoMap[0].Reason;
    EXPECT_EQ(refused.NoMap[1].Slot, 6);
    EXPECT_NE(refused.NoMap[1].Reason.find("outside.dat"), std::string::npos) << refused.NoMap[1].Reason;
}

TEST(SeasonCalendarTest, thePageFileIsWrittenWholeWhereThePlayerNamedIt) {
    const TempDir dir;
    EXPECT_EQ(season::CalendarFileName((dir / "league").string()), dir / "league.html");
    EXPECT_EQ(season::CalendarFileName((dir / "league.htm").string()), dir / "league.htm");

    season::TCalendarPage page;
    page.Html = "<!DOCTYPE html>\n<p>new</p>\n";
    fixtures::WriteBytes(dir / "league.html", io::Bytes(100000, 'x'));
    season::WriteCalendarFile("", dir / "league.html", page);
    const io::Bytes written = io::ReadWholeFile(dir / "league.html");
    EXPECT_EQ(std::string(written.begin(), written.end()), page.Html);
    // Replaced in one rename: nothing of the old file, nor a temporary file, is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    page.NoMap = {{3, "a.dat: x"}, {9, "b.dat: y"}};
    EXPECT_EQ(season::CalendarReport(dir / "league.html", page),
              "Season calendar written: " + (dir / "league.html").string() +
                  " (16 slots, 2 without a map: slots 3, 9)");
}

} // namespace
