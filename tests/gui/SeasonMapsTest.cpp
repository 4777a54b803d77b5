// The tracks' maps where a player chooses them: the Seasons window shows the sixteen circuits
// of the selected season as maps of the season's own track files, the Track Library window a
// small map in each row and the selected track's map beside the list, Check Season the map of
// the chosen finding's slot. A track file that gives no map says why.
#include "GuiHarness.h"

#include "app/SeasonOperations.h"
#include "io/Archive.h"
#include "io/ByteFile.h"
#include "io/GamePath.h"
#include "library/TrackLibrary.h"
#include "sandbox/Sandbox.h"
#include "season/Library.h"
#include "ui/FormCheckSeason.h"
#include "ui/FormSeasons.h"
#include "ui/FormTrackLibrary.h"
#include "ui/TrackMapView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <map>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;
using ui::TrackMapCache;
using ui::TrackMapView;
using State = ui::TTrackMapEntry::State;

namespace {

using fixtures::LibraryAt;

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Every map read started is done and its answer has reached the windows.
void MapsRead() {
    TrackMapCache::Shared().WaitForReads();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Slot `slot`'s made-up track file whose section list's second record is neither a section
// nor a command, so it still reads as a track file but gives no layout. Its check words are
// made right, so only the map finds fault with it.
std::filesystem::path WriteTrackWithoutMap(const std::filesystem::path& file, int slot) {
    sandbox::TTrackFileLayout where;
    io::Bytes bytes = sandbox::BuildTrackFile(slot, &where);
    const auto at = static_cast<std::size_t>(where.SectionList);
    const std::uint8_t records[] = {0x00, 0x83, 0x00, 0x01}; // command 0x83 (no more arguments), then 00 01
    std::copy(std::begin(records), std::end(records), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    fixtures::WriteBytes(file, bytes);
    fixtures::WriteGp2Checksum(file);
    return file;
}

// The game's season as Import All takes it, slot 5 raced on `track`, saved, packed as a season
// pack and installed in the library under `name`.
void InstallSeason(MainWindowFixture& f, const QString& name, const std::filesystem::path& track) {
    f.Find<QAction>(QStringLiteral("Import1"))->trigger();
    f.Find<QLineEdit>(QStringLiteral("FileEdit5"))->setText(Q(track));
    f.Find<QLineEdit>(QStringLiteral("EditName"))->setText(name);
    const std::string stem = name.toStdString();
    f.Chooser().answers = {(f.Scratch() / (stem + ".set")).string()};
    f.Find<QAction>(QStringLiteral("Save1"))->trigger();
    const std::filesystem::path pack = f.Scratch() / (stem + ".gp2season");
    f.Chooser().answers = {pack.string()};
    f.Find<QAction>(QStringLiteral("ExportSeasonPack1"))->trigger();
    f.Chooser().answers = {pack.string()};
    f.Find<QAction>(QStringLiteral("InstallSeasonPack1"))->trigger();
}

TrackMapView* SeasonMap(ui::TFormSeasons& form, int round) {
    auto* maps = form.findChild<QWidget*>(QStringLiteral("SeasonMaps"));
    return maps == nullptr ? nullptr : maps->findChild<TrackMapView*>(QStringLiteral("SeasonMap%1").arg(round));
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
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents(); // the addition runs once the drop has ended
}

// The map cell of the library's row of track `name`.
QTableWidgetItem* MapCell(QTableWidget* table, const QString& name) {
    const int nameColumn = 1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, nameColumn)->text() == name) {
            return table->item(row, 0);
        }
    }
    return nullptr;
}

} // namespace

class SeasonMapsTest : public QObject {
    Q_OBJECT

private slots:
    // Two seasons that differ in slot 5: each shows, round by round, the maps of its own
    // folder's track files, following the selection; the one whose slot 5 gives no map says
    // why on that tile.
    void theSeasonsWindowShowsTheSelectedSeasonsTracks() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        const std::filesystem::path own = f.Scratch() / "own.dat";
        std::filesystem::copy_file(f.Game() / "circuits/f1ct05.dat", own);
        io::Bytes bytes = io::ReadWholeFile(own);
        bytes[100] = static_cast<std::uint8_t>(bytes[100] ^ 0x5A); // the info area: the layout stays
        fixtures::WriteBytes(own, bytes);
        fixtures::WriteGp2Checksum(own);
        InstallSeason(f, QStringLiteral("A With Map"), own);
        InstallSeason(f, QStringLiteral("B Without"), WriteTrackWithoutMap(f.Scratch() / "nomap.dat", 5));
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        const std::vector<season::TInstalledSeason> seasons = season::ListSeasons();
        QCOMPARE(seasons.size(), std::size_t{2});

