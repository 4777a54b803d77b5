// The window's slot and header edits and the command line's edit go by one set of rules
// (app/SlotEdits): the same fold of names, and the same saved bytes for the same edits.

#include "GuiHarness.h"

#include "app/MainOperations.h"
#include "app/SlotEdits.h"
#include "io/ByteFile.h"
#include "model/TrackSetFiles.h"
#include "ui/Editors.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// Qt's own account of a typed character's plain letter: the character itself in printable
// ASCII; the letters that have no decomposition but a plain letter all the same; otherwise the
// one ASCII letter its canonical decomposition leaves after the non-spacing marks.
QChar QtPlainLetter(QChar c) {
    if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) {
        return c;
    }
    switch (c.unicode()) {
    case 0x00DF: return QLatin1Char('s');
    case 0x0141: return QLatin1Char('L');
    case 0x0142: return QLatin1Char('l');
    case 0x00D8: return QLatin1Char('O');
    case 0x00F8: return QLatin1Char('o');
    case 0x0110: return QLatin1Char('D');
    case 0x0111: return QLatin1Char('d');
    case 0x0131: return QLatin1Char('i');
    default: break;
    }
    QChar plain;
    for (const QChar part : QString(c).normalized(QString::NormalizationForm_D)) {
        if (part.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        if (!plain.isNull() || part.unicode() > 0x7E || !part.isLetter()) {
            return QChar();
        }
        plain = part;
    }
    return plain;
}

} // namespace

class SlotEditsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theFoldIsQtsDecompositionForEveryCharacter() {
        int differing = 0;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const QChar c(static_cast<char16_t>(u));
            const QChar expected = QtPlainLetter(c);
            if (ui::PlainLetter(c) != expected) {
                if (++differing <= 5) {
                    qWarning("U+%04X: %d, Qt %d", static_cast<unsigned>(u), ui::PlainLetter(c).unicode(),
                             expected.unicode());
                }
            }
        }
        QCOMPARE(differing, 0);
    }

    // The same edits typed into the window and given to the command line's rules save the
    // same two files, byte for byte.
    void theSameEditsSaveTheSameBytes() {
        struct Edit {
            const char* edit; // the window's control
            int slot;         // 0: the header
            const char* key;
            QString value;
        };
        const Edit edits[] = {
            {"CircuitEdit3", 3, "Circuit", QString::fromUtf8("São Paulo")},
            {"CountryEdit3", 3, "Country", QString::fromUtf8("Brasil")},
            {"CountryEdit8", 8, "Country", QString::fromUtf8("Great Britain")},
            {"AdjEdit12", 12, "Adjective", QString::fromUtf8("Österreichisch")},
            {"LapsEdit3", 3, "Laps", "62"},
            {"LengthEdit3", 3, "LengthMeters", "4330"},
            {"TyreEdit16", 16, "TyreWear", "65535"},
            {"BigImage4", 4, "BigImage", QString::fromUtf8("pics/été.bmp")},
            {"EditName", 0, "Name", QString::fromUtf8("Saison 96 é")},
            {"EditCreator", 0, "Creator", "me"},
        };
        MainWindowFixture f;
        f.Find<QAction>("New1")->trigger();
        // The window opened on the game's season; New keeps the bytes a shorter text leaves
        // behind, so the command's state starts from the same season.
        app::AppState state = fixtures::ImportedState(f.Game().GameDir());
        app::NewTrackSet(state);
        for (const Edit& e : edits) {
            f.Type(e.edit, e.value);
            const std::string utf8 = e.value.toStdString();
            const auto refusal = e.slot == 0 ? app::ApplyHeaderEdit(state.Set, e.key, utf8)
                                             : app::ApplySlotEdit(state, e.slot, e.key, utf8);
            QVERIFY2(!refusal, refusal ? refusal->c_str() : "");
        }
        f.Find<QCheckBox>("FramedCheckBox9")->setChecked(true);
        QVERIFY(!app::ApplySlotEdit(state, 9, "FramedImageChecked", "on"));
        QVERIFY(f.Messages().log.empty());

        const std::filesystem::path windowSet = f.Scratch() / "window.set";
        f.Chooser().answers.push_back(windowSet.string());
        f.Find<QAction>("Save1")->trigger();
        const std::filesystem::path commandSet = f.Scratch() / "command.set";
        model::PrepareSlotsForSave(state.Set);
        model::SaveTrackSetFiles(commandSet, state.Set, state.GameSettings, state.HeaderReserved);

        QVERIFY(io::ReadWholeFile(windowSet) == io::ReadWholeFile(commandSet));
        QVERIFY(io::ReadWholeFile(f.Scratch() / "window.snf") == io::ReadWholeFile(f.Scratch() / "command.snf"));
        QCOMPARE(state.Set.Slot(3).Circuit.Str(), std::string("Sao Paulo"));
    }
};

CIRCUITEER_GUI_TEST_MAIN(SlotEditsWindowTest)
#include "SlotEditsWindowTest.moc"
