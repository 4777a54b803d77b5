// The pit strategy dialog as a player meets it: each opening reads the sixteen track files,
// Export is enabled only while the three percentages add up to exactly 100, and Export writes
// the boxes into the chosen slot's track file with valid check words.
#include "GuiHarness.h"

#include "ui/DialogPlaces.h"
#include <QDialogButtonBox>

#include "app/PitStrategyOperations.h"
#include "io/CheckWords.h"
#include "io/ByteFile.h"
#include "sandbox/Sandbox.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/PitStrategy.h"
#include "ui/FormCCPitStrategy.h"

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
// The names of the buttons of the dialog's button box, left to right as the platform lays them out.
QStringList ButtonsInBoxOrder(QWidget& dialog) {
    QStringList names;
    for (const QWidget* button : ui::ButtonsInOrder(dialog.findChild<QDialogButtonBox*>())) {
        names << button->objectName();
    }
    return names;
}
} // namespace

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

    // Opened as the active window, so that focus and keys behave as for a player.
    static ui::TFormCCPitStrategy* OpenActive(MainWindowFixture& f) {
        ui::TFormCCPitStrategy* d = Open(f);
        d->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(d)); }();
        return d;
    }

    static void Press(ui::TFormCCPitStrategy* d, Qt::Key key) { QTest::keyClick(d->windowHandle(), key); }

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
        QCOMPARE(f.Messages().Texts(), std::vector<std::string>{"Pit strategy written to " +
                                                                app::PitTrackFile(f.State(), 4).lexically_normal().string()});
        const io::Bytes after = io::ReadWholeFile(app::PitTrackFile(f.State(), 4));
        QVERIFY(io::ComputedCheckWords(after) == io::StoredCheckWords(after));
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

    // Only the target of an export is made writable: a read-only track file is read, patched
    // and given fresh check words like any other, its info block kept as it stood.
    void exportIntoAReadOnlyTrackFile() {
        MainWindowFixture f;
        PointSlotsAtGame(f);
        const std::filesystem::path file = app::PitTrackFile(f.State(), 1);
        const std::string block = "#GP2INFO|Name|Imola|Country|Italy|Created|" + trackfile::kCreditText +
                                  "|Author|Me|Year|1994|Event|Formula 1|Desc||Laps|61|Slot|3|Tyre|9|"
                                  "LengthMeters|5040|LapRecord|1:23.456|#";
        fixtures::Poke(file, 0, fixtures::BytesOf(block));
        fixtures::WriteGp2Checksum(file);
        io::SetReadOnly(file);
        ui::TFormCCPitStrategy* d = Open(f);
        Edit(d, "EditLaps")->setText("58");
        Edit(d, "Edit1Stop")->setText("60");
        Edit(d, "Edit2Stop")->setText("40");
        Edit(d, "Edit3Stop")->setText("0");
        QTest::mouseClick(d->findChild<QPushButton*>("ButtonExport"), Qt::LeftButton);
        QCOMPARE(f.Messages().Texts(),
                 std::vector<std::string>{"Pit strategy written to " + file.lexically_normal().string()});
        const io::Bytes after = io::ReadWholeFile(file);
        QVERIFY(io::ComputedCheckWords(after) == io::StoredCheckWords(after));
        QCOMPARE(int(trackfile::DecodePitStrategy(after, d->Caches().PitBlockPos[0]).Laps), 58);
        QCOMPARE(std::string(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(block.size())), block);
    }

    // Export reads the track file's info block again to write it back. A value there that is
    // no number stops the export in the error box, whether the handler is called or the
    // button clicked, and the file is left as it was.
    // A value in the info block that is no number once ended the program. The block is left
    // as it is (it does not read cleanly), the strategy and the check words are written.
    void exportMeetingANonNumberInTheInfoBlockLeavesTheBlockAndWritesTheStrategy() {
        MainWindowFixture f;
        PointSlotsAtGame(f);
        const std::filesystem::path file = app::PitTrackFile(f.State(), 1);
        fixtures::Poke(file, 0, fixtures::BytesOf("#GP2INFO|Name|Imola|Laps|abc|#"));
        fixtures::WriteGp2Checksum(file);
        const io::Bytes before = io::ReadWholeFile(file);
        ui::TFormCCPitStrategy* d = Open(f);
        QVERIFY(f.Messages().log.empty()); // reading the pit strategy does not need the block
        Edit(d, "EditLaps")->setText("58");
        Edit(d, "Edit1Stop")->setText("60");
        Edit(d, "Edit2Stop")->setText("40");
        Edit(d, "Edit3Stop")->setText("0");
        auto* exportButton = d->findChild<QPushButton*>("ButtonExport");
        QVERIFY(exportButton->isEnabled());

        QTest::mouseClick(exportButton, Qt::LeftButton);
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().Errors().empty() ? "" : f.Messages().Errors()[0].c_str());
        const io::Bytes after = io::ReadWholeFile(file);
        QVERIFY(std::equal(before.begin(), before.begin() + 4096, after.begin()));
        QVERIFY(after != before);
        QCOMPARE(io::StoredCheckWords(after), io::ComputedCheckWords(after));
        trackfile::TPitStrategy plan;
        std::int64_t block = 0;
        QVERIFY(app::ReadPitStrategyFile(file, plan, block, f.Messages()));
        QCOMPARE(int(plan.Laps), 58);
        QVERIFY(d->isVisible());
    }

    // Tab reaches every control in the order the eye reads them; a box takes the digits of a
    // byte and nothing else, its spinner stops at 0 and 100; Escape asks about the changed plan
    // as Cancel does (Discard drops it and closes).
    void keyboardReachesEveryControlAndBoxesTakeOnlyAByte() {
        MainWindowFixture f;
        ui::TFormCCPitStrategy* d = OpenActive(f);
        Edit(d, "Edit1Stop")->setText("100");
        Edit(d, "Edit2Stop")->setText("0");
        Edit(d, "Edit3Stop")->setText("0");
        const QStringList fields = {"EditLaps", "ComboBox2", "Edit1Stop", "EditStop1Start", "EditStop1Within",
                                      "Edit2Stop", "EditStop2Start1", "EditStop2Within1", "EditStop2Start2",
                                      "EditStop2Within2", "Edit3Stop", "EditStop3Start1", "EditStop3Within1",
                                      "EditStop3Start2", "EditStop3Within2", "EditStop3Start3",
                                      "EditStop3Within3"};
        const QStringList buttons = ButtonsInBoxOrder(*d);
        QCOMPARE(QSet<QString>(buttons.begin(), buttons.end()),
                 (QSet<QString>{"ButtonImport", "ButtonExport", "ButtonOK", "Button1"}));
        const QStringList expected = fields + buttons;
        Edit(d, "EditLaps")->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (qsizetype n = 0; n < expected.size(); ++n) {
            reached << QApplication::focusWidget()->objectName();
            Press(d, Qt::Key_Tab);
        }
        QCOMPARE(reached, expected);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EditLaps"));

        QLineEdit* laps = Edit(d, "EditLaps");
        const struct {
            const char* typed;
            const char* kept;
        } typing[] = {{"255", "255"}, {"256", "25"}, {"1000", "100"}, {"-1", "1"}, {"4x2", "42"}};
        for (const auto& t : typing) {
            laps->selectAll();
            QTest::keyClicks(laps, QString::fromLatin1(t.typed));
            QCOMPARE(laps->text(), QString::fromLatin1(t.kept));
        }
        laps->setText("100");
        Press(d, Qt::Key_Up);
        QCOMPARE(laps->text(), QStringLiteral("100"));
        laps->setText("0");
        Press(d, Qt::Key_Down);
        QCOMPARE(laps->text(), QStringLiteral("0"));

        f.Messages().log.clear();
        f.Messages().choices = {1}; // Discard
        Press(d, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QCOMPARE(f.Messages().log[0].text,
                 "Write the changes to " + app::PitTrackFile(f.State(), 1).lexically_normal().string() + "?");
    }

    // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
    void noTextIsCutOff() {
        MainWindowFixture f;
        f.State().Set.Slot(1).SetCircuit("Autodromo Enzo e Dino Fer"); // as long as a name gets
        ui::TFormCCPitStrategy* d = OpenActive(f);
        for (QLineEdit* edit : d->findChildren<QLineEdit*>()) {
            if (edit->parent() != d->findChild<QComboBox*>("ComboBox2")) {
                edit->setText(QStringLiteral("255"));
                const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
                const int room = edit->width() - 2 * frame - edit->textMargins().left() -
                                 edit->textMargins().right() - 4;
                QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room, qPrintable(edit->objectName()));
            }
        }
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QPushButton*>(w) != nullptr ||
                qobject_cast<QComboBox*>(w) != nullptr) {
                QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                         qPrintable(w->objectName()));
                QVERIFY2(d->rect().contains(QRect(w->mapTo(d, QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
            }
        }
        auto* slotBox = d->findChild<QComboBox*>("ComboBox2");
        QVERIFY(slotBox->fontMetrics().horizontalAdvance(slotBox->itemText(0)) < slotBox->width() - slotBox->height());
    }
};

CIRCUITEER_GUI_TEST_MAIN(PitStrategyDialogTest)
#include "PitStrategyDialogTest.moc"
