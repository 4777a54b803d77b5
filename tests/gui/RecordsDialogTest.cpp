// The "Track Records Editor" as a player meets it: what it shows, what typing stores, that
// looking changes nothing, that a failed or cancelled read changes nothing, the keyboard and
// the layout.
#include "GuiHarness.h"

#include "ui/DialogPlaces.h"
#include <QDialogButtonBox>

#include "app/RecordsOperations.h"
#include "io/CheckWords.h"
#include "gamestate/Records.h"
#include "gamestate/StateFile.h"
#include "io/ByteFile.h"
#include "ui/FormRecords.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace circuiteer;
using circuiteer::gamestate::RecordKind;
using circuiteer::gui::MainWindowFixture;

namespace {

// Days count from 1 January 1978 as day 0, so 1 January 2080 is 102 * 365 + 25 leap days = 37255.
// On screen its year is "80", the same two digits as 1980.
constexpr std::uint16_t kFirstDayOf2080 = 37255;

// Refers to the main window's own dialog, so a test must not use it after its fixture has gone.
ui::TFormRecords& Dialog(MainWindowFixture& f) { return *f.Window().RecordsForm(); }

QLineEdit* Edit(ui::TFormRecords& dialog, const char* name) {
    // A wrong name throws with that name in the text, so the test log says which edit is missing
    // instead of the test crashing on a null pointer.
    auto* edit = dialog.findChild<QLineEdit*>(name);
    if (edit == nullptr) {
        throw std::runtime_error(std::string("no edit named ") + name);
    }
    return edit;
}

QComboBox* Chooser(ui::TFormRecords& dialog) { return dialog.findChild<QComboBox*>("ComboBox1"); }

void Click(ui::TFormRecords& dialog, const char* button) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
}

// Shows the dialog as the active window (its opening reads the game's records).
void ShowActive(ui::TFormRecords& dialog) {
    dialog.show();
    // Focus and key handling depend on the active window, and activation comes later from the
    // platform, hence the wait that follows.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// The key goes to the window, not to a chosen widget, so Qt hands it to whatever has the focus, as
// with a real keyboard. The window handle exists only once the dialog has been shown.
void Press(ui::TFormRecords& dialog, Qt::Key key) { QTest::keyClick(dialog.windowHandle(), key); }

// Each slot takes 88 bytes, the Qual record first and the Race record 44 bytes later. Slots count
// from 1: slot 3 Race lies 2 * 88 + 44 = 220 bytes after RecordsOffset.
std::size_t RecordAt(int slot, RecordKind kind) {
    return static_cast<std::size_t>(gamestate::StateFile::RecordsOffset) + static_cast<std::size_t>(slot - 1) * 88 +
           (kind == RecordKind::Race ? 44 : 0);
}

// A record put straight into the game's f1gstate.sav, with fresh check words.
void PutRecord(MainWindowFixture& f, int slot, RecordKind kind, const std::string& driver, std::uint32_t time,
               std::uint16_t day) {
    // Call this before the dialog is shown, since the dialog takes its records from the file when
    // it opens. The driver must fit the 20 bytes cleared below; the team bytes keep what they
    // held.
    io::Bytes sav = io::ReadWholeFile(f.Game() / "f1gstate.sav");
    const std::size_t at = RecordAt(slot, kind);
    // Clearing the whole field first leaves no tail of a longer old name behind a shorter new one.
    std::fill(sav.begin() + static_cast<std::ptrdiff_t>(at), sav.begin() + static_cast<std::ptrdiff_t>(at + 20), 0);
    std::copy(driver.begin(), driver.end(), sav.begin() + static_cast<std::ptrdiff_t>(at));
    // The time is stored as three bytes, lowest first, and the day as two bytes from offset 42.
    // 83456 ms is 0x014600, so the bytes are 00, 46, 01.
    sav[at + 38] = static_cast<std::uint8_t>(time);
    sav[at + 39] = static_cast<std::uint8_t>(time >> 8);
    sav[at + 40] = static_cast<std::uint8_t>(time >> 16);
    sav[at + 42] = static_cast<std::uint8_t>(day);
    sav[at + 43] = static_cast<std::uint8_t>(day >> 8);
    // This must come after the last byte is changed, because the check words are computed over the
    // contents.
    io::SetCheckWords(sav);
    fixtures::WriteBytes(f.Game() / "f1gstate.sav", sav);
}

// The eight edits' texts, to show that nothing on screen changed either.
QStringList EditTexts(ui::TFormRecords& dialog) {
    QStringList texts;
    for (const char* name : {"EditQDriver", "EditQTeam", "MaskEditQTime", "MaskEditQDate", "EditRDriver",
                             "EditRTeam", "MaskEditRTime", "MaskEditRDate"}) {
        texts << ui::MaskedText(Edit(dialog, name));
    }
    return texts;
}

// The fixed part of the Tab path: the chooser, the Qual edits, the Race edits, then the reset
// button with its time and date. The test appends the box buttons, whose order differs between
// platforms.
const QStringList kTabOrder = {"ComboBox1",   "EditQDriver",       "EditQTeam",         "MaskEditQTime",
                               "MaskEditQDate", "EditRDriver",     "EditRTeam",         "MaskEditRTime",
                               "MaskEditRDate", "ButtonReset",     "MaskEditResetTime", "MaskEditResetDate"};
// Then the buttons of the box: Import, Export, Load, Save, OK and Cancel in the platform's order.
const QStringList kButtons = {"Button1", "Button2", "Button3", "Button4", "ButtonOK", "ButtonCancel"};


// The names of the buttons of the dialog's button box, left to right as the platform lays them out.
QStringList ButtonsInBoxOrder(QWidget& dialog) {
    QStringList names;
    for (const QWidget* button : ui::ButtonsInOrder(dialog.findChild<QDialogButtonBox*>())) {
        names << button->objectName();
    }
    return names;
}

} // namespace

