// The season year dialog as a player meets it: each opening shows the year GP2.EXE holds, the
// spinner steps it within 1900-2100 from the mouse or the keyboard, Export writes exactly that
// year or refuses saying why, and nothing is cut off or out of reach.
#include "GuiHarness.h"

#include "app/YearOperations.h"
#include "gp2exe/SeasonYear.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"
#include "ui/FormYear.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <filesystem>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// Position of the four year characters in the file. The tests write there to arrange a year and
// read there to check one, and the refusal for a file without a year quotes the same number.
constexpr std::int64_t kYearOffset = 5661879; // the sandbox's build

// Shows the dialog as the active window, so that focus and keys behave as for a player.
void ShowActive(ui::TFormYear& dialog) {
    dialog.show();
    dialog.activateWindow();
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but its
    // remaining lines still run.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// A key as the window system delivers it: to whichever control has the focus.
void Press(ui::TFormYear& dialog, Qt::Key key) { QTest::keyClick(dialog.windowHandle(), key); }

QLineEdit* Edit1(ui::TFormYear& dialog) { return dialog.findChild<QLineEdit*>("Edit1"); }

// Finds the button by its object name, not by its caption, so a changed caption does not disturb
// the tests that only need to press it.
void Click(ui::TFormYear& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QAbstractButton*>(name), Qt::LeftButton);
}

// The tests pass exactly four bytes, so the neighbouring bytes stay as they were. Call it before
// the dialog opens, because the box is filled from the file at that moment.
void PutYear(const MainWindowFixture& f, const std::string& bytes) {
    fixtures::Poke(f.Game() / "GP2.EXE", kYearOffset, fixtures::BytesOf(bytes));
}

io::Bytes Exe(const MainWindowFixture& f) { return io::ReadWholeFile(f.Game() / "GP2.EXE"); }

// GP2.EXE as the messages name it.
std::string Exe1(const MainWindowFixture& f) { return (f.Game() / "GP2.EXE").lexically_normal().string(); }

