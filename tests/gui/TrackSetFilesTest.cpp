/*
 * Drives the main window through its menu actions to check that a track set survives a save and a
 * reload, and that a load which fails or is cancelled leaves the state alone. Each test builds its
 * own fixture, queues the file chooser's answer, triggers the action and then compares the model
 * state, the controls and the bytes on disk. A save writes two files side by side, the slots in
 * the .set and a header in the .snf, and a load needs both. Answers and message choices have to be
 * queued before the action that uses them is triggered.
 */
#include "GuiHarness.h"

#include "io/ByteFile.h"
#include "model/TrackSetFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

io::Bytes Read(const std::filesystem::path& file) { return io::ReadWholeFile(file); }

} // namespace

class TrackSetFilesTest : public QObject {
    Q_OBJECT

private slots:
    void saveThenLoadGivesTheSameFilesAndTheSameSet() {
        MainWindowFixture f;
        f.Find<QAction>("Import1")->trigger();
        // Bytes no control shows travel along: padding, leftovers after a string's length.
        f.State().Set.Slot(3).Padding367 = 0x5A;
        // This character lies past the end of the string, so only a byte-for-byte copy of the
        // field brings it back; rebuilding the text from its length would lose it.
        f.State().Set.Slot(4).Circuit.Chars[20] = 'Z';
        f.State().HeaderReserved = 7;
        f.Type("EditName", "League 96");
        f.Find<QCheckBox>("BigCheckBox3")->setChecked(true);
        const std::filesystem::path set = f.Scratch() / "season.set";
        f.Chooser().answers.push_back(set.string());
        f.Find<QAction>("Save1")->trigger();
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Save TrackSet"));
        QCOMPARE(f.Chooser().requests.back().Filter, std::string("TrackSet Files|*.set"));
        QCOMPARE(f.Chooser().requests.back().DefaultExt, std::string(".set"));
        QVERIFY(f.Messages().log.empty());
        QCOMPARE(std::filesystem::file_size(set), std::uintmax_t{14336});
        QCOMPARE(std::filesystem::file_size(f.Scratch() / "season.snf"), std::uintmax_t{210});
        const model::TrackSet saved = f.State().Set;
        QCOMPARE(saved.Slot(3).BigImageChecked, 1u);

        // Emptying the set first makes the comparison below depend on the load, since nothing of
        // the saved state is left to match by accident. The save button goes off here and must
        // come back on with the load.
        f.Find<QAction>("New1")->trigger();
        QVERIFY(!f.Find<QToolButton>("ToolButtonSave")->isEnabled());
        f.Chooser().answers.push_back(set.string());
        f.Find<QAction>("Open1")->trigger();
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Open TrackSet"));
        QVERIFY(f.State().Set == saved);
        QCOMPARE(f.State().HeaderReserved, std::uint8_t{7});
        QVERIFY(f.Find<QCheckBox>("BigCheckBox3")->isChecked());
        QCOMPARE(f.Find<QLineEdit>("EditName")->text(), QString("League 96"));
        QVERIFY(f.Find<QToolButton>("ToolButtonSave")->isEnabled());

        // Both files are read before the second save, which goes to another name. Equal bytes then
        // show that a load followed by a save adds, drops and reorders nothing, in the slots or in
        // the header.
        const io::Bytes slotBytes = Read(set);
        const io::Bytes header = Read(f.Scratch() / "season.snf");
        f.Chooser().answers.push_back((f.Scratch() / "again.set").string());
        f.Find<QAction>("Save1")->trigger();
        QVERIFY(Read(f.Scratch() / "again.set") == slotBytes);
        QVERIFY(Read(f.Scratch() / "again.snf") == header);
    }

    void theSaveTurnsGreatBritainIntoGBAndNothingElse() {
        MainWindowFixture f;
        f.Type("CountryEdit8", "Great Britain");
        f.Type("CountryEdit9", "great britain");
        f.Chooser().answers.push_back((f.Scratch() / "gb.set").string());
        f.Find<QAction>("Save1")->trigger();
        const io::Bytes slotBytes = Read(f.Scratch() / "gb.set");
        // Slots count from 1 while the file counts from 0, so slot 8 starts at 7 * kSize. The
        // first byte of the field is the text's length and the characters follow it: a length of 2
        // yields the two bytes after it, here "GB".
        const auto copyOf = [&slotBytes](int slot) {
            const std::size_t at = (slot - 1) * model::TTrackSlot::kSize + model::SlotOffset::CountryCopy;
            return std::string(slotBytes.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                               slotBytes.begin() + static_cast<std::ptrdiff_t>(at) + 1 + slotBytes[at]);
        };
        QCOMPARE(copyOf(8), std::string("GB"));
        // The length is stored a second time in its own field, which must follow the shortened
        // text: 2 for "GB", not the 13 of "Great Britain".
        QCOMPARE(slotBytes[7 * model::TTrackSlot::kSize + model::SlotOffset::CountryCopyLen], std::uint8_t{2});
        // The match is case-sensitive, so the lower-case spelling is written as typed.
        QCOMPARE(copyOf(9), std::string("great britain"));
    }

