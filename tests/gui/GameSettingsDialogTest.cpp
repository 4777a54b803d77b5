// The "Game Settings" dialog as a player meets it: Cancel gives back what it opened with, the
// aid icons work from the keyboard, Tab goes as the eye reads, and no text is cut off.
#include "GuiHarness.h"

#include "ui/DialogPlaces.h"
#include <QDialogButtonBox>

#include "io/ByteFile.h"
#include "model/GameSettings.h"
#include "app/GameOperations.h"
#include "gamestate/GameSettingsFile.h"
#include "ui/FormHelp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <set>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// One byte for each level, so level n lies at this offset plus n - 1 and Ace, the fifth, at plus
// 4.
constexpr std::int64_t kAidMaskOffset = 1224468; // GP2.EXE, Rookie first
constexpr std::int64_t kFuelQualOffset = 704464; // GP2.EXE, the qualifying fuel less one

// Level first, then aid: aid 4 of level 3 is "Image3_4".
QString ImageName(int level, int aid) { return QString("Image%1_%2").arg(level).arg(aid); }

ui::AidImage* Image(ui::TFormHelp& dialog, int level, int aid) {
    return dialog.findChild<ui::AidImage*>(ImageName(level, aid));
}

// A record unlike the game's defaults in every field the dialog shows.
model::TGameSettings OwnSettings(int turns) {
    // Starts from the defaults so that fields not set below still hold proper values.
    model::TGameSettings s;
    model::SetGp2Defaults(s);
    // One mask per level, with aid n in bit n - 1. 114 is 64 + 32 + 16 + 2, so Pro has aids 2, 5,
    // 6 and 7 on. DecodeAids has to come after this assignment so that the separate aid fields
    // agree with the masks.
    s.AidMasks = {127, 126, 126, 114, 67};
    model::DecodeAids(s);
    s.FuelLoadPatch = 0xEB;
    s.RecordsPatchA = {0x90, 0x90};
    s.RecordsPatchB = {0x90, 0x90};
    s.FuelQual = 40;
    s.FuelPrac = 33;
    s.QuickRaceLength = 45;
    s.MultiplayerTurns = static_cast<std::uint8_t>(turns);
    return s;
}

// Shows the dialog as the active window, so that focus and keys behave as for a player.
void ShowActive(ui::TFormHelp& dialog) {
    // Shown first, because Press sends its keys to the native window, which a dialog that was
    // never shown does not have yet.
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// A key as the window system delivers it: to whichever control has the focus.
void Press(ui::TFormHelp& dialog, Qt::Key key) { QTest::keyClick(dialog.windowHandle(), key); }


// The names of the buttons of the dialog's button box, left to right as the platform lays them out.
QStringList ButtonsInBoxOrder(QWidget& dialog) {
    QStringList names;
    // The button order differs between platforms, so it is asked of the box and not written into
    // the expected list.
    for (const QWidget* button : ui::ButtonsInOrder(dialog.findChild<QDialogButtonBox*>())) {
        names << button->objectName();
    }
    return names;
}

} // namespace