// Each test builds its own MainWindowFixture, so the game folder, the record table and the message
// log start fresh. The tests drive the dialog through widget names and compare up to four places:
// the edits, State().Records, the recorded messages and the files on disk. Opening, Import and
// Load fill the table, typing changes it in memory, and Export, Save and OK write it out. The log
// keeps growing, so a test clears it just before the action whose messages it counts.
class RecordsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheGamesRecordsOfTheFirstTrack() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        // Whatever was reported while the main window was built must not count against the opening
        // of the dialog.
        f.Messages().log.clear();
        ShowActive(dialog);
        QCOMPARE(dialog.windowTitle(), QString("Track Records Editor"));
        // The native window's title is checked apart from the widget's, since that is the one the
        // platform displays.
        QCOMPARE(dialog.windowHandle()->title(), QString("Track Records Editor"));
        QVERIFY(f.Messages().log.empty()); // the opening reads without a word

        QComboBox* combo = Chooser(dialog);
        QVERIFY(!combo->isEditable()); // only the circuits listed
        QCOMPARE(combo->count(), 16);
        for (int n = 1; n <= 16; ++n) {
            // Items count from 0 and slots from 1. The stored names are Latin-1 bytes, so reading
            // them as UTF-8 would spoil accented letters.
            QCOMPARE(combo->itemText(n - 1), QString::fromLatin1(f.State().Set.Slot(n).Circuit.Str()));
        }
        QCOMPARE(combo->currentIndex(), 0);
        const gamestate::TRecordEntry& qual = f.State().Records.Entry(1, RecordKind::Qual);
        QCOMPARE(Edit(dialog, "EditQDriver")->text(), QString("M.Schumacher"));
        QCOMPARE(Edit(dialog, "EditQTeam")->text(), QString("Benetton"));
        // The expected time and date come from the loaded record through the same formatters, so
        // this checks that the edits agree with the table; the driver and team above are fixed
        // texts.
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditQTime")), QString::fromStdString(gamestate::ShownTime(qual)));
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditQDate")), QString::fromStdString(gamestate::DayToText(qual.Date)));
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditResetTime")), QString("3:00.000"));
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditResetDate")), QString("01-01-99"));

        // The numbered buttons in words: Button1 and Button2 work on the game's f1gstate.sav,
        // Button3 and Button4 on a file picked in the file chooser.
        const std::map<QString, QString> captions = {{"ButtonReset", "Reset all to"}, {"Button1", "Import"},
                                                     {"Button2", "Export"},        {"Button3", "Load"},
                                                     {"Button4", "Save"},          {"ButtonOK", "OK"},
                                                     {"ButtonCancel", "Cancel"}};
        for (const auto& [name, caption] : captions) {
            QCOMPARE(dialog.findChild<QPushButton*>(name)->text(), caption);
        }
        dialog.hide();
    }

    void typingStoresAndExportWritesItWithValidCheckWords() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        // Taken before anything is typed, so that the last loop can show which bytes the export
        // left alone.
        const io::Bytes original = io::ReadWholeFile(f.Game() / "f1gstate.sav");
        Chooser(dialog)->setCurrentIndex(2); // slot 3
        // The two trailing spaces are part of the test: they must survive both the redisplay and
        // the export.
        f.Type("EditRDriver", "AB  ");
        f.Type("EditRTeam", "Tyrrell");
        // Only the digits are typed and the mask supplies the separators: 102003 becomes 1:02.003,
        // which is 60000 + 2003 = 62003 ms.
        f.Type("MaskEditRTime", "102003");
        // Year 77 is taken as 2077, since days begin in 1978. 31 December 2077 is the day before
        // 100 * 365 + 25 = 36525, hence the 36524 expected in the file.
        f.Type("MaskEditRDate", "311277");
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditRTime")), QString("1:02.003"));
        // Going to another track and back refills the edits from the table, so the checks below
        // see what was stored and not just what was left on screen.
        Chooser(dialog)->setCurrentIndex(0);
        Chooser(dialog)->setCurrentIndex(2);
        QCOMPARE(Edit(dialog, "EditRDriver")->text(), QString("AB  ")); // the typed spaces stay
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditRDate")), QString("31-12-77"));

        f.Messages().log.clear();
        Click(dialog, "Button2");
        QCOMPARE(f.Messages().Texts(),
                 std::vector<std::string>{"Records written to " + (f.Game() / "f1gstate.sav").string()});
        const io::Bytes sav = io::ReadWholeFile(f.Game() / "f1gstate.sav");
        QCOMPARE(io::StoredCheckWords(sav), io::ComputedCheckWords(sav));
        const std::size_t at = RecordAt(3, RecordKind::Race);
        // The driver fills 20 bytes and the team 12 bytes from offset 24. The unused rest must be
        // zero bytes, not spaces.
        QCOMPARE(std::string(sav.begin() + at, sav.begin() + at + 20), "AB  " + std::string(16, '\0'));
        QCOMPARE(std::string(sav.begin() + at + 24, sav.begin() + at + 36), "Tyrrell" + std::string(5, '\0'));
        // 62003 is 0x00F233, so the file holds 33, F2, 00 in that order. The day, 36524 or 0x8EAC,
        // is held as AC, 8E.
        QCOMPARE(sav[at + 38] | (sav[at + 39] << 8) | (sav[at + 40] << 16), 62003);
        QCOMPARE(sav[at + 42] | (sav[at + 43] << 8), 36524);
        // Apart from the 44 bytes of this one record the file must be unchanged. The last four
        // bytes are left out because the check words differ once a record differs.
        for (std::size_t i = 0; i + 4 < sav.size(); ++i) {
            if (i < at || i >= at + 44) {
                QCOMPARE(sav[i], original[i]);
            }
        }
        dialog.hide();
    }

    void lookingAtEveryTrackThenExportingLeavesTheGameAsItWas() {
        MainWindowFixture f;
        // Both records hold values that the edits cannot give back. 12 * 60000 + 1 ms needs two
        // digits for the minutes where the mask has one, and year 2080 shows as "80".
        PutRecord(f, 5, RecordKind::Qual, "J.Villeneuve", 12 * 60000 + 1, kFirstDayOf2080);
        // 65535 is the largest day that two bytes can hold, so a signed or narrowed conversion on
        // the way through would show up as a changed file.
        PutRecord(f, 9, RecordKind::Race, "O.Panis", 83456, 65535);
        // The snapshot follows the two edits above and precedes the dialog, so any difference
        // found later comes from the dialog.
        const auto before = fixtures::Snapshot(f.Game().Path());
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        for (int n = 0; n < 16; ++n) {
            Chooser(dialog)->setCurrentIndex(n);
            // Item 4 is slot 5, the one given the long Qual time.
            if (n == 4) {
                // Twelve minutes: shown in full, read-only; the 2080 date shows its two digits.
                QLineEdit* time = Edit(dialog, "MaskEditQTime");
                QCOMPARE(time->text(), QString("12:00.001"));
                QVERIFY(time->isReadOnly());
                QVERIFY(!time->toolTip().isEmpty());
                // If showing a track stored its texts again, "80" would be read as 1980 and day
                // 37255 would turn into 730.
                QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditQDate")), QString("01-01-80"));
                // Being read-only belongs to the single edit whose time does not fit; its
                // neighbour on the same track can still be typed in.
                QVERIFY(!Edit(dialog, "MaskEditRTime")->isReadOnly());
            }
        }
        f.Messages().log.clear();
        Click(dialog, "Button2");
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        // The whole folder is compared, not just f1gstate.sav, so an extra file left by the export
        // would fail here too.
        QVERIFY(fixtures::Snapshot(f.Game().Path()) == before);
        QCOMPARE(f.State().Records.Entry(5, RecordKind::Qual).Date, std::int32_t{kFirstDayOf2080});
        dialog.hide();
    }

    // The rows cover a cancelled chooser, a missing file, a wrong length, wrong contents and an
    // Import without its source. An empty message means that nothing at all may be reported.
    void aFailedOrCancelledReadChangesNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file"); // what the open dialog answers; empty: cancelled
        QTest::addColumn<QString>("message");
        QTest::addRow("Load cancelled") << "Button3" << "" << "";
        QTest::addRow("Load of a missing file") << "Button3" << "missing.REC" << "Records file not found!";
        QTest::addRow("Load of 1439 bytes") << "Button3" << "short.REC" << "short.REC is not a records file";
        QTest::addRow("Load of another file") << "Button3" << "other.REC" << "other.REC is not a records file";
        QTest::addRow("Import without f1gstate.sav") << "Button1" << "" << "F1GSTATE.SAV not found!";
    }

    void aFailedOrCancelledReadChangesNothing() {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(QString, message);
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        const io::Bytes good = gamestate::EncodeRecordsFile(gamestate::TRecordsTable{});
        fixtures::WriteBytes(f.Scratch() / "short.REC", io::Bytes(good.begin(), good.begin() + 1439));
        // This file has a length that a real records file has and is filled with spaces, so it can
        // be refused only for its contents; short.REC is refused for its length.
        fixtures::WriteBytes(f.Scratch() / "other.REC", io::Bytes(good.size(), 0x20));
        Chooser(dialog)->setCurrentIndex(3);
        // A change that has not been exported yet: a read that replaced the table before checking
        // its source would lose it.
        f.Type("MaskEditQDate", "241295");
        // A copy, so that it still holds the old records if the table is changed by the click.
        const gamestate::TRecordsTable before = f.State().Records;
        const QStringList shown = EditTexts(dialog);
        if (!file.isEmpty()) {
            f.Chooser().answers.push_back((f.Scratch() / file.toStdString()).string());
        }
        // The file is removed only now, because the dialog needed it when it opened.
        if (button == "Button1") {
            std::filesystem::remove(f.Game() / "f1gstate.sav");
        }
        f.Messages().log.clear();

        Click(dialog, button.toLatin1().constData());
        QVERIFY(f.State().Records == before);
        // After Import the edits show slot 1 instead of slot 4, so their texts cannot be compared
        // with the earlier ones; the table comparison above covers this case.
        if (button == "Button1") {
            QCOMPARE(Chooser(dialog)->currentIndex(), 0); // Import chooses the first track, as it always does
        } else {
            QCOMPARE(EditTexts(dialog), shown);
        }
        if (message.isEmpty()) {
            QVERIFY(f.Messages().log.empty());
        } else {
            QCOMPARE(f.Messages().log.size(), std::size_t{1});
            const std::string& text = f.Messages().log[0].text;
            QVERIFY2(text.find(message.toStdString()) != std::string::npos, text.c_str());
            // The message names the file it is about.
            const std::string named = button == "Button1" ? (f.Game() / "f1gstate.sav").string()
                                                          : (f.Scratch() / file.toStdString()).string();
            QVERIFY2(text.find(named) != std::string::npos, text.c_str());
        }
        dialog.hide();
    }

    void saveThenLoadBringsTheRecordsBack() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        // The encoded bytes are kept for comparison after the round trip, so what counts is the
        // data a file can carry.
        const io::Bytes block = gamestate::EncodeRecordsBlock(f.State().Records);
        const std::filesystem::path file = f.Scratch() / "LEAGUE.REC";
        f.Chooser().answers.push_back((f.Scratch() / "LEAGUE").string()); // ".REC" is added
        f.Messages().log.clear();
        Click(dialog, "Button4");
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{app::kRecordsSaved + model::kLineBreak + file.string()});
        QCOMPARE(io::ReadWholeFile(file).size(), std::size_t{2852});
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Save Records File"));
        QCOMPARE(f.Chooser().requests.back().Filter, std::string("GP2 Records File|*.REC"));
        QCOMPARE(f.Chooser().requests.back().DefaultExt, std::string(".REC"));

        // Answers yes to the reset question. The reset overwrites all records, so that the Load
        // afterwards has something to restore; without it the test would pass even if Load did
        // nothing.
        f.Messages().answer = true;
        Click(dialog, "ButtonReset");
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditQTime")), QString("3:00.000"));
        f.Chooser().answers.push_back(file.string());
        f.Messages().log.clear();
        Click(dialog, "Button3");
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{app::kRecordsLoaded + model::kLineBreak + file.string()});
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Load Records File"));
        // Equal blocks mean that the records of all tracks came back, not only those of the track
        // on screen.
        QVERIFY(gamestate::EncodeRecordsBlock(f.State().Records) == block);
        QCOMPARE(Edit(dialog, "EditQDriver")->text(), QString("M.Schumacher"));
        dialog.hide();
    }

    void resetAllAsksFirstAndKeepsTheChosenTrack() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        Chooser(dialog)->setCurrentIndex(6);
        const gamestate::TRecordsTable before = f.State().Records;
        // First the answer is no: the question must be the only message and the table must stay as
        // it was.
        f.Messages().answer = false;
        f.Messages().log.clear();
        Click(dialog, "ButtonReset");
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{app::kResetQuestion});
        QVERIFY(f.State().Records == before);

        f.Messages().answer = true;
        Click(dialog, "ButtonReset");
        // The seventh track was chosen before the reset, so going back to the first one would be
        // noticed.
        QCOMPARE(Chooser(dialog)->currentIndex(), 6);
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditRTime")), QString("3:00.000"));
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditRDate")), QString("01-01-99"));
        // Slot 16 Race is the last record of the table, so the reset has reached its end. 3:00.000
        // is 3 * 60000 = 180000 ms, and 1 January 1999 is 21 * 365 + 5 leap days = 7670.
        QCOMPARE(f.State().Records.Entry(16, RecordKind::Race).TimeValue, 180000);
        QCOMPARE(f.State().Records.Entry(16, RecordKind::Race).Date, 7670);

        // 00-01-78 would be day -1: refused before the question.
        f.Type("MaskEditResetDate", "000178");
        f.Messages().log.clear();
        Click(dialog, "ButtonReset");
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        // The recorded answer is still yes, so it is the refusal and not a no that keeps the
        // records.
        QCOMPARE(f.Messages().log[0].kind, fixtures::RecordingMessages::Kind::Error);
        QCOMPARE(f.State().Records.Entry(16, RecordKind::Race).Date, 7670);
        dialog.hide();
    }

    void aTypedDayMinusOneIsRefusedAndMarked() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        f.Type("MaskEditQDate", "010178");
        // 1 January 1978 is day 0, the lowest day there is; one day earlier has no number to be
        // stored as.
        QCOMPARE(f.State().Records.Entry(1, RecordKind::Qual).Date, 0);
        QLineEdit* edit = Edit(dialog, "MaskEditQDate");
        // Position 1 is the second digit of the day, and a key typed in a masked edit replaces the
        // digit there: 01 becomes 00.
        edit->setCursorPosition(1);
        QTest::keyClick(edit, '0'); // 00-01-78: 31 December 1977
        QCOMPARE(ui::MaskedText(edit), QString("00-01-78"));
        // The edit keeps the refused text while the table keeps the last valid day. The red text
        // and the tool tip tell the player that the two differ.
        QCOMPARE(f.State().Records.Entry(1, RecordKind::Qual).Date, 0);
        QVERIFY(!edit->toolTip().isEmpty());
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
        edit->setCursorPosition(1);
        QTest::keyClick(edit, '5');
        // 5 January 1978 is four days after day 0. Storing a valid date also removes the mark.
        QCOMPARE(f.State().Records.Entry(1, RecordKind::Qual).Date, 4);
        QVERIFY(edit->toolTip().isEmpty());
        QVERIFY(edit->palette().color(QPalette::Text) != QColor(Qt::red));
        dialog.hide();
    }

    void aTimeOrDateThatDoesNotExistIsRefusedAndBlocksExportAndSave() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        const io::Bytes original = io::ReadWholeFile(f.Game() / "f1gstate.sav");
        const gamestate::TRecordsTable before = f.State().Records;
        const std::string circuit = f.State().Set.Slot(1).Circuit.Str();
        f.Type("MaskEditQTime", "999999");
        // Both the day and the month are impossible here; the message expected below names the
        // month.
        f.Type("MaskEditRDate", "321399");
        QLineEdit* time = Edit(dialog, "MaskEditQTime");
        QLineEdit* date = Edit(dialog, "MaskEditRDate");
        QCOMPARE(ui::MaskedText(time), QString("9:99.999"));
        QCOMPARE(ui::MaskedText(date), QString("32-13-99"));
        for (QLineEdit* edit : {time, date}) {
            QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
            QVERIFY(!edit->toolTip().isEmpty());
        }
        // References into the table, not copies, so the checks near the end see the corrected
        // values through them.
        const gamestate::TRecordEntry& qual = f.State().Records.Entry(1, RecordKind::Qual);
        const gamestate::TRecordEntry& race = f.State().Records.Entry(1, RecordKind::Race);
        // The refused text is kept in the record beside the last valid value, which is what lets
        // it reappear after another track has been shown.
        QCOMPARE(qual.RefusedTime, std::string("9:99.999"));
        QCOMPARE(race.RefusedDate, std::string("32-13-99"));
        QCOMPARE(race.Date, before.Entry(1, RecordKind::Race).Date);

        // Choosing the track again shows the refused texts, still marked.
        Chooser(dialog)->setCurrentIndex(4);
        Chooser(dialog)->setCurrentIndex(0);
        QCOMPARE(ui::MaskedText(time), QString("9:99.999"));
        QCOMPARE(date->palette().color(QPalette::Text), QColor(Qt::red));

        // Export and Save refuse, naming each record; nothing is written.
        const std::string refused = "Slot 1 (" + circuit + ") Qual time 9:99.999 is no lap time: a lap time's "
                                    "seconds are below 60, not 99" + model::kLineBreak + "Slot 1 (" + circuit +
                                    ") Race date 32-13-99 is no day: there is no month 13" + model::kLineBreak;
        f.Messages().log.clear();
        Click(dialog, "Button2");
        f.Chooser().answers.push_back((f.Scratch() / "LEAGUE.REC").string());
        Click(dialog, "Button4");
        // Both refusals list the same two records in the same order and differ only in the closing
        // sentence. The list ends each record with a line break, so that sentence stands on a line
        // of its own.
        QCOMPARE(f.Messages().Errors(),
                 (std::vector<std::string>{refused + "Nothing was written.", refused + "Nothing was saved."}));
        QVERIFY(io::ReadWholeFile(f.Game() / "f1gstate.sav") == original);
        // The refusal comes early enough that not even the CIRCBACK folder is made.
        QVERIFY(!std::filesystem::exists(f.Game() / "CIRCBACK"));
        QVERIFY(!std::filesystem::exists(f.Scratch() / "LEAGUE.REC"));

        // "Reset all to" refuses such a time before its question, and changes nothing.
        f.Type("MaskEditResetTime", "370000");
        f.Messages().log.clear();
        Click(dialog, "ButtonReset");
        // A single message of kind Error shows that the question was not asked. The slot's own
        // refused time also stays, as the next checks show.
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QCOMPARE(f.Messages().log[0].kind, fixtures::RecordingMessages::Kind::Error);
        QVERIFY(f.Messages().log[0].text.find("The time 3:70.000 of \"Reset all to\"") == 0);
        QCOMPARE(ui::MaskedText(time), QString("9:99.999"));

        // A real time and date clear the marks and are stored.
        f.Type("MaskEditQTime", "159999");
        f.Type("MaskEditRDate", "290296");
        // 1:59.999 has the highest seconds allowed, and 29 February exists because 1996 is a leap
        // year, so both values sit at the edge of what is accepted.
        for (QLineEdit* edit : {time, date}) {
            QVERIFY(edit->palette().color(QPalette::Text) != QColor(Qt::red));
            QVERIFY(edit->toolTip().isEmpty());
        }
        QCOMPARE(gamestate::ShownTime(qual), std::string("1:59.999"));
        QCOMPARE(gamestate::DayToText(race.Date), std::string("29-02-96"));
        f.Messages().log.clear();
        Click(dialog, "Button2");
        // With the last refused text replaced, the same export that failed before now goes
        // through.
        QCOMPARE(f.Messages().Errors(), std::vector<std::string>{});
        dialog.hide();
    }

    // The chooser takes only its sixteen circuits: typed text never names another track; with
    // no circuit chosen the edits are empty and disabled, and nothing is stored.
    void theChooserTakesOnlyItsTracks() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        const gamestate::TRecordsTable before = f.State().Records;
        QComboBox* combo = Chooser(dialog);
        QVERIFY(!combo->isEditable());
        combo->setFocus(Qt::OtherFocusReason);
        // A closed list may jump to an item that matches typed letters, so the test does not
        // insist on the first track, only that the slot and the shown text still agree.
        QTest::keyClicks(combo, "Nowhere at all");
        QVERIFY(dialog.ChosenSlot() >= 1 && dialog.ChosenSlot() <= model::kSlotCount);
        QCOMPARE(combo->currentText(), combo->itemText(dialog.ChosenSlot() - 1));
        QVERIFY(f.State().Records == before);

        // Index -1 is Qt's "no item"; the slot is the index plus one, so ChosenSlot gives 0, which
        // is no track.
        combo->setCurrentIndex(-1);
        QCOMPARE(dialog.ChosenSlot(), 0);
        for (const char* name : {"EditQDriver", "MaskEditQTime", "EditRTeam", "MaskEditRDate"}) {
            QVERIFY(!Edit(dialog, name)->isEnabled());
        }
        QCOMPARE(Edit(dialog, "EditQDriver")->text(), QString());
        // Emptying the edits must not be taken for typing, or the blanks would be stored over a
        // track's record.
        QVERIFY(f.State().Records == before);

        combo->setCurrentIndex(2);
        QCOMPARE(dialog.ChosenSlot(), 3);
        QVERIFY(Edit(dialog, "EditQDriver")->isEnabled());
        // Choosing a track again has to enable the edits and refill them from the table.
        QCOMPARE(Edit(dialog, "EditQDriver")->text(),
                 QString::fromStdString(gamestate::ShownDriver(f.State().Records.Entry(3, RecordKind::Qual))));
        QVERIFY(f.State().Records == before);
        dialog.hide();
    }

    void editsTakeOnlyWhatTheirFieldStores() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        // 26 letters are typed and the first 20 stay, the size of the driver field in the file.
        f.Type("EditQDriver", "Abcdefghijklmnopqrstuvwxyz");
        QCOMPARE(Edit(dialog, "EditQDriver")->text(), QString("Abcdefghijklmnopqrst"));
        // U+0141 lies outside Latin-1 and is dropped without using up a place, so twelve further
        // letters still fit: "Ab" and "cdefghijkl".
        f.Type("EditQTeam", QString("Ab") + QChar(0x0141) + QString("cdefghijklmnop"));
        QCOMPARE(Edit(dialog, "EditQTeam")->text(), QString("Abcdefghijkl"));
        f.Type("EditRTeam", QString("M") + QChar(0xFC) + QString("ller")); // Latin-1 is taken
        // The letter is stored as its single Latin-1 byte; as UTF-8 it would take two bytes and
        // shift the letters after it.
        QCOMPARE(f.State().Records.Entry(1, RecordKind::Race).Team[1], '\xFC');
        f.Type("MaskEditQTime", "1x2y3z456");
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditQTime")), QString("1:23.456"));
        // The mask sorts out letters and does not judge dates: month 34 stays on screen here,
        // although no such month exists.
        f.Type("MaskEditQDate", "a1b2c3d4e5f6");
        QCOMPARE(ui::MaskedText(Edit(dialog, "MaskEditQDate")), QString("12-34-56"));
        // In memory the driver has room for a zero byte after the 20 letters, so a full name is
        // still terminated.
        QCOMPARE(std::string(f.State().Records.Entry(1, RecordKind::Qual).Driver.data(), 21),
                 "Abcdefghijklmnopqrst" + std::string(1, '\0'));
        dialog.hide();
    }

    void tabFollowsTheVisualOrder() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        Chooser(dialog)->setFocus(Qt::TabFocusReason);
        const QStringList buttons = ButtonsInBoxOrder(dialog);
        // Compared as sets, since the platform decides the order. The order to expect is then read
        // from the laid-out box itself.
        QCOMPARE(QSet<QString>(buttons.begin(), buttons.end()), QSet<QString>(kButtons.begin(), kButtons.end()));
        const QStringList kTabOrder = ::kTabOrder + buttons;
        QStringList reached;
        QList<QWidget*> widgets;
        // The focused widget is noted before Tab is pressed, so the chooser itself is the first
        // entry. Hidden or disabled buttons would be skipped by Tab and make the lists differ.
        for (qsizetype n = 0; n < kTabOrder.size(); ++n) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            // The chooser's line edit stands for the chooser.
            if (qobject_cast<QComboBox*>(focused->parentWidget()) != nullptr) {
                focused = focused->parentWidget();
            }
            reached << focused->objectName();
            widgets << focused;
            Press(dialog, Qt::Key_Tab);
        }
        QCOMPARE(reached, kTabOrder);
        for (qsizetype n = 1; n < widgets.size(); ++n) {
            // Positions are mapped to the dialog because the widgets do not all share one parent,
            // and raw positions would not be comparable.
            const QRect a(widgets[n - 1]->mapTo(&dialog, QPoint(0, 0)), widgets[n - 1]->size());
            const QRect b(widgets[n]->mapTo(&dialog, QPoint(0, 0)), widgets[n]->size());
            const int rise = std::abs(a.center().y() - b.center().y());
            // Widgets of different heights may stand on one line without equal centres. With
            // heights 24 and 20 the limit is 10: centres 6 apart count as one line, where the next
            // must lie further right; otherwise it must lie lower.
            const bool sameLine = rise <= std::min(a.height(), b.height()) / 2;
            QVERIFY2(sameLine ? b.left() > a.left() : b.center().y() > a.center().y(),
                     qPrintable(reached[n - 1] + " before " + reached[n]));
        }
        dialog.hide();
    }

    // Opened from the menu: Escape with nothing changed closes at once; OK after a change
    // writes it into f1gstate.sav, says so once, and closes.
    void escapeCancelsAndOkWrites() {
        MainWindowFixture f;
        ui::TFormRecords& dialog = Dialog(f);
        bool closed = false;
        // The menu action blocks in the modal dialog, so the key press has to be queued first; the
        // timer fires once the dialog's own event loop runs.
        QTimer::singleShot(0, &dialog, [&] {
            Press(dialog, Qt::Key_Escape);
            closed = !dialog.isVisible();
            // If Escape did not close the dialog, it is closed here so that the test fails instead
            // of hanging. Here done uses Accepted, the result an Escape would not give.
            if (!closed) {
                dialog.done(QDialog::Accepted);
            }
        });
        f.Find<QAction>("EditRecords")->trigger(); // modal, as from the Options menu
        QVERIFY(closed);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(f.Messages().log.empty());
        QTimer::singleShot(0, &dialog, [&] {
            Edit(dialog, "EditQTeam")->setText("Minardi");
            Click(dialog, "ButtonOK");
            // The same way out if OK leaves the dialog open; Rejected then makes the result check
            // below fail.
            if (dialog.isVisible()) {
                dialog.done(QDialog::Rejected);
            }
        });
        f.Find<QAction>("EditRecords")->trigger();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The log was not cleared between the two openings, so this single message also shows that
        // the second opening was silent.
        QCOMPARE(f.Messages().Texts(),
                 std::vector<std::string>{"Records written to " + (f.Game() / "f1gstate.sav").string()});
        const io::Bytes sav = io::ReadWholeFile(f.Game() / "f1gstate.sav");
        const std::size_t at = RecordAt(1, RecordKind::Qual);
        QCOMPARE(std::string(sav.begin() + at + 24, sav.begin() + at + 31), std::string("Minardi"));
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        // The widest contents the file can hold: 20 letters W and the largest three-byte time,
        // 16777215 ms, which is 279 * 60000 + 37215 and so shows as 279:37.215.
        PutRecord(f, 1, RecordKind::Qual, "WWWWWWWWWWWWWWWWWWWW", gamestate::kMaxTimeValue, 36524);
        ui::TFormRecords& dialog = Dialog(f);
        ShowActive(dialog);
        Edit(dialog, "EditQTeam")->setText(QString(12, QLatin1Char('W')));
        // These eights need not be a real time or date; they are there for the width of the
        // digits, with the mask's separators included.
        Edit(dialog, "MaskEditRTime")->setText("8:88.888");
        Edit(dialog, "MaskEditRDate")->setText("88-88-88");
        QCOMPARE(Edit(dialog, "MaskEditQTime")->text(), QString("279:37.215"));
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (!edit->isVisible()) {
                continue;
            }
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
            const QMargins margins = edit->textMargins();
            // The room for text is the width without the frame on both sides and the text margins,
            // less 4 pixels kept spare.
            const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 4;
            QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->displayText()) <= room,
                     qPrintable(edit->objectName() + ": " + edit->displayText()));
        }
        int checked = 0;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            if (w->isVisible() && ((label != nullptr && !label->text().isEmpty()) ||
                                   (button != nullptr && !button->text().isEmpty()))) {
                // A widget at least as large as its size hint has the space its text needs in the
                // current font.
                QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                         qPrintable(w->objectName() + " " + w->metaObject()->className()));
                ++checked;
            }
        }
        // The count keeps the loop from passing because it found nothing to check, and must be
        // changed when a visible label or button is added or removed.
        QCOMPARE(checked, 14); // seven labels, seven buttons
        QComboBox* combo = Chooser(dialog);
        for (int n = 0; n < combo->count(); ++n) {
            // The 20 pixels beyond the text leave room for the arrow and the frame. All items are
            // measured, not only the chosen one.
            QVERIFY(combo->width() >= combo->fontMetrics().horizontalAdvance(combo->itemText(n)) + 20);
        }
        dialog.hide();
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it; without that the test would not link.
CIRCUITEER_GUI_TEST_MAIN(RecordsDialogTest)
#include "RecordsDialogTest.moc"
