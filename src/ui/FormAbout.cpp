#include "ui/FormAbout.h"
#include "model/Version.h"

#include "ui/Pictures.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace circuiteer::ui {

SplashImage::SplashImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
}

void SplashImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintSplash(p, QRectF(rect()));
}

void SplashImage::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit clicked();
}

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFormAbout"));
    setWindowTitle(QStringLiteral("Circuiteer %1").arg(QLatin1String(model::kProgramVersion)));
    setFixedSize(297 + 2, 198 + 2);
    auto* image = new SplashImage(this);
    image->setGeometry(1, 1, 297, 198);
    connect(image, &SplashImage::clicked, this, &QDialog::close); // Image1Click
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TFormAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(QColor(0x11, 0x11, 0x11), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

} // namespace circuiteer::ui
