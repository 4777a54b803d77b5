// The season fingerprint as a player meets it: GP2 → "Season Fingerprint..." shows the code of
// the installed season and each slot's code, Copy puts the full line on the clipboard, a pasted
// line is compared and the differing slots and tables named; what stops it is said in an error
// box; the window is worked by the keyboard and reads fully at any scale.
#include "GuiHarness.h"

#include "season/Fingerprint.h"
#include "ui/FormFingerprint.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// Looks the form up by type and object name among the main window's children. The result is null
// as long as none has been built, which the tests use to tell a form never opened from one merely
// hidden.
ui::TFormFingerprint* Form(MainWindowFixture& f) {
    return f.Window().findChild<ui::TFormFingerprint*>(QStringLiteral("TFormFingerprint"));
}

// GP2 → "Season Fingerprint..." as the player picks it; the window, once built.
ui::TFormFingerprint* Open(MainWindowFixture& f) {
    // trigger() emits the action's signal at once, so the lookup that follows sees what the
    // handler left behind. When the handler stops with an error the result may be null, so a test
    // that expects a failure has to check before using it.
    f.Find<QAction>(QStringLiteral("SeasonFingerprint1"))->trigger();
    return Form(f);
}

// Computed from the fixture's own game folder, so no code is written into the tests as a constant.
// The folder is read at the moment of the call: take the expected value before changing game files
// if it is to describe the old state.
season::TFingerprint Expected(MainWindowFixture& f) {
    return season::Fingerprint(season::ReadInstalledSeason(f.Game().GameDir()));
}

// Throws instead of using QVERIFY, because that macro leaves with a plain return and so cannot
// stand in a function that returns a value. Callers can use the pointer without a null check.
template <typename T> T* Child(QWidget* form, const char* name) {
    T* found = form->findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return found;
}

QString Result(QWidget* form) { return Child<QLabel>(form, "LabelResult")->text(); }

// Replaces `from` in the full line with `to`.
QString Changed(const season::TFingerprint& fp, const std::string& from, const std::string& to) {
    // Works on a copy, so the caller's fingerprint stays as it was. `from` must occur in the line:
    // a failed find gives npos, and replace then throws std::out_of_range. Only the first
    // occurrence is replaced.
    std::string text = fp.Full;
    text.replace(text.find(from), from.size(), to);
    return QString::fromStdString(text);
}

} // namespace

// Each test builds its own MainWindowFixture before it deletes game files or clears the configured
// folder. The clipboard belongs to the whole application, which is why it is emptied before a copy
// is checked.
class FingerprintDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheCodeAndEachSlotAndCopiesTheFullLine() {
        MainWindowFixture f;
        QVERIFY(Form(f) == nullptr); // built when first opened, not at the start
        ui::TFormFingerprint* form = Open(f);
        QVERIFY(form != nullptr);
        QVERIFY(form->isVisible());
        // Not modal, so the main window stays usable while the codes are on screen.
        QVERIFY(!form->isModal());
        QCOMPARE(form->windowTitle(), QString("Season Fingerprint"));
        const season::TFingerprint expected = Expected(f);
        QCOMPARE(Child<QLabel>(form, "LabelCode")->text(), QString::fromStdString(expected.Code));

