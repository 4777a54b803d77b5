#include "GuiHarness.h"

#include "sandbox/Sandbox.h"
#include "trackfile/TrackMap.h"
#include "ui/FormTrackSelection.h"
#include "ui/SeasonTable.h"
#include "ui/TrackMapView.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace circuiteer;
using ui::TrackMapCache;
using ui::TTrackMapEntry;
using State = TTrackMapEntry::State;
using circuiteer::gui::MainWindowFixture;

namespace {

QString Shown(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Waits for the cache's answer about `path` the way a window does: through Read.
TTrackMapEntry Answer(TrackMapCache& cache, const QString& path) {
    TTrackMapEntry entry = cache.Lookup(path);
    if (entry.Status == State::Reading) {
        QSignalSpy read(&cache, &TrackMapCache::Read);
        for (int i = 0; i < 100 && cache.Lookup(path).Status == State::Reading; ++i) {
            read.wait(50);
        }
        entry = cache.Lookup(path);
    }
    return entry;
}

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// How many pixels of `image` have (about) `colour`.
int PixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24) {
                ++count;
            }
        }
    }
    return count;
}

// The picture a tooltip holds inline.
QImage ToolTipImage(const QString& tip) {
    const QRegularExpressionMatch png =
        QRegularExpression(QStringLiteral("<img src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"")).match(tip);
    return png.hasMatch() ? QImage::fromData(QByteArray::fromBase64(png.captured(1).toLatin1()), "PNG") : QImage();
}

} // namespace

class TrackMapViewsTest : public QObject {
    Q_OBJECT

private slots:
    // One read per version of a file: asking again gives the remembered layout; a changed
    // file (same name, new bytes) is read again.
    void CacheReadsEachVersionOnce() {
        fixtures::SandboxGame game;
        TrackMapCache cache;
        const QString file = Shown(game / "circuits/f1ct03.dat");

        QSignalSpy read(&cache, &TrackMapCache::Read);
        QCOMPARE(cache.Lookup(file).Status, State::Reading);
        QCOMPARE(cache.Lookup(file).Status, State::Reading); // not a second read
        QVERIFY(read.wait(5000));
        QCOMPARE(read.count(), 1);
        QCOMPARE(read.first().first().toString(), file);
        const TTrackMapEntry first = cache.Lookup(file);
        QCOMPARE(first.Status, State::Ready);
        QVERIFY(first.Layout->LengthMeters > 1000);
        QCOMPARE(cache.ReadsDone(), 1);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(cache.Lookup(file).Layout, first.Layout);
        }
        QCOMPARE(cache.ReadsDone(), 1);

        // Slot 9's track under slot 3's name: another shape, read again.
        fixtures::WriteBytes(game / "circuits/f1ct03.dat", sandbox::BuildTrackFile(9));
        QCOMPARE(cache.Lookup(file).Status, State::Reading);
        cache.WaitForReads();
        const TTrackMapEntry second = cache.Lookup(file);
        QCOMPARE(second.Status, State::Ready);
        QCOMPARE(cache.ReadsDone(), 2);
        QVERIFY(second.Layout->Sections != first.Layout->Sections);
    }

    // Where there is no map, the answer says why and names the file.
    void NoMapNamesTheFile_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray() << "File not found";
        QTest::newRow("text file") << QByteArray("#GP2INFO|Name|Nowhere|#\r\n", 26) << "";
        // The track data's pointer leads past the file's end.
        io::Bytes damaged = sandbox::BuildTrackFile(4);
        for (std::size_t i = 0; i < 4; ++i) {
            damaged[trackfile::kTrackDataPointerAt + i] = 0x7F;
        }
        QTest::newRow("damaged layout")
            << QByteArray(reinterpret_cast<const char*>(damaged.data()), static_cast<qsizetype>(damaged.size()))
            << "no map";
    }
    void NoMapNamesTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        fixtures::TempDir dir;
        const std::filesystem::path path = dir / "broken.dat";
        if (!bytes.isEmpty()) {
            fixtures::WriteBytes(path, io::Bytes(bytes.begin(), bytes.end()));
        }
        TrackMapCache cache;
        const TTrackMapEntry entry = Answer(cache, Shown(path));
        QCOMPARE(entry.Status, State::NoMap);
        QVERIFY2(entry.Problem.contains(Shown(path)), qPrintable(entry.Problem));
        QVERIFY2(entry.Problem.contains(why), qPrintable(entry.Problem));
        QVERIFY(!entry.Layout);
    }

    // Drawn for a screen of scale 2, the map has twice the pixels at the same logical size; on a
    // dark palette the track takes the palette's text colour instead of the pictures' dark blue.
    void PixmapIsSharpAndReadableOnDark() {
        const trackfile::TTrackLayout layout = trackfile::ReadTrackLayout(sandbox::BuildTrackFile(1));
        const QPixmap sharp = ui::TrackMapPixmap(layout, QSize(100, 80), 2.0);
        QCOMPARE(sharp.size(), QSize(200, 160));
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(100, 80));
        const QColor blue(QString::fromLatin1(trackfile::kMapTrackColour));
        QVERIFY(PixelsOf(sharp.toImage(), blue) > 100);
        QVERIFY(PixelsOf(sharp.toImage(), QColor(QString::fromLatin1(trackfile::kMapStartColour))) > 0);

        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(240, 240, 240));
        const QImage onDark = ui::TrackMapPixmap(layout, QSize(100, 80), 1.0, dark).toImage();
        QCOMPARE(PixelsOf(onDark, blue), 0);
        QVERIFY(PixelsOf(onDark, QColor(240, 240, 240)) > 50);
    }

    // A folder of a thousand track files lists at once; the maps of the rows shown come later
    // from the cache, and only theirs are read. A click shows the file's map beside its info.
    void TrackSelectionListsAtOnceAndMapsFollow() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        const QString pack = Shown(fixture.Scratch() / "pack");
        QVERIFY(QDir().mkpath(pack));
        const QString source = Shown(fixture.Game() / "circuits/f1ct04.dat");
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(QFile::copy(source, pack + QStringLiteral("/T%1.DAT").arg(i, 4, 10, QLatin1Char('0'))));
        }
        TrackMapCache& cache = TrackMapCache::Shared();
        cache.WaitForReads();
        const int readsBefore = cache.ReadsDone();

        QElapsedTimer clock;
        clock.start();
        dialog.show();
        dialog.SetDirectory(pack);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QListView*>(QStringLiteral("FileListViewDlg1"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Model().rowCount(list->rootIndex()), 1000, 20000);

        // The row at the top gets its map; the rows out of sight are never read.
        QModelIndex top;
        QTRY_VERIFY_WITH_TIMEOUT((top = list->indexAt(QPoint(4, 4))).isValid() && dialog.Model().MapIconShown(top), 10000);
        QVERIFY(!top.data(Qt::DecorationRole).value<QIcon>().isNull());
        cache.WaitForReads();
        int shown = 0;
        for (int row = 0; row < 1000; ++row) {
            shown += dialog.Model().MapIconShown(dialog.Model().index(row, 0, list->rootIndex())) ? 1 : 0;
        }
        QVERIFY2(shown > 0 && shown < 200, qPrintable(QString::number(shown)));
        QVERIFY2(cache.ReadsDone() - readsBefore < 200, qPrintable(QString::number(cache.ReadsDone() - readsBefore)));

        dialog.SetDirectory(Shown(fixture.Game() / "circuits"));
        const QString chosen = Canonical(Shown(fixture.Game() / "circuits/f1ct09.dat"));
        list->setCurrentIndex(dialog.Model().index(chosen));
        auto* preview = dialog.findChild<ui::TrackMapView*>(QStringLiteral("TrackMapPreview"));
        QVERIFY(preview != nullptr);
        QCOMPARE(Canonical(preview->File()), chosen);
        QTRY_COMPARE_WITH_TIMEOUT(preview->Status(), State::Ready, 5000);
        QVERIFY2(preview->toolTip().contains(QStringLiteral("The map's lap: ")), qPrintable(preview->toolTip()));
        dialog.hide();
    }

    // A slot page's map shows the slot's track file: the track button's choice, Undo's way
    // back, and why there is none for a name that leads nowhere.
    void SlotMapFollowsTheTrackFile() {
        MainWindowFixture f;
        auto* map = f.Find<ui::TrackMapView>(QStringLiteral("TrackMap3"));
        QCOMPARE(Canonical(map->File()), Canonical(Shown(f.Game() / "circuits/f1ct03.dat")));

        ui::TFormTrackSelection& dialog = *f.Window().TrackSelectionForm();
        const QString chosen = Canonical(Shown(f.Game() / "circuits/f1ct05.dat"));
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QListView*>(QStringLiteral("FileListViewDlg1"))->setCurrentIndex(dialog.Model().index(chosen));
            dialog.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        });
        f.Find<QAbstractButton>(QStringLiteral("TrackButton3"))->click();
        QCOMPARE(f.State().Set.Slot(3).TrackFile.Str(), std::string("circuits\\f1ct05.dat"));
        QCOMPARE(Canonical(map->File()), chosen);
        TrackMapCache::Shared().WaitForReads();
        QCOMPARE(map->Status(), State::Ready);

        f.Find<QAction>(QStringLiteral("Undo1"))->trigger();
        QCOMPARE(Canonical(map->File()), Canonical(Shown(f.Game() / "circuits/f1ct03.dat")));

        f.Type(QStringLiteral("FileEdit3"), QStringLiteral("circuits\\nothere.dat"));
        TrackMapCache::Shared().WaitForReads();
        QCOMPARE(map->Status(), State::NoMap);
        QVERIFY2(map->Problem().contains(QStringLiteral("nothere.dat")), qPrintable(map->Problem()));
        QCOMPARE(map->toolTip(), map->Problem());
    }

    // The season table's last column holds each slot's small map; the row's tooltip holds it
    // large, with the slot and its lap; a slot without a map says so and why.
    void SeasonTableShowsMaps() {
        MainWindowFixture f;
        auto* table = f.Find<QTableWidget>(QStringLiteral("SeasonTable"));
        QCOMPARE(table->horizontalHeaderItem(ui::TSeasonTable::ColMap)->text(), QStringLiteral("Map"));
        TrackMapCache::Shared().WaitForReads();
        for (int row = 0; row < 16; ++row) {
            QVERIFY2(!table->item(row, ui::TSeasonTable::ColMap)->icon().isNull(), qPrintable(QString::number(row + 1)));
        }
        const QString tip = table->item(1, ui::TSeasonTable::ColCircuit)->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("Slot 2: ")) && tip.contains(QStringLiteral("The map's lap: ")), qPrintable(tip.right(200)));
        QCOMPARE(table->item(1, ui::TSeasonTable::ColMap)->toolTip(), tip);
        const QImage large = ToolTipImage(tip);
        QCOMPARE(large.width(), ui::TSeasonTable::kToolTipMapWidth);
        QVERIFY(PixelsOf(large, QColor(QString::fromLatin1(trackfile::kMapTrackColour))) > 200);

        f.Type(QStringLiteral("FileEdit5"), QStringLiteral("circuits\\nothere.dat"));
        TrackMapCache::Shared().WaitForReads();
        QCOMPARE(table->item(4, ui::TSeasonTable::ColMap)->text(), QStringLiteral("no map"));
        QVERIFY(table->item(4, ui::TSeasonTable::ColMap)->icon().isNull());
        QVERIFY2(table->item(4, ui::TSeasonTable::ColMap)->toolTip().contains(QStringLiteral("nothere.dat")),
                 qPrintable(table->item(4, ui::TSeasonTable::ColMap)->toolTip()));
    }

    // The Map column: a fixed width of two to three rows' height, its maps in the middle of the
    // cell; every row as high as the others, with or without a map; a long track file takes
    // its room from the file's column, and the map stays in view.
    void SeasonTableMapColumnKeepsItsPlace() {
        MainWindowFixture f;
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
        auto* table = f.Find<QTableWidget>(QStringLiteral("SeasonTable"));
        f.Type(QStringLiteral("FileEdit5"), QStringLiteral("circuits\\nothere.dat"));
        TrackMapCache::Shared().WaitForReads();
        QApplication::processEvents();
        const int row = table->rowHeight(0);
        for (int r = 0; r < 16; ++r) {
            QCOMPARE(table->rowHeight(r), row);
        }
        QCOMPARE(table->item(4, ui::TSeasonTable::ColMap)->text(), QStringLiteral("no map"));
        const int map = table->columnWidth(ui::TSeasonTable::ColMap);
        QVERIFY2(map >= 2 * row && map <= 3 * row, qPrintable(QStringLiteral("%1 for rows of %2").arg(map).arg(row)));
        QVERIFY2(table->iconSize().height() >= row * 3 / 4, qPrintable(QString::number(table->iconSize().height())));
        // The map drawn in the middle of its cell: as much room left of it as right of it.
        table->scrollTo(table->model()->index(0, ui::TSeasonTable::ColMap));
        const QRect cell = table->visualRect(table->model()->index(0, ui::TSeasonTable::ColMap));
        const QImage shot = table->viewport()->grab(cell).toImage();
        int left = shot.width();
        int right = -1;
        const QColor base = shot.pixelColor(1, shot.height() / 2);
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) != base) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(right > left && std::abs(left - (shot.width() - 1 - right)) <= shot.width() / 6,
                 qPrintable(QStringLiteral("drawn from %1 to %2 of %3").arg(left).arg(right).arg(shot.width())));
        // The spare width goes to the track file's column, not the map's.
        f.Window().resize(f.Window().width() + 200, f.Window().height());
        QApplication::processEvents();
        QCOMPARE(table->columnWidth(ui::TSeasonTable::ColMap), map);
        const int lastRight = table->columnViewportPosition(ui::TSeasonTable::ColMap) + map;
        QVERIFY2(std::abs(lastRight - table->viewport()->width()) <= 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(lastRight).arg(table->viewport()->width())));

        // A long path: the map and the file's state stay in view, no row is hidden by a scroll bar
        // (where the window has room for the table with a short path: not a small screen at a
        // scale of 2).
        const int scrolls = table->horizontalScrollBar()->maximum();
        f.Type(QStringLiteral("FileEdit5"),
               QStringLiteral("circuits\\") + QStringLiteral("a very long folder name\\").repeated(8) + QStringLiteral("t.dat"));
        QApplication::processEvents();
        QCOMPARE(table->columnWidth(ui::TSeasonTable::ColMap), map);
        QVERIFY(table->horizontalScrollBar()->maximum() <= scrolls);
        if (scrolls == 0) {
            QVERIFY(table->columnViewportPosition(ui::TSeasonTable::ColMap) + map <= table->viewport()->width());
            QVERIFY(!table->horizontalScrollBar()->isVisible());
        }
        QVERIFY(table->item(4, ui::TSeasonTable::ColFile)->toolTip().startsWith(table->item(4, ui::TSeasonTable::ColFile)->text()));
    }

    // Files changed in the game folder while the window is open: the table tells the truth once
    // the window is active again (a file deleted, put back; a gp2lap.cfg added).
    void SeasonTableReadsTheGameAgainWhenTheWindowIsActiveAgain() {
        MainWindowFixture f;
        auto* table = f.Find<QTableWidget>(QStringLiteral("SeasonTable"));
        TrackMapCache::Shared().WaitForReads();
        const auto activate = [&f] {
            QEvent active(QEvent::WindowActivate);
            QApplication::sendEvent(&f.Window(), &active);
            TrackMapCache::Shared().WaitForReads();
        };
        const QString found = table->item(2, ui::TSeasonTable::ColState)->text();
        QVERIFY2(found.startsWith(QStringLiteral("found")), qPrintable(found));
        QVERIFY(!table->item(2, ui::TSeasonTable::ColMap)->icon().isNull());

        const std::filesystem::path file = f.Game() / "circuits" / "f1ct03.dat";
        const std::filesystem::path aside = f.Scratch() / "f1ct03.dat";
        std::filesystem::copy_file(file, aside);
        std::filesystem::remove(file);
        activate();
        QVERIFY2(!table->item(2, ui::TSeasonTable::ColState)->text().startsWith(QStringLiteral("found")),
                 qPrintable(table->item(2, ui::TSeasonTable::ColState)->text()));
        QCOMPARE(table->item(2, ui::TSeasonTable::ColMap)->text(), QStringLiteral("no map"));
        QVERIFY(table->item(2, ui::TSeasonTable::ColMap)->icon().isNull());

        std::filesystem::copy_file(aside, file);
        activate();
        QCOMPARE(table->item(2, ui::TSeasonTable::ColState)->text(), found);
        QVERIFY(!table->item(2, ui::TSeasonTable::ColMap)->icon().isNull());
        QVERIFY(table->item(2, ui::TSeasonTable::ColMap)->text().isEmpty());

        const std::filesystem::path game = f.Game().Path();
        std::filesystem::create_directories(game / "tracks");
        std::filesystem::copy_file(game / "circuits" / "f1ct09.dat", game / "tracks" / "phx.dat");
        fixtures::WriteBytes(game / "gp2lap.cfg",
                             fixtures::BytesOf("; GP2Lap\r\n[Tracks]\r\nf1ct04 = \"tracks\\phx.dat\"\r\n"));
        activate();
        QVERIFY2(table->item(3, ui::TSeasonTable::ColState)->text().contains(QStringLiteral("GP2Lap loads")),
                 qPrintable(table->item(3, ui::TSeasonTable::ColState)->text()));
    }

    // A slot GP2Lap loads from another file than the game's own is marked in the season table,
    // and the mark follows gp2lap.cfg as it changes.
    void SeasonTableMarksWhatGp2LapLoadsElsewhere() {
        MainWindowFixture f;
        auto* table = f.Find<QTableWidget>(QStringLiteral("SeasonTable"));
        const std::filesystem::path game = f.Game().Path();
        std::filesystem::create_directories(game / "tracks");
        std::filesystem::copy_file(game / "circuits" / "f1ct09.dat", game / "tracks" / "phx.dat");
        fixtures::WriteBytes(game / "gp2lap.cfg",
                             fixtures::BytesOf("; GP2Lap\r\n[Tracks]\r\nf1ct04 = \"tracks\\phx.dat\"\r\n"));
        f.Type(QStringLiteral("CircuitEdit1"), QStringLiteral("Interlagos"));
        const QString state = table->item(3, ui::TSeasonTable::ColState)->text();
        QVERIFY2(state.endsWith(QStringLiteral("; GP2Lap loads tracks\\phx.dat")), qPrintable(state));
        QVERIFY2(table->item(3, ui::TSeasonTable::ColState)->toolTip().contains(
                     QStringLiteral("a season exported here is not what GP2Lap races")),
                 qPrintable(table->item(3, ui::TSeasonTable::ColState)->toolTip()));
        QVERIFY(!table->item(2, ui::TSeasonTable::ColState)->text().contains(QStringLiteral("GP2Lap")));

        fixtures::WriteBytes(game / "gp2lap.cfg", fixtures::BytesOf("[Tracks]\r\nf1ct04 = \"circuits\\f1ct04.dat\"\r\n"));
        f.Type(QStringLiteral("CircuitEdit1"), QStringLiteral("Interlagos"));
        QVERIFY2(!table->item(3, ui::TSeasonTable::ColState)->text().contains(QStringLiteral("GP2Lap")),
                 qPrintable(table->item(3, ui::TSeasonTable::ColState)->text()));
    }
};

CIRCUITEER_GUI_TEST_MAIN(TrackMapViewsTest)
#include "TrackMapViewsTest.moc"
