/*
 * Draws the program's icons and splash picture with QPainter instead of loading image files.
 * ToolIcon(), AppIcon() and AidIcon() each wrap a drawing in a DrawingEngine, which maps the 16 x
 * 16 grid of the drawing onto the rectangle asked for. The drawings share the helpers Arrow() and
 * Flag(), and they paint from back to front, so the order of the calls decides what covers what.
 * PaintSplash() does not use the grid: it takes its proportions from the width and height of its
 * area.
 */
#include "ui/Pictures.h"
#include "model/Version.h"

#include <QFont>
#include <functional>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace circuiteer::ui {

namespace {

// Flag() uses the ink and paper colours too, so changing either also changes the application icon.
const QColor kInk(0x2B, 0x33, 0x3D);
const QColor kPaper(0xF7, 0xF7, 0xF2);
const QColor kGreen(0x2E, 0x9E, 0x4F);
const QColor kRed(0xD2, 0x3C, 0x2E);
const QColor kBlue(0x2F, 0x6D, 0xB5);

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(to + u * 1.5);
    head.lineTo(to - u * 3.5 + n * 3.5);
    head.lineTo(to - u * 3.5 - n * 3.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

// A small chequered flag: the game's side of an import or export.
void Flag(QPainter& p, QRectF r) {
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(kPaper);
    p.drawRect(r);
    const double w = r.width() / 3.0;
    const double h = r.height() / 2.0;
    // No pen from here on, or each dark cell would get an outline and grow beyond its share of the
    // grid.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Dark cells are those with an even sum: both ends of the top row and the middle of
            // the bottom row. The others show the paper colour already laid down.
            if ((row + col) % 2 == 0) {
                p.drawRect(QRectF(r.left() + col * w, r.top() + row * h, w, h));
            }
        }
    }
}

void Draw(QPainter& p, ToolPicture picture) {
    // All pictures are drawn on a 16 x 16 grid.
    p.setRenderHint(QPainter::Antialiasing);
    // There is no default, so a new ToolPicture needs its own case here or its icon stays empty.
    switch (picture) {
    case ToolPicture::New: {
        QPainterPath page;
        // Coordinates ending in .5 keep one-unit lines sharp: a line centred on 3.5 covers exactly
        // 3 to 4, one whole pixel at 16 x 16.
        page.moveTo(3.5, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(12.5, 4.5);
        page.lineTo(12.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xB6, 0x32));
        p.drawEllipse(QPointF(12.0, 12.0), 3.2, 3.2);
        break;
    }
    case ToolPicture::Open: {
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(QColor(0xE8, 0xC0, 0x6A));
        p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.0, 3.5}, {7.5, 5.0}, {14.5, 5.0}, {14.5, 13.5}, {1.5, 13.5}}));
        p.setBrush(QColor(0xF6, 0xD9, 0x8E));
        // The front of the folder is drawn second so that it covers the lower part of the back.
        p.drawPolygon(QPolygonF({{3.0, 7.5}, {15.5, 7.5}, {14.0, 13.5}, {1.5, 13.5}}));
        break;
    }
    case ToolPicture::Save: {
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13.0, 13.0), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.0, 1.5, 8.0, 5.0));
        p.setBrush(QColor(0xDD, 0xE3, 0xEA));
        p.drawRect(QRectF(4.0, 9.5, 8.0, 5.0));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(9.0, 2.5, 2.0, 3.0));
        break;
    }
    case ToolPicture::Import:
        // The arrow leads away from the flag for an import; for an export it is red and leads
        // towards the flag.
        Flag(p, QRectF(1.5, 1.5, 7.0, 5.0));
        Arrow(p, QPointF(5.0, 7.5), QPointF(11.0, 13.0), kGreen);
        break;
    case ToolPicture::Export:
        Flag(p, QRectF(7.5, 1.5, 7.0, 5.0));
        Arrow(p, QPointF(4.0, 13.0), QPointF(10.0, 7.5), kRed);
        break;
    case ToolPicture::Exit: {
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(QColor(0x9B, 0x6B, 0x43));
        p.drawRect(QRectF(2.5, 1.5, 7.0, 13.0));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(7.8, 8.0), 0.8, 0.8);
        Arrow(p, QPointF(8.0, 8.0), QPointF(14.5, 8.0), kRed);
        break;
    }
    case ToolPicture::ImageExport: {
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(QColor(0xBF, 0xE3, 0xF5));
        p.drawRect(QRectF(1.5, 3.5, 10.0, 9.0));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({{2.0, 12.0}, {5.5, 7.0}, {8.0, 10.0}, {9.5, 8.5}, {11.0, 12.0}}));
        Arrow(p, QPointF(9.0, 10.0), QPointF(15.0, 4.0), kRed);
        break;
    }
    }
}


