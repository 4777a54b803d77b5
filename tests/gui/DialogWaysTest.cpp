// What every dialog that writes does the same way: OK writes the changes and closes, Cancel,
// Escape and the close box ask whether to write changes not yet written, every write is told in
// one message naming the file; dialogs come back where the player left them.
#include "GuiHarness.h"

#include "app/Config.h"
#include "app/PitStrategyOperations.h"
#include "io/ByteFile.h"
#include "sandbox/Sandbox.h"
#include "ui/DialogPlaces.h"
#include "ui/FormCCPitStrategy.h"
#include "ui/FormCCSetup.h"
#include "ui/FormHelp.h"
#include "ui/FormRecords.h"
#include "ui/FormTrackSelection.h"
#include "ui/FormYear.h"
#include "ui/UpDown.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <map>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;
using Kind = fixtures::RecordingMessages::Kind;

namespace {

void PointSlotsAtGame(MainWindowFixture& f) {
    // Called before a dialog on a slot's track file is built; the other dialogs work on the game's
    // own files and do without it. Slot 1 takes names[0].
    const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
    for (int s = 1; s <= model::kSlotCount; ++s) {
        f.State().Set.Slot(s).TrackFile.Assign(names[static_cast<std::size_t>(s - 1)]);
    }
}

// The program's messages give paths in normalized form, so an expected text has to do the same:
// "a/./b" becomes "a/b".
std::string Shown(const std::filesystem::path& file) { return file.lexically_normal().string(); }

// Questions and errors are left out, so a test can compare the reports alone while a question
// stands in the same log.
std::vector<std::string> Informations(MainWindowFixture& f) {
    std::vector<std::string> texts;
    for (const auto& entry : f.Messages().log) {
        if (entry.kind == Kind::Information) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

// One step up is the smallest change that makes a dialog count as changed; in the year dialog it
// leads to 1995.
void Step(QDialog* dialog, const char* upDown) { dialog->findChild<ui::TUpDown*>(upDown)->Step(+1); }

// One dialog that writes: how to open it, make one change, where that change is written, what
// the one report says and which button is its Cancel.
struct TDialogCase {
    // Returns a new dialog that is not shown yet. The main window is its parent, so the test must
    // delete it while the fixture still lives; if a check fails and the test returns early, the
    // parent deletes it.
    std::function<QDialog*(MainWindowFixture&)> Open;
    // Has to alter something that ends up in File, or the comparison of the file before and after
    // would prove nothing.
    std::function<void(QDialog*)> Change;
    std::function<std::filesystem::path(MainWindowFixture&)> File;
    // Must contain " written to " followed by the file names, because the text expected of the
    // question is cut out of it.
    std::function<std::string(MainWindowFixture&)> Report;
    // The object name of the button, which differs between the dialogs; its caption is "Cancel" in
    // each of them.
    const char* Cancel;
    // OK writes the change; else it keeps it in the program (the settings Export All writes).
    bool OkWrites = true;
};

// Serves the car setup case as well, since both dialogs write into the track file of slot 1.
std::filesystem::path SlotOneFile(MainWindowFixture& f) { return app::PitTrackFile(f.State(), 1); }

const std::map<QString, TDialogCase>& Cases() {
    // Built at the first call and kept until the program ends, so the tests may hold references to
    // its entries. The map is sorted by name, which also sets the order of the test rows.
    static const std::map<QString, TDialogCase> cases = {
        {"year",
         {[](MainWindowFixture& f) -> QDialog* { return new ui::TFormYear(f.State(), f.Messages(), &f.Window()); },
          [](QDialog* d) { Step(d, "UpDown1"); }, [](MainWindowFixture& f) { return f.Game() / "GP2.EXE"; },
          [](MainWindowFixture& f) { return "Season year 1995 written to " + Shown(f.Game() / "GP2.EXE"); },
          "Button1"}},
        {"records",
         {[](MainWindowFixture& f) -> QDialog* {
              return new ui::TFormRecords(f.State(), f.Messages(), f.Chooser(), &f.Window());
          },
          [](QDialog* d) { d->findChild<QLineEdit*>("EditQDriver")->setText("Someone Else"); },
          [](MainWindowFixture& f) { return f.Game() / "f1gstate.sav"; },
          [](MainWindowFixture& f) { return "Records written to " + Shown(f.Game() / "f1gstate.sav"); },
          "ButtonCancel"}},
        {"car setup",
         {[](MainWindowFixture& f) -> QDialog* {
              // The slots need their files before the constructor runs, because it reads them.
              PointSlotsAtGame(f);
              return new ui::TFormCCSetup(f.State(), f.Messages(), &f.Window());
          },
          [](QDialog* d) { Step(d, "UpDown1"); }, SlotOneFile,
          [](MainWindowFixture& f) { return "Car setup written to " + Shown(SlotOneFile(f)); }, "ButtonCancel"}},
        {"pit strategy",
         {[](MainWindowFixture& f) -> QDialog* {
              PointSlotsAtGame(f);
              return new ui::TFormCCPitStrategy(f.State(), f.Messages(), &f.Window());
          },
          [](QDialog* d) { Step(d, "UpDown4"); }, SlotOneFile,
          [](MainWindowFixture& f) { return "Pit strategy written to " + Shown(SlotOneFile(f)); }, "Button1"}},
        {"game settings",
         {[](MainWindowFixture& f) -> QDialog* { return new ui::TFormHelp(f.State(), f.Messages(), &f.Window()); },
          [](QDialog* d) { emit d->findChild<ui::AidImage*>("Image1_1")->clicked(); },
          [](MainWindowFixture& f) { return f.Game() / "GP2.EXE"; },
          [](MainWindowFixture& f) {
              // A write here touches two files and the report names both, while File gives only
              // GP2.EXE, the one the tests compare.
              return "Game settings written to " + Shown(f.Game() / "GP2.EXE") + " and " +
                     Shown(f.Game() / "f1gstate.sav");
          },
          "ButtonCancel", false}},
    };
    return cases;
}

} // namespace

class DialogWaysTest : public QObject {
    Q_OBJECT

private slots:
    // Every way out of every dialog that writes, with one change made: OK writes it; Cancel,
    // Escape and the close box ask, and the answer writes, drops or stays.
    void everyWayOutOfADialogWithAChange_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer"); // 0 Write, 1 Discard, 2 Cancel; -1 no question
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("open");
        // Four rows for each of the five dialogs, 20 in all.
        for (const auto& [name, unused] : Cases()) {
            const QByteArray n = name.toUtf8();
            // For the game settings OkWrites is false, so this row expects GP2.EXE unchanged after
            // OK.
            QTest::addRow("%s: OK", n.data()) << name << "ok" << -1 << Cases().at(name).OkWrites << false;
            // Write as the answer to the question does write the file, for the game settings too,
            // although their OK does not.
            QTest::addRow("%s: Cancel, Write", n.data()) << name << "cancel" << 0 << true << false;
            QTest::addRow("%s: Escape, Discard", n.data()) << name << "escape" << 1 << false << false;
            // Cancel in the question means staying: the only row in which the dialog is still open
            // afterwards.
            QTest::addRow("%s: close box, Cancel", n.data()) << name << "close" << 2 << false << true;
        }
    }

    void everyWayOutOfADialogWithAChange() {
        QFETCH(QString, dialog);
        QFETCH(QString, way);
        QFETCH(int, answer);
        QFETCH(bool, written);
        QFETCH(bool, open);
        MainWindowFixture f;
        const TDialogCase& c = Cases().at(dialog);
        QDialog* d = c.Open(f);
        d->show();
        QVERIFY(d->isVisible());
        // Read once the dialog is open and before the change, so a difference later can only come
        // from the change or from the way out.
        const io::Bytes before = io::ReadWholeFile(c.File(f));
        const model::TGameSettings settingsBefore = f.State().GameSettings;
        // Cleared so that the first entry from here on is the question, if one is asked.
        f.Messages().log.clear();
        c.Change(d);
        if (answer >= 0) {
            // Set beforehand, because the question is answered inside the click, key or close()
            // below. The OK rows set no answer, since no question may come.
            f.Messages().choices = {static_cast<std::size_t>(answer)};
        }
        if (way == "ok") {
            QTest::mouseClick(d->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
        } else if (way == "cancel") {
            QTest::mouseClick(d->findChild<QPushButton*>(c.Cancel), Qt::LeftButton);
        } else if (way == "escape") {
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            // close() takes the same path through the close event as the window's close box.
            d->close();
        }

        QCOMPARE(d->isVisible(), open);
        QVERIFY(f.Messages().Errors().empty());
        if (answer >= 0) {
            // The question has to come before any report: asking after the write would be too
            // late.
            QCOMPARE(f.Messages().log.front().kind, Kind::Choice);
            const std::string report = c.Report(f);
            // 12 is the length of " written to ". From "Season year 1995 written to X" this leaves
            // "X", and the question must read "Write the changes to X?". For the game settings the
            // rest holds both files, joined by "and".
            const std::string files = report.substr(report.find(" written to ") + 12);
            QCOMPARE(f.Messages().log.front().text, "Write the changes to " + files + "?");
            // This order gives the answers their numbers: 0 writes, 1 discards, 2 stays.
            QCOMPARE(f.Messages().choiceButtons.back(), (std::vector<std::string>{"Write", "Discard", "Cancel"}));
        }
        QCOMPARE(io::ReadWholeFile(c.File(f)) != before, written);
        // One report if the file was written and none otherwise. OK in the game settings is
        // therefore silent as well.
        QCOMPARE(Informations(f), written ? std::vector<std::string>{c.Report(f)} : std::vector<std::string>{});
        // The game settings are left out because their OK closes without a write, so there would
        // be no report to find.
        if (open && c.OkWrites) {
            // Staying keeps the change on show: OK now writes it.
            f.Messages().log.clear();
            QTest::mouseClick(d->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
            QVERIFY(!d->isVisible());
            QCOMPARE(Informations(f), std::vector<std::string>{c.Report(f)});
        }
        if (way == "ok" && !c.OkWrites) {
            // The other half of that OK: the file stayed as it was, but the program's own settings
            // must now differ from the copy taken before the change.
            QVERIFY(!(f.State().GameSettings == settingsBefore)); // kept in the program
        }
        if (way == "escape") {
            // Dropped: opened again, nothing is left to write.
            f.Messages().log.clear();
            // The same dialog object is shown again. If Discard had only hidden it with the change
            // still inside, close() would ask once more and the log would not stay empty.
            d->show();
            d->close();
            QVERIFY(!d->isVisible());
            QVERIFY(f.Messages().log.empty());
        }
        delete d;
    }

    // Without a change every way out closes at once, asks nothing and writes nothing.
    void withoutAChangeEveryWayOutClosesQuietly() {
        for (const auto& [name, c] : Cases()) {
            for (const QString way : {"ok", "cancel", "escape", "close"}) {
                // A new fixture for each pair of dialog and way, so no run sees files or settings
                // left by another.
                MainWindowFixture f;
                QDialog* d = c.Open(f);
                d->show();
                const io::Bytes before = io::ReadWholeFile(c.File(f));
                f.Messages().log.clear();
                if (way == "ok") {
                    QTest::mouseClick(d->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
                } else if (way == "cancel") {
                    QTest::mouseClick(d->findChild<QPushButton*>(c.Cancel), Qt::LeftButton);
                } else if (way == "escape") {
                    QTest::keyClick(d, Qt::Key_Escape);
                } else {
                    d->close();
                }
                // Kept in a variable because the checks below use data(), which is valid only
                // while the byte array lives.
                const QByteArray what = (name + ": " + way).toUtf8();
                QVERIFY2(!d->isVisible(), what.data());
                // An empty log rules out a question, an error and a report in one check.
                QVERIFY2(f.Messages().log.empty(), what.data());
                QVERIFY2(io::ReadWholeFile(c.File(f)) == before, what.data());
                delete d;
            }
        }
    }

    // Every dialog's buttons sit in one button box, OK and Cancel in their roles.
    void buttonsSitInAButtonBox() {
        for (const auto& [name, c] : Cases()) {
            MainWindowFixture f;
            QDialog* d = c.Open(f);
            auto* box = d->findChild<QDialogButtonBox*>();
            QVERIFY2(box != nullptr, qPrintable(name));
            // buttonRole gives InvalidRole for a button outside the box, so this checks that the
            // button belongs to the box as well as its role.
            QCOMPARE(box->buttonRole(d->findChild<QPushButton*>("ButtonOK")), QDialogButtonBox::AcceptRole);
            QCOMPARE(box->buttonRole(d->findChild<QPushButton*>(c.Cancel)), QDialogButtonBox::RejectRole);
            QCOMPARE(d->findChild<QPushButton*>(c.Cancel)->text(), QString("Cancel"));
            delete d;
        }
    }

    // A write that is refused leaves the dialog open with the change, and tells only why.
    void aRefusedWriteKeepsTheDialogOpen() {
        MainWindowFixture f;
        // The year can still be read from a read-only GP2.EXE, so the dialog opens as usual and
        // only the write is refused.
        io::SetReadOnly(f.Game() / "GP2.EXE");
        const TDialogCase& c = Cases().at("year");
        QDialog* d = c.Open(f);
        d->show();
        c.Change(d);
        f.Messages().log.clear();
        QTest::mouseClick(d->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        // One error and no report: the refusal must not be followed by a message of success.
        QCOMPARE(f.Messages().Errors().size(), std::size_t{1});
        QVERIFY(Informations(f).empty());
        // The player's year is still in the box, so OK can be tried again once the file is
        // writable.
        QCOMPARE(d->findChild<QLineEdit*>("Edit1")->text(), QString("1995"));
        // hide() does not go through the close event, so the unwritten change raises no question
        // here.
        d->hide();
        delete d;
    }

    void pitStrategyShowsTheSumAndWhyExportIsOff_data() {
        QTest::addColumn<QStringList>("percents");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("exportOn");
        QTest::addRow("165") << QStringList{"50", "50", "65"} << "Stops add up to 165 %: they must add up to 100 %"
                             << false;
        // Three equal thirds rounded down give 99, and even one percent short keeps Export off.
        QTest::addRow("99") << QStringList{"33", "33", "33"} << "Stops add up to 99 %: they must add up to 100 %"
                            << false;
        QTest::addRow("100") << QStringList{"20", "30", "50"} << "Stops add up to 100 %" << true;
        // 200 + 100 + 56 = 356, which is 100 once cut to eight bits (356 - 256). The sum must be
        // formed in a wider type, or this row would pass as complete.
        QTest::addRow("8-bit 100") << QStringList{"200", "100", "56"}
                                   << "Stops add up to 356 %: they must add up to 100 %" << false;
    }

    void pitStrategyShowsTheSumAndWhyExportIsOff() {
        QFETCH(QStringList, percents);
        QFETCH(QString, label);
        QFETCH(bool, exportOn);
        MainWindowFixture f;
        QDialog* d = Cases().at("pit strategy").Open(f);
        d->show();
        // Starts early enough for every plan.
        for (const char* start : {"EditStop1Start", "EditStop2Start1", "EditStop2Start2", "EditStop3Start1",
                                  "EditStop3Start2", "EditStop3Start3"}) {
            // A start after the last lap turns Export off too, so the starts are put early and the
            // sum alone decides.
            d->findChild<QLineEdit*>(start)->setText("5");
        }
        const char* boxes[] = {"Edit1Stop", "Edit2Stop", "Edit3Stop"};
        for (int i = 0; i < 3; ++i) {
            // The label follows each text as it is set. Only the state after the third box is
            // compared, as the sums in between are partial.
            d->findChild<QLineEdit*>(boxes[i])->setText(percents[i]);
        }
        QCOMPARE(d->findChild<QLabel*>("LabelSum")->text(), label);
        QCOMPARE(d->findChild<QPushButton*>("ButtonExport")->isEnabled(), exportOn);
        d->hide();
        delete d;
    }

    // A stop that would start after the race's last lap is refused, named, and never written,
    // by Export as by OK; a group no car makes (0 %) is not held to it.
    void pitStrategyRefusesAStartAfterTheLastLap() {
        MainWindowFixture f;
        // The cast gives access to ButtonExportClick, which QDialog does not have. It holds
        // because this case opens a TFormCCPitStrategy.
        auto* d = static_cast<ui::TFormCCPitStrategy*>(Cases().at("pit strategy").Open(f));
        d->show();
        const io::Bytes before = io::ReadWholeFile(SlotOneFile(f));
        const auto set = [d](const char* name, const char* text) { d->findChild<QLineEdit*>(name)->setText(text); };
        set("EditLaps", "50");
        set("Edit1Stop", "0");
        set("Edit2Stop", "100");
        set("Edit3Stop", "0");
        set("EditStop2Start1", "10");
        set("EditStop2Start2", "51");
        set("EditStop3Start3", "99"); // three stops: nobody makes them
        // Lap 51 of a race of 50 is refused even though 0 + 100 + 0 is a correct sum. The 99 in
        // the three-stop plan plays no part, as 0 % of the cars use it.
        QVERIFY(!d->findChild<QPushButton*>("ButtonExport")->isEnabled());
        QVERIFY2(d->findChild<QLabel*>("LabelSum")->text().contains("starts at lap 51, after the race's 50 laps"),
                 qPrintable(d->findChild<QLabel*>("LabelSum")->text()));
        f.Messages().log.clear();
        // Export is disabled, so a mouse click on it would do nothing. Calling the handler
        // directly shows that it refuses by itself and does not rely on the button's state.
        d->ButtonExportClick();
        QTest::mouseClick(d->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        const std::string expected = "The pit strategy of slot 1 is not written to " + Shown(SlotOneFile(f)) +
                                     ": the two-stop plan's second stop starts at lap 51, after the race's 50 laps";
        // The same text twice, first from Export and then from OK.
        QCOMPARE(f.Messages().Errors(), (std::vector<std::string>{expected, expected}));
        QVERIFY(io::ReadWholeFile(SlotOneFile(f)) == before);

        set("EditStop2Start2", "50"); // the last lap itself is a lap of the race
        // The limit includes the last lap: 50 of 50 is allowed, and the three-stop plan's 99 still
        // does not matter.
        QVERIFY(d->findChild<QPushButton*>("ButtonExport")->isEnabled());
        f.Messages().log.clear();
        d->ButtonExportClick();
        QCOMPARE(Informations(f), std::vector<std::string>{"Pit strategy written to " + Shown(SlotOneFile(f))});
        d->hide();
        delete d;
    }

    // Choosing another slot with changes not yet written asks as closing does.
    void anotherSlotAsksAboutTheShownOne() {
        // Only these two of the five cases have a slot chooser.
        for (const char* dialog : {"car setup", "pit strategy"}) {
            MainWindowFixture f;
            const TDialogCase& c = Cases().at(dialog);
            QDialog* d = c.Open(f);
            d->show();
            c.Change(d);
            auto* combo = d->findChild<QComboBox*>("ComboBox2");
            f.Messages().log.clear();
            f.Messages().choices = {2}; // Cancel: stay on slot 1 with the change
            combo->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, so the test sends the signal a player's
            // choice would send.
            emit combo->activated(1);
            // The box already stood on index 1 when the question came, so the dialog has to put it
            // back to slot 1 itself.
            QCOMPARE(combo->currentIndex(), 0);
            QCOMPARE(f.Messages().log.size(), std::size_t{1});
            f.Messages().choices = {0}; // Write, then go on
            combo->setCurrentIndex(1);
            emit combo->activated(1);
            QCOMPARE(combo->currentIndex(), 1);
            // The report names slot 1's file although the box now stands on slot 2: the change
            // goes to the slot it was made in. The log also holds both questions, which
            // Informations leaves out.
            QCOMPARE(Informations(f), std::vector<std::string>{c.Report(f)});
            f.Messages().log.clear();
            d->close(); // slot 2 unchanged: nothing to ask
            QVERIFY(!d->isVisible());
            QVERIFY(f.Messages().log.empty());
            delete d;
        }
    }

    // The records editor's track box offers the sixteen circuits and takes nothing else.
    void recordsTrackBoxTakesOnlyItsTracks() {
        MainWindowFixture f;
        QDialog* d = Cases().at("records").Open(f);
        d->show();
        auto* combo = d->findChild<QComboBox*>("ComboBox1");
        QVERIFY(!combo->isEditable());
        // In a box that cannot be edited, typed letters at most search the list. Whatever they
        // select, the index must stay valid and the text must be one of the entries.
        QTest::keyClicks(combo, "Qzx");
        QVERIFY(combo->currentIndex() >= 0);
        QVERIFY(combo->findText(combo->currentText(), Qt::MatchExactly) >= 0);
        QVERIFY(d->findChild<QLineEdit*>("EditQDriver")->isEnabled());
        d->hide();
        delete d;
    }

    void seasonYearDoesNotOpenWithoutAYearToShow_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("error");
        // The text comes from the program's own constant, the other two rows hold only a part of
        // the message; the test looks for it with contains.
        QTest::addRow("no game folder") << "none" << QString::fromStdString(app::kNoGameDirMessage);
        QTest::addRow("unknown build") << "unknown" << "is not a version Circuiteer knows";
        QTest::addRow("GP2.EXE gone") << "gone" << "GP2.EXE not found!";
    }

    void seasonYearDoesNotOpenWithoutAYearToShow() {
        QFETCH(QString, game);
        QFETCH(QString, error);
        MainWindowFixture f;
        if (game == "none") {
            // The game is spoiled only after the fixture has started the window with a good one,
            // as when a folder is lost while the program runs.
            f.State().Config.GameDir.clear();
        } else if (game == "unknown") {
            // Cut to 12288 bytes, GP2.EXE is still there but is no build the program recognizes,
            // which must give a different error from a missing file.
            std::filesystem::resize_file(f.Game() / "GP2.EXE", 12 * 1024);
        } else {
            std::filesystem::remove(f.Game() / "GP2.EXE");
        }
        bool opened = false;
        // A guard against hanging: if the dialog did open modally, trigger() would not return
        // until it closed. The timer then fires inside the dialog's own event loop, notes that it
        // was visible and closes it.
        QTimer::singleShot(0, f.Window().YearForm(), [&] {
            opened = f.Window().YearForm()->isVisible();
            f.Window().YearForm()->done(QDialog::Rejected);
        });
        f.Find<QAction>("Setseasonyear1")->trigger();
        QVERIFY(!opened);
        QCOMPARE(f.Messages().Errors().size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(f.Messages().Errors()[0]).contains(error), f.Messages().Errors()[0].c_str());
        // The timer's function refers to the local variable opened, so it has to run before this
        // test returns.
        QCoreApplication::processEvents(); // the guard timer, with nothing to close
    }

    // A dialog closed at one place opens there in the next run (a new dialog reads the place),
    // a place no screen shows any more is moved onto the screen, and a fixed-size dialog keeps its size.
    void dialogsComeBackWhereTheyWere() {
        MainWindowFixture f;
        // From no places: the places file outlives a run, and each run makes the dialog larger.
        QSettings(ui::PlacesFile(), QSettings::IniFormat).remove("DialogPlaces");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        {
            ui::TFormCCSetup first(f.State(), f.Messages(), &f.Window());
            first.show();
            // Changed after show(), so that the size and place differ from what a dialog without a
            // stored place gets.
            first.resize(first.size() + QSize(40, 20));
            first.move(screen.topLeft() + QPoint(13, 17));
            const QRect left(first.pos(), first.size());
            first.hide();
            // Built after the first one was hidden, for its place is stored by then. pos() and
            // size() are taken the same way for both dialogs, so window frames do not disturb the
            // comparison.
            ui::TFormCCSetup next(f.State(), f.Messages(), &f.Window());
            next.show();
            QCOMPARE(QRect(next.pos(), next.size()), left);
            next.hide();
        }
        {
            // The inner block ends the life of the settings object, which writes the value out
            // before the year dialog looks for it.
            QSettings settings(ui::PlacesFile(), QSettings::IniFormat);
            // Wrong in both respects: the place lies beyond the screen's right and bottom edges,
            // and 5000 by 40 is not the dialog's size. Only the place may be corrected, the stored
            // size has to be ignored.
            settings.setValue("DialogPlaces/TFormYear", QRect(screen.right() + 3000, screen.bottom() + 2000, 5000, 40));
        }
        ui::TFormYear year(f.State(), f.Messages(), &f.Window());
        // Taken before show(), where the stored place comes into play.
        const QSize fixed = year.size();
        year.show();
        QCOMPARE(year.size(), fixed);
        QVERIFY(screen.contains(QRect(year.pos(), year.size())));
        year.hide();
    }

    void aPlaceIsPutOnAScreen_data() {
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QRect>("shown");
        const QRect kept(100, 100, 300, 200);
        QTest::addRow("on the screen: unchanged") << kept << kept;
        // Off both screens, so the first one takes it: its right edge 1800 less the width 300
        // gives 1500, and the height of 100 stays.
        QTest::addRow("off to the right") << QRect(4000, 100, 300, 200) << QRect(1500, 100, 300, 200);
        QTest::addRow("above and left") << QRect(-500, -50, 300, 200) << QRect(0, 0, 300, 200);
        // The size is cut to the screen's 1800 by 1000 first, after which only the corner 0, 0 is
        // left for it.
        QTest::addRow("larger than the screen") << QRect(10, 10, 4000, 3000) << QRect(0, 0, 1800, 1000);
        // Of the width, 1700 to 2000, 100 pixels lie on the first screen and 200 on the second.
        // The second wins, and the dialog moves right to its left edge at 1800.
        QTest::addRow("mostly on the second screen") << QRect(1700, 50, 300, 200) << QRect(1800, 50, 300, 200);
    }

    void aPlaceIsPutOnAScreen() {
        QFETCH(QRect, place);
        QFETCH(QRect, shown);
        // Two made-up screens side by side, so the result does not depend on the machine that runs
        // the test.
        const QList<QRect> screens{QRect(0, 0, 1800, 1000), QRect(1800, 0, 1280, 1024)};
        QCOMPARE(ui::PlaceOnScreens(place, screens), shown);
    }

    // The track selection dialog opens wide enough for its details view: every date whole.
    void trackSelectionShowsWholeDates() {
        MainWindowFixture f;
        ui::TFormTrackSelection dialog(f.State(), f.Messages(), &f.Window());
        dialog.SetDirectory(QString::fromStdString((f.Game() / "circuits").string()));
        dialog.show();
        // Switches to the details view, whose columns are measured below.
        QTest::mouseClick(dialog.findChild<QWidget*>("BitBtn3"), Qt::LeftButton);
        auto* view = dialog.findChild<QTreeView*>("FileDetailsView");
        // The rows may arrive only while events are handled, so the check is repeated until they
        // do or the time runs out.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
        const QModelIndex date = view->model()->index(0, 3, view->rootIndex());
        const QString text = view->model()->data(date).toString();
        QVERIFY(!text.isEmpty());
        QVERIFY2(view->header()->sectionSize(3) > view->fontMetrics().horizontalAdvance(text) + 6, qPrintable(text));
        // The sandbox's own date may be a short one, so a date with two-digit day and hour has to
        // fit as well.
        QVERIFY(view->header()->sectionSize(3) > view->fontMetrics().horizontalAdvance("13 Dec 2024 14:05:59"));
        dialog.hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(DialogWaysTest)
#include "DialogWaysTest.moc"