std::vector<std::string> Errors(MainWindowFixture& f) { return f.Messages().Errors(); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

class YearDialogTest : public QObject {
    Q_OBJECT

private slots:
    void importShowsTheYearAndOneSpinUpExportsItAlone() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        // The whole file is kept, not just the year, so that a later comparison also catches a
        // stray write anywhere else.
        const io::Bytes original = Exe(f);
        ShowActive(dialog);
        QCOMPARE(Edit1(dialog)->text(), QString("1994"));
        QVERIFY(f.Messages().log.empty());

        // The dialog opens with the focus on OK, and Press sends the key to whatever has the
        // focus, so the box must take it first.
        Edit1(dialog)->setFocus(Qt::TabFocusReason);
        Press(dialog, Qt::Key_Up);
        QCOMPARE(Edit1(dialog)->text(), QString("1995"));
        QCOMPARE(f.State().SeasonYearText, std::string("1995"));
        QVERIFY(Exe(f) == original); // only Export writes
        Click(dialog, "ButtonExport");

        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"Season year 1995 written to " + Exe1(f)});
        // The expected file is the original with four bytes replaced. Comparing it whole proves
        // that the export changed the year and left the length and the other bytes alone.
        io::Bytes expected = original;
        std::copy_n("1995", 4, expected.begin() + kYearOffset);
        QVERIFY(Exe(f) == expected);
        // The backup must hold the file as it was before the write; one made afterwards would
        // contain 1995.
        QVERIFY(io::ReadWholeFile(f.Game() / io::kBackupFolderName / "GP2.EXE") == original);
        Click(dialog, "ButtonImport");
        QCOMPARE(Edit1(dialog)->text(), QString("1995"));
        dialog.hide();
    }

    void theSpinnerStopsAtTheEnds_data() {
        // The sign of steps gives the direction and its size the number of presses. From 2098,
        // four steps up would reach 2102, so the last two must have no effect and 2100 stays. A
        // start below the range is pulled to its nearest end: one step up from 1850 shows 1900,
        // not 1851.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addRow("Up key from 2098") << "2098" << "key" << 4 << "2100";
        QTest::addRow("Down key from 1902") << "1902" << "key" << -4 << "1900";
        QTest::addRow("up arrow from 2099") << "2099" << "arrow" << 3 << "2100";
        QTest::addRow("down arrow from 1901") << "1901" << "arrow" << -3 << "1900";
        QTest::addRow("Up key from 1850, below the range") << "1850" << "key" << 1 << "1900";
    }

    void theSpinnerStopsAtTheEnds() {
        QFETCH(QString, held);
        QFETCH(QString, way);
        QFETCH(int, steps);
        QFETCH(QString, shown);
        MainWindowFixture f;
        PutYear(f, held.toStdString());
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QCOMPARE(Edit1(dialog)->text(), held);
        auto* upDown = dialog.findChild<QWidget*>("UpDown1");
        for (int n = 0; n < std::abs(steps); ++n) {
            if (way == "key") {
                // Set again in each round, so that every key press reaches the box wherever the
                // last one left the focus.
                Edit1(dialog)->setFocus(Qt::TabFocusReason);
                Press(dialog, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
            } else {
                // The two arrows are tool buttons inside UpDown1, so they are looked up there and
                // clicked as a mouse would.
                QTest::mouseClick(upDown->findChild<QToolButton*>(steps > 0 ? "Up" : "Down"), Qt::LeftButton);
            }
        }
        QCOMPARE(Edit1(dialog)->text(), shown);
        // The export shows that the limit applies to the value held as well as to the text shown:
        // a counter that had run on to 2102 behind the box would be written here.
        Click(dialog, "ButtonExport");
        QCOMPARE(f.Messages().Texts(),
                 std::vector<std::string>{"Season year " + shown.toStdString() + " written to " + Exe1(f)});
        const io::Bytes exe = Exe(f);
        QCOMPARE(std::string(exe.begin() + kYearOffset, exe.begin() + kYearOffset + 4), shown.toStdString());
        dialog.hide();
    }

    void bytesThatAreNoDigitsShowUnchangedAndAreNotWrittenOver_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addRow("letters and a blank") << QByteArray("AB C");
        // The literal is split because a hex escape takes in every hex digit after it, so "\xE94"
        // would be read as one escape and not as a byte followed by the digit 4.
        QTest::addRow("an accented letter") << QByteArray("19\xE9" "4");
        // The length is given because the constructor would otherwise stop at the zero byte and
        // keep only "19". The split keeps the 4 out of the octal escape.
        QTest::addRow("a zero byte") << QByteArray("19\0" "4", 4);
    }

    void bytesThatAreNoDigitsShowUnchangedAndAreNotWrittenOver() {
        QFETCH(QByteArray, held);
        MainWindowFixture f;
        PutYear(f, held.toStdString());
        const io::Bytes before = Exe(f);
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        // Latin-1 turns each byte into the character with the same code, so 0xE9 appears as an
        // accented e and nothing is replaced on the way to the box.
        QCOMPARE(Edit1(dialog)->text(), QString::fromLatin1(held));
        QVERIFY(f.Messages().log.empty());

        Click(dialog, "ButtonExport"); // the characters shown, back
        Edit1(dialog)->setFocus(Qt::TabFocusReason);
        Press(dialog, Qt::Key_Up); // a year within the range, whatever the box held
        // Establishes that the text is now acceptable, so the second refusal can only be due to
        // what the file holds at the offset.
        QVERIFY(!gp2exe::SeasonYearProblem(f.State().SeasonYearText).has_value());
        Click(dialog, "ButtonExport"); // a valid year, but no year in GP2.EXE to write over
        const std::vector<std::string> errors = Errors(f);
        // One error for each of the two exports and none from the opening, which showed the odd
        // bytes without complaint.
        QCOMPARE(errors.size(), std::size_t{2});
        for (const std::string& error : errors) {
            QVERIFY2(Contains(error, "GP2.EXE holds no season year at offset 5661879"), error.c_str());
            QVERIFY2(Contains(error, "Nothing was written."), error.c_str());
        }
        QVERIFY(Exe(f) == before);
        // The refusal has to come before the backup step, or a folder would be left behind by an
        // export that wrote nothing.
        QVERIFY(!std::filesystem::exists(f.Game() / io::kBackupFolderName));
        dialog.hide();
    }

    void anUnknownBuildIsRefusedForImportAndExport() {
        MainWindowFixture f;
        // The added byte goes at the end, so the year is still at its usual offset. The size alone
        // makes the build unknown, and that must be enough to refuse it.
        std::filesystem::resize_file(f.Game() / "GP2.EXE", 5707882); // one byte longer
        const io::Bytes before = Exe(f);
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QCOMPARE(Edit1(dialog)->text(), QString()); // the kept text of a first opening
        Edit1(dialog)->setFocus(Qt::TabFocusReason);
        Press(dialog, Qt::Key_Up);
        // With no year to start from, the first step gives 2000, so the export below has a valid
        // year and is refused because of the file.
        QCOMPARE(Edit1(dialog)->text(), QString("2000"));
        Click(dialog, "ButtonExport");
        const std::vector<std::string> errors = Errors(f);
        // The opening reads the file and reports the first error; the export reports the second.
        // Their order matters for the two checks on the closing words below.
        QCOMPARE(errors.size(), std::size_t{2});
        for (const std::string& error : errors) {
            QVERIFY2(Contains(error, "GP2.EXE (5707882 bytes) is not a version Circuiteer knows: its size "
                                     "matches no known build"),
                     error.c_str());
        }
        QVERIFY(Contains(errors[0], "Nothing was read."));
        QVERIFY(Contains(errors[1], "Nothing was written."));
        QVERIFY(Exe(f) == before);
        dialog.hide();
    }

    void aMissingGp2ExeIsNotFound() {
        MainWindowFixture f;
        std::filesystem::remove(f.Game() / "GP2.EXE");
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QCOMPARE(Edit1(dialog)->text(), QString());
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"GP2.EXE not found!"});
        Click(dialog, "ButtonExport");
        // The message of the opening is still in the log, so the export's own is at index 1.
        QCOMPARE(Errors(f).size(), std::size_t{2});
        QVERIFY(Contains(Errors(f)[1], "GP2.EXE not found!"));
        // An export must not create the file it fails to find.
        QVERIFY(!std::filesystem::exists(f.Game() / "GP2.EXE"));
        dialog.hide();
    }

    void aReadOnlyGp2ExeIsReadButNotWritten() {
        MainWindowFixture f;
        io::SetReadOnly(f.Game() / "GP2.EXE");
        const io::Bytes before = Exe(f);
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QCOMPARE(Edit1(dialog)->text(), QString("1994"));
        QVERIFY(f.Messages().log.empty());
        Edit1(dialog)->setFocus(Qt::TabFocusReason);
        Press(dialog, Qt::Key_Up);
        Click(dialog, "ButtonExport");
        // The opening could read the year without an error, so the single entry belongs to the
        // export.
        QCOMPARE(Errors(f).size(), std::size_t{1});
        QVERIFY2(Contains(Errors(f)[0], "/GP2.EXE (the file is read-only)"), Errors(f)[0].c_str());
        QVERIFY(Exe(f) == before);
        // The attribute must survive too: an export that cleared it to get its write through would
        // be caught here.
        QVERIFY(io::IsReadOnly(f.Game() / "GP2.EXE"));
        dialog.hide();
    }

    // Opened from the menu, modally, as a player does: Escape drops a changed year when the
    // player says Discard, OK writes it; each opening shows the year GP2.EXE holds then.
    void eachOpeningShowsTheYearGp2ExeHoldsNow() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        QStringList shownAtOpening;
        // Triggering the action blocks until the modal dialog closes, so the steps inside it are
        // queued first on a zero timer and run once the dialog's event loop is going. The
        // references captured stay valid because trigger() returns only after that.
        const auto open = [&](Qt::Key closeWith, int presses) {
            bool closed = false;
            QTimer::singleShot(0, &dialog, [&] {
                shownAtOpening << Edit1(dialog)->text();
                Edit1(dialog)->setFocus(Qt::TabFocusReason);
                for (int n = 0; n < presses; ++n) {
                    Press(dialog, Qt::Key_Up);
                }
                if (closeWith == Qt::Key_Escape) {
                    Press(dialog, Qt::Key_Escape);
                } else {
                    Click(dialog, "ButtonOK");
                }
                closed = !dialog.isVisible();
                // Should the key or the button fail to close the dialog, it is closed here by
                // force. closed stays false, so the test fails instead of hanging.
                if (!closed) {
                    dialog.done(QDialog::Rejected); // never leave the test waiting
                }
            });
            f.Find<QAction>("Setseasonyear1")->trigger();
            QVERIFY(closed);
        };
        f.Messages().choices = {1}; // Discard
        // Two steps take the box from 1994 to 1996, which makes a change to ask about. The answer
        // queued above discards it, so the file and the next opening still have 1994.
        open(Qt::Key_Escape, 2);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QCOMPARE(f.Messages().log[0].text, "Write the changes to " + Exe1(f) + "?");
        const io::Bytes dropped = Exe(f);
        QCOMPARE(std::string(dropped.begin() + kYearOffset, dropped.begin() + kYearOffset + 4), std::string("1994"));
        f.Messages().log.clear();
        // Key_Enter only selects the branch that clicks OK; no Enter key is sent. Three steps from
        // 1994 give the 1997 expected in the message.
        open(Qt::Key_Enter, 3); // OK
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"Season year 1997 written to " + Exe1(f)});
        f.Messages().log.clear();
        PutYear(f, "1987");
        // The file was changed behind the dialog's back, and the new year must appear instead of
        // the 1997 last used. With no key pressed there is nothing to ask about, so Escape closes
        // without a message and no choice is queued.
        open(Qt::Key_Escape, 0);
        QCOMPARE(shownAtOpening, (QStringList{"1994", "1994", "1987"}));
        const io::Bytes exe = Exe(f);
        QCOMPARE(std::string(exe.begin() + kYearOffset, exe.begin() + kYearOffset + 4), std::string("1987"));
        QVERIFY(f.Messages().log.empty());
    }

    void controlsAreAsNamedAndOkHasTheFocus() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QCOMPARE(dialog.windowTitle(), QString("Set opposition level year"));
        // The title is read from the native window as well, since that is the one handed to the
        // window system.
        QCOMPARE(dialog.windowHandle()->title(), QString("Set opposition level year"));
        QCOMPARE(dialog.findChild<QPushButton*>("ButtonImport")->text(), QString("Import"));
        QCOMPARE(dialog.findChild<QPushButton*>("ButtonExport")->text(), QString("Export"));
        QCOMPARE(dialog.findChild<QPushButton*>("ButtonOK")->text(), QString("OK"));
        QCOMPARE(dialog.findChild<QPushButton*>("Button1")->text(), QString("Cancel"));
        QCOMPARE(dialog.findChild<QLabel*>("Label1")->text(), QString("Opposition  level year"));
        QVERIFY(dialog.findChild<QFrame*>("Bevel1") != nullptr);
        QVERIFY(dialog.findChild<QWidget*>("UpDown1") != nullptr);
        QVERIFY(!Edit1(dialog)->isReadOnly()); // typed digits within the range, or the arrows
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("ButtonOK"));
        dialog.hide();
    }

    void tabReachesEveryControlInTheVisualOrder() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        dialog.findChild<QWidget*>("ButtonImport")->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // Six rounds for five controls: each name is noted before Tab is pressed, so the sixth
        // shows that the focus wraps round to the start. The spinner arrows are not among the
        // stops.
        for (int n = 0; n < 6; ++n) {
            reached << QApplication::focusWidget()->objectName();
            Press(dialog, Qt::Key_Tab);
        }
        QCOMPARE(reached, (QStringList{"ButtonImport", "ButtonExport", "Edit1", "ButtonOK", "Button1", "ButtonImport"}));
        dialog.hide();
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QLineEdit* edit = Edit1(dialog);
        // The highest year is one case; four wide letters are the other, because the box also
        // shows characters that are no digits when the file holds them.
        for (const QString& text : {QString("2100"), QString("WWWW")}) {
            edit->setText(text);
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
            const QMargins margins = edit->textMargins();
            // What is left for the text after the frame and the margins on both sides. A box 60
            // wide with a frame of 2 and no text margins has 60 - 4 - 4 = 52, and the text may be
            // no wider.
            const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 4;
            QVERIFY2(edit->fontMetrics().horizontalAdvance(text) <= room, qPrintable(text));
            QVERIFY(edit->height() >= edit->sizeHint().height());
        }
        int checked = 0;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QPushButton*>(w);
            if (w->isVisible() && (label != nullptr || button != nullptr)) {
                QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                         qPrintable(w->objectName()));
                // A widget's own position is relative to its parent, so it is mapped to the dialog
                // first; otherwise a control in a nested container would be measured against the
                // wrong origin.
                QVERIFY2(dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())),
                         qPrintable(w->objectName()));
                ++checked;
            }
        }
        // Four push buttons and one label. The count keeps the loop from passing with nothing
        // checked, for instance if the controls were hidden. Adding a label or push button to the
        // dialog means changing it.
        QCOMPARE(checked, 5);
        dialog.hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(YearDialogTest)
#include "YearDialogTest.moc"
