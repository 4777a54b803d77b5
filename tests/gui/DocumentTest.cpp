// The main window's season as a document: the question before unsaved changes are set
// aside, Undo and Redo, the title's modified mark, where the season comes from, and the
// season table.

#include "GuiHarness.h"

#include "app/Config.h"
#include "io/ByteFile.h"
#include "io/CheckWords.h"
#include "gp2exe/Gp2Data.h"
#include "model/TrackSetFiles.h"
#include "ui/FormTrackSelection.h"
#include "ui/SeasonTable.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <functional>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::gui::MainWindowFixture;

using Operation = std::function<void(MainWindowFixture&)>;
Q_DECLARE_METATYPE(Operation)

namespace {

enum Answer { Save = 0, Discard = 1, Cancel = 2 };

std::string Circuit(MainWindowFixture& f, int n) { return f.State().Set.Slot(n).Circuit.Str(); }

model::TrackSet SetIn(const std::filesystem::path& file) {
    model::TrackSet set;
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    model::LoadTrackSetFiles(file.string(), set, settings, reserved);
    return set;
}

QString Cell(MainWindowFixture& f, int row, int column) {
    QTableWidgetItem* item = f.Find<QTableWidget>("SeasonTable")->item(row, column);
    return item == nullptr ? QString() : item->text();
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    // New, Load, Import All, Exit and the close box each ask while the season holds changes;
    // Save saves and goes on, Discard goes on, Cancel keeps everything.
    void settingChangesAsideAsks_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("doing");
        QTest::addColumn<std::string>("afterwards"); // slot 4's circuit once the operation ran ("" when closed)
        QTest::addColumn<int>("answer");
        const struct {
            const char* name;
            Operation operation;
            const char* doing;
            const char* afterwards;
        } operations[] = {
            {"New", [](MainWindowFixture& f) { f.Find<QAction>("New1")->trigger(); }, "starting a new TrackSet",
             "Monte-Carlo"},
            {"Load",
             [](MainWindowFixture& f) {
                 f.Chooser().answers.push_back((f.Scratch() / "other.set").string());
                 f.Find<QAction>("Open1")->trigger();
             },
             "loading another TrackSet", "Loaded"},
            {"a recent set",
             [](MainWindowFixture& f) {
                 f.Window().findChild<QMenu*>("File1")->aboutToShow(); // the list read afresh
                 f.Find<QAction>("RecentSet1")->trigger();
             },
             "loading other.set", "Loaded"},
            {"Import All", [](MainWindowFixture& f) { f.Find<QAction>("Import1")->trigger(); },
             "importing the season from the game", "Monte-Carlo"},
            {"Exit", [](MainWindowFixture& f) { f.Find<QAction>("Exit1")->trigger(); }, "closing Circuiteer", ""},
            {"close box", [](MainWindowFixture& f) { f.Window().close(); }, "closing Circuiteer", ""},
        };
        for (const auto& op : operations) {
            for (const auto& [answer, word] : {std::pair{Save, "Save"}, {Discard, "Discard"}, {Cancel, "Cancel"}}) {
                QTest::addRow("%s, %s", op.name, word)
                    << op.operation << QString::fromLatin1(op.doing) << std::string(op.afterwards) << int(answer);
            }
        }
    }

