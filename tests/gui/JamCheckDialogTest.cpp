// The JAM check as a player meets it: a slot's "JAM check" button shows, in the "JAM - Check"
// window, whether each JAM its track file names is in the game folder; what stops the check
// is said in an error box; the window reads fully at any scale and is worked by the keyboard.
#include "GuiHarness.h"

#include "io/ByteFile.h"
#include "io/GamePath.h"
#include "sandbox/Sandbox.h"
#include "ui/FormJamCheck.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// Written as the game writes it, with backslashes and relative to the game folder; ResolveGamePath
// turns such names into real paths where a test touches the file.
const std::string kSlot1File = "circuits\\f1ct01.dat";

void SetTrackFile(MainWindowFixture& f, int slot, const std::string& name) {
    // Sets the name in the state directly instead of typing it into the slot's edit, so these
    // tests do not depend on how the edit handles its text.
    f.State().Set.Slot(slot).TrackFile.Assign(name);
}

// Presses slot n's "JAM check" button as the player does; returns the window.
ui::TFormJamCheck& Press(MainWindowFixture& f, int slot) {
    // click() runs the whole check before it returns, so the lines can be read at once. The form
    // comes back even when the check was stopped and the window stayed hidden; callers test
    // isVisible() for that.
    f.Find<QPushButton>(QStringLiteral("ButtonJamCheck%1").arg(slot))->click();
    return *f.Window().JamCheckForm();
}

QStringList Lines(ui::TFormJamCheck& form) {
    // Empty parts are kept, so the blank line of the report counts and the indexes used by the
    // tests hold.
    return form.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split(QLatin1Char('\n'));
}

// Builds the slot's track file again only for its layout and drops the bytes. The expected names
// thus come from the sandbox's builder and not from the check under test.
std::vector<std::string> SlotJams(int slot) {
    sandbox::TTrackFileLayout layout;
    sandbox::BuildTrackFile(slot, &layout);
    return layout.JamFiles;
}

// A track file naming `names`: zero padding, a 32-bit value, the count, the names, check bytes.
io::Bytes TrackFileNaming(const std::vector<std::string>& names) {
    // The filler has no zero byte, so the 12 zeros after it are the first zeros in the file.
    io::Bytes f(4200, 0xEF);
    f.insert(f.end(), 12, 0);
    // Numbers are stored low byte first: the value is 0x1221, and 60 names give the count bytes
    // 0x3C and 0. The high byte of the count is fixed at 0, so at most 255 names can be given.
    const io::Bytes value = {0x21, 0x12, 0, 0, static_cast<std::uint8_t>(names.size()), 0};
    f.insert(f.end(), value.begin(), value.end());
    for (const std::string& name : names) {
        // Each name ends with a zero byte, so "a.jam" takes six bytes.
        f.insert(f.end(), name.begin(), name.end());
        f.push_back(0);
    }
    const io::Bytes check = {0x12, 0x34, 0x56, 0x78};
    f.insert(f.end(), check.begin(), check.end());
    return f;
}

// Focus and key tests need the active window. A failed QVERIFY returns only from this helper: the
// test is marked as failed, but its remaining lines still run.
void WaitActive(QWidget& w) { QVERIFY(QTest::qWaitForWindowActive(&w)); }

std::vector<std::string> Errors(MainWindowFixture& f) { return f.Messages().Errors(); }

} // namespace

