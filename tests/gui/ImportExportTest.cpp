/*
 * Drives the main window's import, export and restore commands and its game settings dialog with
 * simulated clicks, key presses and triggered actions, then compares widgets, application state,
 * recorded messages and bytes on disk. Each test builds its own fixture, so a sandbox game changed
 * by one test does not reach the next. Export tests snapshot the game folder, import it, and after
 * the export compare the folder or single files with what was expected. Answers to message boxes
 * are set before the click that asks, because the recording port replies from what it already
 * holds. The fixture builds the dialogs up front, so their controls can be looked up at once.
 */
#include "GuiHarness.h"

#include "model/KnownTracks.h"
#include "io/ByteFile.h"
#include "ui/FormHelp.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <map>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {



} // namespace

// Qt Test runs the private slots one by one in the order of their declaration. A slot whose name
// ends in _data is not a test itself: it fills the rows for the slot of the same name without that
// ending, which then runs once per row.
class ImportExportTest : public QObject {
    Q_OBJECT

private slots:
    void importAllThenExportAllLeavesTheGameAsItWas() {
        MainWindowFixture f;
        // The snapshot is taken before the import, so the comparison at the end covers the import
        // as well as the export.
        const auto before = fixtures::Snapshot(f.Game().Path());
        QTest::mouseClick(f.Find<QToolButton>("ToolButtonImport"), Qt::LeftButton);
        QVERIFY(f.Messages().log.empty());
        for (int n = 1; n <= 16; ++n) {
            // The circuit text is taken by pointer and length, so nothing here depends on a
            // terminating null, and as Latin-1, where one byte gives one character.
            QCOMPARE(f.Find<QLineEdit>(QString("CircuitEdit%1").arg(n))->text(),
                     QString::fromLatin1(model::KnownTrackRow(n).Circuit.data(),
                                         static_cast<qsizetype>(model::KnownTrackRow(n).Circuit.size())));
            // The slot number is padded to two digits: slot 3 gives circuits\f1ct03.dat and slot
            // 16 gives circuits\f1ct16.dat.
            QCOMPARE(f.Find<QLineEdit>(QString("FileEdit%1").arg(n))->text(),
                     QString("circuits\\f1ct%1.dat").arg(n, 2, 10, QChar('0')));
        }
        QVERIFY(f.Find<QToolButton>("ToolButtonExport")->isEnabled());
        QVERIFY(f.Find<QAction>("CarSetup1")->isEnabled());

        // No edit was made since the import, so what is exported equals what the game holds. The
        // text comparison covers the whole message list, so a second box would fail it too.
        f.Find<QAction>("Export2")->trigger();
        // One report, which says that the game already held it all.
        QCOMPARE(f.Messages().Texts(),
                 (std::vector<std::string>{"File Patched Successfully!\n\r16/16 tracks exported ok\n\rNames patched successfully\n\r"
                                           "0 pictures exported\n\rWritten:\n\r  no file changed: the game already holds all of it"}));
        QVERIFY(fixtures::Snapshot(f.Game().Path()) == before);
    }

    // The window's Export All asks, through the messages port, when GP2Lap loads an exported
    // slot from a file of its own: Cancel writes nothing, Point GP2Lap Here changes its key.
    void exportAllAsksBeforePointingGp2LapAtTheSeason() {
        MainWindowFixture f;
        const std::filesystem::path game = f.Game().Path();
        std::filesystem::create_directories(game / "tracks");
        // The entry in gp2lap.cfg has to lead to a real track file outside the circuits folder, so
        // slot 6's file is copied under another name and slot 3's key points to the copy.
        std::filesystem::copy_file(game / "circuits/f1ct06.dat", game / "tracks/phx.dat");
        const std::string cfg = "[Tracks]\r\nf1ct03 = \"tracks\\phx.dat\"\r\n";
        fixtures::WriteBytes(game / "gp2lap.cfg", fixtures::BytesOf(cfg));
        QTest::mouseClick(f.Find<QToolButton>("ToolButtonImport"), Qt::LeftButton);
        // This snapshot comes after the setup, so the added folder, the copied track and
        // gp2lap.cfg count as part of the game that Cancel has to leave alone.
        const auto before = fixtures::Snapshot(game);

        QTest::mouseClick(f.Find<QToolButton>("ToolButtonExport"), Qt::LeftButton); // no answer: Cancel
        QCOMPARE(f.Messages().choiceButtons.size(), std::size_t{1});
        // The order of the buttons matters as well as their captions, because an answer is given
        // as an index into this list.
        QCOMPARE(f.Messages().choiceButtons[0],
                 (std::vector<std::string>{"Point GP2Lap Here", "Leave GP2Lap As It Is", "Cancel"}));
        QVERIFY(f.Messages().log.back().text.find("GP2Lap loads slot 3 from other files") != std::string::npos);
        QVERIFY(fixtures::Snapshot(game) == before);

        // Index 0 is the first button, Point GP2Lap Here.
        f.Messages().choices = {0};
        QTest::mouseClick(f.Find<QToolButton>("ToolButtonExport"), Qt::LeftButton);
        // The whole file is compared, so the section line, the quotes and the CRLF line ends must
        // survive while the path alone changes from tracks\phx.dat to circuits\f1ct03.dat.
        QCOMPARE(io::ReadWholeFile(game / "gp2lap.cfg"),
                 fixtures::BytesOf("[Tracks]\r\nf1ct03 = \"circuits\\f1ct03.dat\"\r\n"));
        QVERIFY(f.Messages().log.back().text.find("\n\r  gp2lap.cfg: slot 3 (GP2Lap's track list)") !=
                std::string::npos);
    }