    void aFailedOrCancelledLoadChangesNothing_data() {
        QTest::addColumn<QString>("arrange"); // what is wrong
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("short slot file") << "short";
        QTest::newRow("missing companion") << "nocompanion";
        QTest::newRow("a companion chosen") << "snf";
    }

    void aFailedOrCancelledLoadChangesNothing() {
        QFETCH(QString, arrange);
        MainWindowFixture f;
        f.Find<QAction>("Import1")->trigger();
        f.Chooser().answers.push_back((f.Scratch() / "s.set").string());
        f.Find<QAction>("Save1")->trigger();
        f.Find<QAction>("New1")->trigger();
        f.Type("CircuitEdit1", "Kept");
        // Taken after the typing, so the snapshot includes "Kept"; a load that wiped the set
        // before failing would differ from it.
        const model::TrackSet before = f.State().Set;
        const model::TGameSettings settingsBefore = f.State().GameSettings;
        if (arrange == "cancel") {
            f.Chooser().answers.push_back(std::nullopt);
        } else if (arrange == "short") {
            // One byte less than the 14336 a full slot file has, the smallest shortfall a size
            // check has to notice.
            std::filesystem::resize_file(f.Scratch() / "s.set", 14335);
            f.Chooser().answers.push_back((f.Scratch() / "s.set").string());
        } else if (arrange == "nocompanion") {
            // The slot file itself stays whole, so the refusal can come from the absent header
            // alone.
            std::filesystem::remove(f.Scratch() / "s.snf");
            f.Chooser().answers.push_back((f.Scratch() / "s.set").string());
        } else {
            f.Chooser().answers.push_back((f.Scratch() / "s.snf").string());
        }
        f.Messages().log.clear();
        f.Messages().choices = {1}; // Discard the typed circuit: the load is to be tried
        f.Find<QAction>("Open1")->trigger();
        // The question about unsaved changes comes before anything else, even when the chooser is
        // then cancelled. It is taken out of the log so that the counts below cover the load's own
        // messages.
        QCOMPARE(f.Messages().log.at(0).kind, fixtures::RecordingMessages::Kind::Choice);
        f.Messages().log.erase(f.Messages().log.begin());
        QVERIFY(f.State().Set == before);
        QVERIFY(f.State().GameSettings == settingsBefore);
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit1")->text(), QString("Kept"));
        QVERIFY(!f.Find<QToolButton>("ToolButtonSave")->isEnabled());
        if (arrange == "cancel") {
            QVERIFY(f.Messages().log.empty());
        } else {
            // One message per failure, neither silence nor a second report on top. The folder's
            // path is looked for because it is common to the .set and the .snf, whichever of them
            // the message names.
            QCOMPARE(f.Messages().log.size(), std::size_t{1});
            const std::string& text = f.Messages().log[0].text;
            QVERIFY2(text.find(f.Scratch().Path().string()) != std::string::npos, text.c_str()); // names the file
        }
    }

    void theCompanionIsFoundWhateverItsCase() {
        MainWindowFixture f;
        f.Type("EditCreator", "Upper");
        f.Chooser().answers.push_back((f.Scratch() / "FOO.SET").string());
        f.Find<QAction>("Save1")->trigger();
        // With the extension in capitals, a lookup of the exact name FOO.snf misses on a
        // case-sensitive file system; the load has to compare names without regard to case.
        std::filesystem::rename(f.Scratch() / "FOO.snf", f.Scratch() / "FOO.SNF");
        f.Find<QAction>("New1")->trigger();
        f.Chooser().answers.push_back((f.Scratch() / "FOO.SET").string());
        f.Find<QAction>("Open1")->trigger();
        QVERIFY(f.Messages().log.empty());
        QCOMPARE(f.Find<QLineEdit>("EditCreator")->text(), QString("Upper"));
        // Saving again writes that same companion, no second one beside it.
        f.Chooser().answers.push_back((f.Scratch() / "FOO.SET").string());
        f.Find<QAction>("Save1")->trigger();
        QVERIFY(!std::filesystem::exists(f.Scratch() / "FOO.snf"));
    }
};

CIRCUITEER_GUI_TEST_MAIN(TrackSetFilesTest)
#include "TrackSetFilesTest.moc"
