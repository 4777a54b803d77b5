// Season packs in the window, as a player meets them: File -> "Export Season Pack..." packs the
// saved TrackSet, "Install Season Pack..." adds its season to the library, GP2 -> "Seasons..."
// lists the library with each season's check against the game and its fingerprint, switches
// the game to a season and gives the original game back.
#include "GuiHarness.h"

#include "io/ByteFile.h"
#include "io/GameChanges.h"
#include "season/Fingerprint.h"
#include "season/Library.h"
#include "ui/FormSeasons.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

using fixtures::LibraryAt;


void Trigger(MainWindowFixture& f, const char* action) {
    f.Find<QAction>(QLatin1String(action))->trigger();
}

// The game's season as Import All takes it, slot 5 raced on a track of the player's own
// outside the game (the game's track with one byte changed, its check words made right).
std::filesystem::path ImportWithOwnTrack(MainWindowFixture& f) {
    Trigger(f, "Import1");
    const std::filesystem::path own = f.Scratch() / "own.dat";
    std::filesystem::copy_file(f.Game() / "circuits/f1ct05.dat", own);
    io::Bytes bytes = io::ReadWholeFile(own);
    bytes[100] = static_cast<std::uint8_t>(bytes[100] ^ 0x5A);
    fixtures::WriteBytes(own, bytes);
    fixtures::WriteGp2Checksum(own);
    f.Find<QLineEdit>(QStringLiteral("FileEdit5"))->setText(QString::fromStdString(own.string()));
    return own;
}

// Saves the window's TrackSet under `name`, exports its season pack and installs it.
std::filesystem::path SaveExportInstall(MainWindowFixture& f, const QString& name) {
    f.Find<QLineEdit>(QStringLiteral("EditName"))->setText(name);
    f.Find<QLineEdit>(QStringLiteral("EditCreator"))->setText(QStringLiteral("Race Control"));
    f.Find<QLineEdit>(QStringLiteral("EditDescription"))->setText(name + QStringLiteral(", as the league races it"));
    const std::string stem = name.toStdString();
    f.Chooser().answers = {(f.Scratch() / (stem + ".set")).string()};
    Trigger(f, "Save1");
    const std::filesystem::path pack = f.Scratch() / (stem + ".gp2season");
    f.Chooser().answers = {pack.string()};
    Trigger(f, "ExportSeasonPack1");
    f.Chooser().answers = {pack.string()};
    Trigger(f, "InstallSeasonPack1");
    return pack;
}

ui::TFormSeasons& OpenSeasons(MainWindowFixture& f) {
    Trigger(f, "Seasons1");
    auto* form = f.Window().findChild<ui::TFormSeasons*>(QStringLiteral("TFormSeasons"));
    if (form == nullptr) {
        throw std::runtime_error("Seasons... made no window");
    }
    return *form;
}

QTableWidget* List(ui::TFormSeasons& form) { return form.findChild<QTableWidget*>(QStringLiteral("ListSeasons")); }

int RowOf(ui::TFormSeasons& form, const QString& name) {
    QTableWidget* list = List(form);
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->item(row, 0)->text() == name) {
            return row;
        }
    }
    return -1;
}

QString Cell(ui::TFormSeasons& form, const QString& name, int column) {
    const int row = RowOf(form, name);
    return row < 0 ? QStringLiteral("(no row)") : List(form)->item(row, column)->text();
}