    void exportDataAndTracksReportTheirOutcome() {
        MainWindowFixture f;
        // Names and tracks are exported by separate actions, so two reports are expected in the
        // order of the triggers, each with its own part only: the first has no track count, the
        // second no line about names.
        f.Find<QAction>("Import1")->trigger();
        f.Find<QAction>("ExportNames1")->trigger();
        f.Find<QAction>("ExportTracks1")->trigger();
        QCOMPARE(f.Messages().Texts(),
                 (std::vector<std::string>{"Names patched successfully\n\rWritten:\n\r  no file changed: the game already holds all of it",
                                           "16/16 tracks exported ok\n\rWritten:\n\r  no file changed: the game already holds all of it"}));
    }

    void restoreOriginalGameFilesPutsTheGameBackAfterAConfirmation() {
        MainWindowFixture f;
        const auto before = fixtures::Snapshot(f.Game().Path());
        f.Find<QAction>("Import1")->trigger();
        // A name in one slot and a lap count in another both end up in GP2.EXE, which is why the
        // restore further down reports a single file.
        f.Type("CircuitEdit1", "Rio");
        f.Type("LapsEdit3", "12");
        f.Find<QAction>("Export2")->trigger();
        // The export must really have changed GP2.EXE. Without this check the restore would also
        // pass if there had been nothing to put back.
        QVERIFY(io::ReadWholeFile(f.Game() / "GP2.EXE") != before.at((f.Game() / "GP2.EXE").string()));

        // With the log emptied, the counts below can be read directly: one entry after No (the
        // question), three after Yes (that question, the second question and the report).
        f.Messages().log.clear();
        f.Messages().answer = false; // No changes nothing
        f.Find<QAction>("RestoreOriginal1")->trigger();
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QVERIFY(f.Messages().log[0].kind == fixtures::RecordingMessages::Kind::Confirmation);
        QVERIFY(io::ReadWholeFile(f.Game() / "GP2.EXE") != before.at((f.Game() / "GP2.EXE").string()));

        f.Messages().answer = true;
        f.Find<QAction>("RestoreOriginal1")->trigger();
        QCOMPARE(f.Messages().log.size(), std::size_t{3});
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the report open.
        QVERIFY(f.Messages().log[2].text.rfind("1 game file restored from ", 0) == 0);
        // The loop goes through the files of the first snapshot, so a file added to the folder
        // since then does not count as a difference.
        for (const auto& [name, content] : before) {
            QVERIFY2(io::ReadWholeFile(name) == content, name.c_str());
        }
    }

    void importDataKeepsTheTrackFilesAndEnablesNothing() {
        MainWindowFixture f;
        f.Find<QAction>("New1")->trigger(); // the actions off, as before any Import All
        f.Type("FileEdit2", "mine.dat");
        f.Type("CircuitEdit2", "Zolder");
        // Importing the names overwrites the typed circuit but must leave the typed file name. The
        // import of the tracks further down then replaces that one too, which shows that the two
        // actions divide the slot's fields between them.
        f.Find<QAction>("ImportNames1")->trigger();
        QCOMPARE(f.Find<QLineEdit>("FileEdit2")->text(), QString("mine.dat"));
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit2")->text(), QString("TI Circuit Aida"));
        QVERIFY(!f.Find<QToolButton>("ToolButtonExport")->isEnabled());
        f.Find<QAction>("ImportTracks1")->trigger();
        QCOMPARE(f.Find<QLineEdit>("FileEdit2")->text(), QString("circuits\\f1ct02.dat"));
    }

