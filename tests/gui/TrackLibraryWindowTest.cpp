// The track library in the window, as a player meets it: a downloaded archive added through
// Track -> "Add Tracks..." or dropped on the window, found in "Track Library" by searching,
// its readme shown, used in a slot as one undo step, removed; the track selection offers the
// library as a place and opens where a track was last chosen.
#include "GuiHarness.h"

#include "io/Archive.h"
#include "io/ByteFile.h"
#include "library/TrackLibrary.h"
#include "sandbox/Sandbox.h"
#include "ui/FormTrackLibrary.h"
#include "ui/FormTrackSelection.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

using fixtures::LibraryAt;

ui::TFormTrackLibrary& Library(MainWindowFixture& f) {
    auto* form = f.Window().findChild<ui::TFormTrackLibrary*>(QStringLiteral("TFormTrackLibrary"));
    if (form == nullptr) {
        throw std::runtime_error("no Track Library window");
    }
    return *form;
}

// Drops `paths` on `target` as a file manager does.
void Drop(QWidget* target, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents(); // the addition runs once the drop has ended
}

} // namespace

class TrackLibraryWindowTest : public QObject {
    Q_OBJECT

private slots:
    // An archive dropped on the main window is added and shown; the search finds it by its
    // author and by "missing"; its readme shows; "Use in Slot" sets slot 5's track file in one
    // step Undo takes back; Remove takes it out of the library.
    void aDroppedArchiveIsFoundReadUsedInASlotAndRemoved() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        f.Find<QAction>(QStringLiteral("Import1"))->trigger();
        const std::filesystem::path zip = f.Scratch() / "phoenix.zip";
        fixtures::WriteBytes(zip, sandbox::BuildTrackDownload());
        // A second track, one of whose JAMs neither the archive nor the game holds.
        const std::filesystem::path other = f.Scratch() / "other.zip";
        const io::Bytes track = sandbox::BuildCustomTrack(3, "Long Beach", "USA", {"gamejams\\lbjams\\wall.jam"}, 0,
                                                          "Street Circuits Ltd", 3275);
        const std::vector<std::pair<std::string, const io::Bytes*>> entries{{"longbeach.dat", &track}};
        fixtures::WriteBytes(other, io::WriteArchive(entries, io::ArchiveFormat::Zip));
        f.Messages().log.clear();

        Drop(&f.Window(), {QString::fromStdString(zip.string()), QString::fromStdString(other.string())});
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        const std::vector<std::string> texts = f.Messages().Texts();
        QCOMPARE(texts.size(), std::size_t{1});
        QVERIFY2(texts[0].starts_with("2 tracks were added to the track library."), texts[0].c_str());
        QVERIFY2(texts[0].find("1 of 1 JAMs are in neither the archive nor the game: gamejams\\lbjams\\wall.jam") !=
                     std::string::npos,
                 texts[0].c_str());
        // The same downloads again: nothing is added, and the count says so.
        f.Messages().log.clear();
        Drop(&f.Window(), {QString::fromStdString(zip.string()), QString::fromStdString(other.string())});
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        QVERIFY2(f.Messages().Texts().back().starts_with("No track was added to the track library."),
                 f.Messages().LogText().c_str());
        QVERIFY2(f.Messages().Texts().back().find("the same files; nothing to do") != std::string::npos,
                 f.Messages().LogText().c_str());

        ui::TFormTrackLibrary& form = Library(f);
        QVERIFY(form.isVisible());
        QCOMPARE(form.ShownNames(), (QStringList{QStringLiteral("longbeach"), QStringLiteral("phoenix")}));
        form.SearchEdit().setText(QStringLiteral("sandbox works"));
        QCOMPARE(form.ShownNames(), QStringList{QStringLiteral("phoenix")});
        form.SearchEdit().setText(QStringLiteral("MISSING"));
        QCOMPARE(form.ShownNames(), QStringList{QStringLiteral("longbeach")});
        form.SearchEdit().setText(QStringLiteral("4755"));
        QCOMPARE(form.ShownNames(), QStringList{QStringLiteral("phoenix")});
        form.SearchEdit().clear();
        QVERIFY(form.Select("phoenix"));
        auto* readme = form.findChild<QPlainTextEdit*>(QStringLiteral("ReadmeText"));
        QVERIFY2(readme->toPlainText().startsWith(QStringLiteral("Title:       Phoenix Sandbox")),
                 qPrintable(readme->toPlainText()));
        auto* info = form.findChild<QLabel*>(QStringLiteral("LabelTrackInfo"));
        QVERIFY2(info->text().contains(QStringLiteral("JAMs: all 4 in this track's folder or the game")), qPrintable(info->text()));

        // Use in slot 8: one step, the info block taken over, Undo gives the slot back byte for
        // byte (its country's copy "GB" too, which the edits would derive anew).
        const std::string before = fixtures::Describe(f.State().Set.Slot(8));
        const model::TrackSet beforeSet = f.State().Set;
        auto* use = form.findChild<QPushButton*>(QStringLiteral("ButtonUse"));
        QVERIFY(use->isEnabled());
        form.UseInSlot(8);
        const std::filesystem::path installed = library::TracksDir() / "phoenix" / "phoenix.dat";
        QCOMPARE(f.State().Set.Slot(8).TrackFile.Str(), installed.string());
        QCOMPARE(f.State().Set.Slot(8).Circuit.Str(), std::string("Phoenix Sandbox"));
        f.Find<QAction>(QStringLiteral("Undo1"))->trigger();
        QCOMPARE(fixtures::Describe(f.State().Set.Slot(8)), before);
        QVERIFY(f.State().Set == beforeSet);