    void settingChangesAsideAsks() {
        QFETCH(Operation, operation);
        QFETCH(QString, doing);
        QFETCH(std::string, afterwards);
        QFETCH(int, answer);
        MainWindowFixture f;
        {
            model::TrackSet other = f.State().Set;
            other.Slot(4).SetCircuit("Loaded");
            model::SaveTrackSetFiles((f.Scratch() / "other.set").string(), other, f.State().GameSettings, 0);
            // Listed among the recent sets, as a load lists it.
            f.Chooser().answers.push_back((f.Scratch() / "other.set").string());
            f.Find<QAction>("Open1")->trigger();
            f.Find<QAction>("Import1")->trigger();
            f.Chooser().requests.clear();
        }
        f.Window().show();
        QVERIFY(!f.Window().isWindowModified());
        f.Type("CircuitEdit4", "Zolder");
        QVERIFY(f.Window().isWindowModified());

        const std::filesystem::path saved = f.Scratch() / "mine.set";
        f.Chooser().answers.push_back(saved.string()); // Save As, for Save
        f.Messages().choices = {static_cast<std::size_t>(answer)};
        if (answer != Save) {
            f.Chooser().answers.clear();
        }
        operation(f);

        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QCOMPARE(f.Messages().log[0].kind, RecordingMessages::Kind::Choice);
        QCOMPARE(QString::fromStdString(f.Messages().log[0].text),
                 "The TrackSet Untitled has changes that are not saved. Save them before " + doing + "?");
        QCOMPARE(f.Messages().choiceButtons.at(0), (std::vector<std::string>{"Save", "Discard", "Cancel"}));

        QCOMPARE(std::filesystem::exists(saved), answer == Save);
        if (answer == Save) {
            QCOMPARE(SetIn(saved).Slot(4).Circuit.Str(), std::string("Zolder"));
        }
        if (answer == Cancel) {
            QCOMPARE(Circuit(f, 4), std::string("Zolder"));
            QCOMPARE(f.Find<QLineEdit>("CircuitEdit4")->text(), QString("Zolder"));
            QVERIFY(f.Window().isWindowModified());
            QVERIFY(f.Window().isVisible());
        } else if (afterwards.empty()) {
            QVERIFY(!f.Window().isVisible());
        } else {
            QCOMPARE(Circuit(f, 4), afterwards);
            QVERIFY(!f.Window().isWindowModified());
        }
    }

    // Save in the question, then Cancel in its file dialog: nothing is saved, nothing goes on.
    void aSaveCancelledInItsDialogGoesNoFurther() {
        MainWindowFixture f;
        f.Type("CircuitEdit4", "Zolder");
        f.Messages().choices = {Save};
        f.Find<QAction>("New1")->trigger(); // the Save As dialog answers nothing: cancelled
        QCOMPARE(Circuit(f, 4), std::string("Zolder"));
        QVERIFY(f.Window().isWindowModified());
    }

