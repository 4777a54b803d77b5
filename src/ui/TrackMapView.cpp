#include "ui/TrackMapView.h"

#include "io/GamePath.h"
#include "io/System.h"
#include "trackfile/TrackMap.h"
#include "ui/QtPorts.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace circuiteer::ui {

namespace {

QColor PictureColour(const char* hex) { return QColor(QString::fromLatin1(hex)); }

bool IsDark(const QColor& colour) { return colour.lightnessF() < 0.5; }

QPolygonF Polygon(const std::vector<trackfile::TMapPoint>& points) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const trackfile::TMapPoint& p : points) {
        polygon << QPointF(p.X, p.Y);
    }
    return polygon;
}

// The points of a line as a picture `pixels` device pixels to the unit can tell apart: a point
// less than half a device pixel from the last one kept is left out (the first and the last are
// always kept). A lap has about a thousand points; in a small picture they lie a tenth of a
// pixel apart, and the stroker gave each a round join of the line's width: about 10 MB of
// outline, briefly, for one icon of a few hundred pixels. Where the points are farther apart
// than that (a slot page's map) every one is kept.
QPolygonF Polygon(const std::vector<trackfile::TMapPoint>& points, qreal pixels) {
    if (points.size() < 3 || pixels <= 0) {
        return Polygon(points);
    }
    const qreal least = 0.5 / pixels;
    QPolygonF polygon;
    polygon << QPointF(points.front().X, points.front().Y);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF p(points[i].X, points[i].Y);
        const QPointF step = p - polygon.constLast();
        if (step.x() * step.x() + step.y() * step.y() >= least * least) {
            polygon << p;
        }
    }
    polygon << QPointF(points.back().X, points.back().Y);
    return polygon;
}

QPointF At(const trackfile::TMapPoint& p) { return {p.X, p.Y}; }

