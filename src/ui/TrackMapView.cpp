#include "ui/TrackMapView.h"

#include <QPainter>

namespace circuiteer::ui {

struct TrackMapCache::Impl {};

void PaintTrackMap(QPainter&, const QRectF&, const trackfile::TTrackLayout&) {}
QPixmap TrackMapPixmap(const trackfile::TTrackLayout&, QSize, qreal) { return {}; }

TrackMapCache::TrackMapCache(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {}
TrackMapCache::~TrackMapCache() = default;
TrackMapCache& TrackMapCache::Shared() {
    static TrackMapCache cache;
    return cache;
}
TTrackMapEntry TrackMapCache::Lookup(const QString&) { return {}; }
void TrackMapCache::WaitForReads() {}

TrackMapView::TrackMapView(QWidget* parent) : QWidget(parent) {}
void TrackMapView::SetFile(const QString& path) { file_ = path; }
void TrackMapView::Clear() { file_.clear(); }
QSize TrackMapView::sizeHint() const { return {200, 150}; }
QSize TrackMapView::minimumSizeHint() const { return {80, 60}; }
void TrackMapView::paintEvent(QPaintEvent*) {}
void TrackMapView::Update() {}

} // namespace circuiteer::ui
