#include "GuiHarness.h"

#include "model/KnownTracks.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "ui/FormAbout.h"

#include <QAction>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::gui::MainWindowFixture;

using SlotChange = std::function<void(model::TTrackSlot&)>;
Q_DECLARE_METATYPE(SlotChange)

namespace {

const char* const kTrackSetActions[] = {"ExportNames1", "Export2", "ExportTracks1", "PitStrategy1",
                                        "CarSetup1"};

std::string ReadText(const std::filesystem::path& path) {
    const io::Bytes bytes = io::ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesConfigAndReportsTheMissingGame() {
        MainWindowFixture f(false);
        EXPECT_CONFIG(f);
        const std::vector<RecordingMessages::Entry>& log = f.Messages().log;
        QCOMPARE(log.size(), std::size_t{2});
        QCOMPARE(log[0].kind, RecordingMessages::Kind::Information);
        QCOMPARE(log[0].text, model::kNoGameDirMessage);
        QCOMPARE(log[1].kind, RecordingMessages::Kind::Error);
        QCOMPARE(log[1].text, std::string("GP2.EXE not found!"));

        QCOMPARE(f.Find<QTabWidget>("PageControl1")->currentIndex(), 0);
        QCOMPARE(f.Find<QTabWidget>("PageControl1")->tabText(0), QString("General Settings"));
        QCOMPARE(f.Find<QTabWidget>("PageControl1")->count(), 17);
        for (const char* name : kTrackSetActions) {
            QVERIFY2(!f.Find<QAction>(name)->isEnabled(), name);
        }
        QVERIFY(!f.Find<QToolButton>("ToolButtonExport")->isEnabled());
        QVERIFY(!f.Find<QToolButton>("ToolButtonSave")->isEnabled());
        QVERIFY(f.Find<QAction>("Save1")->isEnabled());
        QCOMPARE(f.Find<QAction>("Save1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    void startWithAGameShowsTheDefaultsAndReadsTheGame() {
        MainWindowFixture f;
        QVERIFY(f.Messages().log.empty());
        QCOMPARE(f.State().Gp2Offsets, *gp2exe::OffsetsForSize(5707881));
        QCOMPARE(f.State().Gp2TrackFiles[0], std::string("circuits\\f1ct01.dat"));
        QCOMPARE(f.Find<QLineEdit>("EditGP2EXE")->text(), QString::fromStdString(f.Game().GameDir()));
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit1")->text(), QString("Interlagos"));
        QCOMPARE(f.Find<QLineEdit>("LengthEdit1")->text(), QString("4326"));
        QCOMPARE(f.Find<QLineEdit>("FileEdit1")->text(), QString()); // New clears track files
        QCOMPARE(f.State().Set.Slot(1).Length, std::uint16_t{14196});
        QCOMPARE(f.State().Set.Slot(8).CountryCopy.Str(), std::string("Great Britain"));
    }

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
                 s.SetCountry("Great Britain");
                 s.SetCountryCopy("Great Britain");
             }},
            {"AdjEdit", "Dutch", [](model::TTrackSlot& s) { s.Adjective.Assign("Dutch"); }},
            {"LapsEdit", "62", [](model::TTrackSlot& s) { s.Laps = 62; }},
            {"LengthEdit", "4326", [](model::TTrackSlot& s) { s.Length = 14196; }},
            {"TyreEdit", "70000", [](model::TTrackSlot& s) { s.TyreWear = 4464; }},
            {"FileEdit", "circuits\\zolder.dat", [](model::TTrackSlot& s) { s.TrackFile.Assign("circuits\\zolder.dat"); }},
            {"BigImage", "big.bmp", [](model::TTrackSlot& s) { s.BigImage.Assign("big.bmp"); }},
            {"FramedImage", "framed.bmp", [](model::TTrackSlot& s) { s.FramedImage.Assign("framed.bmp"); }},
        };
        for (int n = 1; n <= 16; ++n) {
            for (const auto& kind : kinds) {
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
        model::TrackSet expected = f.State().Set;
        change(expected.Slot(slot));
        QStringList shown;
        for (int k = 1; k <= 16; ++k) {
            shown << f.Find<QLineEdit>(prefix + QString::number(k))->text();
        }

        f.Type(prefix + QString::number(slot), text);

        QVERIFY(f.Messages().log.empty());
        for (int k = 1; k <= 16; ++k) {
            QVERIFY2(f.State().Set.Slot(k) == expected.Slot(k), qPrintable(QString("slot %1").arg(k)));
            const QString now = f.Find<QLineEdit>(prefix + QString::number(k))->text();
            QCOMPARE(now, k == slot ? text : shown[k - 1]);
        }
    }

    void aNonIntegerIsReportedAndTheOldValueKept() {
        MainWindowFixture f;
        for (const char* name : {"LapsEdit3", "LengthEdit3", "TyreEdit3"}) {
            const model::TTrackSlot before = f.State().Set.Slot(3);
            f.Messages().log.clear();
            f.Find<QLineEdit>(name)->setText("4x");
            QCOMPARE(f.Messages().log.size(), std::size_t{1});
            QCOMPARE(f.Messages().log[0].kind, RecordingMessages::Kind::Error);
            QCOMPARE(f.Messages().log[0].text, std::string("'4x' is not a valid integer value"));
            QVERIFY(f.State().Set.Slot(3) == before);
        }
        // Emptying the edit to retype reports the empty text the same way.
        f.Messages().log.clear();
        f.Find<QLineEdit>("LapsEdit4")->clear();
        QCOMPARE(f.Messages().log.at(0).text, std::string("'' is not a valid integer value"));
        QCOMPARE(f.State().Set.Slot(4).Laps, std::uint8_t{78});
    }

    void aTypedLengthIsStoredInFeetAndShownInMetres() {
        MainWindowFixture f;
        f.Type("LengthEdit1", "4300");
        f.Type("LengthEdit1", "4326");
        QCOMPARE(f.State().Set.Slot(1).Length, std::uint16_t{14196});
        f.Window().RefreshControls();
        QCOMPARE(f.Find<QLineEdit>("LengthEdit1")->text(), QString("4326"));

        // A refresh that changes the text stores the round-tripped length.
        f.State().Set.Slot(2).Length = 14190;
        f.Window().RefreshControls();
        QCOMPARE(f.Find<QLineEdit>("LengthEdit2")->text(), QString("4324"));
        QCOMPARE(f.State().Set.Slot(2).Length, std::uint16_t{14189});
    }

    void aRefreshMakesTheCountryCopyFollowAChangedCountry() {
        MainWindowFixture f;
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
        QCOMPARE(f.State().Set.Slot(2).Circuit.Str(), std::string("N\xFCrburgring ?"));
        f.State().Set.Slot(3).SetCircuit("S\xE3o Paulo");
        f.Window().RefreshControls();
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit3")->text(), QString::fromUtf8("São Paulo"));
    }

    void enterMovesTheFocusOn() {
        MainWindowFixture f;
        f.Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
        auto* circuit = f.Find<QLineEdit>("CircuitEdit1");
        circuit->setFocus();
        QVERIFY(circuit->hasFocus());
        QTest::keyClick(circuit, Qt::Key_Return);
        QVERIFY(!circuit->hasFocus());
        QCOMPARE(circuit->text(), QString("Interlagos"));
        QVERIFY(f.Messages().log.empty());
    }

    void hintsReachTheStatusBar() {
        MainWindowFixture f;
        auto* exit = f.Find<QToolButton>("ToolButtonExit");
        QVERIFY(exit->toolTip().isEmpty());
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(exit, &enter);
        QCOMPARE(f.Find<QLabel>("StatusPanel0")->text(), QString("Exit Circuiteer"));
        f.Window().DisplayHint("Short|Long hint");
        QCOMPARE(f.Find<QLabel>("StatusPanel0")->text(), QString("Long hint"));
    }

    void browseSetsTheGameDirectoryRecognisesAndRewritesConfig_data() {
        QTest::addColumn<QString>("chosen");   // relative to a scratch folder holding Race/GP2.EXE
        QTest::addColumn<QString>("gameDir");  // likewise; "" for an empty GameDir
        QTest::addRow("lower case") << "Race/gp2.exe" << "Race/";
        QTest::addRow("upper case") << "Race/GP2.EXE" << "Race/";
        QTest::addRow("no GP2.EXE in the path") << "Race/game.exe" << "";
    }

    void browseSetsTheGameDirectoryRecognisesAndRewritesConfig() {
        QFETCH(QString, chosen);
        QFETCH(QString, gameDir);
        MainWindowFixture f;
        const std::filesystem::path race = f.Scratch() / "Race";
        sandbox::TSandboxOptions options;
        options.ExeSize = 5705385;
        sandbox::CreateSandbox(race, options);
        const std::string base = f.Scratch().GameDir();
        const std::string expectedDir = gameDir.isEmpty() ? std::string() : base + gameDir.toStdString();

        f.Chooser().answers.push_back(base + chosen.toStdString());
        QTest::mouseClick(f.Find<QPushButton>("ButtonBrowse"), Qt::LeftButton);

        QCOMPARE(f.Chooser().requests.size(), std::size_t{1});
        QCOMPARE(f.Chooser().requests[0].Filter, std::string("GP2.EXE|GP2.EXE"));
        QCOMPARE(f.Chooser().requests[0].Title, std::string("Locate GP.EXE"));
        QCOMPARE(f.State().GameDir(), expectedDir);
        QCOMPARE(f.Find<QLineEdit>("EditGP2EXE")->text(), QString::fromStdString(expectedDir));
        if (expectedDir.empty()) {
            QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"GP2.EXE not found!"});
        } else {
            QVERIFY(f.Messages().log.empty());
            QCOMPARE(f.State().Gp2Offsets, *gp2exe::OffsetsForSize(5705385));
        }
        const model::TGp2Offsets& o = f.State().Gp2Offsets;
        QCOMPARE(ReadText(f.ConfigFile()),
                 "// Don't change this file !!\r\n" + expectedDir + "\r\n0\r\n0\r\n0\r\n" +
                     std::to_string(o.NamesOffset) + "\r\n" + std::to_string(o.LapsOffset) + "\r\n" +
                     std::to_string(o.LengthsOffset) + "\r\n" + std::to_string(o.TrackFilesOffset) + "\r\n");
        // Browse does not read the track file list again.
        QCOMPARE(f.State().Gp2TrackFiles[0], std::string("circuits\\f1ct01.dat"));
    }

    void cancellingBrowseChangesNothing() {
        MainWindowFixture f;
        const std::string config = ReadText(f.ConfigFile());
        QTest::mouseClick(f.Find<QPushButton>("ButtonBrowse"), Qt::LeftButton);
        QCOMPARE(f.State().GameDir(), f.Game().GameDir());
        QCOMPARE(ReadText(f.ConfigFile()), config);
    }

    void newResetsTheSetAndDisablesTheActions() {
        MainWindowFixture f;
        f.Type("CircuitEdit4", "Zolder");
        f.Type("EditName", "League");
        f.State().GameSettings.FuelPrac = 40;
        f.Window().SetTrackSetActions(true);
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
        ui::TFormAbout about;
        QCOMPARE(about.size(), QSize(299, 200));
        about.show();
        QVERIFY(about.isVisible());
        QTest::mouseClick(about.findChild<QWidget*>("Image1"), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }

    void cleanupTestCase() { shared_.reset(); }

private:
    std::unique_ptr<MainWindowFixture> shared_;

    static void EXPECT_CONFIG(MainWindowFixture& f) {
        QCOMPARE(ReadText(f.ConfigFile()),
                 std::string("// Don't change this file !!\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
