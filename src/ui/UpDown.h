#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace circuiteer::ui {

// An up-down control attached to an edit: each step takes the edit's number (or the last
// position when the text is no number), moves it by one within the range without wrapping,
// and writes it back into the edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int Position() const { return position_; }
    void SetPosition(int position);
    void Step(int delta);

private:
    QLineEdit* buddy_;
    int minimum_;
    int maximum_;
    int position_;
};

} // namespace circuiteer::ui
