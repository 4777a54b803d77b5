#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace circuiteer::ui {

// An up-down control attached to an edit: each step takes the edit's number (or the last
// position when the text is no number), moves it by one within the range without wrapping,
// and writes it back into the edit. Up and Down pressed in the edit step it too, so the
// keyboard reaches what the arrows do. An edit without feedback of its own gets the range's
// (TEditFeedback).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int Position() const { return position_; }
    void SetPosition(int position);
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* buddy_;
    int minimum_;
    int maximum_;
    int position_;
};

// How a number box with its spinner is made.
struct TSpinnerOptions {
    int Minimum = 0; // the spinner's range
    int Maximum = 100;
    int Position = 0;      // where the spinner starts
    QString Text = "0";    // what the box starts with
    bool ReadOnly = false; // only the spinner changes the number
    // A box that can be typed into takes the numbers from Minimum up to this, what its field
    // stores; without it, the spinner's range.
    std::optional<int> FieldMaximum;
    // What the box's tooltip and refusals call it ("Laps: 0 to 255"); empty: its accessible
    // name or its label's text. The unit follows the range ("m", "%").
    QString Label;
    QString Unit;
    // The widest texts the box must show whole.
    QStringList Widest = {QStringLiteral("000")};
};

// A number box, its spinner and the row that holds both side by side.
struct TSpinner {
    QLineEdit* Edit = nullptr;
    TUpDown* UpDown = nullptr;
    QHBoxLayout* Row = nullptr;
};

// Makes the number box `editName` (right-aligned, wide enough for the widest text in the
// present font, so nothing is cut off at any scale) with its spinner `upDownName`, both
// children of `parent`, in a new row the caller places. The box tells what it takes
// (TEditFeedback): its tooltip gives the range, and a refused keystroke says why.
TSpinner MakeSpinner(QWidget* parent, const char* editName, const char* upDownName, const TSpinnerOptions& options);

} // namespace circuiteer::ui