// The tests share one picture of the report: four head lines (result, blank, folder, a single
// space), then one line for each JAM in the track file's order. JAM n therefore stands at index 3
// + n, and the report has 4 + count lines.
class JamCheckDialogTest : public QObject {
    Q_OBJECT

private slots:
    void foundAndMissingJamsShowInOrder() {
        MainWindowFixture f;
        SetTrackFile(f, 1, kSlot1File);
        const std::vector<std::string> jams = SlotJams(1);
        // Takes away the second JAM, so that a found one stands on both sides of the missing one
        // and a check that stops at the first gap would be noticed.
        std::filesystem::remove(io::ResolveGamePath(f.Game().GameDir(), jams[1]));
        ui::TFormJamCheck& form = Press(f, 1);
        QVERIFY(form.isVisible());
        QVERIFY(!form.isModal()); // the test goes on: the window never blocks
        QCOMPARE(form.windowTitle(), QString("JAM - Check"));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QString dir = QString::fromStdString(f.Game().GameDir());
        const QStringList expected = {"JAM Check failed!",
                                      "",
                                      "Looking for the JAMs in " + dir + " ...",
                                      " ",
                                      QString::fromStdString("1 - " + jams[0] + " OK"),
                                      QString::fromStdString("!! 2 - " + jams[1] + " NOT FOUND!"),
                                      QString::fromStdString("3 - " + jams[2] + " OK"),
                                      QString::fromStdString("4 - " + jams[3] + " OK")};
        QCOMPARE(Lines(form), expected);
        QVERIFY(f.Messages().log.empty());

        // Each press starts afresh: the file back, the lines replaced.
        fixtures::WriteBytes(io::ResolveGamePath(f.Game().GameDir(), jams[1]), sandbox::BuildJamFile(jams[1]));
        Press(f, 1);
        // The same line count shows that the second report replaced the first; appended, it would
        // be twice as long.
        QCOMPARE(Lines(form).size(), expected.size());
        QCOMPARE(Lines(form).first(), QString("JAM Check passed"));
        QCOMPARE(Lines(form)[5], QString::fromStdString("2 - " + jams[1] + " OK"));
        form.hide();
    }

    void aCompleteTrackFileNameIsTakenAsItIsAndItsJamsLookedForInTheGame() {
        MainWindowFixture f;
        const std::filesystem::path copy = f.Scratch() / "elsewhere.dat";
        // The copy lies outside the game folder while its JAMs exist only inside it, so a pass
        // means that the file was read from its full path and the JAMs were still looked for in
        // the game.
        std::filesystem::copy_file(io::ResolveGamePath(f.Game().GameDir(), "circuits\\f1ct16.dat"), copy);
        SetTrackFile(f, 16, copy.string());
        ui::TFormJamCheck& form = Press(f, 16);
        QVERIFY(form.isVisible());
        QCOMPARE(Lines(form).first(), QString("JAM Check passed"));
        QCOMPARE(Lines(form).size(), static_cast<qsizetype>(4 + SlotJams(16).size()));
        form.hide();
    }

    void whatStopsTheCheckIsSaidAndNoWindowShows_data() {
        QTest::addColumn<QString>("trackFile");
        QTest::addColumn<bool>("emptyGameDir");
        QTest::addColumn<QString>("says");
        QTest::addRow("missing track file") << "circuits\\nothere.dat" << false << "Track file not found: ";
        QTest::addRow("empty GameDir") << "circuits\\f1ct01.dat" << true << "No game directory is set";
        QTest::addRow("no track file named") << "" << false << "names no track file";
        QTest::addRow("no list in the file") << "GP2.EXE" << false << "holds no JAM list";
        QTest::addRow("a file larger than the game loads")
            << "circuits\\huge.dat" << false << "huge.dat is too large for a track file";
    }

    void whatStopsTheCheckIsSaidAndNoWindowShows() {
        QFETCH(QString, trackFile);
        QFETCH(bool, emptyGameDir);
        QFETCH(QString, says);
        MainWindowFixture f;
        SetTrackFile(f, 3, trackFile.toStdString());
        if (emptyGameDir) {
            // Cleared only after the window was built with a valid folder, so the check has to
            // read the state at the moment of the press.
            f.State().Config.GameDir.clear();
        }
        if (trackFile == "GP2.EXE") {
            // Replaces the program file by a text without zero bytes, so the file exists and can
            // be read but has nowhere a list could start.
            fixtures::WriteBytes(f.Game() / "GP2.EXE", fixtures::BytesOf("no zero bytes in this file at all"));
        }
        if (trackFile.endsWith("huge.dat")) {
            // Sparse, ending in zero bytes, which would read as an empty list that passes.
            fixtures::WriteBytes(f.Game() / "circuits" / "huge.dat", TrackFileNaming({}));
            // The cast comes before the shift, as 4 << 30 does not fit a 32-bit int. The size is
            // exactly 2^32 bytes, which cut to 32 bits would read as 0.
            std::filesystem::resize_file(f.Game() / "circuits" / "huge.dat", std::uintmax_t{4} << 30);
        }
        ui::TFormJamCheck& form = Press(f, 3);
        QVERIFY(!form.isVisible());
        const std::vector<std::string> errors = Errors(f);
        // Exactly one error is allowed, so a check that went on after the first obstacle and
        // complained again would fail.
        QCOMPARE(errors.size(), std::size_t{1});
        QVERIFY2(errors[0].find(says.toStdString()) != std::string::npos, errors[0].c_str());
    }

