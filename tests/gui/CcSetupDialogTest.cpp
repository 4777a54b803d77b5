// The computer cars' setup dialog as a player meets it: each opening reads every slot's track
// file, the slot chooser shows a slot's values, the spinners change them, and Export writes
// them into the slot's track file by the patch sequence.
#include "GuiHarness.h"

#include "ui/DialogPlaces.h"
#include <QDialogButtonBox>

#include "app/CcSetupOperations.h"
#include "io/CheckWords.h"
#include "io/ByteFile.h"
#include "io/GameFolder.h"
#include "model/TrackSet.h"
#include "sandbox/Sandbox.h"
#include "trackfile/CcSetup.h"
#include "trackfile/InfoBlock.h"
#include "ui/FormCCSetup.h"
#include "ui/UpDown.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// The slots as Import All leaves them: the default circuits and the game's track files.
void FillSlots(MainWindowFixture& f) {
    // The game folder and the slots are set before a test builds its dialog, because the dialog
    // reads the track files as it is built.
    f.State().Config.GameDir = f.Game().GameDir();
    model::ResetSlots(f.State().Set, true);
    const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
    // Slots count from 1 and the names from 0: slot 1 takes names.at(0), slot 16 takes
    // names.at(15).
    for (int slot = 1; slot <= model::kSlotCount; ++slot) {
        f.State().Set.Slot(slot).TrackFile.Assign(names.at(static_cast<std::size_t>(slot - 1)));
    }
}

std::filesystem::path TrackFileOf(MainWindowFixture& f, int slot) {
    // A slot without a track file gives an empty path. The tests use the result unchecked, so they
    // call this only for slots that were filled before.
    const auto file = app::CcSetupTrackFile(f.State(), slot);
    return file ? *file : std::filesystem::path();
}

// The name must be that of a QLineEdit inside the dialog, since the pointer findChild returns is
// used at once.
QString Text(ui::TFormCCSetup& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name)->text(); }

void Click(ui::TFormCCSetup& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
}

