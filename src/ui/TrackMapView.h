#pragma once

#include "trackfile/Layout.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;

namespace circuiteer::ui {

// The colour a map's track is drawn in on `palette`: the pictures' own dark blue, or the
// palette's text colour where the window is dark (a dark track would vanish there).
QColor MapTrackColour(const QPalette& palette);

// The one drawing of a track's map in the window: the picture trackfile::FitMap makes of
// `layout` for `rect`'s size, painted antialiased into `rect` (so it is sharp at any scale).
// Draws no background; `palette` chooses the track's colour (see MapTrackColour).
void PaintTrackMap(QPainter& painter, const QRectF& rect, const trackfile::TTrackLayout& layout,
                   const QPalette& palette = QPalette());

// The map as a pixmap of `size` logical pixels for a screen of `devicePixelRatio`, on a
// transparent background.
QPixmap TrackMapPixmap(const trackfile::TTrackLayout& layout, QSize size, qreal devicePixelRatio,
                       const QPalette& palette = QPalette());

// The map as an item's icon: drawn on the palette's base, and again for a selected row (on
// its highlight colour).
QIcon TrackMapIcon(const trackfile::TTrackLayout& layout, QSize size, qreal devicePixelRatio,
                   const QPalette& palette = QPalette());

// What a map's tooltip says of the lap, as the map measures it (not the length the season's
// tables give): "The map's lap: 4,213 m; pit lane", "The map's lap: 3,010 m; no pit lane", or why
// the pit lane is not drawn.
QString TrackMapSummary(const trackfile::TTrackLayout& layout);

// The map as rich text for a tooltip: an <img> of the map `width` logical pixels wide (the PNG
// inline, drawn for `devicePixelRatio`), then `caption` (plain text) and the lap's summary.
QString TrackMapToolTip(const trackfile::TTrackLayout& layout, const QString& caption, int width,
                        qreal devicePixelRatio);

// Why `file` gives no map, said where the file is named already: "No map: <why>" for the layout
// reader's "<file>: no map: <why>", the path cut down to the file's name elsewhere. `problem`
// as it is when `file` is "".
QString MapProblemBrief(const QString& problem, const QString& file);

// Where a slot's track file is on this host (io::ResolveTrackFilePath), or "" with `problem`
// saying why there is none (no name, no game folder, a name leading outside the game).
QString SlotTrackFile(const std::string& gameDir, const std::string& trackFile, QString* problem = nullptr);

// What is known of one track file's map.
struct TTrackMapEntry {
    enum class State { Reading, Ready, NoMap };
    State Status = State::Reading;
    std::shared_ptr<const trackfile::TTrackLayout> Layout; // when Ready
    QString Problem;                                        // when NoMap: why, naming the file
};

// Reads the layouts of track files off the window's thread and remembers them per file
// identity (its path, size, modification and change times and inode), so a changed file is
// read again and an unchanged one never twice. Lookup never blocks: it says Reading and starts
// a read once; Read(path) is signalled on the window's thread, with the path exactly as it was
// given to Lookup, when the answer is there. A few reads run at a time; the rest wait, the one
// asked for last going first (it is what the player looks at now). It keeps the maps of the
// kFilesKept files looked at last (a folder of thousands of tracks browsed does not stay in
// memory); a file forgotten is read again when asked for. One cache for the whole program
// (TrackMapCache::Shared()), living as long as the application object.
class TrackMapCache : public QObject {
    Q_OBJECT
public:
    explicit TrackMapCache(QObject* parent = nullptr);
    ~TrackMapCache() override;

    static TrackMapCache& Shared();

    TTrackMapEntry Lookup(const QString& path);
    // Waits until every read started so far has finished and its Read has been signalled (for
    // tests and for a window that must show a map at once).
    void WaitForReads();

    // How many files have been read since the cache was made (for tests).
    int ReadsDone() const;
    // The most reads that run at once.
    static constexpr int kReadsAtOnce = 2;
    // The most files whose maps are kept.
    static constexpr qsizetype kFilesKept = 256;

signals:
    void Read(const QString& path);

private:
    void StartReads();
    void TakeResults();
    // Makes room: forgets the files looked at longest ago.
    void Forget();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A widget showing the map of one track file, with a line of text where there is no map:
// "Reading the track's map...", or why the file gives none ("No map: <why>", wrapped over the
// lines there is room for; the full text, path and all, in its tooltip). Grows with its space, keeps the aspect; its tooltip says the lap's length.
class TrackMapView : public QWidget {
    Q_OBJECT
public:
    explicit TrackMapView(QWidget* parent = nullptr);

    void SetFile(const QString& path); // "" clears it
    void Clear();
    // No file, and `why` in its place (a slot whose track file cannot be found at all).
    void ShowProblem(const QString& why);
    QString File() const { return file_; }
    // What the view shows now, for tests and for screen readers. A cleared view is NoMap with
    // no problem.
    TTrackMapEntry::State Status() const { return entry_.Status; }
    QString Problem() const { return entry_.Problem; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Shown again: the file may have changed meanwhile (looking costs one stat).
    void showEvent(QShowEvent* event) override;

private:
    void Update();

    QString file_;
    TTrackMapEntry entry_{TTrackMapEntry::State::NoMap, nullptr, QString()};
};

} // namespace circuiteer::ui
