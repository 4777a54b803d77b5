// The computer cars' setup dialog as a player meets it: each opening reads every slot's track
// file, the slot chooser shows a slot's values, the spinners change them, and Export writes
// them into the slot's track file by the patch sequence.
#include "GuiHarness.h"

#include "app/CcSetupOperations.h"
#include "gamestate/Checksum.h"
#include "io/GameFolder.h"
#include "model/TrackSet.h"
#include "sandbox/Sandbox.h"
#include "trackfile/CcSetup.h"
#include "ui/FormCCSetup.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// The slots as Import All leaves them: the default circuits and the game's track files.
void FillSlots(MainWindowFixture& f) {
    f.State().Config.GameDir = f.Game().GameDir();
    model::ResetSlots(f.State().Set, true);
    const auto names = sandbox::TSandboxOptions::DefaultTrackFileNames();
    for (int slot = 1; slot <= model::kSlotCount; ++slot) {
        f.State().Set.Slot(slot).TrackFile.Assign(names.at(static_cast<std::size_t>(slot - 1)));
    }
}

std::filesystem::path TrackFileOf(MainWindowFixture& f, int slot) {
    const auto file = app::CcSetupTrackFile(f.State(), slot);
    return file ? *file : std::filesystem::path();
}

QString Text(ui::TFormCCSetup& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name)->text(); }

void Click(ui::TFormCCSetup& dialog, const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
}

std::vector<std::string> TextsOf(MainWindowFixture& f, fixtures::RecordingMessages::Kind kind) {
    std::vector<std::string> texts;
    for (const auto& entry : f.Messages().log) {
        if (entry.kind == kind) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

} // namespace

class CcSetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithControlsAndReadsEverySlot() {
        MainWindowFixture f;
        FillSlots(f);
        sandbox::TTrackFileLayout layout;
        const io::Bytes built = sandbox::BuildTrackFile(2, &layout);
        // Slot 2: front wing byte 200 (shows 49), compound byte 99 (no selection).
        fixtures::Poke(TrackFileOf(f, 2), layout.SetupRegion, {200});
        fixtures::Poke(TrackFileOf(f, 2), layout.SetupRegion + 8, {99});
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Computer Controlled Car - Setup"));
        dialog.show();
        auto* slotBox = dialog.findChild<QComboBox*>("ComboBox2");
        auto* compound = dialog.findChild<QComboBox*>("ComboBox1");
        QCOMPARE(slotBox->count(), 16);
        QCOMPARE(slotBox->itemText(0).toStdString(), f.State().Set.Slot(1).Circuit.Str());
        QCOMPARE(compound->count(), 5);
        QCOMPARE(compound->itemText(4), QStringLiteral("[unk]"));
        for (const char* name : {"EditFrontWing", "EditRearWing", "EditGear1", "EditGear6", "EditAcceleration",
                                 "EditTrackGrip", "EditAirResistance", "EditBrakeBalance"}) {
            QVERIFY2(dialog.findChild<QLineEdit*>(name)->isReadOnly(), name);
        }
        const trackfile::TCcSetup first = dialog.Cache().Entry(1).Setup;
        QCOMPARE(Text(dialog, "EditFrontWing"), QString::number(first.FrontWing));
        slotBox->setCurrentIndex(1);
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
        gamestate::WriteGp2Checksum(file);
        ui::TFormCCSetup dialog(f.State(), f.Messages());
        dialog.show();
        dialog.findChild<ui::TUpDown*>("UpDown1")->SetPosition(0); // front wing 0 -> byte 151
        dialog.findChild<QLineEdit*>("EditFrontWing")->setText(QStringLiteral("0"));
        dialog.findChild<ui::TUpDown*>("UpDown3")->Step(+1);
        const QString acceleration = Text(dialog, "EditAcceleration");
        Click(dialog, "ButtonExport");
        QCOMPARE(TextsOf(f, fixtures::RecordingMessages::Kind::Information),
                 std::vector<std::string>{app::kCcSetupPatched});
        const io::Bytes written = io::ReadBoundedFile(file, io::kMaxWholeFileSize, "written");
        const auto at = static_cast<std::size_t>(layout.SetupRegion);
        QCOMPARE(int(written[at]), 151);
        QCOMPARE(int(written[at + 8]), 99);
        QCOMPARE(QString::number(written[at + 19]), acceleration);
        QVERIFY(gamestate::StoredCheckWords(written) == gamestate::ComputedCheckWords(written));
        Click(dialog, "ButtonImport");
        QCOMPARE(TextsOf(f, fixtures::RecordingMessages::Kind::Information).back(), app::kCcSetupRead);
        QCOMPARE(Text(dialog, "EditFrontWing"), QStringLiteral("0"));
    }
};

QTEST_MAIN(CcSetupDialogTest)
#include "CcSetupDialogTest.moc"
