// File -> "Export Season Calendar..." in the window: asks for the page's file through the file
// chooser, writes the calendar of the season the window shows and says which file it wrote; a
// cancelled choice writes nothing.
#include "season/Calendar.h"
#include "GuiHarness.h"

#include "io/ByteFile.h"
#include "season/Fingerprint.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// The bytes are kept as they are, with no decoding, so the searches below also check the page's
// encoding.
std::string Read(const std::filesystem::path& file) {
    const io::Bytes bytes = io::ReadWholeFile(file);
    return {bytes.begin(), bytes.end()};
}

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" is
// found twice in "aaaa". `part` must not be empty, because an empty match never moves `at` forward
// and the loop would not end.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

} // namespace

// QtTest runs each private slot as a test of its own. Each one makes a new MainWindowFixture, so
// none relies on edits or queued answers of another.
class CalendarExportTest : public QObject {
    Q_OBJECT

private slots:
    void theFileMenuOffersItByKeyboard() {
        MainWindowFixture f;
        auto* file = f.Find<QMenu>(QStringLiteral("File1"));
        auto* item = f.Find<QAction>(QStringLiteral("ExportCalendar1"));
        QVERIFY(file->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("Export Season &Calendar..."));
        QVERIFY(!item->statusTip().isEmpty());
        // Its mnemonic is its own within the File menu.
        for (QAction* other : file->actions()) {
            if (other != item && !other->isSeparator()) {
                // Qt matches mnemonics without regard to case, so "&c" in another item would clash
                // as well.
                QVERIFY2(!other->text().contains(QStringLiteral("&C"), Qt::CaseInsensitive), qPrintable(other->text()));
            }
        }
    }

    void writesTheWindowsSeasonWhereThePlayerChose() {
        MainWindowFixture f;
        // The window opens on the game's season; a name of the player's, in game text.
        f.Find<QLineEdit>(QStringLiteral("EditName"))->setText(QStringLiteral("\u00C9t\u00E9 <League>"));
        f.Find<QLineEdit>(QStringLiteral("EditCreator"))->setText(QStringLiteral("Race & Control"));
        // Emptied just before the export, because the log is compared whole afterwards and an
        // earlier message would fail it.
        f.Messages().log.clear();
        // Chosen without an extension: the page is expected at summer.html, so the default
        // extension has to be added on the way.
        const std::filesystem::path chosen = f.Scratch() / "summer";
        // The answer has to be queued before the trigger, which asks the chooser before it
        // returns.
        f.Chooser().answers = {chosen.string()};
        f.Find<QAction>(QStringLiteral("ExportCalendar1"))->trigger();

        QCOMPARE(f.Chooser().requests.size(), std::size_t{1});
        const model::TFileDialogRequest& request = f.Chooser().requests[0];
        QCOMPARE(request.Title, std::string("Export Season Calendar"));
        QCOMPARE(request.DefaultExt, std::string(".html"));
        QVERIFY(request.Filter.find("*.html") != std::string::npos);
        // The suggested name is in game text, one byte for each accented letter (C9, E9), and "<"
        // and ">" have become "_" for the file name.
        QVERIFY2(request.InitialName == std::string("\xC9t\xE9 _League_ calendar.html"), request.InitialName.c_str());

        const std::filesystem::path page = f.Scratch() / "summer.html";
        QCOMPARE(f.Messages().Texts(),
                 std::vector<std::string>{"Season calendar written: " + page.string() + " (16 slots, each with its map)"});
        const std::string html = Read(page);
        QCOMPARE(Count(html, "<svg"), std::size_t{16});
        // The same name in the page is UTF-8, two bytes for each accented letter (C3 89, C3 A9),
        // with its angle brackets escaped.
        QVERIFY(html.find("<h1>\xC3\x89t\xC3\xA9 &lt;League&gt;</h1>") != std::string::npos);
        QVERIFY(html.find("by Race &amp; Control") != std::string::npos);
        QVERIFY(html.find("<h2>Interlagos</h2>") != std::string::npos);
        // The window's season is the game's: the page carries the game's fingerprint.
        const std::string full = season::Fingerprint(season::ReadInstalledSeason(f.State().GameDir())).Full;
        // The expected value is computed from the installed game, so the name and creator typed
        // above must not change the fingerprint.
        QVERIFY(html.find(full) != std::string::npos);
        // The page must stand alone. Even an SVG namespace attribute would fail this, as its value
        // contains "http".
        QVERIFY(html.find("http") == std::string::npos && html.find("<script") == std::string::npos);
    }

    void aSlotWithoutAMapIsReportedByNumber() {
        MainWindowFixture f;
        const std::filesystem::path junk = f.Scratch() / "junk.dat";
        // 5000 equal bytes: the file exists and can be read, but gives no map.
        fixtures::WriteBytes(junk, io::Bytes(5000, 0x41));
        f.Find<QLineEdit>(QStringLiteral("FileEdit5"))->setText(QString::fromStdString(junk.string()));
        f.Messages().log.clear();
        const std::filesystem::path page = f.Scratch() / "league.html";
        f.Chooser().answers = {page.string()};
        f.Find<QAction>(QStringLiteral("ExportCalendar1"))->trigger();
        QCOMPARE(f.Messages().Errors(), std::vector<std::string>{});
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        const std::string& said = f.Messages().log[0].text;
        // Comparing with 0 asks that the message start with this text; the fingerprint's sentence
        // may follow in the same message.
        QVERIFY2(said.find("Season calendar written: " + page.string() + " (16 slots, 1 without a map: slot 5)") == 0,
                 said.c_str());
        // Export All would refuse that track, so the season has no fingerprint, and the report says why.
        QVERIFY2(said.find("The page has no season fingerprint: ") != std::string::npos, said.c_str());
        const std::string html = Read(page);
        QCOMPARE(Count(html, "<svg"), std::size_t{15});
        // The reason takes the missing map's place and names the file without its folder.
        QVERIFY(html.find("<p class=\"nomap\">No map: junk.dat: ") != std::string::npos);
    }

    void cancellingWritesNothingAndLeavesTheSeasonAsItWas() {
        MainWindowFixture f;
        const bool modified = f.Window().isWindowModified();
        f.Messages().log.clear();
        f.Chooser().answers = {std::nullopt};
        f.Find<QAction>(QStringLiteral("ExportCalendar1"))->trigger();
        // Shows that the command did reach the chooser; otherwise the checks below would pass even
        // if the action did nothing.
        QCOMPARE(f.Chooser().requests.size(), std::size_t{1});
        QVERIFY(f.Messages().log.empty());
        // Nothing at all may be left in the folder, not even a partly written or temporary file.
        QVERIFY(std::filesystem::is_empty(f.Scratch().Path()));
        QCOMPARE(f.Window().isWindowModified(), modified);
    }
};

CIRCUITEER_GUI_TEST_MAIN(CalendarExportTest)
#include "CalendarExportTest.moc"