// "4,213": the thousands grouped the way the program writes lengths elsewhere, whatever the
// system's locale.
QString Grouped(long long value) {
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

QColor MapTrackColour(const QPalette& palette) {
    return IsDark(palette.color(QPalette::Window)) ? palette.color(QPalette::Text)
                                                   : PictureColour(trackfile::kMapTrackColour);
}

void PaintTrackMap(QPainter& painter, const QRectF& rect, const trackfile::TTrackLayout& layout,
                   const QPalette& palette) {
    if (rect.width() < 1 || rect.height() < 1) {
        return;
    }
    const trackfile::TMapPicture picture = trackfile::FitMap(layout, rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(rect.topLeft());
    painter.setBrush(Qt::NoBrush);
    // Device pixels per unit of the picture (the screen's scale and the painter's own).
    const qreal pixels = std::sqrt(std::abs(painter.deviceTransform().determinant()));

    const bool dark = IsDark(palette.color(QPalette::Window));
    auto pen = [](const QColor& colour, double width) {
        QPen p(colour, width);
        p.setJoinStyle(Qt::RoundJoin);
        p.setCapStyle(Qt::RoundCap);
        return p;
    };

    if (!picture.Track.empty()) {
        painter.setPen(pen(MapTrackColour(palette), picture.TrackWidth));
        painter.drawPolygon(Polygon(picture.Track, pixels));
    }
    if (picture.PitLane.size() > 1) {
        painter.setPen(pen(PictureColour(trackfile::kMapPitColour), picture.PitWidth));
        painter.drawPolyline(Polygon(picture.PitLane, pixels));
    }
    const QColor start = PictureColour(trackfile::kMapStartColour);
    if (picture.StartWidth > 0) {
        QPen startPen = pen(start, picture.StartWidth);
        startPen.setCapStyle(Qt::FlatCap);
        painter.setPen(startPen);
        painter.drawLine(At(picture.StartA), At(picture.StartB));
    }
    if (picture.Arrow.size() >= 3) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(start);
        painter.drawPolygon(Polygon(picture.Arrow));
        painter.setBrush(Qt::NoBrush);
    }
    if (picture.HasScale) {
        const QColor scale = dark ? palette.color(QPalette::Text) : PictureColour(trackfile::kMapScaleColour);
        QPen scalePen = pen(scale, std::max(1.0, picture.TrackWidth / 3));
        scalePen.setCapStyle(Qt::FlatCap);
        painter.setPen(scalePen);
        painter.drawLine(At(picture.ScaleA), At(picture.ScaleB));
        QFont font = painter.font();
        font.setPixelSize(std::max(1, qRound(picture.FontSize)));
        painter.setFont(font);
        painter.setPen(scale);
        painter.drawText(At(picture.ScaleLabelAt), QString::fromStdString(picture.ScaleLabel));
    }
    painter.restore();
}

QPixmap TrackMapPixmap(const trackfile::TTrackLayout& layout, QSize size, qreal devicePixelRatio,
                       const QPalette& palette) {
    if (size.isEmpty()) {
        return {};
    }
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintTrackMap(painter, QRectF(QPointF(0, 0), QSizeF(size)), layout, palette);
    return pixmap;
}

QIcon TrackMapIcon(const trackfile::TTrackLayout& layout, QSize size, qreal devicePixelRatio,
                   const QPalette& palette) {
    QIcon icon(TrackMapPixmap(layout, size, devicePixelRatio, palette));
    // On a selected row the map stands on the highlight: dark there, it takes the highlight's
    // text colour.
    QPalette selected = palette;
    selected.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    selected.setColor(QPalette::Text, palette.color(QPalette::HighlightedText));
    icon.addPixmap(TrackMapPixmap(layout, size, devicePixelRatio, selected), QIcon::Selected);
    return icon;
}

QString TrackMapSummary(const trackfile::TTrackLayout& layout) {
    // The map's own measure of the lap, told apart from the length the season's tables give.
    QString text = QStringLiteral("The map's lap: %1 m").arg(Grouped(qRound64(layout.LengthMeters)));
    if (!layout.PitOutline.empty()) {
        text += QStringLiteral("; pit lane");
    } else if (!layout.PitLaneProblem.empty()) {
        text += QStringLiteral("; pit lane not drawn: ") + QString::fromStdString(layout.PitLaneProblem);
    } else {
        text += QStringLiteral("; no pit lane");
    }
    return text;
}

QString TrackMapToolTip(const trackfile::TTrackLayout& layout, const QString& caption, int width,
                        qreal devicePixelRatio) {
    const int height = width * 3 / 4;
    const QPixmap pixmap = TrackMapPixmap(layout, QSize(width, height), devicePixelRatio);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap.toImage().save(&buffer, "PNG");
    QString html = QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\">")
                       .arg(QString::fromLatin1(png.toBase64()))
                       .arg(width)
                       .arg(height);
    if (!caption.isEmpty()) {
        html += QStringLiteral("<br>") + caption.toHtmlEscaped();
    }
    return html + QStringLiteral("<br>") + TrackMapSummary(layout).toHtmlEscaped();
}

QString SlotTrackFile(const std::string& gameDir, const std::string& trackFile, QString* problem) {
    QString why;
    QString path;
    if (trackFile.empty()) {
        why = QStringLiteral("No track file.");
    } else {
        try {
            path = ShownPath(io::ResolveTrackFilePath(gameDir, trackFile).string());
        } catch (const std::exception& e) {
            why = QString::fromLocal8Bit(e.what());
        }
    }
    if (problem != nullptr) {
        *problem = why;
    }
    return path;
}

QString MapProblemBrief(const QString& problem, const QString& file) {
    static const QString kNoMap = QStringLiteral("No map: ");
    if (file.isEmpty()) {
        return problem;
    }
    QString why = problem;
    const QString name = QFileInfo(file).fileName();
    for (const QString& path : {file, QDir::toNativeSeparators(file)}) {
        for (const QString& lead : {path + QStringLiteral(": no map: "), path + QStringLiteral(": ")}) {
            if (why.startsWith(lead)) {
                return kNoMap + why.mid(lead.size());
            }
        }
        why.replace(path, name);
    }
    return why.startsWith(kNoMap, Qt::CaseInsensitive) ? why : kNoMap + why;
}

// ---------------------------------------------------------------------------------------------