QPushButton* Button(ui::TFormSeasons& form, const char* name) {
    return form.findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

class SeasonsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The whole round: a saved set with a track of its own is packed and installed; the
    // window lists it as OK with its fingerprint; switching puts the season's track into the
    // game, and the game then has exactly that fingerprint; going back gives every game file
    // back as it was.
    void aPackedSeasonIsInstalledSwitchedToAndUndone() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        const std::filesystem::path own = ImportWithOwnTrack(f);
        const auto original = fixtures::GameFilesWithoutBackups(f.Game().Path());
        f.Messages().log.clear();

        SaveExportInstall(f, QStringLiteral("League 97"));
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        // The save dialog offered the set's name.
        QCOMPARE(f.Chooser().requests.at(1).InitialName, std::string("League 97.gp2season"));
        const std::vector<std::string> texts = f.Messages().Texts();
        QCOMPARE(texts.size(), std::size_t{2});
        QVERIFY2(texts[0].starts_with("Season pack written: " + (f.Scratch() / "League 97.gp2season").string()),
                 texts[0].c_str());
        QVERIFY2(texts[0].find("1 takes a track of the pack, 15 the game's own track") != std::string::npos,
                 texts[0].c_str());
        QVERIFY2(texts[1].starts_with("Season \"League 97\" installed in "), texts[1].c_str());
        QCOMPARE(fixtures::GameFilesWithoutBackups(f.Game().Path()), original); // packing and installing leave the game alone

        QVERIFY(f.Window().findChild<ui::TFormSeasons*>() == nullptr); // made when first opened
        ui::TFormSeasons& form = OpenSeasons(f);
        QVERIFY(form.isVisible());
        QVERIFY(!form.isModal());
        QCOMPARE(form.windowTitle(), QStringLiteral("Seasons"));
        QCOMPARE(List(form)->rowCount(), 1);
        QCOMPARE(Cell(form, QStringLiteral("League 97"), 1), QStringLiteral("Race Control"));
        QCOMPARE(Cell(form, QStringLiteral("League 97"), 2), QStringLiteral("OK"));
        const QString fingerprint = Cell(form, QStringLiteral("League 97"), 3);
        QVERIFY2(QRegularExpression(QStringLiteral("^[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}$"))
                     .match(fingerprint)
                     .hasMatch(),
                 qPrintable(fingerprint));
        // The selected season's description and its sixteen circuits.
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("LabelDescription"))->text(),
                 QStringLiteral("League 97, as the league races it"));
        QCOMPARE(form.findChild<QListWidget*>(QStringLiteral("ListCircuits"))->count(), 16);

        // Unsaved edits in the window: the switch asks Save / Discard / Cancel first, and
        // Cancel changes nothing, neither the game nor the window.
        f.Find<QLineEdit>(QStringLiteral("EditName"))->setText(QStringLiteral("Mine"));
        const auto untouched = fixtures::GameFilesWithoutBackups(f.Game().Path());
        f.Messages().log.clear();
        f.Messages().choices = {2}; // Cancel
        QTest::mouseClick(Button(form, "ButtonSwitch"), Qt::LeftButton);
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QVERIFY2(f.Messages().log[0].text.find("switching the game to the season") != std::string::npos,
                 f.Messages().log[0].text.c_str());
        QCOMPARE(fixtures::GameFilesWithoutBackups(f.Game().Path()), untouched);
        QCOMPARE(f.Find<QLineEdit>(QStringLiteral("EditName"))->text(), QStringLiteral("Mine"));

        // Discarded, the switch asks once more, naming the season and what it changes.
        f.Messages().log.clear();
        f.Messages().choices = {1}; // Discard
        QTest::mouseClick(Button(form, "ButtonSwitch"), Qt::LeftButton);
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        QCOMPARE(f.Messages().log.at(1).kind, fixtures::RecordingMessages::Kind::Confirmation);
        QVERIFY2(f.Messages().log.at(1).text.find("to the season \"League 97\"?") != std::string::npos &&
                     f.Messages().log.at(1).text.find("circuits/f1ct05.dat") != std::string::npos,
                 f.Messages().log.at(1).text.c_str());
        QCOMPARE(io::ReadWholeFile(f.Game() / "circuits/f1ct05.dat"), io::ReadWholeFile(own));
        // The game runs exactly the season the pack promised.
        QCOMPARE(QString::fromStdString(
                     season::Fingerprint(season::ReadInstalledSeason(f.Game().GameDir())).Code),
                 fingerprint);
        // The main window shows the season's set, as after Load and Export All.
        QCOMPARE(f.Find<QLineEdit>(QStringLiteral("EditName"))->text(), QStringLiteral("League 97"));
        QVERIFY(f.Find<QLineEdit>(QStringLiteral("FileEdit5"))->text().contains(QStringLiteral("League 97")));
        QCOMPARE(Cell(form, QStringLiteral("League 97"), 2), QStringLiteral("OK"));
        // The window says which season the game runs now.
        QVERIFY2(form.findChild<QLabel*>(QStringLiteral("LabelInGame"))->text().contains(QStringLiteral("\"League 97\" now")),
                 qPrintable(form.findChild<QLabel*>(QStringLiteral("LabelInGame"))->text()));

        // The set came from the library, not from a file of the player's: a pack needs a save.
        f.Messages().log.clear();
        f.Chooser().requests.clear();
        Trigger(f, "ExportSeasonPack1");
        QVERIFY(f.Chooser().requests.empty());
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QVERIFY(f.Messages().log[0].text.find("has not been saved") != std::string::npos);

        f.Messages().log.clear();
        QTest::mouseClick(Button(form, "ButtonRestore"), Qt::LeftButton);
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        QCOMPARE(f.Messages().log.at(0).kind, fixtures::RecordingMessages::Kind::Confirmation); // it asks first
        QCOMPARE(fixtures::GameFilesWithoutBackups(f.Game().Path()), original);
        // The window shows what the game holds again: its own season, nothing unsaved.
        QCOMPARE(f.Find<QLineEdit>(QStringLiteral("FileEdit5"))->text(), QStringLiteral("circuits\\f1ct05.dat"));
        QCOMPARE(f.Find<QLineEdit>(QStringLiteral("EditName"))->text(), QString());
        QVERIFY(!f.Window().isWindowModified());
        QVERIFY(form.findChild<QLabel*>(QStringLiteral("LabelInGame"))->text().contains(QStringLiteral("none of these")));

        // Removed from the library (asked first); the game is not touched.
        f.Messages().log.clear();
        QTest::mouseClick(Button(form, "ButtonRemove"), Qt::LeftButton);
        QCOMPARE(f.Messages().log.at(0).kind, fixtures::RecordingMessages::Kind::Confirmation);
        QVERIFY(season::ListSeasons().empty());
        QCOMPARE(fixtures::GameFilesWithoutBackups(f.Game().Path()), original);
        form.hide();
    }

    // Each season's verdict is the season check's against this game, counted; a season whose
    // manifest cannot be read says why and cannot be switched to.
    void eachSeasonShowsItsCheckAndABrokenOneCannotBeUsed() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        ImportWithOwnTrack(f);
        SaveExportInstall(f, QStringLiteral("League 97"));
        f.Find<QLineEdit>(QStringLiteral("LapsEdit11"))->setText(QStringLiteral("0"));
        SaveExportInstall(f, QStringLiteral("Short 97"));
        f.Find<QLineEdit>(QStringLiteral("LapsEdit11"))->setText(QStringLiteral("0"));
        SaveExportInstall(f, QStringLiteral("Lost 97"));
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        // A track of one season gone from its folder; another season's manifest damaged.
        const std::filesystem::path seasons = season::SeasonsDir();
        int removed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(seasons / "Lost 97" / "tracks")) {
            if (QString::fromStdString(entry.path().stem().string()).compare(QStringLiteral("own"), Qt::CaseInsensitive) == 0) {
                removed += std::filesystem::remove(entry.path()) ? 1 : 0;
            }
        }
        QCOMPARE(removed, 1);
        std::filesystem::create_directories(seasons / "Broken");
        fixtures::WriteBytes(seasons / "Broken" / "season.json", fixtures::BytesOf("{ not json"));

        ui::TFormSeasons& form = OpenSeasons(f);
        QCOMPARE(List(form)->rowCount(), 4);
        struct Case {
            const char* name;
            const char* verdict; // the verdict starts so
            bool switchable;
        };
        const Case cases[] = {
            {"League 97", "OK", true},
            {"Short 97", "1 warning", true},
            {"Lost 97", "1 error, 1 warning", true},
            {"Broken", "", false},
        };
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            const int row = RowOf(form, name);
            QVERIFY2(row >= 0, c.name);
            const QString verdict = Cell(form, name, 2);
            if (c.switchable) {
                QCOMPARE(verdict, QString::fromLatin1(c.verdict));
            } else {
                // The problem itself, as the library read it.
                QVERIFY2(!verdict.isEmpty() && verdict != QStringLiteral("OK"), qPrintable(verdict));
                for (const season::TInstalledSeason& installed : season::ListSeasons()) {
                    if (installed.Name == c.name) {
                        QVERIFY(!installed.Problem.empty());
                        QCOMPARE(verdict.toStdString(), installed.Problem);
                    }
                }
            }
            List(form)->selectRow(row);
            QCOMPARE(Button(form, "ButtonSwitch")->isEnabled(), c.switchable);
        }
        form.hide();
    }

    void anEmptyLibrarySaysHowToInstallAPack() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        ui::TFormSeasons& form = OpenSeasons(f);
        auto* empty = form.findChild<QLabel*>(QStringLiteral("LabelEmpty"));
        QVERIFY(empty->isVisible());
        QVERIFY2(empty->text().contains(QStringLiteral("Install Season Pack...")), qPrintable(empty->text()));
        QVERIFY(!List(form)->isVisible());
        QVERIFY(!Button(form, "ButtonSwitch")->isEnabled());
        QVERIFY(f.Messages().Errors().empty());

        // Installing from the window fills the list in place.
        ImportWithOwnTrack(f);
        f.Chooser().answers = {(f.Scratch() / "a.set").string()};
        Trigger(f, "Save1");
        f.Chooser().answers = {(f.Scratch() / "a.gp2season").string()};
        Trigger(f, "ExportSeasonPack1");
        f.Chooser().answers = {(f.Scratch() / "a.gp2season").string()};
        QTest::mouseClick(Button(form, "ButtonInstall"), Qt::LeftButton);
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        QCOMPARE(List(form)->rowCount(), 1);
        QVERIFY(List(form)->isVisible());
        QVERIFY(!empty->isVisible());
        form.hide();
    }

    // A pack is made only of a saved set; a pack that is no pack is refused, naming it, and
    // nothing is installed.
    void packsNeedASavedSetAndABadPackIsNamed() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        ImportWithOwnTrack(f);
        f.Messages().log.clear();
        Trigger(f, "ExportSeasonPack1");
        QVERIFY(f.Chooser().requests.empty());
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        // It offers to save first; Cancel (the box's last button) leaves it there.
        QVERIFY2(f.Messages().log[0].text.find("Save it first") != std::string::npos, f.Messages().log[0].text.c_str());

        // Saved, then New: the built-in names do not fit this game, so the season check refuses
        // the pack before anything is offered or saved over the set.
        f.Chooser().answers = {(f.Scratch() / "a.set").string()};
        Trigger(f, "Save1");
        const io::Bytes saved = io::ReadWholeFile(f.Scratch() / "a.set");
        Trigger(f, "New1");
        f.Messages().log.clear();
        Trigger(f, "ExportSeasonPack1");
        QCOMPARE(f.Chooser().requests.size(), std::size_t{1}); // the save's only
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
        QVERIFY2(f.Messages().log.at(0).text.find("The season pack is not written") != std::string::npos &&
                     f.Messages().log.at(0).text.find("The names do not fit") != std::string::npos,
                 f.Messages().log.at(0).text.c_str());
        QVERIFY(io::ReadWholeFile(f.Scratch() / "a.set") == saved);

        const std::filesystem::path bad = f.Scratch() / "bad.gp2season";
        fixtures::WriteBytes(bad, fixtures::BytesOf("this is no zip archive"));
        f.Messages().log.clear();
        f.Chooser().answers = {bad.string()};
        Trigger(f, "InstallSeasonPack1");
        QCOMPARE(f.Messages().Errors().size(), std::size_t{1});
        QVERIFY2(f.Messages().Errors()[0].find("bad.gp2season") != std::string::npos, f.Messages().Errors()[0].c_str());
        QVERIFY(season::ListSeasons().empty());
    }

    void theKeyboardReachesEverythingAndCloses() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        ImportWithOwnTrack(f);
        SaveExportInstall(f, QStringLiteral("League 97"));
        ui::TFormSeasons& form = OpenSeasons(f);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), List(form));
        QWidget* circuits = form.findChild<QListWidget*>(QStringLiteral("ListCircuits"));
        for (QWidget* next : std::initializer_list<QWidget*>{circuits, Button(form, "ButtonSwitch"),
                                                             Button(form, "ButtonRestore"), Button(form, "ButtonRemove"),
                                                             Button(form, "ButtonInstall"),
                                                             Button(form, "ButtonClose"), List(form)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        // The toolbar button opens it as well.
        QTest::mouseClick(f.Find<QToolButton>(QStringLiteral("ToolButtonSeasons")), Qt::LeftButton);
        QVERIFY(form.isVisible());
        QVERIFY(!f.Find<QToolButton>(QStringLiteral("ToolButtonSeasons"))->toolTip().isEmpty());
        QVERIFY(!f.Find<QToolButton>(QStringLiteral("ToolButtonSeasons"))->statusTip().isEmpty());
        form.hide();
    }

    // Run with QT_SCALE_FACTOR=2 as well: the columns, buttons and window follow the font.
    void everyTextReadsInFull() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        ImportWithOwnTrack(f);
        SaveExportInstall(f, QStringLiteral("League 97"));
        f.Find<QLineEdit>(QStringLiteral("LapsEdit11"))->setText(QStringLiteral("0"));
        f.Find<QLineEdit>(QStringLiteral("LapsEdit12"))->setText(QStringLiteral("0"));
        SaveExportInstall(f, QStringLiteral("The Long Season Name Of A League"));
        ui::TFormSeasons& form = OpenSeasons(f);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableWidget* list = List(form);
        QCOMPARE(list->rowCount(), 2);
        for (int row = 0; row < list->rowCount(); ++row) {
            for (int column = 0; column < list->columnCount(); ++column) {
                const QTableWidgetItem* item = list->item(row, column);
                const QFontMetrics metrics(item->font());
                QVERIFY2(list->columnWidth(column) >= metrics.horizontalAdvance(item->text()), qPrintable(item->text()));
                QVERIFY(list->columnViewportPosition(column) + list->columnWidth(column) <= list->viewport()->width());
            }
        }
        for (QPushButton* button : form.findChildren<QPushButton*>()) {
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
        auto* description = form.findChild<QLabel*>(QStringLiteral("LabelDescription"));
        QVERIFY(description->height() >= description->heightForWidth(description->width()));
        auto* circuits = form.findChild<QListWidget*>(QStringLiteral("ListCircuits"));
        for (int i = 0; i < circuits->count(); ++i) {
            const QRect shown = circuits->visualItemRect(circuits->item(i));
            QVERIFY2(circuits->viewport()->rect().contains(shown), qPrintable(circuits->item(i)->text()));
        }
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(form.width() <= screen.width(), qPrintable(QStringLiteral("%1 > %2, list %3").arg(form.width()).arg(screen.width()).arg(list->minimumWidth())));
        form.hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(SeasonsWindowTest)
#include "SeasonsWindowTest.moc"