// The log's order is kept, so back() is the latest message of the kind. Nothing in these tests
// clears the log, so comparing the whole list also proves that no other message of that kind came
// earlier.
std::vector<std::string> TextsOf(MainWindowFixture& f, fixtures::RecordingMessages::Kind kind) {
    std::vector<std::string> texts;
    for (const auto& entry : f.Messages().log) {
        if (entry.kind == kind) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

// Shows the dialog as the active window, so that focus and keys behave as for a player.
void ShowActive(ui::TFormCCSetup& dialog) {
    dialog.show();
    dialog.activateWindow();
    // A failed QVERIFY marks the test as failed but leaves only this helper; the calling test
    // still runs on.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// The key goes to the window and not to a named widget, so Qt hands it to whatever has the focus,
// as with a real keyboard. windowHandle() is null until the dialog has been shown, hence
// ShowActive first.
void Press(ui::TFormCCSetup& dialog, Qt::Key key) { QTest::keyClick(dialog.windowHandle(), key); }


// The names of the buttons of the dialog's button box, left to right as the platform lays them out.
QStringList ButtonsInBoxOrder(QWidget& dialog) {
    QStringList names;
    // Platforms order the buttons of a box differently, so the expected tab order is asked of the
    // box and not written down.
    for (const QWidget* button : ui::ButtonsInOrder(dialog.findChild<QDialogButtonBox*>())) {
        names << button->objectName();
    }
    return names;
}

} // namespace

class CcSetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithControlsAndReadsEverySlot() {
        MainWindowFixture f;
        FillSlots(f);
        sandbox::TTrackFileLayout layout;
        // The call fills the layout, whose SetupRegion is the offset of the setup's first byte in
        // the track file. The pokes below count from there: byte 0 is the front wing, byte 8 the
        // compound.
        const io::Bytes built = sandbox::BuildTrackFile(2, &layout);
        // Slot 2: front wing byte 200 (shows 49), compound byte 99 (no selection).
        fixtures::Poke(TrackFileOf(f, 2), layout.SetupRegion, {200});
        // The check words are not renewed after these pokes, and the test still expects no error
        // at its end: reading a setup does not depend on them.
        fixtures::Poke(TrackFileOf(f, 2), layout.SetupRegion + 8, {99});
        // Built only after the pokes, or it would hold the slots' former bytes.
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Computer Controlled Car - Setup"));
        dialog.show();
        auto* slotBox = dialog.findChild<QComboBox*>("ComboBox2");
        auto* compound = dialog.findChild<QComboBox*>("ComboBox1");
        QCOMPARE(slotBox->count(), 16);
        QCOMPARE(slotBox->itemText(0).toStdString(), f.State().Set.Slot(1).Circuit.Str());
        QCOMPARE(compound->count(), 5);
        // "[unk]" is an entry of its own at index 4. The byte 99 in slot 2 does not lead to it but
        // to no selection at all, index -1.
        QCOMPARE(compound->itemText(4), QStringLiteral("[unk]"));
        for (const char* name : {"EditFrontWing", "EditRearWing", "EditGear1", "EditGear6", "EditAcceleration",
                                 "EditTrackGrip", "EditAirResistance", "EditBrakeBalance"}) {
            QVERIFY2(dialog.findChild<QLineEdit*>(name)->isReadOnly(), name);
        }
        // Cache entries count from 1 like the slots. Taking the expected value from the cache
        // keeps the check free of what the sandbox's first track happens to hold.
        const trackfile::TCcSetup first = dialog.Cache().Entry(1).Setup;
        QCOMPARE(Text(dialog, "EditFrontWing"), QString::number(first.FrontWing));
        slotBox->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a choice by the
        // user, so the test sends it by hand. Index 1 is slot 2, whose byte 200 shows as 200 - 151
        // = 49.
        emit slotBox->activated(1);
        QCOMPARE(Text(dialog, "EditFrontWing"), QStringLiteral("49"));
        QCOMPARE(compound->currentIndex(), -1);
        QVERIFY(TextsOf(f, fixtures::RecordingMessages::Kind::Error).empty());
    }

    void exportWritesSpinnerValueAndKeepsUnselectedCompound() {
        MainWindowFixture f;
        FillSlots(f);
        sandbox::TTrackFileLayout layout;
        sandbox::BuildTrackFile(1, &layout);
        const std::filesystem::path file = TrackFileOf(f, 1);
        fixtures::Poke(file, layout.SetupRegion + 8, {99});
        // The poke changed a byte the check words cover, so they are renewed here and the export
        // starts from a consistent file.
        fixtures::WriteGp2Checksum(file);
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        dialog.show();
        // Spinner and box are both put to 0, so that they agree before the export.
        dialog.findChild<ui::TUpDown*>("UpDown1")->SetPosition(0); // front wing 0 -> byte 151
        dialog.findChild<QLineEdit*>("EditFrontWing")->setText(QStringLiteral("0"));
        dialog.findChild<ui::TUpDown*>("UpDown3")->Step(+1);
        // Taken after the step and compared with the written byte further down, so the test needs
        // no knowledge of the value the sandbox began with.
        const QString acceleration = Text(dialog, "EditAcceleration");
        Click(dialog, "ButtonExport");
        // One message and no more, naming the file in its normalized form.
        QCOMPARE(TextsOf(f, fixtures::RecordingMessages::Kind::Information),
                 std::vector<std::string>{"Car setup written to " + file.lexically_normal().string()});
        const io::Bytes written = io::ReadBoundedFile(file, io::kMaxWholeFileSize, "written");
        const auto at = static_cast<std::size_t>(layout.SetupRegion);
        // The front wing is stored with an offset of 151, so a shown 0 becomes 151. Acceleration,
        // at byte 19, is stored just as it is shown.
        QCOMPARE(int(written[at]), 151);
        // With no compound selected there is no value to write, so the byte in the file has to
        // survive the export.
        QCOMPARE(int(written[at + 8]), 99);
        QCOMPARE(QString::number(written[at + 19]), acceleration);
        // Equal only if the export computed the check words after it had put in the new setup
        // bytes.
        QVERIFY(io::StoredCheckWords(written) == io::ComputedCheckWords(written));
        // Reading back closes the circle: byte 151 has to show as 0 again. The export's message is
        // still in the log, so only the last one is looked at.
        Click(dialog, "ButtonImport");
        QCOMPARE(TextsOf(f, fixtures::RecordingMessages::Kind::Information).back(), app::kCcSetupRead);
        QCOMPARE(Text(dialog, "EditFrontWing"), QStringLiteral("0"));
    }

    // Only the target of an export is made writable: a read-only track file is read, patched
    // and given fresh check words like any other, its info block kept as it stood.
    void exportIntoAReadOnlyTrackFile() {
        MainWindowFixture f;
        FillSlots(f);
        sandbox::TTrackFileLayout layout;
        sandbox::BuildTrackFile(1, &layout);
        const std::filesystem::path file = TrackFileOf(f, 1);
        const std::string block = "#GP2INFO|Name|Imola|Country|Italy|Created|" + trackfile::kCreditText +
                                  "|Author|Me|Year|1994|Event|Formula 1|Desc||Laps|61|Slot|3|Tyre|9|"
                                  "LengthMeters|5040|LapRecord|1:23.456|#";
        // The block starts at the file's first byte, so the closing check compares the first
        // block.size() bytes with it.
        fixtures::Poke(file, 0, fixtures::BytesOf(block));
        fixtures::WriteGp2Checksum(file);
        // Comes last, because the poke and the checksum before it still have to write to the file.
        io::SetReadOnly(file);
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        dialog.show();
        dialog.findChild<ui::TUpDown*>("UpDown6")->Step(-1); // brake balance
        const QString brakeBalance = Text(dialog, "EditBrakeBalance");
        Click(dialog, "ButtonExport");
        // Checked before the success message, so that a refused write shows up here as an error.
        QVERIFY(TextsOf(f, fixtures::RecordingMessages::Kind::Error).empty());
        QCOMPARE(TextsOf(f, fixtures::RecordingMessages::Kind::Information),
                 std::vector<std::string>{"Car setup written to " + file.lexically_normal().string()});
        const io::Bytes written = io::ReadWholeFile(file);
        // Brake balance is byte 13 of the setup and is stored as shown, without an offset.
        QCOMPARE(QString::number(written[static_cast<std::size_t>(layout.SetupRegion) + 13]), brakeBalance);
        QVERIFY(io::StoredCheckWords(written) == io::ComputedCheckWords(written));
        QCOMPARE(std::string(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(block.size())), block);
    }

    // Tab reaches every control in the order the eye reads them (left column, right column,
    // buttons), the boxes take no typing and their spinners stop at 0 and 100, and Escape
    // asks about the changed setup (Discard drops it and closes).
    void keyboardReachesEveryControlAndBoxesKeepTheirRange() {
        MainWindowFixture f;
        FillSlots(f);
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        ShowActive(dialog);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ButtonOK"));
        // Focus begins on OK, so the walk is started by hand at the slot chooser, the first
        // control in reading order.
        dialog.findChild<QWidget*>("ComboBox2")->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // 18 is the 14 boxes and choosers plus the 4 buttons. Each name is noted before Tab is
        // pressed, so after the last round the focus has moved on once more and must be back at
        // the slot chooser.
        for (int n = 0; n < 18; ++n) {
            reached << QApplication::focusWidget()->objectName();
            Press(dialog, Qt::Key_Tab);
        }
        QCOMPARE(reached, (QStringList{"ComboBox2", "EditFrontWing", "EditRearWing", "EditGear1", "EditGear2",
                                       "EditGear3", "EditGear4", "EditGear5", "EditGear6", "EditAcceleration",
                                       "EditTrackGrip", "EditAirResistance", "EditBrakeBalance", "ComboBox1"} +
                          ButtonsInBoxOrder(dialog)));
        // The order above came from the button box itself, which would not show a wrong or missing
        // button. This names the four that must be there, in whatever order.
        QCOMPARE(QSet<QString>(reached.end() - 4, reached.end()),
                 (QSet<QString>{"ButtonImport", "ButtonExport", "ButtonOK", "ButtonCancel"}));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox2"));

        auto* grip = dialog.findChild<QLineEdit*>("EditTrackGrip");
        grip->setFocus(Qt::TabFocusReason);
        const struct {
            QString shown;
            Qt::Key key;
            QString after;
        } steps[] = {{"100", Qt::Key_Up, "100"}, {"99", Qt::Key_Up, "100"}, {"0", Qt::Key_Down, "0"},
                     {"1", Qt::Key_Down, "0"}};
        // A step counts from the text in the box. The second row leaves 100, the third sets the
        // text to 0 and presses Down: the result is 0 and not 99.
        for (const auto& step : steps) {
            grip->setText(step.shown);
            Press(dialog, step.key);
            QCOMPARE(grip->text(), step.after);
        }
        // The last row left "0" in the box, so a typed digit that got through would show here.
        QTest::keyClicks(grip, "7");
        QCOMPARE(grip->text(), QStringLiteral("0"));

        // The answer has to be ready before the key, because the question is asked and answered
        // while Escape is being handled. Index 1 is the second of Write, Discard and Cancel.
        f.Messages().choices = {1}; // Discard
        Press(dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A single question, and it names slot 1's file, since that is the slot on show.
        QCOMPARE(TextsOf(f, fixtures::RecordingMessages::Kind::Choice),
                 std::vector<std::string>{"Write the changes to " + TrackFileOf(f, 1).lexically_normal().string() + "?"});
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        FillSlots(f);
        // Set before the dialog is built, so that the slot chooser is laid out with the long name
        // in its list.
        f.State().Set.Slot(1).SetCircuit("Autodromo Enzo e Dino Fer"); // as long as a name gets
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        ShowActive(dialog);
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (edit->isReadOnly()) {
                // 255 is the largest value a byte holds, and three digits wide.
                edit->setText(QStringLiteral("255"));
                const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
                // What is left for the text: a box 40 pixels wide with a frame of 2 and no margins
                // has 40 - 4 - 4 = 32 pixels.
                const int room = edit->width() - 2 * frame - edit->textMargins().left() -
                                 edit->textMargins().right() - 4;
                QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room, qPrintable(edit->objectName()));
            }
        }
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // Line edits are left out because their size hint is for a general text width, not for
            // the three digits measured above.
            if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QPushButton*>(w) != nullptr ||
                qobject_cast<QComboBox*>(w) != nullptr) {
                QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                         qPrintable(w->objectName()));
            }
        }
        auto* slotBox = dialog.findChild<QComboBox*>("ComboBox2");
        // The arrow is taken to need a square as high as the box: at 200 by 24 pixels the name
        // must stay under 176.
        QVERIFY(slotBox->fontMetrics().horizontalAdvance(slotBox->itemText(0)) <
                slotBox->width() - slotBox->height());
    }

    // A track file larger than the game loads is read and shown with a note that takes room of
    // its own: no control is squeezed while it shows, and the room goes again after.
    void aTrackFileTooLargeForTheGameIsShownWithANote() {
        MainWindowFixture f;
        FillSlots(f);
        const std::filesystem::path big = f.Scratch() / "big.dat";
        // A copy is enlarged, so slot 3's own file stays as it was.
        std::filesystem::copy_file(TrackFileOf(f, 3), big);
        // Growing a file this way fills the new part with zeros. 63000 lies 1000 bytes over the
        // limit the note names.
        std::filesystem::resize_file(big, 63000);
        f.State().Set.Slot(2).TrackFile.Assign(big.string());
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        ShowActive(dialog);
        auto* note = dialog.findChild<QLabel*>("LabelSizeNote");
        QVERIFY(!note->isVisible());
        // Kept for the last check, which wants exactly this height back once the note is gone.
        const int height = dialog.height();
        auto* slotBox = dialog.findChild<QComboBox*>("ComboBox2");
        slotBox->setFocus();
        // Unlike setCurrentIndex, a key press makes the box emit activated itself, so no signal is
        // sent by hand here.
        QTest::keyClick(slotBox, Qt::Key_Down); // the player picks slot 2
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains("63000 bytes long: the game does not load a track file over 62000 bytes"));
        // Lets the layout make room for the note before the heights are measured.
        QApplication::processEvents();
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (w->isVisible() && (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QLabel*>(w) != nullptr ||
                                   qobject_cast<QPushButton*>(w) != nullptr)) {
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
            }
        }
        Click(dialog, "ButtonExport");
        // The file can be shown but not exported to: the click must end in an error that names it.
        QVERIFY(!TextsOf(f, fixtures::RecordingMessages::Kind::Error).empty());
        QVERIFY(TextsOf(f, fixtures::RecordingMessages::Kind::Error).back().find(big.string()) != std::string::npos);
        QTest::keyClick(slotBox, Qt::Key_Up);
        QVERIFY(!note->isVisible());
        QCOMPARE(dialog.height(), height);
    }
};

// The class has Q_OBJECT and stands in a .cpp file, so the .moc file has to be included below it.
CIRCUITEER_GUI_TEST_MAIN(CcSetupDialogTest)
#include "CcSetupDialogTest.moc"