    void theDialogShowsTheDefaults() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show();
        // One string per level and one character per aid, with 1 for on. An aid owns two
        // consecutive pictures, the odd one for on and the even one for off: aid 3 shows 5 or 6,
        // and level 2's first character, 0, gives picture 2.
        const char* rows[] = {"1111111", "0111111", "0111111", "0100111", "0100001"};
        for (int level = 1; level <= 5; ++level) {
            for (int aid = 1; aid <= 7; ++aid) {
                auto* image = dialog.findChild<ui::AidImage*>(QString("Image%1_%2").arg(level).arg(aid));
                const bool on = rows[level - 1][aid - 1] == '1';
                QCOMPARE(image->ImageIndex(), on ? 2 * aid - 1 : 2 * aid);
            }
        }
        QVERIFY(!dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->isChecked());
        QVERIFY(!dialog.findChild<QCheckBox*>("CheckBoxTrackRecords")->isChecked());
        QCOMPARE(dialog.findChild<QLabel*>("LabelQRL")->text(), QString("30%"));
        QCOMPARE(dialog.findChild<QLabel*>("LabelMT")->text(), QString("2"));
        QCOMPARE(dialog.findChild<QLineEdit*>("EditFuelQual")->text(), QString("7"));
        dialog.hide();
    }

    void clickingAnAidTogglesItAndExportEncodesIt() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show();
        // Level 5 starts as 0100001, so its first aid is off and the click turns it on, which
        // changes its picture from 2 to 1.
        QTest::mouseClick(dialog.findChild<QWidget*>("Image5_1"), Qt::LeftButton);
        QCOMPARE(dialog.findChild<ui::AidImage*>("Image5_1")->ImageIndex(), 1);
        QCOMPARE(f.State().GameSettings.AidMasks[4], std::uint8_t{66}); // untouched until export
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonExport"), Qt::LeftButton);
        // Aid n is bit n-1 of its level's mask. Level 5 began with aids 2 and 7, 2 + 64 = 66, and
        // aid 1 adds 1 to make 67. The array counts from 0, so index 4 is level 5.
        QCOMPARE(f.State().GameSettings.AidMasks[4], std::uint8_t{67});
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"Game settings written to " + (f.Game() / "GP2.EXE").string() + " and " + (f.Game() / "f1gstate.sav").string()});
        // The same mask has to arrive in the executable, so the byte is read back from disk and
        // not just from the state.
        QCOMPARE(io::ReadWholeFile(f.Game() / "GP2.EXE")[1224472], std::uint8_t{67});
        dialog.hide();
    }

    void theBarsKeepStoredValuesInTheirRange_data() {
        QTest::addColumn<bool>("longQr");
        QTest::addColumn<int>("storedQrl");
        QTest::addColumn<int>("expectedQrl");
        QTest::addColumn<int>("storedMt");
        QTest::addColumn<int>("expectedMt");
        // The stored values are written as single bytes, so a row must stay within 0 to 255. Here
        // both bars move the value: 150 comes down to 100 and 0 goes up to 1.
        QTest::addRow("150 clamped to 100") << false << 150 << 100 << 0 << 1;
        // The ticked box lets the first bar take 150, while the other bar still brings 25 down to
        // 20.
        QTest::addRow("150 kept with the long box") << true << 150 << 150 << 25 << 20;
        QTest::addRow("in range") << false << 45 << 45 << 7 << 7;
    }

    void theBarsKeepStoredValuesInTheirRange() {
        QFETCH(bool, longQr);
        QFETCH(int, storedQrl);
        QFETCH(int, expectedQrl);
        QFETCH(int, storedMt);
        QFETCH(int, expectedMt);
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show(); // bars now stand at 30% and 2
        // The box is ticked before the import, because the range it gives the bar must be in force
        // when the stored value is shown.
        if (longQr) {
            dialog.findChild<QCheckBox*>("CheckBox1")->setChecked(true);
        }
        fixtures::Poke(f.Game() / "f1gstate.sav", 647, {static_cast<std::uint8_t>(storedQrl)});
        fixtures::Poke(f.Game() / "f1gstate.sav", 6464, {static_cast<std::uint8_t>(storedMt)});
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonImport"), Qt::LeftButton);
        // The state is checked along with the label: a value brought into range has to be stored
        // that way and not merely displayed so.
        QCOMPARE(int(f.State().GameSettings.QuickRaceLength), expectedQrl);
        QCOMPARE(dialog.findChild<QLabel*>("LabelQRL")->text(), QString("%1%").arg(expectedQrl));
        QCOMPARE(int(f.State().GameSettings.MultiplayerTurns), expectedMt);
        QCOMPARE(dialog.findChild<QLabel*>("LabelMT")->text(), QString::number(expectedMt));
        dialog.hide();
    }

    void aBarAlreadyAtItsEndKeepsTheStoredValue() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show();
        // The bar is put at its upper end first. Showing 30 would bring the bar to 20, where it
        // already stands, and a Qt slider signals only a changed value. So nothing overwrites the
        // 30, unlike the 25 that becomes 20 when the bar starts at 2.
        dialog.findChild<QScrollBar*>("ScrollBarMT")->setValue(20);
        f.State().GameSettings.MultiplayerTurns = 30;
        dialog.ShowGameSettings();
        QCOMPARE(int(f.State().GameSettings.MultiplayerTurns), 30);
        QCOMPARE(dialog.findChild<QLabel*>("LabelMT")->text(), QString("30"));
        dialog.hide();
    }

    void patchBytesMatchingNeitherStateAreWrittenBackUnchanged() {
        MainWindowFixture f;
        // Neither byte is one that a ticked or an unticked box stands for, so the import cannot
        // derive the state of a box from them.
        fixtures::Poke(f.Game() / "GP2.EXE", 937730, {0x12});
        fixtures::Poke(f.Game() / "GP2.EXE", 1029530, {0x33});
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        // The box is ticked before the import so that a box left alone can be told from one that
        // the import cleared.
        dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->setChecked(true);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonImport"), Qt::LeftButton);
        QVERIFY(dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->isChecked()); // left as it was
        QCOMPARE(f.State().GameSettings.FuelLoadPatch, std::uint8_t{0x12});
        // The export has to write the raw bytes kept by the import, not the ones that would fit
        // the ticked box.
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonExport"), Qt::LeftButton);
        const io::Bytes exe = io::ReadWholeFile(f.Game() / "GP2.EXE");
        QCOMPARE(exe[937730], std::uint8_t{0x12});
        QCOMPARE(exe[1029530], std::uint8_t{0x33});
        // Clicking a box writes its bytes in full.
        dialog.findChild<QCheckBox*>("CheckBoxTrackRecords")->setChecked(true);
        QCOMPARE(f.State().GameSettings.RecordsPatchB[1], std::uint8_t{0x90});
        dialog.hide();
    }

    void theUpDownReaches100ThoughTypingStopsAtTwoCharacters() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>("EditFuelPrac");
        edit->selectAll();
        // The third key is refused because the edit holds two characters, so 12 remains. Reaching
        // 100 therefore takes the buttons.
        QTest::keyClicks(edit, "123");
        QCOMPARE(edit->text(), QString("12"));
        edit->setText("99");
        QTest::mouseClick(dialog.findChild<QWidget*>("UpDown1")->findChild<QToolButton*>("Up"), Qt::LeftButton);
        // The first click goes from 99 to 100 and this second one must leave it there.
        QTest::mouseClick(dialog.findChild<QWidget*>("UpDown1")->findChild<QToolButton*>("Up"), Qt::LeftButton);
        QCOMPARE(edit->text(), QString("100"));
        QCOMPARE(f.State().GameSettings.FuelPrac, std::uint8_t{100});
        // Fuel texts are kept modulo 256; a text that is no number is reported.
        edit->setText("");
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"'' is not a valid integer value"});
        QCOMPARE(f.State().GameSettings.FuelPrac, std::uint8_t{100});
        dialog.hide();
    }

    void defaultsResetEverySetting() {
        MainWindowFixture f;
        ui::TFormHelp& dialog = *f.Window().GameSettingsForm();
        dialog.show();
        // A box and a fuel text are moved off their defaults first, so that the button has
        // something to undo.
        dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->setChecked(true);
        dialog.findChild<QLineEdit*>("EditFuelQual")->setText("40");
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonDefaults"), Qt::LeftButton);
        QVERIFY(!dialog.findChild<QCheckBox*>("CheckBoxFuelLoad")->isChecked());
        QCOMPARE(f.State().GameSettings.FuelQual, std::uint8_t{7});
        QCOMPARE(f.State().GameSettings.FuelLoadPatch, std::uint8_t{0x74});
        dialog.hide();
    }
};

// The test class is declared in a .cpp file, so the output of moc for it has to be included here,
// after the class, or the program would not link.
CIRCUITEER_GUI_TEST_MAIN(ImportExportTest)
#include "ImportExportTest.moc"
