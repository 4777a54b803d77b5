/*
 * Tests the main window as a player meets it: the first start, the choice of a game folder, typing
 * into the slot pages, the keyboard, hints, and the building of pages and dialogs on demand. Input
 * goes in through simulated keys, clicks and actions, and the tests compare the stored season, the
 * texts shown, config.ini and the recorded messages. Edits pass data both ways: typing stores into
 * the season, and a refresh that changes a text stores that text back. One window is shared by the
 * rows of the typing test; the other tests that need a main window build their own.
 */
#include "GuiHarness.h"

#include "model/KnownTracks.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "ui/FormAbout.h"
#include "ui/FormHelp.h"

#include <QAction>
#include <QFont>
#include <QCheckBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::gui::MainWindowFixture;

using SlotChange = std::function<void(model::TTrackSlot&)>;
// A test data column can carry a type only if Qt's meta-type system knows it. The declaration has
// to stand outside any namespace and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SlotChange)

namespace {

// The actions expected to be off both after a first start without a game and after New. Both tests
// walk this one list, so an action that follows the same rule needs to be added only here.
const char* const kTrackSetActions[] = {"ExportNames1", "Export2", "ExportTracks1", "PitStrategy1",
                                        "CarSetup1"};

// The bytes are copied unchanged, without any conversion of line ends, so expected texts have to
// spell out \r\n.
std::string ReadText(const std::filesystem::path& path) {
    const io::Bytes bytes = io::ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The slots run in the order in which they are declared. The state kept between them is the shared
// fixture at the end of the class.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesConfigAndReportsTheMissingGame() {
        // With false there is no config.ini and no game, so the window has to write the file and
        // ask about the folder while the fixture is being constructed. Everything is therefore
        // already in the log on the next line.
        MainWindowFixture f(false);
        EXPECT_CONFIG(f);
        // One box, with the way on: Browse, a sandbox game, or OK.
        const std::vector<RecordingMessages::Entry>& log = f.Messages().log;
        QCOMPARE(log.size(), std::size_t{1});
        QCOMPARE(log[0].kind, RecordingMessages::Kind::Choice);
        // Only the start of the text is compared, because more may follow the known message.
        QCOMPARE(log[0].text.rfind(app::kNoGameDirMessage, 0), std::size_t{0});
        QCOMPARE(f.Messages().choiceButtons.at(0),
                 (std::vector<std::string>{"Browse...", "Try a sandbox game", "OK"}));

        QCOMPARE(f.Find<QTabWidget>("PageControl1")->currentIndex(), 0);
        QCOMPARE(f.Find<QTabWidget>("PageControl1")->tabText(0), QString("General Settings"));
        // General Settings is page 0 and the sixteen slots follow, which makes 17 pages and lets a
        // slot's number serve directly as its page index throughout these tests.
        QCOMPARE(f.Find<QTabWidget>("PageControl1")->count(), 17);
        for (const char* name : kTrackSetActions) {
            QVERIFY2(!f.Find<QAction>(name)->isEnabled(), name);
        }
        QVERIFY(!f.Find<QToolButton>("ToolButtonExport")->isEnabled());
        // The Save tool button is off while the Save1 action is on, so the state of one says
        // nothing about the other. Plain Ctrl+S belongs to SaveSet1, and Save1 takes the variant
        // with Shift.
        QVERIFY(!f.Find<QToolButton>("ToolButtonSave")->isEnabled());
        QVERIFY(f.Find<QAction>("Save1")->isEnabled());
        QCOMPARE(f.Find<QAction>("Save1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(f.Find<QAction>("SaveSet1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    void aFirstStartCanTryASandboxGame() {
        // The answer has to be handed to the constructor, since the box appears while the window
        // is being built. Index 1 picks the second of the three buttons.
        MainWindowFixture f(false, {1}); // "Try a sandbox game"
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        // The game directory is kept with a trailing slash and SandboxDir without one.
        QCOMPARE(f.State().GameDir(), f.State().SandboxDir.string() + "/");
        QVERIFY(std::filesystem::exists(f.State().SandboxDir / "GP2.EXE"));
        QCOMPARE(f.Find<QLabel>("StatusPanel1")->text(), QString("Sandbox game"));
        // Import All has filled the sixteen tabs from the made-up game.
        for (int n = 1; n <= 16; ++n) {
            QCOMPARE(f.Find<QLineEdit>(QString("FileEdit%1").arg(n))->text(),
                     QString("circuits\\f1ct%1.dat").arg(n, 2, 10, QChar('0')));
        }
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit1")->text(), QString("Interlagos"));
        QVERIFY(f.Find<QAction>("Export2")->isEnabled());
        // The chosen folder must also reach config.ini, so that the next start finds the game
        // without asking.
        QVERIFY(ReadText(f.ConfigFile()).find(f.State().SandboxDir.string()) != std::string::npos);
    }

    void everyTabCaptionIsVisibleAtTheDefaultSize() {
        for (const double scale : {1.0, 2.0}) {
            MainWindowFixture f;
            QFont font = f.Window().font();
            font.setPointSizeF(font.pointSizeF() * scale); // as a scale of 2 would make it
            f.Window().setFont(font);
            // A larger font changes the size hint but not the size already set, so the window is
            // enlarged by hand. Taking the larger of the two keeps it from shrinking when the hint
            // is the smaller one.
            f.Window().resize(f.Window().sizeHint().expandedTo(f.Window().size()));
            f.Window().show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
            const QWidget* rows = f.Find<QWidget>("TabRows");
            for (int index = 0; index <= 16; ++index) {
                // The sheet of General Settings carries number 17 although it is page 0. The other
                // sheets carry the number of their page.
                const QString sheet = index == 0 ? QString("TabSheet17") : QString("TabSheet%1").arg(index);
                auto* tab = f.Find<QToolButton>(sheet + "Tab");
                QVERIFY2(tab->isVisible(), qPrintable(sheet));
                QVERIFY2(rows->rect().contains(tab->geometry()), qPrintable(sheet));
                QVERIFY2(tab->width() >= tab->sizeHint().width(), qPrintable(sheet)); // not clipped
            }
            QCOMPARE(f.Find<QToolButton>("TabSheet17Tab")->text(), QString("General Settings"));
            // Caption and page have to follow each other both ways: a click on a caption turns the
            // page, and a page turned by code checks its caption.
            QTest::mouseClick(f.Find<QToolButton>("TabSheet12Tab"), Qt::LeftButton);
            QCOMPARE(f.Find<QTabWidget>("PageControl1")->currentIndex(), 12);
            f.Find<QTabWidget>("PageControl1")->setCurrentIndex(3);
            QVERIFY(f.Find<QToolButton>("TabSheet3Tab")->isChecked());
            // The [*] is Qt's placeholder for the mark of a modified window. windowTitle() returns
            // it as it was set, whether or not the mark is being shown.
            QCOMPARE(f.Window().windowTitle(), QString("Untitled[*] - Circuiteer 1.50"));
            QVERIFY(f.Window().minimumWidth() < f.Window().maximumWidth()); // it can be resized
        }
    }

    // With a game, the window opens on the season installed in it, as Import All reads it.
    void startWithAGameShowsTheGamesSeason() {
        MainWindowFixture f;
        QVERIFY(f.Messages().log.empty());
        // The offsets are looked up by the size of GP2.EXE, and 5707881 bytes is the size of the
        // fixture's sandbox executable.
        QCOMPARE(f.State().Gp2Offsets, *gp2exe::OffsetsForSize(5707881));
        QCOMPARE(f.State().Gp2TrackFiles[0], std::string("circuits\\f1ct01.dat"));
        QCOMPARE(f.Find<QLineEdit>("EditGP2EXE")->text(), QString::fromStdString(f.Game().GameDir()));
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit1")->text(), QString("Interlagos"));
        QCOMPARE(f.Find<QLineEdit>("LengthEdit1")->text(), QString("4326"));
        QCOMPARE(f.Find<QLineEdit>("FileEdit1")->text(), QString("circuits\\f1ct01.dat"));
        QVERIFY(f.Find<QAction>("Export2")->isEnabled());
        QVERIFY(!f.Window().isWindowModified());
        // The slot stores feet while the edit shows metres: 14196 here is the 4326 seen above.
        QCOMPARE(f.State().Set.Slot(1).Length, std::uint16_t{14196});
        // The whole season is compared with one imported without a window, so building and filling
        // the edits must not have altered a field on the way.
        QCOMPARE(fixtures::Describe(f.State().Set), fixtures::Describe(fixtures::ImportedState(f.Game().GameDir()).Set));
    }

    // Nine kinds of edit times sixteen slots give 144 rows. Each row carries a function that makes
    // by hand the change that typing is expected to make, so the test can work out the expected
    // season without going through the window.
    void typingChangesOnlyThatSlotsField_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SlotChange>("change");
        const struct {
            const char* prefix;
            const char* text;
            SlotChange change;
        } kinds[] = {
            {"CircuitEdit", "Zolder", [](model::TTrackSlot& s) { s.Circuit.Assign("Zolder"); }},
            {"CountryEdit", "Great Britain",
             [](model::TTrackSlot& s) {
                 // The country edit is the one that feeds two fields: what is typed goes into the
                 // country and into its copy.
                 s.SetCountry("Great Britain");
                 s.SetCountryCopy("Great Britain");
             }},
            {"AdjEdit", "Dutch", [](model::TTrackSlot& s) { s.Adjective.Assign("Dutch"); }},
            {"LapsEdit", "62", [](model::TTrackSlot& s) { s.Laps = 62; }},
            {"LengthEdit", "4326", [](model::TTrackSlot& s) { s.Length = 14196; }},
            {"TyreEdit", "65535", [](model::TTrackSlot& s) { s.TyreWear = 65535; }},
            {"FileEdit", "circuits\\zolder.dat", [](model::TTrackSlot& s) { s.TrackFile.Assign("circuits\\zolder.dat"); }},
            {"BigImage", "big.bmp", [](model::TTrackSlot& s) { s.BigImage.Assign("big.bmp"); }},
            {"FramedImage", "framed.bmp", [](model::TTrackSlot& s) { s.FramedImage.Assign("framed.bmp"); }},
        };
        for (int n = 1; n <= 16; ++n) {
            for (const auto& kind : kinds) {
                // The row is named after its edit, for example LapsEdit7, so a failure names the
                // control at once.
                QTest::addRow("%s%d", kind.prefix, n) << n << QString(kind.prefix) << QString(kind.text) << kind.change;
            }
        }
    }

    void typingChangesOnlyThatSlotsField() {
        QFETCH(int, slot);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(SlotChange, change);
        if (!shared_) {
            shared_ = std::make_unique<MainWindowFixture>(); // one window serves every row
        }
        MainWindowFixture& f = *shared_;
        // Since the window is shared, the season still holds what earlier rows typed. The
        // expectation therefore starts from the current season and not from a freshly imported
        // one.
        model::TrackSet expected = f.State().Set;
        change(expected.Slot(slot));
        // The texts of this kind of edit are noted for all sixteen slots before typing. Looking
        // them up also builds any slot page that does not exist yet.
        QStringList shown;
        for (int k = 1; k <= 16; ++k) {
            shown << f.Find<QLineEdit>(prefix + QString::number(k))->text();
        }

        f.Type(prefix + QString::number(slot), text);

        QVERIFY(f.Messages().log.empty());
        // Every slot is compared, not just the typed one, to catch an edit wired to the wrong
        // slot. The list counts from 0, so slot k is found at k - 1.
        for (int k = 1; k <= 16; ++k) {
            QVERIFY2(f.State().Set.Slot(k) == expected.Slot(k), qPrintable(QString("slot %1").arg(k)));
            const QString now = f.Find<QLineEdit>(prefix + QString::number(k))->text();
            QCOMPARE(now, k == slot ? text : shown[k - 1]);
        }
    }

    // Keys arrive one at a time, and a key that would make the text invalid is dropped while the
    // text before it stays. For 256 laps, 2 and 25 are accepted and the 6 is refused, which leaves
    // 25.
    void numberEditsTakeOnlyWhatTheirFieldStores_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters") << "LapsEdit3" << "4x2" << "42";
        QTest::newRow("laps over 255") << "LapsEdit3" << "256" << "25";
        QTest::newRow("laps 255") << "LapsEdit3" << "255" << "255";
        QTest::newRow("tyre wear over 65535") << "TyreEdit3" << "70000" << "7000";
        QTest::newRow("length over 16 bits of feet") << "LengthEdit3" << "19971" << "1997";
        // 19970 metres is the longest length whose feet still fit into 16 bits. One metre more is
        // refused at its last digit in the row above.
        QTest::newRow("length 19970 m") << "LengthEdit3" << "19970" << "19970";
        QTest::newRow("a sign") << "LengthEdit3" << "-5" << "5";
    }

    void numberEditsTakeOnlyWhatTheirFieldStores() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MainWindowFixture f;
        f.Type(edit, typed);
        QCOMPARE(f.Find<QLineEdit>(edit)->text(), shown);
        QVERIFY(f.Messages().log.empty());
        // All rows use edits of slot 3, so a row for another slot would need this line changed
        // too.
        const model::TTrackSlot& slot = f.State().Set.Slot(3);
        if (edit.startsWith("Laps")) {
            QCOMPARE(int(slot.Laps), shown.toInt());
        } else if (edit.startsWith("Tyre")) {
            QCOMPARE(int(slot.TyreWear), shown.toInt());
        } else {
            // The field holds feet, so it is converted back before it is compared with the metres
            // shown.
            QCOMPARE(model::LengthToMeters(slot.Length), shown.toInt());
        }
    }