namespace {

// What tells one version of a file from another without reading it (device, inode, size and
// times, as the io layer's memory of files read compares them); nullopt for a missing file.
std::optional<io::TFileIdentity> IdentityOf(const QString& path) {
    io::sys::TFileStatus st;
    if (io::sys::StatusOf(std::filesystem::path(HostPath(path)), st) != 0) {
        return std::nullopt;
    }
    return st.Identity;
}

struct TReadResult {
    QString Path;
    quint64 Generation = 0;
    TTrackMapEntry Entry;
};

TTrackMapEntry ReadEntry(const QString& path) {
    TTrackMapEntry entry;
    try {
        entry.Layout = std::make_shared<const trackfile::TTrackLayout>(
            trackfile::ReadTrackLayoutFile(std::filesystem::path(HostPath(path))));
        entry.Status = TTrackMapEntry::State::Ready;
    } catch (const std::exception& e) {
        entry.Status = TTrackMapEntry::State::NoMap;
        entry.Problem = QString::fromStdString(e.what());
        // The layout reader names the file; the byte layer ("File not found") does not.
        const QString name = QFileInfo(path).fileName();
        if (!entry.Problem.contains(name)) {
            entry.Problem = QDir::toNativeSeparators(path) + QStringLiteral(": no map: ") + entry.Problem;
        }
    }
    return entry;
}

} // namespace

struct TrackMapCache::Impl {
    struct TRecord {
        std::optional<io::TFileIdentity> Identity;
        TTrackMapEntry Entry;
        quint64 Generation = 0;
        quint64 LastUse = 0;
    };
    QHash<QString, TRecord> records;
    quint64 uses = 0;
    std::vector<QString> waiting; // the last one goes first
    int running = 0;
    int readsDone = 0;

    // Filled by the reading threads, emptied on the window's thread.
    std::mutex inboxMutex;
    std::vector<TReadResult> inbox;

    QThreadPool pool;
};

TrackMapCache::TrackMapCache(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->pool.setMaxThreadCount(kReadsAtOnce);
}

TrackMapCache::~TrackMapCache() {
    // No read outlives the cache it reports to.
    impl_->waiting.clear();
    impl_->pool.waitForDone();
}

TrackMapCache& TrackMapCache::Shared() {
    // Owned by the application object, so it goes (and its reads finish) before Qt does.
    static QPointer<TrackMapCache> shared;
    if (shared.isNull()) {
        shared = new TrackMapCache(QCoreApplication::instance());
    }
    return *shared;
}

TTrackMapEntry TrackMapCache::Lookup(const QString& path) {
    const std::optional<io::TFileIdentity> identity = IdentityOf(path);
    auto found = impl_->records.find(path);
    if (found != impl_->records.end() && found->Identity == identity) {
        found->LastUse = ++impl_->uses;
        return found->Entry;
    }
    if (found == impl_->records.end() && impl_->records.size() >= kFilesKept) {
        Forget();
    }
    Impl::TRecord& record = impl_->records[path];
    record.LastUse = ++impl_->uses;
    record.Identity = identity;
    record.Entry = TTrackMapEntry{};
    ++record.Generation;
    std::erase(impl_->waiting, path);
    impl_->waiting.push_back(path);
    StartReads();
    return record.Entry;
}

void TrackMapCache::Forget() {
    // The files looked at longest ago go, a quarter of the cache at a time; a file still being
    // read stays (its answer is on its way). A view keeps the layout it shows.
    std::vector<std::pair<quint64, QString>> read;
    for (auto it = impl_->records.cbegin(); it != impl_->records.cend(); ++it) {
        if (it->Entry.Status != TTrackMapEntry::State::Reading) {
            read.emplace_back(it->LastUse, it.key());
        }
    }
    const std::size_t forget = std::min(read.size(), static_cast<std::size_t>(kFilesKept / 4));
    std::partial_sort(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(forget), read.end());
    for (std::size_t i = 0; i < forget; ++i) {
        impl_->records.remove(read[i].second);
    }
}

void TrackMapCache::StartReads() {
    while (impl_->running < kReadsAtOnce && !impl_->waiting.empty()) {
        const QString path = impl_->waiting.back();
        impl_->waiting.pop_back();
        const quint64 generation = impl_->records[path].Generation;
        ++impl_->running;
        impl_->pool.start([this, path, generation] {
            TReadResult result{path, generation, ReadEntry(path)};
            {
                const std::lock_guard lock(impl_->inboxMutex);
                impl_->inbox.push_back(std::move(result));
            }
            // The cache waits for its reads before it goes, so `this` is alive here; the
            // call runs on the cache's (the window's) thread.
            QMetaObject::invokeMethod(this, [this] { TakeResults(); }, Qt::QueuedConnection);
        });
    }
}