        // A track whose JAMs are missing is taken, and the status bar says what is missing.
        QVERIFY(form.Select("longbeach"));
        form.UseInSlot(3);
        const QString hint = f.Find<QLabel>(QStringLiteral("StatusPanel0"))->text();
        QVERIFY2(hint.contains(QStringLiteral("gamejams\\lbjams\\wall.jam are in neither its library folder nor the game")),
                 qPrintable(hint));
        f.Find<QAction>(QStringLiteral("Undo1"))->trigger();
        QVERIFY(form.Select("phoenix"));

        // The slot menu names every slot by its circuit.
        auto* menu = use->menu();
        QVERIFY(menu != nullptr);
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 16);
        QVERIFY2(menu->actions().at(4)->text().contains(QStringLiteral("5")), qPrintable(menu->actions().at(4)->text()));

        // Remove asks, then the track is gone from the list and the library.
        f.Messages().answer = true;
        form.findChild<QPushButton*>(QStringLiteral("ButtonRemove"))->click();
        QCOMPARE(form.ShownNames(), QStringList{QStringLiteral("longbeach")});
        QVERIFY(!std::filesystem::exists(installed));
        form.hide();
    }

    // Add Tracks through the menu asks for archives; the same archive again has nothing to do;
    // a new version of it asks before it replaces, and No keeps the library as it was.
    void addingTheSameArchiveAgainAsks() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        const std::filesystem::path zip = f.Scratch() / "phoenix.zip";
        fixtures::WriteBytes(zip, sandbox::BuildTrackDownload({.Flat = false, .Variants = 1, .SevenZip = false}));
        f.Chooser().answers = {zip.string()};
        f.Find<QAction>(QStringLiteral("AddTracks1"))->trigger();
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Add Tracks"));
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        QCOMPARE(library::ListTracks().size(), std::size_t{1});

        f.Messages().log.clear();
        f.Chooser().answers = {zip.string()};
        f.Find<QAction>(QStringLiteral("AddTracks1"))->trigger();
        QCOMPARE(f.Messages().log.size(), std::size_t{1}); // no question
        QVERIFY2(f.Messages().Texts().back().find("the same files; nothing to do") != std::string::npos,
                 f.Messages().LogText().c_str());

        // A new version of the download: the track file changed.
        const std::filesystem::path newer = f.Scratch() / "newer" / "phoenix.zip";
        std::filesystem::create_directories(newer.parent_path());
        const io::Bytes track = sandbox::BuildCustomTrack(5, "Phoenix Sandbox", "USA", {"gamejams\\pitcrew.jam"}, 1);
        const std::vector<std::pair<std::string, const io::Bytes*>> entries{{"Phoenix 1997/circuits/phoenix.dat", &track}};
        fixtures::WriteBytes(newer, io::WriteArchive(entries, io::ArchiveFormat::Zip));
        const auto before = fixtures::Snapshot(library::TracksDir());
        f.Messages().log.clear();
        f.Messages().answer = false;
        f.Chooser().answers = {newer.string()};
        f.Find<QAction>(QStringLiteral("AddTracks1"))->trigger();
        QCOMPARE(f.Messages().log.front().kind, fixtures::RecordingMessages::Kind::Confirmation);
        QVERIFY2(f.Messages().Texts().back().starts_with("No track was added to the track library."),
                 f.Messages().LogText().c_str());
        QCOMPARE(fixtures::Snapshot(library::TracksDir()), before);
        Library(f).hide();
    }

    // The track selection: the library is a place of its side bar; a typed folder and OK go
    // into the folder; the next opening starts where a track was last chosen.
    void theTrackSelectionOffersTheLibraryAndRemembersItsFolder() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        ui::TFormTrackSelection& dialog = *f.Window().TrackSelectionForm();
        const std::filesystem::path zip = f.Scratch() / "phoenix.zip";
        fixtures::WriteBytes(zip, sandbox::BuildTrackDownload());
        library::AddTracks({zip}, f.State().GameDir(), f.Messages());

        // Choose() runs the dialog modally: the steps run inside it.
        QString shownAtStart;
        QStringList places;
        QString afterTyping;
        QTimer::singleShot(0, [&] {
            shownAtStart = dialog.Directory();
            places = dialog.Places();
            QVERIFY(dialog.GoToPlace(QStringLiteral("Track library")));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("FileNameEditDlg1"));
            name->setText(QStringLiteral("phoenix"));
            QTest::keyClick(name, Qt::Key_Return); // a folder typed: it opens, the dialog stays
            afterTyping = dialog.Directory();
            name->setText(QStringLiteral("phoenix.dat"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        const std::string chosen = dialog.Choose();
        QVERIFY2(shownAtStart.endsWith(QStringLiteral("circuits")), qPrintable(shownAtStart));
        QVERIFY2(places.contains(QStringLiteral("Track library")), qPrintable(places.join(QLatin1Char(','))));
        QVERIFY2(places.contains(QStringLiteral("Game's circuits")), qPrintable(places.join(QLatin1Char(','))));
        QCOMPARE(afterTyping, QString::fromStdString((library::TracksDir() / "phoenix").string()));
        QCOMPARE(chosen, (library::TracksDir() / "phoenix" / "phoenix.dat").string());

        QString shownNext;
        QTimer::singleShot(0, [&] {
            shownNext = dialog.Directory();
            dialog.reject();
        });
        dialog.Choose();
        QCOMPARE(shownNext, afterTyping);
    }
};

CIRCUITEER_GUI_TEST_MAIN(TrackLibraryWindowTest)
#include "TrackLibraryWindowTest.moc"