// Tests that go through the menu action open the dialog modally and must arrange their clicks
// beforehand with a timer. The others show the dialog themselves without a modal loop, work it
// directly and hide it at the end.
class GameSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // "action" is what is changed while the dialog is open, "closing" is the way out, and "turns"
    // goes into the record that the dialog opens with.
    void cancelGivesBackTheOpenedSettings_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<int>("turns");
        QTest::addRow("GP2 Defaults, Cancel") << "defaults" << "cancel" << 7;
        QTest::addRow("GP2 Defaults, Escape") << "defaults" << "escape" << 7;
        QTest::addRow("GP2 Defaults, window closed") << "defaults" << "window" << 7;
        QTest::addRow("Import, Cancel") << "import" << "cancel" << 7;
        QTest::addRow("GP2 Defaults and Export, Escape") << "export" << "escape" << 7;
        QTest::addRow("every control changed, Cancel") << "controls" << "cancel" << 7;
        // With 0 turns the scroll bar cannot stand at the record's value. Cancel must still give
        // back 0 and not the nearest value the bar can show.
        QTest::addRow("turns the bar cannot hold, Cancel") << "defaults" << "cancel" << 0;
    }

    void cancelGivesBackTheOpenedSettings() {
        QFETCH(QString, action);
        QFETCH(QString, closing);
        QFETCH(int, turns);
        MainWindowFixture f;
        // Without this the game's settings could match what the dialog already has, and the check
        // that something changed would prove nothing for Import.
        fixtures::Poke(f.Game() / "f1gstate.sav", 647, {90}); // what Import will bring in
        // An untouched copy of the record, to hold against the state after the dialog has closed.
        const model::TGameSettings opened = OwnSettings(turns);
        f.State().GameSettings = opened;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        // Laid ready before the dialog opens, because the question comes up while the dialog is
        // closing, inside the modal loop.
        f.Messages().choices = {1}; // changes not written into the game: Discard

        bool changedWhileOpen = false;
        bool closedByThePlayer = false;
        // Must be set before the action is triggered: the trigger does not return until the dialog
        // closes, so this block runs inside the dialog's own event loop. It captures locals by
        // reference, which is sound because the trigger below waits for it.
        QTimer::singleShot(0, &dialog, [&] {
            const auto click = [&](const char* name) {
                QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
            };
            if (action == "defaults") {
                click("ButtonDefaults");
            } else if (action == "import") {
                click("ButtonImport");
            } else if (action == "export") {
                // Export follows the defaults so that the game holds what the dialog shows.
                // Closing then has nothing unsaved to ask about, yet Cancel must still bring back
                // the opened record.
                click("ButtonDefaults");
                click("ButtonExport");
            } else {
                // One aid is changed with the keyboard and another with the mouse, so both ways
                // must be undone.
                Image(dialog, 1, 1)->setFocus();
                Press(dialog, Qt::Key_Space);
                QTest::mouseClick(Image(dialog, 3, 4), Qt::LeftButton);
                // Clicked before the quick race bar is moved. With this box unchecked the bar ends
                // at 100, and a scroll bar cuts a larger value such as 200 down to its end.
                dialog.findChild<QCheckBox*>("CheckBox1")->click();
                dialog.findChild<QScrollBar*>("ScrollBarQRL")->setValue(200);
                dialog.findChild<QScrollBar*>("ScrollBarMT")->setValue(15);
                dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->click();
                dialog.findChild<QCheckBox*>("CheckBoxTrackRecords")->click();
                dialog.findChild<QLineEdit*>("EditFuelPrac")->setText("5");
                dialog.findChild<QLineEdit*>("EditFuelQual")->setText("9");
            }
            // Has to be read before the dialog closes, since closing puts the opened settings
            // back.
            changedWhileOpen = !(f.State().GameSettings == opened);
            if (closing == "cancel") {
                click("ButtonCancel");
            } else if (closing == "escape") {
                Press(dialog, Qt::Key_Escape);
            } else {
                dialog.close();
            }
            // The outcome is noted before the forced close below, so a dialog that did not react
            // still fails the test. Accepted is used there because it also differs from the
            // expected result.
            closedByThePlayer = !dialog.isVisible();
            if (!closedByThePlayer) {
                dialog.done(QDialog::Accepted); // never leave the test waiting
            }
        });
        // Returns only after the block above has run and the dialog has closed.
        f.Find<QAction>("GameSettings")->trigger(); // modal, as from the Options menu

        QVERIFY(closedByThePlayer);
        QVERIFY(changedWhileOpen);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Asked only where what the dialog shows was never written into the game.
        const bool asked = std::any_of(f.Messages().log.begin(), f.Messages().log.end(), [](const auto& entry) {
            return entry.kind == fixtures::RecordingMessages::Kind::Choice;
        });
        // After Import the dialog shows what came from the game, and after Export the game holds
        // what the dialog shows, so neither asks. The defaults alone and the changed controls
        // exist only in the dialog, so both do.
        QCOMPARE(asked, action == "defaults" || action == "controls");
        QVERIFY(f.State().GameSettings == opened);
        // The controls show the opened settings too.
        QCOMPARE(dialog.findChild<QLabel*>("LabelQRL")->text(), QString("45%"));
        QCOMPARE(dialog.findChild<QLabel*>("LabelMT")->text(), QString::number(turns));
        QCOMPARE(dialog.findChild<QScrollBar*>("ScrollBarQRL")->value(), 45);
        QCOMPARE(dialog.findChild<QLineEdit*>("EditFuelQual")->text(), QString("40"));
        QCOMPARE(dialog.findChild<QLineEdit*>("EditFuelPrac")->text(), QString("33"));
        QVERIFY(dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->isChecked());
        QVERIFY(dialog.findChild<QCheckBox*>("CheckBoxTrackRecords")->isChecked());
        QVERIFY(!dialog.findChild<QCheckBox*>("CheckBox1")->isChecked());
        // The bar's range must come back as well as its value: the "controls" row had checked the
        // box and moved the bar to 200.
        QCOMPARE(dialog.findChild<QScrollBar*>("ScrollBarQRL")->maximum(), 100);
        for (int level = 1; level <= 5; ++level) {
            for (int aid = 1; aid <= 7; ++aid) {
                // Each aid has two pictures, the odd index for on and the even one for off. Ace's
                // mask 67 is 64 + 2 + 1: aid 1 is on and shows picture 1, aid 3 is off and shows
                // picture 6.
                const bool on = (opened.AidMasks[std::size_t(level - 1)] >> (aid - 1)) & 1;
                QCOMPARE(Image(dialog, level, aid)->ImageIndex(), on ? 2 * aid - 1 : 2 * aid);
            }
        }
        if (action == "export") { // the game keeps what was exported
            const io::Bytes exe = io::ReadWholeFile(f.Game() / "GP2.EXE");
            // Cancel restores the program's record but does not touch the files. The opened record
            // has 67 for Ace, so 66 can only be the exported default.
            QCOMPARE(exe[kAidMaskOffset + 4], std::uint8_t{66});
            // The byte is the fuel less one, so 6 stands for 7. The opened record's 40 would have
            // left 39 here.
            QCOMPARE(exe[kFuelQualOffset], std::uint8_t{6});
        }
    }

    // Import All passes the settings through the dialog's controls by one rule, so the window
    // and the command line (which has no dialog) import the same settings from the same game.
    void theWindowAndTheCommandLineImportTheSameSettings_data() {
        // The first three columns describe what is written into the game, and the last two what
        // both ways of importing must make of it.
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("quickRace");
        QTest::addColumn<bool>("halfRecordsPatch");
        QTest::addColumn<int>("wantTurns");
        QTest::addColumn<int>("wantQuickRace");
        // 30 turns lie beyond the bar's end, so both imports must come out at 20.
        QTest::addRow("turns above the bar") << 30 << 45 << false << 20 << 45;
        QTest::addRow("quick race below the bar, which stays at its end") << 2 << 0 << false << 2 << 0;
        QTest::addRow("records patch half written") << 4 << 45 << true << 4 << 45;
    }

    void theWindowAndTheCommandLineImportTheSameSettings() {
        QFETCH(int, turns);
        QFETCH(int, quickRace);
        QFETCH(bool, halfRecordsPatch);
        QFETCH(int, wantTurns);
        QFETCH(int, wantQuickRace);
        MainWindowFixture f(true, {}, MainWindowFixture::Dialogs::AsTheProgram);
        // Starts from a record with both records patches at 0x90, so the half written row only has
        // to change the second pair.
        model::TGameSettings odd = OwnSettings(turns);
        odd.QuickRaceLength = static_cast<std::uint8_t>(quickRace);
        if (halfRecordsPatch) {
            odd.RecordsPatchB = {0x72, 0x5C}; // the first bytes say "always", the second do not
        }
        // The same record goes into both files, each by its own writer. The files are read whole
        // and written back whole, so their other bytes stay as they were.
        for (const char* name : {"GP2.EXE", "f1gstate.sav"}) {
            io::Bytes bytes = io::ReadWholeFile(f.Game() / name);
            (std::string(name) == "GP2.EXE" ? gamestate::PutSettingsIntoExe : gamestate::PutSettingsIntoStateFile)(bytes, odd);
            fixtures::WriteBytes(f.Game() / name, bytes);
        }
        f.Find<QAction>("Import1")->trigger();
        const model::TGameSettings window = f.State().GameSettings;
        // A fresh state that is given nothing but the game folder, so whatever agrees with the
        // window's settings must have come from the game files.
        app::AppState cli;
        cli.Config.GameDir = f.Game().GameDir();
        fixtures::RecordingMessages messages;
        app::ImportAll(cli, messages);
        QVERIFY(cli.GameSettings == window);
        // The two imports could agree and both be wrong, so the values are also held against fixed
        // numbers.
        QCOMPARE(int(window.MultiplayerTurns), wantTurns);
        QCOMPARE(int(window.QuickRaceLength), wantQuickRace);
        // A half written patch comes out complete: the second pair follows the first.
        QVERIFY(window.RecordsPatchB == (std::array<std::uint8_t, 2>{0x90, 0x90}));
    }

    void okKeepsTheChanges() {
        MainWindowFixture f;
        // Differs from the defaults, so finding the defaults afterwards shows that OK kept the
        // change.
        f.State().GameSettings = OwnSettings(7);
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonDefaults"), Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
            // Frees the test if OK did not close the dialog. Rejected makes the result check below
            // fail where the test would otherwise hang.
            if (dialog.isVisible()) {
                dialog.done(QDialog::Rejected);
            }
        });
        f.Find<QAction>("GameSettings")->trigger();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        model::TGameSettings defaults;
        model::SetGp2Defaults(defaults);
        QVERIFY(f.State().GameSettings == defaults);
    }

    // Each row flips bit aid - 1 of the level's default mask: Rookie 127 - 1 = 126, Semi-Pro 126 -
    // 64 = 62, Pro 114 + 4 = 118, Ace 66 + 1 = 67.
    void spaceOnAFocusedAidTogglesIt_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("aid");
        QTest::addColumn<int>("maskAfter");
        QTest::addRow("Rookie, aid 1 off") << 1 << 1 << 126;
        QTest::addRow("Semi-Pro, aid 7 off") << 3 << 7 << 62;
        QTest::addRow("Pro, aid 3 on") << 4 << 3 << 118;
        QTest::addRow("Ace, aid 1 on") << 5 << 1 << 67;
    }

    void spaceOnAFocusedAidTogglesIt() {
        QFETCH(int, level);
        QFETCH(int, aid);
        QFETCH(int, maskAfter);
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        ShowActive(dialog);
        // Taken before the first key press, to compare with after the aid has been toggled twice.
        const std::uint8_t maskBefore = f.State().GameSettings.AidMasks[std::size_t(level - 1)];
        ui::AidImage* image = Image(dialog, level, aid);
        const int indexBefore = image->ImageIndex();
        image->setFocus(Qt::TabFocusReason);
        QVERIFY(image->hasFocus());

        Press(dialog, Qt::Key_Space);
        QVERIFY(image->ImageIndex() != indexBefore);
        // The new mask is looked at after Export, both in the program's record and in the game
        // file, so the two must agree.
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonExport"), Qt::LeftButton);
        QCOMPARE(int(f.State().GameSettings.AidMasks[std::size_t(level - 1)]), maskAfter);
        const io::Bytes exe = io::ReadWholeFile(f.Game() / "GP2.EXE");
        QCOMPARE(int(exe[kAidMaskOffset + level - 1]), maskAfter);

        // The click on Export may have moved the focus, and Space goes to whichever control has
        // it.
        image->setFocus(Qt::TabFocusReason);
        Press(dialog, Qt::Key_Space); // and back
        QCOMPARE(image->ImageIndex(), indexBefore);
        // The toggle back is not exported, so the mask is encoded afresh from the aids. This is
        // done on a copy so that the check does not itself change the program's record.
        model::TGameSettings encoded = f.State().GameSettings;
        model::EncodeAids(encoded);
        QCOMPARE(encoded.AidMasks[std::size_t(level - 1)], maskBefore);
        dialog.hide();
    }

    void everyAidIconIsNamedAfterItsAid() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        std::set<QString> names;
        for (int aid = 1; aid <= 7; ++aid) {
            // The first level's name serves as the pattern for the whole column.
            const QString name = Image(dialog, 1, aid)->accessibleName();
            QVERIFY(!name.isEmpty());
            names.insert(name);
            for (int level = 1; level <= 5; ++level) {
                ui::AidImage* image = Image(dialog, level, aid);
                QCOMPARE(image->accessibleName(), name); // one name down each column
                QCOMPARE(image->toolTip(), name);
                QVERIFY(image->focusPolicy() & Qt::TabFocus);
            }
        }
        // A set drops duplicates, so seven entries mean that no two aids share a name.
        QCOMPARE(names.size(), std::size_t{7});
    }

    void tabFollowsTheVisualOrder() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        ShowActive(dialog);
        QStringList expected;
        for (int level = 1; level <= 5; ++level) {
            for (int aid = 1; aid <= 7; ++aid) {
                expected << ImageName(level, aid);
            }
        }
        // The 35 icons come first, row by row, then the other controls and last the button box in
        // the platform's order.
        expected << "ScrollBarQRL" << "CheckBox1" << "ScrollBarMT" << "EditFuelPrac"
                 << "EditFuelQual" << "CheckBoxTrackRecords" << "CheckBoxFuelLoad" << ButtonsInBoxOrder(dialog);

        Image(dialog, 1, 1)->setFocus(Qt::TabFocusReason);
        QStringList reached;
        QList<QWidget*> widgets;
        // Notes the focused control and then presses Tab, once for each expected stop. After the
        // last step the focus must therefore be back on the first icon.
        for (qsizetype n = 0; n < expected.size(); ++n) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            reached << focused->objectName();
            widgets << focused;
            Press(dialog, Qt::Key_Tab);
        }
        QCOMPARE(reached, expected);
        QCOMPARE(QApplication::focusWidget(), widgets.front()); // round again
        // One step back from the first icon must lead to the last stop, so the ring closes in both
        // directions.
        Press(dialog, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), widgets.back());

        // Each stop is right of the one before on the same line, or on a line below it.
        for (qsizetype n = 1; n < widgets.size(); ++n) {
            // The controls may sit in different parents, so their positions are compared in the
            // dialog's coordinates.
            const QRect a(widgets[n - 1]->mapTo(&dialog, QPoint(0, 0)), widgets[n - 1]->size());
            const QRect b(widgets[n]->mapTo(&dialog, QPoint(0, 0)), widgets[n]->size());
            const int rise = std::abs(a.center().y() - b.center().y());
            // Controls count as one line if their centres are no further apart than half the
            // height of the lower one. With heights 20 and 30 that allows 10 pixels, so an edit
            // and a slightly taller check box still pass as neighbours.
            const bool sameLine = rise <= std::min(a.height(), b.height()) / 2;
            QVERIFY2(sameLine ? b.left() > a.left() : b.center().y() > a.center().y(),
                     qPrintable(reached[n - 1] + " before " + reached[n]));
        }
        dialog.hide();
    }

    void theTitleIsGameSettings() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Game Settings"));
        // The native window is asked too, as its title is the one handed to the window system.
        QCOMPARE(dialog.windowHandle()->title(), QString("Game Settings"));
        dialog.hide();
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        ShowActive(dialog);
        // The widest values the controls can come to show.
        dialog.findChild<QCheckBox*>("CheckBox1")->setChecked(true);
        // The box is checked first because the bar would otherwise stop at 100.
        dialog.findChild<QScrollBar*>("ScrollBarQRL")->setValue(255);
        // The turns bar cannot reach 255, so the record and the label are set directly.
        f.State().GameSettings.MultiplayerTurns = 255;
        dialog.findChild<QLabel*>("LabelMT")->setText("255");
        for (const char* name : {"EditFuelPrac", "EditFuelQual"}) {
            auto* edit = dialog.findChild<QLineEdit*>(name);
            edit->setText("100");
            const int frame =
                edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
            const QMargins margins = edit->textMargins();
            // What is left for the text after the frame on both sides, the text margins and 4 more
            // pixels. An edit 60 wide with a frame of 2 and no margins has 60 - 4 - 4 = 52.
            const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 4;
            QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room, name);
        }

        const auto fits = [](QWidget* w, QSize needed) {
            return w->width() >= needed.width() && w->height() >= needed.height();
        };
        int checked = 0;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (!w->isVisible()) {
                continue;
            }
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            // Labels and buttons without text have nothing to cut off and are passed over.
            if ((label != nullptr && !label->text().isEmpty()) ||
                (button != nullptr && !button->text().isEmpty())) {
                QVERIFY2(fits(w, w->sizeHint()),
                         qPrintable(w->objectName() + " " + w->metaObject()->className()));
                ++checked;
            } else if (qobject_cast<QGroupBox*>(w) != nullptr) {
                // A group box is held to its minimum hint, as the controls inside it are measured
                // one by one in this same loop.
                QVERIFY2(fits(w, w->minimumSizeHint()), qPrintable(w->objectName()));
                ++checked;
            }
        }
        // Guards against a loop that finds next to nothing to measure and so passes without
        // testing anything.
        QVERIFY(checked > 15);
        // The note shows every line whole, with nothing to scroll.
        auto* memo = dialog.findChild<QPlainTextEdit*>("Memo1");
        QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
        dialog.hide();
    }

    void fuelEditsTakeDigitsAndStepWithTheArrowKeys() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        ShowActive(dialog);
        f.Type("EditFuelPrac", "x4-");
        auto* edit = dialog.findChild<QLineEdit*>("EditFuelPrac");
        // The letter and the minus sign are refused and only the digit stays. The record follows
        // while typing, without OK.
        QCOMPARE(edit->text(), QString("4"));
        QCOMPARE(f.State().GameSettings.FuelPrac, std::uint8_t{4});
        edit->setFocus(Qt::TabFocusReason);
        // From 4 the keys go to 5, 6 and back to 5.
        Press(dialog, Qt::Key_Up);
        Press(dialog, Qt::Key_Up);
        Press(dialog, Qt::Key_Down);
        QCOMPARE(f.State().GameSettings.FuelPrac, std::uint8_t{5});
        // The first Up reaches 100 and the second must change nothing. The arrows step from the
        // text now in the edit, not from the 5 reached before.
        edit->setText("99");
        Press(dialog, Qt::Key_Up);
        Press(dialog, Qt::Key_Up); // the up-down control stops at 100
        QCOMPARE(edit->text(), QString("100"));
        QCOMPARE(f.State().GameSettings.FuelPrac, std::uint8_t{100});
        // Neither the refused characters nor the stop at the upper end may bring up a message box.
        QVERIFY(f.Messages().log.empty());
        dialog.hide();
    }
};

// As the class is declared in this .cpp file with Q_OBJECT, the moc output is included after it.
CIRCUITEER_GUI_TEST_MAIN(GameSettingsDialogTest)
#include "GameSettingsDialogTest.moc"