void TrackMapCache::TakeResults() {
    std::vector<TReadResult> results;
    {
        const std::lock_guard lock(impl_->inboxMutex);
        results.swap(impl_->inbox);
    }
    if (results.empty()) {
        return;
    }
    std::vector<QString> answered;
    for (TReadResult& result : results) {
        --impl_->running;
        ++impl_->readsDone;
        auto found = impl_->records.find(result.Path);
        // A file that changed while it was read has a newer read coming.
        if (found != impl_->records.end() && found->Generation == result.Generation) {
            found->Entry = std::move(result.Entry);
            answered.push_back(result.Path);
        }
    }
    StartReads();
    for (const QString& path : answered) {
        emit Read(path);
    }
}

void TrackMapCache::WaitForReads() {
    while (impl_->running > 0 || !impl_->waiting.empty()) {
        impl_->pool.waitForDone();
        TakeResults();
    }
}

int TrackMapCache::ReadsDone() const { return impl_->readsDone; }

// ---------------------------------------------------------------------------------------------

TrackMapView::TrackMapView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&TrackMapCache::Shared(), &TrackMapCache::Read, this, [this](const QString& path) {
        if (!file_.isEmpty() && path == file_) {
            Update();
        }
    });
}

void TrackMapView::SetFile(const QString& path) {
    file_ = path;
    Update();
}

void TrackMapView::Clear() { SetFile(QString()); }

void TrackMapView::ShowProblem(const QString& why) {
    file_.clear();
    entry_ = TTrackMapEntry{TTrackMapEntry::State::NoMap, nullptr, why};
    setToolTip(why);
    update();
}

void TrackMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!file_.isEmpty()) {
        Update();
    }
}

void TrackMapView::Update() {
    if (file_.isEmpty()) {
        entry_ = TTrackMapEntry{TTrackMapEntry::State::NoMap, nullptr, QString()};
    } else {
        entry_ = TrackMapCache::Shared().Lookup(file_);
    }
    switch (entry_.Status) {
    case TTrackMapEntry::State::Ready:
        setToolTip(QFileInfo(file_).fileName() + QStringLiteral(": ") + TrackMapSummary(*entry_.Layout));
        break;
    case TTrackMapEntry::State::Reading:
        setToolTip(QString());
        break;
    case TTrackMapEntry::State::NoMap:
        setToolTip(entry_.Problem);
        break;
    }
    update();
}

QSize TrackMapView::sizeHint() const { return {200, 150}; }

QSize TrackMapView::minimumSizeHint() const {
    return {80, std::max(60, fontMetrics().height() + 8)};
}

void TrackMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    const QRect inside = all.adjusted(4, 4, -4, -4);
    if (inside.isEmpty()) {
        return;
    }
    if (entry_.Status == TTrackMapEntry::State::Ready) {
        PaintTrackMap(painter, inside, *entry_.Layout, palette());
        return;
    }
    // The view's file is known (its tooltip names it): the text says why, not where.
    const QString text = entry_.Status == TTrackMapEntry::State::Reading ? QStringLiteral("Reading the track's map...")
                                                                          : MapProblemBrief(entry_.Problem, file_);
    if (text.isEmpty()) {
        return;
    }
    painter.setPen(palette().color(QPalette::Text));
    // Wrapped over the lines there is room for; only what still does not fit is cut, at the end
    // of the last line (the whole text is in the tooltip).
    const QFontMetrics metrics = fontMetrics();
    const int lines = std::max(1, inside.height() / metrics.lineSpacing());
    const QRect wrapped = metrics.boundingRect(inside, Qt::AlignCenter | Qt::TextWordWrap, text);
    if (wrapped.height() <= inside.height() && wrapped.width() <= inside.width()) {
        painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    QTextLayout layout(text, font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (int line = 0; line < lines; ++line) {
        QTextLine next = layout.createLine();
        if (!next.isValid()) {
            break;
        }
        next.setLineWidth(inside.width());
        QString part = text.mid(next.textStart(), next.textLength());
        if (line == lines - 1) {
            part = metrics.elidedText(text.mid(next.textStart()).simplified(), Qt::ElideRight, inside.width());
        }
        shown << part.trimmed();
    }
    layout.endLayout();
    painter.drawText(inside, Qt::AlignCenter, shown.join(QLatin1Char('\n')));
}

} // namespace circuiteer::ui