        auto* table = Child<QTableWidget>(form, "TableSlots");
        QCOMPARE(table->rowCount(), 16);
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("Code"));
        // Supplies the names and file names the table should show. It has to be read before
        // f1ct05.dat is removed further down.
        const season::TSeason season = season::ReadInstalledSeason(f.Game().GameDir());
        for (int row = 0; row < 16; ++row) {
            // Rows and SlotCodes count from 0, slots from 1: row 4 shows slot 5, whose code is
            // SlotCodes[4].
            QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
            // The season's strings are decoded as Latin-1, one byte per character; reading them as
            // UTF-8 would spoil an accented letter.
            QCOMPARE(table->item(row, 1)->text(), QString::fromLatin1(season.Slot(row + 1).Circuit().c_str()));
            QCOMPARE(table->item(row, 2)->text(), QString::fromLatin1(season.Slot(row + 1).TrackFileName.c_str()));
            QCOMPARE(table->item(row, 3)->text(), QString::fromStdString(expected.SlotCodes[row]));
        }
        // No edit trigger may be set at all, so neither a key nor a double click opens a cell for
        // editing.
        QVERIFY(!(table->editTriggers() & QAbstractItemView::AllEditTriggers));
        // Row 1 is the laps table, in the same place as TableCodes[1], which the comparison test
        // changes.
        QCOMPARE(Child<QTableWidget>(form, "TableTables")->item(1, 0)->text(), QString("laps table"));

        // Emptied first, so that a line left by an earlier copy cannot pass for this one.
        QGuiApplication::clipboard()->clear();
        Child<QPushButton>(form, "ButtonCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected.Full));
        QVERIFY(f.Messages().log.empty());

        // Opened again, it reads the game afresh.
        form->hide();
        std::filesystem::remove(f.Game() / "circuits" / "f1ct05.dat");
        // The same form object comes back, refilled, which is why `table`, fetched before the
        // removal, can still be read below.
        QCOMPARE(Open(f), form);
        QVERIFY(Child<QLabel>(form, "LabelCode")->text() != QString::fromStdString(expected.Code));
        QVERIFY(table->item(4, 2)->text().endsWith("(missing)"));
        form->hide();
    }

    // Under GP2Lap the slot shows the file the game loads, and the window says the list was
    // followed; without gp2lap.cfg it says nothing of GP2Lap.
    void aSlotShowsTheFileGp2LapLoads() {
        MainWindowFixture f;
        const std::filesystem::path game = f.Game().Path();
        std::filesystem::create_directories(game / "tracks");
        // A copy of slot 9's track under another name gives the list a real file to point at.
        std::filesystem::copy_file(game / "circuits" / "f1ct09.dat", game / "tracks" / "phx.dat");
        // The entry for f1ct04 concerns slot 4, so the changes are expected in row 3 and the file
        // column, 2. Row 2, slot 3, has no entry and must stay free of any mention of GP2Lap.
        fixtures::WriteBytes(game / "gp2lap.cfg",
                             fixtures::BytesOf("; GP2Lap\r\n[Tracks]\r\nf1ct04 = \"tracks\\phx.dat\"\r\n"));
        ui::TFormFingerprint* form = Open(f);
        QVERIFY(form != nullptr && form->isVisible());
        auto* table = Child<QTableWidget>(form, "TableSlots");
        const QString slot4 = table->item(3, 2)->text();
        QVERIFY2(slot4.startsWith(QStringLiteral("tracks\\phx.dat (GP2Lap's, not "), Qt::CaseInsensitive) &&
                     slot4.contains(QStringLiteral("f1ct04.dat"), Qt::CaseInsensitive),
                 qPrintable(slot4));
        QVERIFY2(table->item(3, 2)->toolTip().contains(QStringLiteral("gp2lap.cfg")), qPrintable(table->item(3, 2)->toolTip()));
        QVERIFY(!table->item(2, 2)->text().contains(QStringLiteral("GP2Lap")));
        auto* gp2lap = Child<QLabel>(form, "LabelGp2Lap");
        QVERIFY(gp2lap->isVisible());
        QVERIFY2(gp2lap->text().startsWith(QStringLiteral("Through GP2Lap (gp2lap.cfg)")), qPrintable(gp2lap->text()));
        // The column has to fit the wider of its header and its cells. The cast is needed because
        // QTableView makes sizeHintForColumn protected while the base class has it public; the
        // call is virtual, so the table's own version still runs.
        const int needed = std::max(table->horizontalHeader()->sectionSizeHint(2),
                                    static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(2));
        QVERIFY(table->columnWidth(2) >= needed); // the longer text whole
        form->hide();

        // With the list gone, reopening must take back both the label and the note in the cell,
        // not leave them from the last time.
        std::filesystem::remove(game / "gp2lap.cfg");
        QCOMPARE(Open(f), form);
        QVERIFY(!gp2lap->isVisible());
        QVERIFY2(!table->item(3, 2)->text().contains(QStringLiteral("GP2Lap")), qPrintable(table->item(3, 2)->text()));
        form->hide();
    }

    void aPastedLineIsComparedAndEachDifferenceNamed_data() {
        QTest::addColumn<QString>("which");
        // A fragment the answer must contain, not the whole answer.
        QTest::addColumn<QString>("says");
        QTest::addRow("the same season, typed in lower case") << "same" << "The seasons match";
        QTest::addRow("slot 7 and the laps table differ") << "slot 7 and laps" << "slot 7 (";
        QTest::addRow("a code letter that is none") << "garbled" << "slot 7's code 'A!' holds a character";
        QTest::addRow("slot 12 left out") << "missing" << "slot 12 is missing";
        QTest::addRow("another text") << "other" << "does not start with GP2FP2";
    }

    void aPastedLineIsComparedAndEachDifferenceNamed() {
        QFETCH(QString, which);
        QFETCH(QString, says);
        MainWindowFixture f;
        ui::TFormFingerprint* form = Open(f);
        const season::TFingerprint mine = Expected(f);
        // The key goes in with the code, since a bare code might also occur elsewhere in the line.
        // Index 6 is slot 7.
        const std::string s7 = "s7=" + mine.SlotCodes[6];
        const std::string laps = "laps=" + mine.TableCodes[1];
        QString line;
        if (which == "same") {
            line = QString::fromStdString(mine.Full).toLower();
        } else if (which == "slot 7 and laps") {
            // The replacement must differ from the real code: AAAA normally, BBBB if the slot's
            // code happens to be AAAA. Otherwise the line would still match and there would be no
            // difference to name.
            const std::string other7 = mine.SlotCodes[6] == "AAAA" ? "BBBB" : "AAAA";
            const std::string otherLaps = mine.TableCodes[1] == "AAAA" ? "BBBB" : "AAAA";
            line = Changed(mine, s7, "s7=" + other7);
            line.replace(QString::fromStdString(laps), QString::fromStdString("laps=" + otherLaps));
        } else if (which == "garbled") {
            line = Changed(mine, s7, "s7=A!");
        } else if (which == "missing") {
            // The leading space goes too, so s11 and s13 stay one space apart.
            line = Changed(mine, " s12=" + mine.SlotCodes[11], "");
        } else {
            line = QStringLiteral("hello there");
        }
        Child<QLineEdit>(form, "EditOther")->setText(line);
        Child<QPushButton>(form, "ButtonCompare")->click();
        QVERIFY2(Result(form).contains(says), qPrintable(Result(form)));
        if (which == "slot 7 and laps") {
            QVERIFY2(Result(form).contains("laps table"), qPrintable(Result(form)));
            // The space after the 1 matters: without it the check would also hit slots 10 to 16.
            // "names" stands for another table, which was not changed and must not be reported.
            QVERIFY2(!Result(form).contains("slot 1 ") && !Result(form).contains("names"), qPrintable(Result(form)));
        }
        // Even a line that cannot be read is answered in the result label, never in a message box.
        QVERIFY(f.Messages().log.empty());
        form->hide();
    }

    void whatStopsItIsSaidAndNoWindowShows_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("says");
        QTest::addRow("no game folder") << "game folder" << "Use the Browse button on the \"General Settings\" tab";
        QTest::addRow("no GP2.EXE") << "GP2.EXE" << "GP2.EXE not found";
        QTest::addRow("no f1gstate.sav") << "f1gstate.sav" << "F1GSTATE.SAV not found";
    }

    void whatStopsItIsSaidAndNoWindowShows() {
        QFETCH(QString, missing);
        QFETCH(QString, says);
        MainWindowFixture f;
        if (missing == "game folder") {
            // Cleared after the fixture is up, so the missing folder is met by the menu command
            // and not by the program's start.
            f.State().Config.GameDir.clear();
        } else {
            std::filesystem::remove(f.Game() / missing.toStdString());
        }
        ui::TFormFingerprint* form = Open(f);
        // Both outcomes count: a form never built, or one built but kept hidden.
        QVERIFY(form == nullptr || !form->isVisible());
        const std::vector<std::string> errors = f.Messages().Errors();
        // Exactly one box, and the check also guards errors[0] below, since a failed QCOMPARE
        // leaves the test.
        QCOMPARE(errors.size(), std::size_t{1});
        QVERIFY2(errors[0].find(says.toStdString()) != std::string::npos, errors[0].c_str());
    }

    void theKeyboardReachesEverything() {
        MainWindowFixture f;
        ui::TFormFingerprint* form = Open(f);
        // Focus is only reported for an active window, so the wait must come before the first
        // focusWidget() check.
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto* edit = Child<QLineEdit>(form, "EditOther");
        QCOMPARE(QApplication::focusWidget(), edit);
        // A line typed and Enter compares.
        QTest::keyClicks(edit, QString::fromStdString(Expected(f).Full));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY2(Result(form).contains("The seasons match"), qPrintable(Result(form)));
        // Enter in the line compares and must not also close the window.
        QVERIFY(form->isVisible());

        QStringList reached;
        // Each round notes the focused control, then presses Tab. Six controls and a seventh round
        // show that the order returns to EditOther, and that Tab leaves a table instead of walking
        // its cells. The last Tab leaves the focus on ButtonCompare, so Alt+C is then pressed
        // outside the edit.
        for (int n = 0; n < 7; ++n) {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(reached, (QStringList{"EditOther", "ButtonCompare", "ButtonCopy", "TableSlots", "TableTables",
                                       "ButtonClose", "EditOther"}));
        // Alt+C copies, Alt+O goes to the line, Escape closes.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        // A button's mnemonic clicks it after a short animation.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Expected(f).Full));
        QTest::keyClick(form, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        ui::TFormFingerprint* form = Open(f);
        // Sizes are final only once the window is on screen; being exposed is enough here, as no
        // key is sent.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // A long answer: every slot and table differs.
        std::string other = "GP2FP2 2222-2222-2222";
        for (int n = 1; n <= 16; ++n) {
            other += " s" + std::to_string(n) + "=2222";
        }
        other += " names=2222 laps=2222 lengths=2222 tyrewear=2222 trackfiles=2222 settings=2222";
        Child<QLineEdit>(form, "EditOther")->setText(QString::fromStdString(other));
        Child<QPushButton>(form, "ButtonCompare")->click();
        // Lets the layout settle around the longer answer before anything is measured.
        QApplication::processEvents();
        QVERIFY(Result(form).contains("slot 16"));

        for (QWidget* w : form->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(w);
            const bool button = qobject_cast<QPushButton*>(w) != nullptr;
            if (!w->isVisible() || (label == nullptr && !button)) {
                continue;
            }
            // A wrapped label's height depends on the width it was given, so it is asked for that
            // width; other controls are held to their size hint.
            const int neededHeight =
                label != nullptr && label->wordWrap() ? label->heightForWidth(label->width()) : w->sizeHint().height();
            QVERIFY2(w->height() >= neededHeight, qPrintable(w->objectName()));
            // A wrapped label may be narrower than its hint, because it makes up for it in lines.
            if (label == nullptr || !label->wordWrap()) {
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
            }
            // Mapped into the form's coordinates first, since a control may sit inside another
            // widget.
            QVERIFY2(form->rect().contains(QRect(w->mapTo(form, QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
        }
        // Every column whole in view and each cell as wide as its text; every table code in
        // view, every slot where the screen allows (beyond that the slots scroll up and down).
        for (const char* name : {"TableSlots", "TableTables"}) {
            auto* table = Child<QTableWidget>(form, name);
            // A maximum of 0 means there is nothing to scroll to sideways.
            QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
            for (int column = 0; column < table->columnCount(); ++column) {
                QVERIFY2(table->columnViewportPosition(column) + table->columnWidth(column) <= table->viewport()->width(),
                         qPrintable(QString(name) + " column " + QString::number(column)));
                for (int row = 0; row < table->rowCount(); ++row) {
                    const QTableWidgetItem* item = table->item(row, column);
                    const int advance = QFontMetrics(item->font()).horizontalAdvance(item->text());
                    // Strictly less, because a cell also needs some margin around its text.
                    QVERIFY2(advance < table->columnWidth(column), qPrintable(item->text()));
                }
            }
        }
        QCOMPARE(Child<QTableWidget>(form, "TableTables")->verticalScrollBar()->maximum(), 0);
        // Nine tenths of the usable screen height is the limit: with 1000 pixels available, a form
        // whose hint is 900 or less must show all 16 slots without scrolling. A taller one may
        // scroll, and the check below then passes either way.
        const bool roomForAll = form->screen()->availableGeometry().height() * 9 / 10 >= form->sizeHint().height();
        QVERIFY(!roomForAll || Child<QTableWidget>(form, "TableSlots")->verticalScrollBar()->maximum() == 0);
        form->hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(FingerprintDialogTest)
#include "FingerprintDialogTest.moc"
