#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;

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

// The splash window shown at start: a borderless 297 x 198 picture with a one-pixel border.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Help -> "About Circuiteer": the splash picture above what the program is, its version, its
// licence, the Qt it runs on and the project's address (a link the keyboard reaches as well),
// and a Close button.
class TFormAboutCircuiteer : public QDialog {
    Q_OBJECT
public:
    explicit TFormAboutCircuiteer(QWidget* parent = nullptr);

    // Shows the dialog, modal to its parent window, without waiting for it to close.
    void Open();

    // The dialog's text as the player reads it, as plain text.
    QString Text() const;

private:
    QLabel* text_ = nullptr;
};

} // namespace circuiteer::ui