// Draws the symbol twice along the same path: first a wider dark edge, then the bright stroke on
// top. The edge pen is 1.2 wider, which leaves a rim of 0.6 on each side whether the aid is on
// (3.6 under 2.4) or off (2.8 under 1.6).
void DrawAid(QPainter& p, int aid, bool on) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, 16, 16), Qt::black);
    const QColor fill = on ? QColor(0x3C, 0xFF, 0x4A) : QColor(0x5A, 0x5E, 0x24);
    const QColor edge = on ? QColor(0x0E, 0x80, 0x1A) : QColor(0x3E, 0x41, 0x18);
    const double width = on ? 2.4 : 1.6;
    const QPen outline(edge, width + 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen stroke(fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath path;
    bool filled = false;
    switch (aid) {
    case 1: // a ring
        path.addEllipse(QPointF(8, 8), 4.6, 4.6);
        break;
    case 2: // a gear-lever gate: vertical bars joined by a cross bar
        for (const double x : {3.5, 8.0, 12.5}) {
            path.moveTo(x, 3.0);
            path.lineTo(x, 13.0);
        }
        path.moveTo(3.5, 8.0);
        path.lineTo(12.5, 8.0);
        break;
    case 3: // an upward arrow
        path.moveTo(8.0, 13.5);
        path.lineTo(8.0, 3.0);
        path.moveTo(4.0, 7.0);
        path.lineTo(8.0, 3.0);
        path.lineTo(12.0, 7.0);
        break;
    case 4: // a diamond
        path.moveTo(8.0, 2.5);
        path.lineTo(13.5, 8.0);
        path.lineTo(8.0, 13.5);
        path.lineTo(2.5, 8.0);
        path.closeSubpath();
        // Gives the shape a solid body in the second pass; without it only the outline would show,
        // as with the ring.
        filled = true;
        break;
    case 5: // two short dashes in a row
        path.moveTo(2.5, 8.0);
        path.lineTo(6.5, 8.0);
        path.moveTo(9.5, 8.0);
        path.lineTo(13.5, 8.0);
        break;
    case 6: // a curve rising to the right
        path.moveTo(2.5, 13.0);
        path.cubicTo(8.0, 13.0, 10.0, 9.0, 13.5, 3.0);
        break;
    // Also catches any number outside 1 to 6.
    default: // a horizontal bar with a block at each end
        path.moveTo(4.0, 8.0);
        path.lineTo(12.0, 8.0);
        path.addRect(QRectF(1.8, 5.0, 3.0, 6.0));
        path.addRect(QRectF(11.2, 5.0, 3.0, 6.0));
        filled = true;
        break;
    }
    // The brush must be off here: QPainter would close and fill open paths such as the curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.drawPath(path);
    p.setPen(stroke);
    p.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPath(path);
}

// Renders a drawing on the 16 x 16 grid afresh at whatever size and pixel ratio is asked for.
class DrawingEngine : public QIconEngine {
public:
    using Drawing = std::function<void(QPainter&)>;
    DrawingEngine(Drawing draw, QColor background) : draw_(std::move(draw)), background_(background) {}
    // The painter may belong to a caller, so the scaling, opacity, pens and brushes are undone by
    // save() and restore(). The on/off state is ignored; AidIcon() builds a separate icon for each
    // instead.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->translate(rect.topLeft());
        // For a 24 x 24 rectangle the factor is 1.5, so grid point (8, 8) lands 12 pixels in from
        // each edge. A rectangle that is not square stretches the drawing.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.35);
        }
        draw_(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new QPixmap has undefined contents, so it is filled before painting. The fill is not
        // dimmed in disabled mode, since the opacity is set later, in paint().
        pm.fill(background_);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // QIcon asks for a copy when it detaches; the drawing is copied together with the values it
    // captured.
    QIconEngine* clone() const override { return new DrawingEngine(draw_, background_); }

private:
    Drawing draw_;
    QColor background_;
};

} // namespace

// The QIcon takes ownership of the engine. The picture is captured by value because the drawing
// runs long after this call has returned.
QIcon ToolIcon(ToolPicture picture) {
    return QIcon(new DrawingEngine([picture](QPainter& p) { Draw(p, picture); }, Qt::transparent));
}

