// Every number and text edit says what it takes: its tooltip gives the range, and what it
// refuses -- a keystroke, a paste, a number out of range, a character it cannot store, a
// character beyond a full edit -- is told at the field and in the status bar, never changed or
// dropped without a word.

#include "GuiHarness.h"

#include "app/SlotEdits.h"
#include "gp2exe/SeasonYear.h"
#include "ui/Editors.h"
#include "ui/FormCCPitStrategy.h"
#include "ui/FormCCSetup.h"
#include "ui/FormHelp.h"
#include "ui/FormRecords.h"
#include "ui/FormYear.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// Every status tip that reaches a window, in order (the empty ones a mouse leaving sends
// are left out).
class TipRecorder : public QObject {
public:
    explicit TipRecorder(QWidget* window) { window->installEventFilter(this); }
    QStringList tips;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StatusTip) {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            if (!tip.isEmpty()) {
                tips << tip;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Keys as a player types them; a character beyond ASCII arrives as a text without a key code,
// as an input method sends it.
void TypeKeys(QLineEdit* edit, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
}

// What the slot page's number field stores now, as its edit shows it.
int Stored(const model::TTrackSlot& slot, const QString& edit) {
    if (edit.startsWith("Laps")) {
        return slot.Laps;
    }
    if (edit.startsWith("Tyre")) {
        return slot.TyreWear;
    }
    return model::LengthToMeters(slot.Length);
}

} // namespace

class EditFeedbackTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QToolTip::hideText(); }
    void cleanup() { QToolTip::hideText(); }

    // What the player does in an edit of slot 3's page or the header, what the edit keeps and
    // what the player is told, in the status bar and beside the field.
    void theMainWindowsEditsSayWhyTheyRefuse_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed"); // after selecting everything
        QTest::addColumn<QString>("pasted"); // then pasted over everything
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("told");
        const QString none;
        QTest::newRow("letters in a number") << "LapsEdit3" << "5x" << none << "5" << "Laps: 0 to 255";
        QTest::newRow("a sign in a number") << "LengthEdit3" << "-4" << none << "4" << "Length: 0 to 19970 m";
        QTest::newRow("999 in Laps") << "LapsEdit3" << "999" << none << "99" << "Laps: 0 to 255";
        QTest::newRow("70000 in Tyre wear") << "TyreEdit3" << "70000" << none << "7000" << "Tyre wear: 0 to 65535";
        QTest::newRow("19971 m") << "LengthEdit3" << "19971" << none << "1997" << "Length: 0 to 19970 m";
        QTest::newRow("paste out of range") << "TyreEdit3" << "12" << "65536" << "12" << "Tyre wear: 0 to 65535";
        QTest::newRow("paste letters") << "LapsEdit3" << "40" << "4 laps" << "40" << "Laps: 0 to 255";
        QTest::newRow("26th character") << "CircuitEdit3" << QString(26, QChar('x')) << none << QString(25, QChar('x'))
                                        << "Circuit is full: 25 characters";
        QTest::newRow("paste beyond a full name")
            << "CountryEdit3" << none << QString(30, QChar('y')) << QString(25, QChar('y'))
            << "Country is full: 25 characters";
        QTest::newRow("euro in a name") << "CircuitEdit3" << QString::fromUtf8("Euro€") << none << "Euro"
                                        << QString::fromUtf8("€ cannot be stored (the game's texts are Latin-1)");
        QTest::newRow("no plain letter") << "AdjEdit3" << QString::fromUtf8("2×3") << none << "23"
                                         << QString::fromUtf8("× cannot be stored (the game's names take "
                                                              "letters, digits and plain signs)");
        QTest::newRow("e acute") << "CountryEdit3" << QString::fromUtf8("Sévres") << none << "Sevres"
                                 << QString::fromUtf8("é is stored as e");
        QTest::newRow("euro in the header") << "EditName" << QString::fromUtf8("96 €") << none << "96 "
                                            << QString::fromUtf8("€ cannot be stored (a TrackSet file's texts "
                                                                 "are Latin-1)");
        QTest::newRow("65th character of the header")
            << "EditDescription" << QString(65, QChar('d')) << none << QString(64, QChar('d'))
            << "Description is full: 64 characters";
        QTest::newRow("euro in a picture file") << "BigImage3" << QString::fromUtf8("€.bmp") << none << ".bmp"
                                                << QString::fromUtf8("€ cannot be stored (a TrackSet file's "
                                                                     "texts are Latin-1)");
    }

    void theMainWindowsEditsSayWhyTheyRefuse() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, told);
        MainWindowFixture f;
        ShowActive(f.Window());
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(edit.endsWith("3") ? 3 : 0);
        TipRecorder recorder(&f.Window());
        auto* box = f.Find<QLineEdit>(edit);
        box->setFocus();
        box->selectAll();
        TypeKeys(box, typed);
        if (!pasted.isNull()) {
            QGuiApplication::clipboard()->setText(pasted);
            box->selectAll();
            box->paste();
        }
        QCOMPARE(box->text(), kept);
        QCOMPARE(recorder.tips, QStringList{told});
        // A name made longer may also make the sixteen names too long for the game: said after it.
        QVERIFY2(f.Find<QLabel>("StatusPanel0")->text().startsWith(told), qPrintable(f.Find<QLabel>("StatusPanel0")->text()));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), told);
        QVERIFY(f.Messages().log.empty());
        // What the edit shows is what the slot stores: nothing cut or wrapped behind it.
        if (box->validator() != nullptr && dynamic_cast<const ui::NumberValidator*>(box->validator()) != nullptr) {
            QCOMPARE(Stored(f.State().Set.Slot(3), edit), kept.toInt());
        } else if (edit.startsWith("Circuit")) {
            QCOMPARE(QString::fromStdString(f.State().Set.Slot(3).Circuit.Str()), kept);
        }
    }

    // Each number edit's tooltip gives the range its field stores, and its unit.
    void numberTooltipsGiveTheRangeAndUnit() {
        MainWindowFixture f;
        const struct {
            const char* edit;
            app::SlotField field;
            const char* name;
            const char* unit;
        } numbers[] = {{"LapsEdit7", app::SlotField::Laps, "Laps", ""},
                       {"LengthEdit7", app::SlotField::LengthMeters, "Length", " m"},
                       {"TyreEdit7", app::SlotField::TyreWear, "Tyre wear", ""}};
        for (const auto& n : numbers) {
            QCOMPARE(f.Find<QLineEdit>(n.edit)->toolTip(),
                     QString("%1: 0 to %2%3").arg(n.name).arg(app::SlotNumberMaximum(n.field)).arg(n.unit));
        }
    }

    // A folded letter is told once while the player stays in the edit, and again on the next
    // visit; a character it refuses is told each time.
    void aFoldIsToldOncePerVisit() {
        MainWindowFixture f;
        ShowActive(f.Window());
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(5);
        TipRecorder recorder(&f.Window());
        auto* circuit = f.Find<QLineEdit>("CircuitEdit5");
        circuit->setFocus();
        circuit->selectAll();
        TypeKeys(circuit, QString::fromUtf8("Nîmes é ñ é €€"));
        QCOMPARE(circuit->text(), QString("Nimes e n e "));
        const QString euro = QString::fromUtf8("€ cannot be stored (the game's texts are Latin-1)");
        QCOMPARE(recorder.tips, (QStringList{QString::fromUtf8("î is stored as i"), QString::fromUtf8("é is stored as e"),
                                             QString::fromUtf8("ñ is stored as n"), euro, euro}));
        f.Find<QLineEdit>("CountryEdit5")->setFocus(); // leaving it ends the visit
        circuit->setFocus();
        recorder.tips.clear();
        TypeKeys(circuit, QString::fromUtf8("é"));
        QCOMPARE(recorder.tips, QStringList{QString::fromUtf8("é is stored as e")});
        QCOMPARE(QString::fromStdString(f.State().Set.Slot(5).Circuit.Str()), QString("Nimes e n e e"));
    }

    // The season year takes typed digits within its range as well as the arrows, with the same
    // feedback; in a dialog the tooltip beside the field tells it.
    void theYearIsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("told"); // empty: nothing to tell
        const QString range = QString("Opposition level year: %1 to %2")
                                  .arg(gp2exe::kFirstSeasonYear)
                                  .arg(gp2exe::kLastSeasonYear);
        QTest::newRow("a year") << "1996" << "1996" << QString();
        QTest::newRow("letters") << "19x96" << "1996" << range;
        QTest::newRow("beyond the range") << "22" << "2" << range;
        QTest::newRow("no year starts so") << "31" << "1" << range;
        QTest::newRow("a fifth digit") << "19961" << "1996" << range;
    }

    void theYearIsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, told);
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        TipRecorder recorder(&dialog);
        auto* year = dialog.findChild<QLineEdit*>("Edit1");
        QVERIFY(!year->isReadOnly());
        year->setFocus();
        year->selectAll();
        TypeKeys(year, typed);
        QCOMPARE(year->text(), kept);
        QCOMPARE(QString::fromStdString(f.State().SeasonYearText), kept);
        if (told.isEmpty()) {
            QVERIFY(recorder.tips.isEmpty());
        } else {
            QVERIFY(!recorder.tips.isEmpty());
            QVERIFY(QSet<QString>(recorder.tips.begin(), recorder.tips.end()) == QSet<QString>{told});
            QCOMPARE(QToolTip::text(), told);
        }
        QCOMPARE(year->toolTip(), QString("Opposition level year: %1 to %2")
                                      .arg(gp2exe::kFirstSeasonYear)
                                      .arg(gp2exe::kLastSeasonYear));
        // The arrows go on from what was typed.
        year->setText("2099");
        QTest::keyClick(year, Qt::Key_Up);
        QCOMPARE(year->text(), QString("2100"));
        dialog.hide();
    }

    // The first digits of a year not yet in its range are left as they are when the player
    // leaves the box, and the range is told.
    void leavingAYearUnfinishedIsTold() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        TipRecorder recorder(&dialog);
        auto* year = dialog.findChild<QLineEdit*>("Edit1");
        year->setFocus();
        year->selectAll();
        TypeKeys(year, "19");
        QVERIFY(recorder.tips.isEmpty());
        dialog.findChild<QWidget*>("ButtonOK")->setFocus(Qt::TabFocusReason);
        QCOMPARE(year->text(), QString("19"));
        QCOMPARE(recorder.tips, QStringList{year->toolTip()});
        dialog.hide();
    }

    // What the program shows (the four bytes GP2.EXE holds, digits or not) is shown without a
    // word; a key the player types into it is told that the box takes no such year.
    void aShownTextIsNoRefusalButTypingIntoItIs() {
        MainWindowFixture f;
        ui::TFormYear& dialog = *f.Window().YearForm();
        ShowActive(dialog);
        QCoreApplication::processEvents();
        TipRecorder recorder(&dialog);
        auto* year = dialog.findChild<QLineEdit*>("Edit1");
        year->setText("19x9");
        QCoreApplication::processEvents();
        QVERIFY(recorder.tips.isEmpty());
        QCOMPARE(year->text(), QString("19x9"));
        year->setFocus();
        year->end(false);
        TypeKeys(year, "7");
        QCOMPARE(recorder.tips, QStringList{year->toolTip()});
        QCOMPARE(QToolTip::text(), year->toolTip());
        dialog.hide();
    }

    // Every number and text edit of the main window and of the dialogs with such edits tells
    // what it takes, under a name the player reads (not an object name). Left out: the game
    // folder's path (any path of this machine), the records' masked times and dates (they mark
    // what they refuse themselves) and the text of an editable list.
    void everyEditTellsWhatItTakes() {
        MainWindowFixture f;
        const QList<QWidget*> windows = {&f.Window(),
                                         f.Window().YearForm(),
                                         f.Window().CCSetupForm(),
                                         f.Window().CCPitStrategyForm(),
                                         f.Window().RecordsForm(),
                                         f.Window().GameSettingsForm()};
        int edits = 0;
        for (QWidget* window : windows) {
            for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
                if (edit->window() != window || qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr ||
                    !edit->inputMask().isEmpty() || edit->objectName() == "EditGP2EXE") {
                    continue;
                }
                ++edits;
                const ui::TEditFeedback* feedback = ui::TEditFeedback::Of(edit);
                QVERIFY2(feedback != nullptr, qPrintable(edit->objectName()));
                QVERIFY2(feedback->Label() != edit->objectName() && !feedback->Label().isEmpty(),
                         qPrintable(edit->objectName() + ": " + feedback->Label()));
                QVERIFY2(feedback->Takes().startsWith(feedback->Label() + ": "), qPrintable(feedback->Takes()));
            }
        }
        QVERIFY(edits > 0);
    }
};

CIRCUITEER_GUI_TEST_MAIN(EditFeedbackTest)
#include "EditFeedbackTest.moc"