    void anEmptiedNumberShowsNoBoxAndComesBackWhenLeft() {
        MainWindowFixture f;
        f.Window().show();
        // Focus works only in an active window, and an edit on a hidden page cannot take it. So
        // the window is activated and page 4 is opened before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(4);
        auto* laps = f.Find<QLineEdit>("LapsEdit4");
        laps->setFocus();
        laps->selectAll();
        QTest::keyClick(laps, Qt::Key_Delete);
        QCOMPARE(laps->text(), QString());
        QVERIFY(f.Messages().log.empty());
        // An empty text is no number, so the slot keeps its 78 laps while the edit is blank.
        // Leaving the edit then shows the stored value again.
        QCOMPARE(f.State().Set.Slot(4).Laps, std::uint8_t{78});
        QTest::keyClick(laps, Qt::Key_Tab); // leaving it
        QCOMPARE(laps->text(), QString("78"));
        // A text set by a program that the keyboard could not type is not stored either.
        laps->setText("4x");
        QCOMPARE(f.State().Set.Slot(4).Laps, std::uint8_t{78});
        QVERIFY(f.Messages().log.empty());
    }

    void namesTakeWhatTheGameCanShow_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The texts are written in UTF-8, so they go through fromUtf8 to become the characters a
        // keyboard would send. A letter with an accent turns into its plain letter.
        QTest::newRow("accents fold") << "CircuitEdit2" << QString::fromUtf8("Nürburgring") << "Nurburgring";
        // Each letter gives exactly one letter, even the ß, which becomes a single s and not two.
        QTest::newRow("more letters") << "AdjEdit2" << QString::fromUtf8("Łódź Español Straße") << "Lodz Espanol Strase";
        QTest::newRow("no plain letter") << "CountryEdit2" << QString::fromUtf8("Euro€land") << "Euroland";
        QTest::newRow("25 characters") << "CircuitEdit2" << QString(40, QChar('x')) << QString(25, QChar('x'));
        // The header edit follows a different rule from the slot names: é is in Latin-1 and stays
        // as it is, while the dash and the euro sign are dropped. The three spaces that stood
        // around them remain, hence the gap.
        QTest::newRow("header keeps Latin-1") << "EditName" << QString::fromUtf8("Saison 96 – € é") << QString::fromUtf8("Saison 96   é");
    }

    void namesTakeWhatTheGameCanShow() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MainWindowFixture f;
        f.Type(edit, typed);
        QCOMPARE(f.Find<QLineEdit>(edit)->text(), shown);
        QVERIFY(f.Messages().log.empty());
    }

    void aFoldedNameIsExportedAndImportedBackUnchanged() {
        MainWindowFixture f;
        f.Find<QAction>("Import1")->trigger();
        f.Type("CircuitEdit2", QString::fromUtf8("Nürburgring"));
        QCOMPARE(f.State().Set.Slot(2).Circuit.Str(), std::string("Nurburgring"));
        f.Find<QAction>("ExportNames1")->trigger();
        // The report lists slot 2 alone, so the names of the other fifteen slots must have been
        // found equal to the game's.
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"Names patched successfully\n\rWritten:\n\r  GP2.EXE: slot 2"});
        f.Messages().choices = {1}; // Discard the typed name: the game holds it now
        // New removes the typed name from the window. Without this step the check at the end would
        // also pass if the import had read nothing.
        f.Find<QAction>("New1")->trigger();
        f.Find<QAction>("Import1")->trigger();
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit2")->text(), QString("Nurburgring"));
        QCOMPARE(f.State().Set.Slot(2).Circuit.Str(), std::string("Nurburgring"));
    }

    void aTypedLengthIsStoredInFeetAndShownInMetres() {
        MainWindowFixture f;
        // Slot 1 already stands at 4326 when the window opens. Typing another length first makes
        // sure that the 14196 below comes from the second text and is not left over from the
        // start.
        f.Type("LengthEdit1", "4300");
        f.Type("LengthEdit1", "4326");
        QCOMPARE(f.State().Set.Slot(1).Length, std::uint16_t{14196});
        f.Window().RefreshControls();
        QCOMPARE(f.Find<QLineEdit>("LengthEdit1")->text(), QString("4326"));

        // A refresh that changes the text stores the round-tripped length.
        f.State().Set.Slot(2).Length = 14190;
        f.Window().RefreshControls();
        // 14190 feet are shown as 4324 metres. Putting that text into the edit stores it like a
        // typed one, and 4324 metres make 14189 feet, so one foot is lost.
        QCOMPARE(f.Find<QLineEdit>("LengthEdit2")->text(), QString("4324"));
        QCOMPARE(f.State().Set.Slot(2).Length, std::uint16_t{14189});
    }

    void aRefreshMakesTheCountryCopyFollowAChangedCountry() {
        MainWindowFixture f;
        // The copy is overwritten only when the text of the country edit changes. Slot 5 gets a
        // new country, so its ES is replaced with Espana; slot 6 keeps its country text, so no
        // change is signalled and CA survives.
        f.State().Set.Slot(5).SetCountry("Espana");
        f.State().Set.Slot(5).SetCountryCopy("ES");
        f.State().Set.Slot(6).SetCountryCopy("CA"); // country text unchanged: copy stays
        f.Window().RefreshControls();
        QCOMPARE(f.State().Set.Slot(5).CountryCopy.Str(), std::string("Espana"));
        QCOMPARE(f.State().Set.Slot(6).CountryCopy.Str(), std::string("CA"));
    }

    void textsArePassedAsSingleBytes() {
        MainWindowFixture f;
        f.Find<QLineEdit>("CircuitEdit2")->setText(QString::fromUtf8("Nürburgring €"));
        // A text set by code does not go through the folding that typed keys do. The ü is kept as
        // its Latin-1 byte FC, and the euro sign, which Latin-1 lacks, turns into a question mark.
        QCOMPARE(f.State().Set.Slot(2).Circuit.Str(), std::string("N\xFCrburgring ?"));
        // The other direction: a stored byte E3 has to appear as ã after a refresh.
        f.State().Set.Slot(3).SetCircuit("S\xE3o Paulo");
        f.Window().RefreshControls();
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit3")->text(), QString::fromUtf8("São Paulo"));
    }

    void enterMovesTheFocusOn() {
        MainWindowFixture f;
        // The page is opened first because the edit has to be visible before it can take the
        // focus.
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
        auto* circuit = f.Find<QLineEdit>("CircuitEdit1");
        circuit->setFocus();
        QVERIFY(circuit->hasFocus());
        QTest::keyClick(circuit, Qt::Key_Return);
        QVERIFY(!circuit->hasFocus());
        // Enter only moves on: it must neither change the text nor bring up a box.
        QCOMPARE(circuit->text(), QString("Interlagos"));
        QVERIFY(f.Messages().log.empty());
    }

    // From a page's caption Tab enters that page (the first slot field, not the next caption
    // or a hidden page); Ctrl+Tab and Ctrl+Page Up go through the pages from anywhere.
    void theKeyboardGoesFromACaptionIntoItsPageAndBetweenPages() {
        MainWindowFixture f;
        auto* pages = f.Find<QTabWidget>("PageControl1");
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
        QTest::mouseClick(f.Find<QToolButton>("TabSheet3Tab"), Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 3);
        // A tool button by default takes the focus from the Tab key and not from a mouse click, so
        // the caption is given it explicitly before Tab is pressed.
        f.Find<QToolButton>("TabSheet3Tab")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // This looser check comes before the exact one so that a failure prints the name of the
        // control that got the focus instead.
        QVERIFY2(focus != nullptr && pages->widget(3)->isAncestorOf(focus),
                 focus != nullptr ? qPrintable(focus->objectName()) : "no focus");
        QCOMPARE(focus, f.Find<QLineEdit>("CircuitEdit3"));
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages->currentIndex(), 4);
        // Ctrl+Tab pressed inside a page also moves the focus out of it and onto the caption of
        // the new page. From there two presses of Ctrl+Page Up lead from page 4 over 3 to 2.
        QCOMPARE(QApplication::focusWidget(), f.Find<QToolButton>("TabSheet4Tab"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(pages->currentIndex(), 2);
    }

    // A long message in the first panel never widens the window.
    void aLongHintDoesNotWidenTheWindow() {
        MainWindowFixture f;
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
        const int width = f.Window().width();
        f.Window().DisplayHint(QString(400, QLatin1Char('x')));
        // A layout reacts to a changed text through posted events. They are handled here so that
        // the width is read after any resizing and not before it.
        QCoreApplication::processEvents();
        QCOMPARE(f.Window().width(), width);
    }

    void hintsReachTheStatusBar() {
        MainWindowFixture f;
        auto* exit = f.Find<QToolButton>("ToolButtonExit");
        QCOMPARE(exit->toolTip(), QString("Exit (Ctrl+Q)"));
        // The event is sent straight to the button, so the hint does not depend on where the real
        // mouse pointer is.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(exit, &enter);
        QCOMPARE(f.Find<QLabel>("StatusPanel0")->text(), QString("Exit Circuiteer"));
        // A hint can hold two texts with a bar between them, and the status bar takes the part
        // after the bar.
        f.Window().DisplayHint("Short|Long hint");
        QCOMPARE(f.Find<QLabel>("StatusPanel0")->text(), QString("Long hint"));
    }

    void browseSetsTheGameDirectoryRecognisesAndRewritesConfig_data() {
        QTest::addColumn<QString>("chosen");   // relative to a scratch folder holding Race/GP2.EXE
        QTest::addColumn<QString>("gameDir");  // likewise; "" for an empty GameDir
        // The sandbox names its file GP2.EXE, so this row shows that the case of the chosen name
        // does not matter.
        QTest::addRow("lower case") << "Race/gp2.exe" << "Race/";
        QTest::addRow("upper case") << "Race/GP2.EXE" << "Race/";
        QTest::addRow("not GP2.EXE") << "Race/f1gstate.sav" << "";
        QTest::addRow("nothing there") << "Race/nothing.exe" << "";
    }

    void browseSetsTheGameDirectoryRecognisesAndRewritesConfig() {
        QFETCH(QString, chosen);
        QFETCH(QString, gameDir);
        MainWindowFixture f;
        const std::filesystem::path race = f.Scratch() / "Race";
        sandbox::TSandboxOptions options;
        // The size differs from the 5707881 bytes of the fixture's own game, so it leads to
        // another set of offsets. Their change proves that the newly chosen executable was
        // examined.
        options.ExeSize = 5705385;
        sandbox::CreateSandbox(race, options);
        const std::string base = f.Scratch().GameDir();
        // A file that is no GP2.EXE is refused, and the game folder stays as it was.
        const std::string expectedDir = gameDir.isEmpty() ? f.Game().GameDir() : base + gameDir.toStdString();
        const std::string configBefore = ReadText(f.ConfigFile());

        // The path is queued before the click, because the button asks for it at once and an empty
        // queue would count as Cancel.
        f.Chooser().answers.push_back(base + chosen.toStdString());
        QTest::mouseClick(f.Find<QPushButton>("ButtonBrowse"), Qt::LeftButton);

        QCOMPARE(f.Chooser().requests.size(), std::size_t{1});
        QCOMPARE(f.Chooser().requests[0].Filter, std::string("GP2.EXE|GP2.EXE"));
        QCOMPARE(f.Chooser().requests[0].Title, std::string("Locate GP2.EXE"));
        QCOMPARE(f.State().GameDir(), expectedDir);
        QCOMPARE(f.Find<QLineEdit>("EditGP2EXE")->text(), QString::fromStdString(expectedDir));
        // A refusal gives exactly one error, which starts with the chosen path, and leaves
        // config.ini as it was. These rows end here, since the checks below describe a folder that
        // was accepted.
        if (gameDir.isEmpty()) {
            QCOMPARE(f.Messages().log.size(), std::size_t{1});
            QCOMPARE(f.Messages().log[0].kind, RecordingMessages::Kind::Error);
            QCOMPARE(f.Messages().log[0].text.rfind(base + chosen.toStdString(), 0), std::size_t{0});
            QCOMPARE(ReadText(f.ConfigFile()), configBefore);
            return;
        }
        QVERIFY(f.Messages().log.empty());
        QCOMPARE(f.State().Gp2Offsets, *gp2exe::OffsetsForSize(5705385));
        const gp2exe::TGp2Offsets& o = f.State().Gp2Offsets;
        // The file is compared in full: the warning line, the game folder, three zeros and then
        // the offsets of names, laps, lengths and track files. The order of the lines is part of
        // the format.
        QCOMPARE(ReadText(f.ConfigFile()),
                 "// Don't change this file !!\r\n" + expectedDir + "\r\n0\r\n0\r\n0\r\n" +
                     std::to_string(o.NamesOffset) + "\r\n" + std::to_string(o.LapsOffset) + "\r\n" +
                     std::to_string(o.LengthsOffset) + "\r\n" + std::to_string(o.TrackFilesOffset) + "\r\n");
        // Browse does not read the track file list again.
        QCOMPARE(f.State().Gp2TrackFiles[0], std::string("circuits\\f1ct01.dat"));
    }

    void aTypedGameFolderIsTakenAsBrowseTakesIt() {
        MainWindowFixture f;
        const std::filesystem::path race = f.Scratch() / "Typed";
        sandbox::CreateSandbox(race);
        io::SetReadOnly(race / "GP2.EXE"); // recognition only reads
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
        auto* box = f.Find<QLineEdit>("EditGP2EXE");
        box->setFocus();
        // The folder is typed without a slash at its end. Once it is accepted, both the state and
        // the box have to show it with one.
        f.Type("EditGP2EXE", QString::fromStdString(race.string()));
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter
        QVERIFY(f.Messages().log.empty());
        QCOMPARE(f.State().GameDir(), race.string() + "/");
        QCOMPARE(box->text(), QString::fromStdString(race.string() + "/"));
        QCOMPARE(f.State().Gp2Offsets, *gp2exe::OffsetsForSize(5707881));
        QVERIFY(!box->hasFocus()); // Enter moved on
    }

    void cancellingBrowseChangesNothing() {
        MainWindowFixture f;
        const std::string config = ReadText(f.ConfigFile());
        // No answer was queued, so the dialog counts as cancelled.
        QTest::mouseClick(f.Find<QPushButton>("ButtonBrowse"), Qt::LeftButton);
        QCOMPARE(f.State().GameDir(), f.Game().GameDir());
        QCOMPARE(ReadText(f.ConfigFile()), config);
    }

    void newResetsTheSetAndDisablesTheActions() {
        MainWindowFixture f;
        // A slot field, the season's name and a game setting are all changed first, because New
        // has to reset each of these three areas.
        f.Type("CircuitEdit4", "Zolder");
        f.Type("EditName", "League");
        f.State().GameSettings.FuelPrac = 40;
        // The actions are switched on explicitly, so finding them off afterwards can only be the
        // work of New.
        f.Window().SetTrackSetActions(true);
        // New asks about the unsaved edits, and index 1 answers with Discard. Without an answer
        // the old season would not be given up.
        f.Messages().choices = {1}; // Discard
        f.Find<QAction>("New1")->trigger();
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit4")->text(), QString("Monte-Carlo"));
        QCOMPARE(f.Find<QLineEdit>("EditName")->text(), QString());
        QVERIFY(f.State().Set.Name.Empty());
        QCOMPARE(f.State().GameSettings.FuelPrac, std::uint8_t{12});
        for (const char* name : kTrackSetActions) {
            QVERIFY2(!f.Find<QAction>(name)->isEnabled(), name);
        }
    }

    void theSplashClosesOnAClick() {
        // The splash needs no game and no main window, just the application object that main()
        // creates.
        ui::TFormAbout about;
        QCOMPARE(about.size(), QSize(299, 200));
        about.show();
        QVERIFY(about.isVisible());
        QTest::mouseClick(about.findChild<QWidget*>("Image1"), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }

    // A slot page's controls are built when it is first shown. Until then the window stores
    // into the slot what the page's edits would have, so the season is the same either way: a
    // length in feet that the metres shown give back otherwise, the same feet given again
    // (the metres shown do not change, so nothing is stored), feet beyond what the edit takes,
    // a box stored as 2. Shown at last, the page holds what the built one does.
    void aSlotPageIsBuiltWhenFirstShownAndTheSeasonIsTheSameAsWithItBuilt() {
        MainWindowFixture built;
        // This window gets all its slot pages at once and serves as the reference for the other
        // one.
        built.Window().BuildSlotPages();
        MainWindowFixture lazy;
        QVERIFY(lazy.Window().findChild<QLineEdit*>("CircuitEdit1") != nullptr);
        // The lookup goes through findChild and not through the fixture's Find, because Find would
        // build the page of slot 5 and so spoil what is being tested.
        QVERIFY(lazy.Window().findChild<QLineEdit*>("LapsEdit5") == nullptr);
        QVERIFY(lazy.Window().Season().Set == built.Window().Season().Set);
        for (const std::uint16_t feet : {2, 2, 65535, 1000}) {
            // Both windows get the same values and the same refresh, so any difference in their
            // seasons comes from the page being there or not.
            for (MainWindowFixture* f : {&built, &lazy}) {
                model::TTrackSlot& slot = f->State().Set.Slot(5);
                slot.Length = feet;
                slot.BigImageChecked = 2;
                slot.Circuit.Assign("Circuit de Monaco");
                f->Window().RefreshControls();
            }
            QVERIFY2(lazy.Window().Season().Set == built.Window().Season().Set, qPrintable(QString::number(feet)));
        }
        // The 1000 feet of the last round came back as 1001 from the metres that would be shown,
        // although there is no edit for them yet.
        QCOMPARE(lazy.State().Set.Slot(5).Length, std::uint16_t{1001});
        QVERIFY(lazy.Window().findChild<QLineEdit*>("LapsEdit5") == nullptr);

        lazy.Window().show();
        QTest::mouseClick(lazy.Find<QToolButton>("TabSheet5Tab"), Qt::LeftButton);
        for (const char* prefix : {"CircuitEdit", "CountryEdit", "AdjEdit", "LapsEdit", "LengthEdit", "TyreEdit",
                                   "FileEdit", "BigImage", "FramedImage"}) {
            const QString name = QString("%1%2").arg(prefix).arg(5);
            auto* edit = lazy.Window().findChild<QLineEdit*>(name);
            QVERIFY2(edit != nullptr && edit->isVisible(), qPrintable(name));
            QCOMPARE(edit->text(), built.Find<QLineEdit>(name)->text());
        }
        // The box was stored as 2, and a value other than 1 must still show as ticked.
        QCOMPARE(lazy.Find<QCheckBox>("BigCheckBox5")->isChecked(), true);
        QVERIFY(lazy.Window().Season().Set == built.Window().Season().Set);
        // Opening page 5 builds that page alone.
        QVERIFY(lazy.Window().findChild<QLineEdit*>("LapsEdit6") == nullptr);
        QVERIFY(lazy.Messages().log.empty());
    }

    // The window comes up with none of its dialogs; opening one builds that one alone.
    void aDialogIsBuiltWhenFirstOpened_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("dialog");
        QTest::addRow("Game Settings") << "GameSettings" << "TFormHelp";
        QTest::addRow("Records") << "EditRecords" << "TFormRecords";
        QTest::addRow("Season year") << "Setseasonyear1" << "TFormYear";
        QTest::addRow("CC setup") << "CarSetup1" << "TFormCCSetup";
        QTest::addRow("Pit strategy") << "PitStrategy1" << "TFormCCPitStrategy";
        QTest::addRow("Track selection") << "TrackButton3" << "TFormTrackSelection";
        QTest::addRow("JAM check") << "ButtonJamCheck3" << "TFormJamCheck";
    }

    void aDialogIsBuiltWhenFirstOpened() {
        QFETCH(QString, control);
        QFETCH(QString, dialog);
        MainWindowFixture f(true, {}, MainWindowFixture::Dialogs::AsTheProgram);
        f.Window().show();
        QCOMPARE(f.Window().findChildren<QDialog*>().size(), qsizetype{0});
        // Until a dialog is built the window's accessor returns null, so a caller has to allow for
        // that unless the fixture built them all.
        QVERIFY(f.Window().GameSettingsForm() == nullptr);
        QVERIFY(f.Window().TrackSelectionForm() == nullptr);

        QString opened;
        // A modal dialog holds up the line that opens it until it closes, so what closes it has to
        // be arranged beforehand. The timer fires inside the dialog's own event loop, notes its
        // name and rejects it, and the test can go on.
        QTimer::singleShot(0, &f.Window(), [&] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = modal->objectName();
                modal->done(QDialog::Rejected);
            }
        });
        if (auto* action = f.Window().findChild<QAction*>(control)) {
            action->trigger();
        } else {
            // The buttons sit on the page of slot 3, and Find builds that page first if needed.
            f.Find<QPushButton>(control)->click();
        }
        // For a dialog that does not block, the timer has not fired yet. It must run here, because
        // its function refers to the local variable opened, which is gone once the test returns.
        QCoreApplication::processEvents();
        const QList<QDialog*> built = f.Window().findChildren<QDialog*>();
        QCOMPARE(built.size(), qsizetype{1});
        QCOMPARE(built.front()->objectName(), dialog);
        if (dialog == "TFormJamCheck") {
            QVERIFY(built.front()->isVisible()); // the one dialog that stays open beside the window
            built.front()->close();
        } else {
            QCOMPARE(opened, dialog);
        }
        QVERIFY(f.Messages().Errors().empty());
    }

    // Import All shows the settings through the Game Settings dialog's bars even before it
    // was ever opened: a stored quick race length beyond the bar's range comes out as with
    // the dialog built.
    void importAllSettlesTheSettingsAsTheDialogDoes_data() {
        QTest::addColumn<bool>("built");
        QTest::addRow("dialog built") << true;
        QTest::addRow("dialog not opened yet") << false;
    }

    void importAllSettlesTheSettingsAsTheDialogDoes() {
        QFETCH(bool, built);
        MainWindowFixture f(true, {},
                            built ? MainWindowFixture::Dialogs::AllBuilt : MainWindowFixture::Dialogs::AsTheProgram);
        // The value is written after the window has started, so it is the triggered import that
        // has to read the 150 and bring it down to 100.
        fixtures::Poke(f.Game() / "f1gstate.sav", 647, {150});
        f.Find<QAction>("Import1")->trigger();
        QVERIFY(f.Messages().Errors().empty());
        QCOMPARE(int(f.State().GameSettings.QuickRaceLength), 100);
        // In the row without dialogs the import itself must have built this one, so the accessor
        // is no longer null.
        QVERIFY(f.Window().GameSettingsForm() != nullptr);
        QCOMPARE(f.Window().GameSettingsForm()->findChild<QLabel*>("LabelQRL")->text(), QString("100%"));
    }

    // Qt Test calls this once after the last test, so the shared window is destroyed while the
    // application object still exists, as widgets require.
    void cleanupTestCase() { shared_.reset(); }

private:
    // Stays null until the first row of typingChangesOnlyThatSlotsField creates it, then lives
    // through the remaining rows and tests.
    std::unique_ptr<MainWindowFixture> shared_;

    // What a start without a game writes: the warning line, an empty line where the game folder
    // would stand, and seven zeros, of which the last four are the offsets. A failed QCOMPARE
    // returns from this method alone, so the calling test is marked as failed but runs on.
    static void EXPECT_CONFIG(MainWindowFixture& f) {
        QCOMPARE(ReadText(f.ConfigFile()),
                 std::string("// Don't change this file !!\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    }
};

// Creates the application object before the test object, which matters because the tests create
// widgets and Qt allows none without an application.
CIRCUITEER_GUI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