QIcon AppIcon() {
    return QIcon(new DrawingEngine(
        [](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2A, 0x3F, 0x66));
            p.drawRoundedRect(QRectF(0.5, 0.5, 15.0, 15.0), 3.0, 3.0);
            QPainterPath track;
            track.moveTo(1.0, 14.0);
            track.cubicTo(6.0, 9.0, 9.0, 15.0, 15.0, 9.0);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0xD2, 0x3C, 0x2E), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(track);
            // Drawn last, so the flag lies over the track where they meet.
            Flag(p, QRectF(3.5, 2.5, 9.0, 6.0));
        },
        Qt::transparent));
}

// The black background keeps a disabled pixmap solid: the black square in DrawAid() is then
// painted at 35 percent and would be see-through on a transparent one.
QIcon AidIcon(int aid, bool on) {
    return QIcon(new DrawingEngine([aid, on](QPainter& p) { DrawAid(p, aid, on); }, Qt::black));
}

void PaintSplash(QPainter& p, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on the area runs from (0, 0) to (w, h), wherever the caller placed it.
    p.translate(area.topLeft());
    const double w = area.width();
    const double h = area.height();

    // Dusk sky over asphalt.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(0x12, 0x1A, 0x2E));
    sky.setColorAt(0.55, QColor(0x2A, 0x3F, 0x66));
    sky.setColorAt(1.0, QColor(0x1B, 0x1E, 0x24));
    p.fillRect(QRectF(0, 0, w, h), sky);

    // A sweeping circuit with red and white kerbs.
    QPainterPath track;
    // The curve starts and ends 10 units outside the area, so the flat ends of the wide road stay
    // out of the picture.
    track.moveTo(-10, h * 0.92);
    track.cubicTo(w * 0.30, h * 0.55, w * 0.55, h * 1.05, w * 0.80, h * 0.62);
    track.cubicTo(w * 0.90, h * 0.45, w * 1.0, h * 0.50, w + 10, h * 0.44);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x3A, 0x3D, 0x44), h * 0.17, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(track);
    // Dash lengths count in pen widths. With h at 300 the pen is 7.5 wide, so red dashes and gaps
    // are 15 long each, and the white line drawn first shows through the gaps.
    QPen kerb(QColor(0xD2, 0x3C, 0x2E), h * 0.025, Qt::CustomDashLine, Qt::FlatCap);
    kerb.setDashPattern({2.0, 2.0});
    p.setPen(QPen(Qt::white, h * 0.025, Qt::SolidLine, Qt::FlatCap));
    // The shift is half the road's width, which puts the kerb on its upper edge: 25.5 of 51 when h
    // is 300.
    p.drawPath(track.translated(0, -h * 0.085));
    p.setPen(kerb);
    p.drawPath(track.translated(0, -h * 0.085));
    p.setPen(QPen(QColor(0xF2, 0xD3, 0x4F), h * 0.008, Qt::DashLine, Qt::FlatCap));
    p.drawPath(track);

    // Chequered flag band.
    const double cell = h * 0.045;
    for (int row = 0; row < 2; ++row) {
        // Runs until the right edge is covered, so the last cell may stick out. With w at 500 and
        // cells of 13.5, the last column is 37, from 499.5 to 513.
        for (int col = 0; col * cell < w; ++col) {
            p.fillRect(QRectF(col * cell, h * 0.06 + row * cell, cell, cell),
                       (row + col) % 2 == 0 ? QColor(0xF5, 0xF5, 0xF5) : QColor(0x11, 0x11, 0x11));
        }
    }

    // The name.
    QFont title(QStringLiteral("DejaVu Sans"));
    // A pixel size instead of a point size ties the text to the height of the area, not to the
    // screen's resolution: 57 when h is 300.
    title.setPixelSize(static_cast<int>(h * 0.19));
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    const QRectF titleBox(0, h * 0.17, w, h * 0.26);
    // The half-transparent shadow goes first, two units down and right, so that the white text
    // lies on top.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(titleBox.translated(2, 2), Qt::AlignCenter, QStringLiteral("Circuiteer"));
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(titleBox, Qt::AlignCenter, QStringLiteral("Circuiteer"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(static_cast<int>(h * 0.065));
    p.setFont(sub);
    p.setPen(QColor(0xDD, 0xE6, 0xF2));
    p.drawText(QRectF(0, h * 0.42, w, h * 0.09), Qt::AlignCenter,
               QStringLiteral("Track sets for Grand Prix 2"));
    p.setPen(QColor(0xF2, 0xD3, 0x4F));
    p.drawText(QRectF(w * 0.05, h * 0.86, w * 0.9, h * 0.1), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("version %1").arg(QLatin1String(model::kProgramVersion)));
    // Gives the caller back its own origin, font, pen and render hints.
    p.restore();
}

} // namespace circuiteer::ui
