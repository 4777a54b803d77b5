#pragma once

#include <QDialog>
#include <QWidget>

namespace circuiteer::ui {

// The picture that fills the splash window (Image1); a click on it closes the window.
class SplashImage : public QWidget {
    Q_OBJECT
public:
    explicit SplashImage(QWidget* parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The splash window, which is also what About shows: a borderless 297 x 198 picture with a
// one-pixel border.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace circuiteer::ui
