#pragma once

#include <QDialog>

namespace circuiteer::ui {

// Help -> "Circuiteer Handbook": the handbook shipped with the program, in a window of its own
// that stays open beside the main window.
class TFormHandbook : public QDialog {
    Q_OBJECT
public:
    explicit TFormHandbook(QWidget* parent = nullptr);

    // Shows the window (building its text the first time) and brings it to the front.
    void Open();
};

} // namespace circuiteer::ui