        f.Find<QAction>(QStringLiteral("Seasons1"))->trigger();
        auto* form = f.Window().findChild<ui::TFormSeasons*>(QStringLiteral("TFormSeasons"));
        QVERIFY(form != nullptr);
        auto* list = form->findChild<QTableWidget*>(QStringLiteral("ListSeasons"));
        for (int row = 0; row < 2; ++row) {
            list->selectRow(row);
            MapsRead();
            const season::TInstalledSeason& season = seasons[static_cast<std::size_t>(row)];
            QCOMPARE(list->item(row, 0)->text(), QString::fromStdString(season.Name));
            const model::TrackSet set = app::LoadSeasonFolder(season.Folder).Set;
            for (int round = 1; round <= model::kSlotCount; ++round) {
                TrackMapView* view = SeasonMap(*form, round);
                QVERIFY2(view != nullptr, qPrintable(QStringLiteral("round %1").arg(round)));
                const std::filesystem::path file = set.Slot(round).TrackFile.Str();
                QCOMPARE(view->File(), Q(file));
                // The season's own copy: inside its folder, and the very track packed.
                QVERIFY2(file.string().starts_with(season.Folder.string() + "/"), file.c_str());
                const std::filesystem::path source =
                    round != 5 ? f.Game() / ("circuits/f1ct" + std::string(round < 10 ? "0" : "") +
                                             std::to_string(round) + ".dat")
                               : f.Scratch() / (row == 0 ? "own.dat" : "nomap.dat");
                QVERIFY2(io::ReadWholeFile(file) == io::ReadWholeFile(source), file.c_str());
                const bool mapless = row == 1 && round == 5;
                QCOMPARE(view->Status(), mapless ? State::NoMap : State::Ready);
            }
        }
        // The tile without a map says why, naming the file, on the tile and in its tip.
        TrackMapView* mapless = SeasonMap(*form, 5);
        const QString fileName = QFileInfo(mapless->File()).fileName();
        QVERIFY2(mapless->Problem().contains(fileName), qPrintable(mapless->Problem()));
        auto* circuits = form->findChild<QListWidget*>(QStringLiteral("ListCircuits"));
        QVERIFY2(circuits->item(4)->toolTip().contains(mapless->Problem()), qPrintable(circuits->item(4)->toolTip()));
        QVERIFY2(circuits->item(4)->text().startsWith(QStringLiteral("5. ")), qPrintable(circuits->item(4)->text()));
        // Back to the first season: its slot 5 has its map again.
        list->selectRow(0);
        MapsRead();
        QCOMPARE(SeasonMap(*form, 5)->Status(), State::Ready);
        form->hide();
    }

    // Two tracks added from downloads, one of which gives no map: each row's map cell fills in
    // once the map is read (a picture, or "no map" and why), and the details show the
    // selected track's map.
    void theTrackLibraryShowsEachTracksMap() {
        MainWindowFixture f;
        LibraryAt library(f.Scratch() / "library");
        const std::filesystem::path zip = f.Scratch() / "phoenix.zip";
        fixtures::WriteBytes(zip, sandbox::BuildTrackDownload());
        const io::Bytes broken = io::ReadWholeFile(WriteTrackWithoutMap(f.Scratch() / "broken.dat", 3));
        const std::vector<std::pair<std::string, const io::Bytes*>> entries{{"broken.dat", &broken}};
        const std::filesystem::path other = f.Scratch() / "broken.zip";
        fixtures::WriteBytes(other, io::WriteArchive(entries, io::ArchiveFormat::Zip));
        Drop(&f.Window(), {Q(zip), Q(other)});
        QVERIFY2(f.Messages().Errors().empty(), f.Messages().LogText().c_str());
        auto* form = f.Window().findChild<ui::TFormTrackLibrary*>(QStringLiteral("TFormTrackLibrary"));
        QVERIFY(form != nullptr && form->isVisible());
        auto* table = form->findChild<QTableWidget*>(QStringLiteral("TrackTable"));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Map"));
        MapsRead();

        QTableWidgetItem* phoenix = MapCell(table, QStringLiteral("phoenix"));
        QTableWidgetItem* mapless = MapCell(table, QStringLiteral("broken"));
        QVERIFY(phoenix != nullptr && mapless != nullptr);
        const QPixmap picture = phoenix->data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.deviceIndependentSize().toSize(), table->iconSize());
        QVERIFY(phoenix->text().isEmpty());
        QVERIFY(mapless->data(Qt::DecorationRole).value<QPixmap>().isNull());
        QCOMPARE(mapless->text(), QStringLiteral("no map"));
        QVERIFY2(mapless->toolTip().contains(QStringLiteral("broken.dat")), qPrintable(mapless->toolTip()));
        // The map's words are no search word: "map" finds neither track.
        form->SearchEdit().setText(QStringLiteral("no map"));
        QVERIFY(form->ShownNames().isEmpty());
        form->SearchEdit().clear();

        auto* map = form->findChild<TrackMapView*>(QStringLiteral("LibraryTrackMap"));
        QVERIFY(map != nullptr);
        const std::map<std::string, State> expected{{"phoenix", State::Ready}, {"broken", State::NoMap}};
        for (const auto& [name, status] : expected) {
            QVERIFY(form->Select(name));
            MapsRead();
            const std::optional<library::TLibraryTrack> track = library::FindTrack(name);
            QVERIFY(track.has_value());
            QCOMPARE(map->File(), Q(track->File));
            QCOMPARE(map->Status(), status);
            QCOMPARE(map->Problem().isEmpty(), status == State::Ready);
            // The details say why in full, the map's own line being short.
            const QString info = form->findChild<QLabel*>(QStringLiteral("LabelTrackInfo"))->text();
            QCOMPARE(info.contains(QStringLiteral("Map: none: ") + map->Problem()), status == State::NoMap);
        }
        form->SearchEdit().setText(QStringLiteral("nothing matches this"));
        QVERIFY(map->File().isEmpty()); // no track chosen, no map
        form->hide();
    }

    // Each slot's finding shows the map of the track that slot races: the slot's own file, the
    // game's own where the slot names none, and why a missing file or a broken one gives none.
    void checkSeasonShowsTheChosenSlotsTrack() {
        MainWindowFixture f;
        f.Find<QAction>(QStringLiteral("Import1"))->trigger();
        // Slot 3 misses its file (error); slot 6's file gives no map, its stored check words
        // left wrong so the check names it (warning); slot 12 names none (note); slot 10 has a
        // JAM missing (warning).
        f.Find<QLineEdit>(QStringLiteral("FileEdit3"))->setText(QStringLiteral("circuits\\nothere.dat"));
        const std::filesystem::path broken = WriteTrackWithoutMap(f.Scratch() / "broken.dat", 6);
        io::Bytes bytes = io::ReadWholeFile(broken);
        bytes[bytes.size() - 1] ^= 0x01;
        fixtures::WriteBytes(broken, bytes);
        f.Find<QLineEdit>(QStringLiteral("FileEdit6"))->setText(Q(broken));
        f.Find<QLineEdit>(QStringLiteral("FileEdit12"))->setText(QString());
        std::filesystem::remove(io::ResolveGamePath(f.Game().GameDir(), "gamejams\\huntrk1.jam"));

        f.Find<QAction>(QStringLiteral("CheckSeason1"))->trigger();
        auto* form = f.Window().findChild<ui::TFormCheckSeason*>(QStringLiteral("TFormCheckSeason"));
        QVERIFY(form != nullptr);
        auto* findings = form->findChild<QTreeWidget*>(QStringLiteral("ListFindings"));
        auto* map = form->findChild<TrackMapView*>(QStringLiteral("CheckSeasonMap"));
        QVERIFY(map != nullptr);
        QVERIFY(map->isVisibleTo(form));
        const auto game = [&f](const char* name) { return Q(io::ResolveGamePath(f.Game().GameDir(), name)); };
        struct Expected {
            QString file;
            State status;
            QString why; // found in the view's problem
        };
        const std::map<int, Expected> expected{
            {3, {game("circuits\\nothere.dat"), State::NoMap, QStringLiteral("nothere.dat")}},
            {6, {Q(broken), State::NoMap, QStringLiteral("broken.dat")}},
            {10, {game("circuits\\f1ct10.dat"), State::Ready, {}}},
            {12, {game("circuits\\f1ct12.dat"), State::Ready, {}}},
        };
        std::map<int, int> seen;
        for (int i = 0; i < findings->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = findings->topLevelItem(i);
            const int slot = item->data(0, Qt::UserRole).toInt();
            findings->setCurrentItem(item);
            MapsRead();
            const QString where = QStringLiteral("slot %1: %2").arg(slot).arg(item->text(3));
            const auto it = expected.find(slot);
            if (it == expected.end()) {
                QVERIFY2(map->File().isEmpty(), qPrintable(where)); // the season as a whole
                continue;
            }
            ++seen[slot];
            QCOMPARE(map->File(), it->second.file);
            QCOMPARE(map->Status(), it->second.status);
            QVERIFY2(map->Problem().contains(it->second.why), qPrintable(where + QStringLiteral(" / ") + map->Problem()));
            const QString line = form->findChild<QLabel*>(QStringLiteral("LabelSlotTrack"))->text();
            QVERIFY2(line.startsWith(QStringLiteral("Slot %1").arg(slot)), qPrintable(line));
            // Why there is no map, said once and without the path the line's file stands for.
            const bool noMap = it->second.status == State::NoMap;
            QCOMPARE(line.contains(QStringLiteral("No map: ")), noMap);
            QVERIFY2(!line.contains(QStringLiteral(": no map: "), Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!noMap || line.contains(ui::MapProblemBrief(map->Problem(), map->File())), qPrintable(line));
            QVERIFY2(!noMap || !line.section(QLatin1Char('\n'), 1).contains(QDir::toNativeSeparators(map->File())),
                     qPrintable(line));
        }
        QCOMPARE(seen.size(), expected.size());
        form->hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(SeasonMapsTest)
#include "SeasonMapsTest.moc"