    void theKeyboardReachesEverythingAndCloses() {
        MainWindowFixture f;
        SetTrackFile(f, 1, kSlot1File);
        ui::TFormJamCheck& form = Press(f, 1);
        WaitActive(form);
        auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
        auto* close = form.findChild<QPushButton*>("Button1");
        QCOMPARE(QApplication::focusWidget(), close);
        // Sent to the window and not to a widget, so the key goes to whatever has the focus, as a
        // real key would.
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), memo);
        // The text box must let go of the focus: a plain text edit can take Tab as input, which
        // would trap a keyboard user there.
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
        QVERIFY(!form.isVisible());

        // The form, memo and button pointers from the first round are used again, so closing must
        // hide the window and not delete it.
        Press(f, 1);
        WaitActive(form);
        QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        QVERIFY(!form.isVisible());

        Press(f, 1);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    void aLongListScrollsAndTheWindowResizes() {
        MainWindowFixture f;
        std::vector<std::string> names;
        for (int n = 1; n <= 60; ++n) {
            names.push_back("gamejams\\many" + std::to_string(n) + ".jam");
        }
        fixtures::WriteBytes(f.Game() / "circuits" / "many.dat", TrackFileNaming(names));
        SetTrackFile(f, 2, "circuits\\many.dat");
        ui::TFormJamCheck& form = Press(f, 2);
        // 60 names and four head lines. None of these JAMs exists in the game folder, so the last
        // line has to be a missing one with number 60.
        QCOMPARE(Lines(form).size(), qsizetype{64});
        QCOMPARE(Lines(form).last(), QString("!! 60 - gamejams\\many60.jam NOT FOUND!"));
        auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo->verticalScrollBar()->maximum() > 0);
        QVERIFY(form.minimumSize() != form.maximumSize());
        const int before = memo->height();
        form.resize(form.width() + 50, form.height() + 200);
        // Lets pending layout work finish before the height is read again.
        QApplication::processEvents();
        QVERIFY(memo->height() > before);
        form.hide();
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        const std::string longName = "gamejams\\a rather long folder name for a JAM file\\texture.jam";
        fixtures::WriteBytes(f.Game() / "circuits" / "long.dat", TrackFileNaming({longName}));
        SetTrackFile(f, 4, "circuits\\long.dat");
        ui::TFormJamCheck& form = Press(f, 4);
        WaitActive(form);
        auto* memo = form.findChild<QPlainTextEdit*>("Memo1");
        // The window widens to its longest line where the screen allows; beyond that the box
        // scrolls sideways to the line's end.
        const int screenRoom = form.screen()->availableGeometry().width() * 9 / 10;
        for (const QString& line : Lines(form)) {
            const int advance = memo->fontMetrics().horizontalAdvance(line);
            // The viewport's width and the furthest sideways scroll together give the reachable
            // width: a line of 450 pixels in a viewport of 300 needs a scroll maximum of at least
            // 150.
            QVERIFY2(advance <= memo->viewport()->width() + memo->horizontalScrollBar()->maximum(), qPrintable(line));
            // Scrolling sideways is accepted only once the window fills nine tenths of the screen:
            // with 1280 pixels available, a line that does not fit needs a window at least 1152
            // wide.
            QVERIFY2(advance <= memo->viewport()->width() || form.width() >= screenRoom, qPrintable(line));
        }
        auto* close = form.findChild<QPushButton*>("Button1");
        QVERIFY(close->width() >= close->sizeHint().width() && close->height() >= close->sizeHint().height());
        for (QWidget* w : {static_cast<QWidget*>(memo), static_cast<QWidget*>(close)}) {
            // Both widgets are measured in the form's own coordinates, since their positions are
            // relative to their parents, and must lie wholly inside it.
            QVERIFY2(form.rect().contains(QRect(w->mapTo(&form, QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
        }
        // A lower limit on the size, so that a short list cannot shrink the window below it.
        QVERIFY(form.width() >= 314 && form.height() >= 246);
        form.hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(JamCheckDialogTest)
#include "JamCheckDialogTest.moc"
