#pragma once

#include "trackfile/Layout.h"

#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;

namespace circuiteer::ui {

// The one drawing of a track's map in the window: the picture trackfile::FitMap makes of
// `layout` for `rect`'s size, painted antialiased into `rect` (so it is sharp at any scale).
void PaintTrackMap(QPainter& painter, const QRectF& rect, const trackfile::TTrackLayout& layout);

// The map as a pixmap of `size` logical pixels for a screen of `devicePixelRatio`.
QPixmap TrackMapPixmap(const trackfile::TTrackLayout& layout, QSize size, qreal devicePixelRatio);

// What is known of one track file's map.
struct TTrackMapEntry {
    enum class State { Reading, Ready, NoMap };
    State Status = State::Reading;
    std::shared_ptr<const trackfile::TTrackLayout> Layout; // when Ready
    QString Problem;                                        // when NoMap: why, naming the file
};

// Reads the layouts of track files off the window's thread and remembers them per file
// identity (its path, size, modification time and inode), so a changed file is read again
// and an unchanged one never twice. Lookup never blocks: it says Reading and starts a read
// once; Read(path) is signalled when the answer is there. One cache for the whole program
// (TrackMapCache::Shared()), living as long as the application object.
class TrackMapCache : public QObject {
    Q_OBJECT
public:
    explicit TrackMapCache(QObject* parent = nullptr);
    ~TrackMapCache() override;

    static TrackMapCache& Shared();

    TTrackMapEntry Lookup(const QString& path);
    // Waits until every read started so far has finished (for tests and for a window that
    // must show a map at once).
    void WaitForReads();

signals:
    void Read(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A widget showing the map of one track file (or of a layout given to it), with a line of
// text where there is no map: "Reading the track's map...", or why the file gives none.
// Grows with its space, keeps the aspect; its tooltip says the lap's length.
class TrackMapView : public QWidget {
    Q_OBJECT
public:
    explicit TrackMapView(QWidget* parent = nullptr);

    void SetFile(const QString& path); // "" clears it
    void Clear();
    QString File() const { return file_; }
    // What the view shows now, for tests and for screen readers.
    TTrackMapEntry::State Status() const { return entry_.Status; }
    QString Problem() const { return entry_.Problem; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Update();

    QString file_;
    TTrackMapEntry entry_;
};

} // namespace circuiteer::ui
