// The pit strategy dialog as a player meets it: each opening reads the sixteen track files,
// Export is enabled only while the three percentages add up to exactly 100, and Export writes
// the boxes into the chosen slot's track file with valid check words.
#include "GuiHarness.h"

#include "app/PitStrategyOperations.h"
#include "gamestate/Checksum.h"
#include "io/ByteFile.h"
#include "sandbox/Sandbox.h"
#include "trackfile/PitStrategy.h"
#include "ui/FormCCPitStrategy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

class PitStrategyDialogTest : public QObject {
    Q_OBJECT

private:
    static void PointSlotsAtGame(MainWindowFixture& f) {
        const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
        for (int s = 1; s <= model::kSlotCount; ++s) {
            f.State().Set.Slot(s).TrackFile.Assign(names[static_cast<std::size_t>(s - 1)]);
        }
    }

    static ui::TFormCCPitStrategy* Open(MainWindowFixture& f) {
        PointSlotsAtGame(f);
        auto* dialog = new ui::TFormCCPitStrategy(f.State(), f.Messages(), &f.Window());
        dialog->show();
        return dialog;
    }

    static QLineEdit* Edit(ui::TFormCCPitStrategy* d, const char* name) { return d->findChild<QLineEdit*>(name); }

private slots:
    void opensWithSlotOneAndEveryControl() {
        MainWindowFixture f;
        ui::TFormCCPitStrategy* d = Open(f);
        QCOMPARE(d->windowTitle(), QStringLiteral("CC Pitstop Strategy Editor for 100% Race"));
        for (const char* name : {"EditLaps", "Edit1Stop", "EditStop1Start", "EditStop1Within", "Edit2Stop",
                                 "EditStop2Start1", "EditStop2Within1", "EditStop2Start2", "EditStop2Within2",
                                 "Edit3Stop", "EditStop3Start1", "EditStop3Within1", "EditStop3Start2",
                                 "EditStop3Within2", "EditStop3Start3", "EditStop3Within3"}) {
            QVERIFY2(Edit(d, name) != nullptr, name);
        }
        QCOMPARE(d->findChild<QComboBox*>("ComboBox2")->count(), 16);
        const auto& plan = d->Caches().Cache[0];
        QCOMPARE(Edit(d, "EditLaps")->text(), QString::number(plan.Laps));
        QCOMPARE(Edit(d, "Edit1Stop")->text(), QString::number(plan.OneStopPercent));
        QVERIFY(f.Messages().log.empty());
        for (int s = 1; s <= model::kSlotCount; ++s) {
            sandbox::TTrackFileLayout layout;
            sandbox::BuildTrackFile(s, &layout);
            QCOMPARE(d->Caches().PitBlockPos[static_cast<std::size_t>(s - 1)], layout.StrategyBlock);
        }
    }

    void exportFollowsThePercentages_data() {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("three");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("50/30/20") << "50" << "30" << "20" << true;
        QTest::newRow("50/30/21") << "50" << "30" << "21" << false;
        QTest::newRow("0/0/100") << "0" << "0" << "100" << true;
        QTest::newRow("200/100/56") << "200" << "100" << "56" << false;
    }
    void exportFollowsThePercentages() {
        QFETCH(QString, one);
        QFETCH(QString, two);
        QFETCH(QString, three);
        QFETCH(bool, enabled);
        MainWindowFixture f;
        ui::TFormCCPitStrategy* d = Open(f);
        Edit(d, "Edit1Stop")->setText(one);
        Edit(d, "Edit2Stop")->setText(two);
        Edit(d, "Edit3Stop")->setText(three);
        QCOMPARE(d->findChild<QPushButton*>("ButtonExport")->isEnabled(), enabled);
    }

    void exportWritesTheChosenSlot() {
        MainWindowFixture f;
        ui::TFormCCPitStrategy* d = Open(f);
        auto* combo = d->findChild<QComboBox*>("ComboBox2");
        combo->setCurrentIndex(3);
        d->ComboBox2Change();
        Edit(d, "EditLaps")->setText("66");
        Edit(d, "Edit1Stop")->setText("50");
        Edit(d, "Edit2Stop")->setText("30");
        Edit(d, "Edit3Stop")->setText("20");
        Edit(d, "EditStop3Within3")->setText("7");
        auto* exportButton = d->findChild<QPushButton*>("ButtonExport");
        QVERIFY(exportButton->isEnabled());
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QVERIFY(f.Messages().log.empty());
        const io::Bytes after = io::ReadWholeFile(app::PitTrackFile(f.State(), 4));
        QVERIFY(gamestate::ComputedCheckWords(after) == gamestate::StoredCheckWords(after));
        const trackfile::TPitStrategy written = trackfile::DecodePitStrategy(after, d->Caches().PitBlockPos[3]);
        QCOMPARE(int(written.Laps), 66);
        QCOMPARE(int(written.OneStopPercent), 50);
        QCOMPARE(int(written.ThreeStopWithin3), 7);
        QVERIFY(written == d->Caches().Cache[3]);
        // Import shows what was written.
        Edit(d, "EditLaps")->setText("1");
        QTest::mouseClick(d->findChild<QPushButton*>("ButtonImport"), Qt::LeftButton);
        QCOMPARE(Edit(d, "EditLaps")->text(), QStringLiteral("66"));
    }
};

QTEST_MAIN(PitStrategyDialogTest)
#include "PitStrategyDialogTest.moc"