    // A season without a file of its own (after a switch, or named by the player) is asked
    // about by its name, not as "Untitled".
    void aNamedSeasonWithoutAFileIsAskedAboutByItsName() {
        MainWindowFixture f;
        f.Type("EditName", "League 98");
        f.Messages().choices = {Cancel};
        f.Find<QAction>("New1")->trigger();
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f.Messages().log[0].text),
                 QStringLiteral("The season \"League 98\" has changes that are not saved. Save them before starting "
                                "a new TrackSet?"));
    }

    void anUnchangedSeasonIsSetAsideWithoutAQuestion() {
        MainWindowFixture f;
        f.Find<QAction>("New1")->trigger();
        f.Find<QAction>("Import1")->trigger();
        f.Window().show();
        QVERIFY(f.Window().close());
        QVERIFY(f.Messages().log.empty());
    }

    // Typing into one field is one step; Undo and Redo go between steps, named in the menu.
    void undoAndRedoOfSlotEdits() {
        MainWindowFixture f;
        const std::string circuit = Circuit(f, 4);
        const std::uint8_t laps = f.State().Set.Slot(4).Laps;
        f.Type("LapsEdit4", "55");
        f.Type("CircuitEdit4", "Zolder");
        auto* undo = f.Find<QAction>("Undo1");
        auto* redo = f.Find<QAction>("Redo1");
        QCOMPARE(undo->text(), QString("&Undo Circuit of slot 4"));
        QCOMPARE(undo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
        QCOMPARE(redo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Redo));

        undo->trigger();
        QCOMPARE(Circuit(f, 4), circuit);
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit4")->text(), QString::fromStdString(circuit));
        QCOMPARE(f.State().Set.Slot(4).Laps, std::uint8_t{55});
        QCOMPARE(undo->text(), QString("&Undo Laps of slot 4"));
        QCOMPARE(redo->text(), QString("&Redo Circuit of slot 4"));
        undo->trigger();
        QCOMPARE(f.State().Set.Slot(4).Laps, laps);
        QCOMPARE(f.Find<QLineEdit>("LapsEdit4")->text(), QString::number(laps));
        QVERIFY(!f.Window().isWindowModified()); // back to the season as imported
        QVERIFY(!undo->isEnabled());

        redo->trigger();
        redo->trigger();
        QCOMPARE(Circuit(f, 4), std::string("Zolder"));
        QCOMPARE(f.State().Set.Slot(4).Laps, std::uint8_t{55});
        QVERIFY(f.Window().isWindowModified());
    }

    // Ctrl+Z in a field of the season is the window's Undo: it reaches the steps of other
    // fields too, which the field's own history could not.
    void theUndoKeyInAFieldUndoesTheWindowsSteps() {
        MainWindowFixture f;
        const std::uint8_t laps = f.State().Set.Slot(4).Laps;
        const std::string circuit = Circuit(f, 4);
        f.Window().show();
        QApplication::setActiveWindow(&f.Window());
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(4);
        auto* lapsEdit = f.Find<QLineEdit>("LapsEdit4");
        lapsEdit->setFocus();
        f.Type("LapsEdit4", "55");
        auto* circuitEdit = f.Find<QLineEdit>("CircuitEdit4");
        circuitEdit->setFocus();
        f.Type("CircuitEdit4", "Zolder");
        QTest::keySequence(circuitEdit, QKeySequence::Undo);
        QCOMPARE(Circuit(f, 4), circuit);
        QTest::keySequence(circuitEdit, QKeySequence::Undo);
        QCOMPARE(f.State().Set.Slot(4).Laps, laps);
        QCOMPARE(lapsEdit->text(), QString::number(laps));
        QTest::keySequence(circuitEdit, QKeySequence::Redo);
        QCOMPARE(f.State().Set.Slot(4).Laps, std::uint8_t{55});
    }

    // A track chosen in the selection dialog takes names and laps in one step and says so;
    // Undo gives back what was typed.
    void aTrackChoiceIsOneStep() {
        MainWindowFixture f;
        f.Type("CircuitEdit3", "Mine");
        f.Type("LapsEdit3", "12");
        const std::string file = f.State().Set.Slot(3).TrackFile.Str();
        ui::TFormTrackSelection& dialog = *f.Window().TrackSelectionForm();
        const QString track = QFileInfo(QString::fromStdString((f.Game() / "circuits/f1ct05.dat").string()))
                                  .canonicalFilePath();
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QListView*>(QStringLiteral("FileListViewDlg1"))
                ->setCurrentIndex(dialog.Model().index(track));
            dialog.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        });
        f.Find<QAbstractButton>("TrackButton3")->click();
        QCOMPARE(f.State().Set.Slot(3).TrackFile.Str(), std::string("circuits\\f1ct05.dat"));
        QVERIFY(Circuit(f, 3) != "Mine");
        QCOMPARE(f.Find<QAction>("Undo1")->text(), QString("&Undo Track of slot 3"));
        const QString hint = f.Find<QLabel>("StatusPanel0")->text();
        QVERIFY2(hint.startsWith("Slot 3 took its track file, circuit") && hint.contains("Undo"), qPrintable(hint));

        f.Find<QAction>("Undo1")->trigger();
        QCOMPARE(Circuit(f, 3), std::string("Mine"));
        QCOMPARE(f.State().Set.Slot(3).Laps, std::uint8_t{12});
        QCOMPARE(f.State().Set.Slot(3).TrackFile.Str(), file);
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit3")->text(), QString("Mine"));
    }

    // Import All is one step: Undo gives back the window's season before it, and writes
    // nothing into the game.
    void undoOfImportAllGivesBackTheSeasonAndWritesNothing() {
        MainWindowFixture f;
        f.Type("CircuitEdit4", "Zolder");
        f.Type("EditName", "League");
        const auto game = fixtures::Snapshot(f.Game().Path());
        f.Messages().choices = {Discard};
        f.Find<QAction>("Import1")->trigger();
        QVERIFY(Circuit(f, 4) != "Zolder");
        QCOMPARE(f.Find<QAction>("Undo1")->text(), QString("&Undo Import All"));
        QVERIFY(!f.Window().isWindowModified());

        f.Find<QAction>("Undo1")->trigger();
        QCOMPARE(Circuit(f, 4), std::string("Zolder"));
        QCOMPARE(f.State().Set.Name.Str(), std::string("League"));
        QCOMPARE(f.Find<QLineEdit>("EditName")->text(), QString("League"));
        QVERIFY(f.Window().isWindowModified());
        f.Find<QAction>("Redo1")->trigger();
        QVERIFY(Circuit(f, 4) != "Zolder");
        QVERIFY(!f.Window().isWindowModified());
        QVERIFY(fixtures::Snapshot(f.Game().Path()) == game);
    }

    // The title names the set's file (or Untitled) with the modified mark; the status bar says
    // where the season shown comes from.
    void titleAndSourceFollowTheSeason() {
        MainWindowFixture f;
        auto* source = f.Find<QLabel>("SeasonSource");
        const QString gameSource = "Season of the game in " + QString::fromStdString(f.Game().GameDir());
        QCOMPARE(f.Window().windowTitle(), QString("Untitled[*] - Circuiteer 1.50"));
        QCOMPARE(source->text(), gameSource);
        QVERIFY(!f.Window().isWindowModified());

        f.Type("EditCreator", "Me");
        QVERIFY(f.Window().isWindowModified());
        QCOMPARE(source->text(), gameSource + " (changed)");

        const std::filesystem::path file = f.Scratch() / "league.set";
        f.Chooser().answers.push_back(file.string());
        f.Find<QAction>("Save1")->trigger();
        QCOMPARE(f.Window().windowTitle(), QString("league.set[*] - Circuiteer 1.50"));
        QVERIFY(!f.Window().isWindowModified());
        QCOMPARE(source->text(), "TrackSet file " + QString::fromStdString(file.string()));

        f.Find<QCheckBox>("BigCheckBox2")->click(); // a check box is an edit as well
        QVERIFY(f.Window().isWindowModified());
        f.Messages().choices = {Discard};
        f.Find<QAction>("New1")->trigger();
        QCOMPARE(source->text(), QString("Built-in defaults (New)"));
        QCOMPARE(f.Window().windowTitle(), QString("Untitled[*] - Circuiteer 1.50"));

        f.Chooser().answers.push_back(file.string());
        f.Find<QAction>("Open1")->trigger();
        QCOMPARE(source->text(), "TrackSet file " + QString::fromStdString(file.string()));
        QCOMPARE(f.State().Set.Creator.Str(), std::string("Me"));
        // Undoing the load gives back the defaults, and the name and source that went with them.
        f.Find<QAction>("Undo1")->trigger();
        QCOMPARE(f.Window().windowTitle(), QString("Untitled[*] - Circuiteer 1.50"));
        QCOMPARE(source->text(), QString("Built-in defaults (New) (changed)"));
    }

    // A start whose Import All fails says why in the status bar and shows the defaults.
    void aStartThatCannotImportSaysWhyAndShowsTheDefaults() {
        fixtures::SandboxGame game;
        std::filesystem::remove(game / "f1gstate.sav");
        fixtures::TempDir config;
        app::AppState state;
        state.ConfigPath = config / "config.ini";
        state.SandboxDir = config / "sandbox";
        app::WriteConfig(state.ConfigPath, app::TConfigValues{game.GameDir(), 0, 0, 0}, {});
        RecordingMessages messages;
        gui::RecordingFileChooser chooser;
        ui::TFormMain window(state, messages, chooser);
        QVERIFY(messages.Errors().empty());
        QCOMPARE(window.findChild<QLabel*>("SeasonSource")->text(), QString("Built-in defaults (New)"));
        const QString hint = window.findChild<QLabel*>("StatusPanel0")->text();
        QVERIFY2(hint.startsWith("The season of the game in " + QString::fromStdString(game.GameDir()) +
                                 " was not imported: "),
                 qPrintable(hint));
        QVERIFY(state.Set.Slot(1).TrackFile.Empty());
        QVERIFY(!window.isWindowModified());
    }

    // The season table on the first page: each slot's values and what its file is to the game.
    void theSeasonTableShowsTheSlotsAndTheirFiles_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("file"); // typed into the slot's file field, "" to keep the game's
        QTest::addColumn<QString>("state");
        QTest::newRow("the game's own") << 1 << QString() << "found, fits the game, game original";
        QTest::newRow("missing") << 2 << "circuits\\nothere.dat" << "missing";
        QTest::newRow("too small") << 3 << "circuits\\small.dat" << "found, does not fit the game";
        QTest::newRow("a new track") << 5 << "circuits\\mine.dat" << "found, fits the game";
        QTest::newRow("another slot's original") << 6 << "circuits\\f1ct01.dat"
                                                 << "found, fits the game, game original";
        QTest::newRow("no file") << 7 << "" << "game's own";
    }

    void theSeasonTableShowsTheSlotsAndTheirFiles() {
        QFETCH(int, slot);
        QFETCH(QString, file);
        QFETCH(QString, state);
        MainWindowFixture f;
        fixtures::WriteBytes(f.Game() / "circuits/small.dat", io::Bytes(100, 'x'));
        io::Bytes mine = io::ReadWholeFile(f.Game() / "circuits/f1ct05.dat");
        mine[5000] ^= 0x55;
        io::SetCheckWords(mine);
        fixtures::WriteBytes(f.Game() / "circuits/mine.dat", mine);
        f.Find<QAction>("Import1")->trigger();
        QCOMPARE(f.Find<QTabWidget>("PageControl1")->currentIndex(), 0);
        auto* table = f.Find<QTableWidget>("SeasonTable");
        QCOMPARE(table->rowCount(), 16);
        const model::TTrackSlot& values = f.State().Set.Slot(slot);
        if (QTest::currentDataTag() == QByteArray("no file")) {
            f.Type(QString("FileEdit%1").arg(slot), "");
            f.Find<QLineEdit>(QString("FileEdit%1").arg(slot))->clear();
        } else if (!file.isEmpty()) {
            f.Type(QString("FileEdit%1").arg(slot), file);
        }
        const int row = slot - 1;
        QCOMPARE(Cell(f, row, 0), QString::number(slot));
        QCOMPARE(Cell(f, row, 1), QString::fromLatin1(values.Circuit.Str().c_str()));
        QCOMPARE(Cell(f, row, 2), QString::fromLatin1(values.Country.Str().c_str()));
        QCOMPARE(Cell(f, row, 3), QString::number(values.Laps));
        QCOMPARE(Cell(f, row, 4), QString::number(model::LengthToMeters(values.Length)));
        QCOMPARE(Cell(f, row, 5), QString::number(values.TyreWear));
        QCOMPARE(Cell(f, row, 6), QString::fromLatin1(values.TrackFile.Str().c_str()));
        QCOMPARE(Cell(f, row, 7), state);
        QCOMPARE(Cell(f, 0, 6), QString("circuits\\f1ct01.dat"));

        // Its tab names the circuit; Enter on the row opens the slot's page.
        QCOMPARE(f.Find<QToolButton>(QString("TabSheet%1Tab").arg(slot))->toolTip(),
                 QString("Slot %1: %2").arg(slot).arg(QString::fromLatin1(values.Circuit.Str().c_str())));
        table->setCurrentCell(row, 1);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(f.Find<QTabWidget>("PageControl1")->currentIndex(), slot);
    }

    // At its minimum size, at a normal and a doubled font, no text is cut and no two controls
    // of one layout overlap, on the first page and on a slot's page.
    void theMinimumSizeShowsEverythingWhole_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("page");
        for (const double scale : {1.0, 2.0}) {
            for (const int page : {0, 1, 16}) {
                QTest::addRow("scale %g, page %d", scale, page) << scale << page;
            }
        }
    }

    void theMinimumSizeShowsEverythingWhole() {
        QFETCH(double, scale);
        QFETCH(int, page);
        MainWindowFixture f;
        QFont font = f.Window().font();
        font.setPointSizeF(font.pointSizeF() * scale);
        f.Window().setFont(font);
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(page);
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
        f.Window().resize(1, 1);
        QApplication::processEvents();
        const QSize least = f.Window().size();
        QVERIFY2(least.width() >= 400 && least.height() >= 300,
                 qPrintable(QString("%1 x %2").arg(least.width()).arg(least.height())));
        // The least size fits the screen the window is on; what does not fit there scrolls.
        const QSize screen = f.Window().screen()->availableGeometry().size();
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
                 qPrintable(QString("%1 x %2 on %3 x %4").arg(least.width()).arg(least.height()).arg(screen.width()).arg(screen.height())));
        const auto* client = f.Find<QWidget>("ClientArea");
        QVERIFY(client->width() >= client->minimumSizeHint().width() && client->height() >= client->minimumSizeHint().height());
        for (QWidget* w : f.Window().findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow()) {
                continue;
            }
            const QString what = w->objectName() + " " + w->metaObject()->className();
            if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
                QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(what + " " + label->text()));
            }
            if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && !button->text().isEmpty()) {
                const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
                QVERIFY2(button->width() >= text + button->iconSize().width() * !button->icon().isNull(),
                         qPrintable(what + " " + button->text()));
            }
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance("0000"), qPrintable(what));
            }
            QWidget* parent = w->parentWidget();
            if (parent == nullptr || parent->layout() == nullptr || parent->layout()->indexOf(w) < 0) {
                continue;
            }
            for (QWidget* other : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (other != w && other->isVisible() && parent->layout()->indexOf(other) >= 0) {
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(what + " overlaps " + other->objectName() + " " +
                                        other->metaObject()->className()));
                }
            }
        }
    }

    // The window opens showing every column and all sixteen rows of the season table on a
    // 1280 x 800 screen, frame included.
    void theFirstShowingFitsTheWholeSeasonTable() {
        MainWindowFixture f;
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
        f.Window().FitToSeasonTable(QRect(0, 0, 1280, 800));
        QApplication::processEvents();
        const QSize size = f.Window().size() + ui::TFormMain::kFrameRoom;
        QVERIFY2(size.width() <= 1280 && size.height() <= 800, qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
        auto* table = f.Find<QTableWidget>("SeasonTable");
        const QRect last = table->visualRect(table->model()->index(15, ui::TSeasonTable::ColState));
        QVERIFY2(table->viewport()->rect().contains(last),
                 qPrintable(QString("row 16 at %1,%2 %3 x %4 in %5 x %6").arg(last.x()).arg(last.y()).arg(last.width())
                                .arg(last.height()).arg(table->viewport()->width()).arg(table->viewport()->height())));
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);
        // A long message in the status bar is shown whole, on more lines where it needs them.
        const QString message = QString("The season of the game in /home/player/dosgames/GP2 was not imported: ") +
                                QString("a long reason ").repeated(12);
        f.Window().DisplayHint(message);
        QApplication::processEvents();
        auto* panel = f.Find<QLabel>("StatusPanel0");
        QVERIFY(panel->height() >= panel->heightForWidth(panel->width()));
    }

    // Under the season table: what the names take of the game's room for them; the edit that
    // makes them too long says so, with its slot and the bytes too many.
    void theNamesRoomIsShownAndAnOverflowIsToldAtTheEdit() {
        MainWindowFixture f;
        const std::size_t room = gp2exe::NamesNeeded(f.State().Set); // the sandbox's names fill it
        auto* label = f.Find<QLabel>("NamesRoom");
        QCOMPARE(label->text(), QString("Names: %1 of %1 bytes").arg(QLocale().toString(qulonglong(room))));
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(5);
        f.Type("CircuitEdit5", "Circuit de Catalunya"); // "Barcelona" and 11 more
        QCOMPARE(label->text(), QString("Names: %1 of %2 bytes, 11 too many")
                                    .arg(QLocale().toString(qulonglong(room + 11)), QLocale().toString(qulonglong(room))));
        const QString told = f.Find<QLabel>("StatusPanel0")->text();
        QVERIFY2(told.startsWith("Slot 5: with this circuit name the sixteen names need") && told.contains("11 too many"),
                 qPrintable(told));
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit5")->toolTip(), told);
        // Shorter again: the mark goes.
        f.Type("CircuitEdit5", "Montmelo");
        QCOMPARE(label->text(), QString("Names: %1 of %2 bytes")
                                    .arg(QLocale().toString(qulonglong(room - 1)), QLocale().toString(qulonglong(room))));
        QVERIFY(f.Find<QLineEdit>("CircuitEdit5")->toolTip().isEmpty());
    }

    // A track file name typed into a slot is stored as typed; once the typing is done, a file
    // the game would not load is said at once, naming it.
    void aTypedTrackFileTheGameWouldNotLoadIsSaidAtOnce() {
        MainWindowFixture f;
        const std::filesystem::path notes = f.Scratch() / "notes.dat";
        fixtures::WriteBytes(notes, fixtures::BytesOf("these are no track"));
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(3);
        auto* edit = f.Find<QLineEdit>("FileEdit3");
        edit->setText(QString::fromStdString(notes.string()));
        emit edit->editingFinished();
        QCOMPARE(f.State().Set.Slot(3).TrackFile.Str(), notes.string());
        const QString told = f.Find<QLabel>("StatusPanel0")->text();
        QVERIFY2(told.contains(QString::fromStdString(notes.string())) && told.contains("refuse it"), qPrintable(told));
        // A track the game loads says nothing.
        f.Find<QLabel>("StatusPanel0")->clear();
        edit->setText(QStringLiteral("circuits\\f1ct04.dat"));
        emit edit->editingFinished();
        QVERIFY(f.Find<QLabel>("StatusPanel0")->text().isEmpty());
    }

    // Fields of 25 characters stop growing at about their width, the set's texts at about 40.
    void longFieldsStopGrowing() {
        MainWindowFixture f;
        f.Window().resize(2400, 1200);
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
        const auto wide = [](const QLineEdit* edit, int characters) {
            return edit->fontMetrics().horizontalAdvance(QString(characters, 'N'));
        };
        QVERIFY(f.Find<QLineEdit>("EditName")->width() < wide(f.Find<QLineEdit>("EditName"), 45));
        for (const char* name : {"EditName", "EditCreator", "CircuitEdit1", "CountryEdit16", "AdjEdit9"}) {
            auto* edit = f.Find<QLineEdit>(name);
            QVERIFY2(edit->maximumWidth() < wide(edit, 45), name);
            QVERIFY2(edit->maximumWidth() >= wide(edit, 25), name);
        }
    }

    // Choosing a picture ticks its box and shows a preview; a file that reads as no picture
    // shows none and says so.
    void aChosenPictureIsTickedAndPreviewed() {
        MainWindowFixture f;
        const std::filesystem::path picture = f.Scratch() / "big.bmp";
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(QString::fromStdString(picture.string()), "BMP"));
        f.Find<QCheckBox>("BigCheckBox3")->setChecked(false);
        f.Chooser().answers = {picture.string()};
        f.Find<QPushButton>("BigImageButton3")->click();
        QVERIFY(f.Find<QCheckBox>("BigCheckBox3")->isChecked());
        QVERIFY(!f.Find<QLabel>("BigPreview3")->pixmap().isNull());
        QCOMPARE(f.Find<QAction>("Undo1")->text(), QString("&Undo Big image of slot 3"));
        f.Find<QAction>("Undo1")->trigger();
        QVERIFY(!f.Find<QCheckBox>("BigCheckBox3")->isChecked());
        QVERIFY(f.Find<QLabel>("BigPreview3")->pixmap().isNull());

        fixtures::WriteBytes(f.Scratch() / "broken.gif", io::Bytes(20, 'g'));
        f.Chooser().answers = {(f.Scratch() / "broken.gif").string()};
        f.Find<QPushButton>("FramedImageButton3")->click();
        QVERIFY(f.Find<QLabel>("FramedPreview3")->pixmap().isNull());
        QVERIFY2(f.Find<QLabel>("FramedPreview3")->toolTip().startsWith("No preview of "),
                 qPrintable(f.Find<QLabel>("FramedPreview3")->toolTip()));
    }
};

CIRCUITEER_GUI_TEST_MAIN(DocumentTest)
#include "DocumentTest.moc"
