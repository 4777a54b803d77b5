#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace circuiteer::ui {

// The JAM check's window "JAM - Check": the lines of the check of one slot's track file in a
// read-only text box that scrolls, and a Close button. A tool window that stays on top; it is
// shown without blocking (each check replaces the lines of the one before), so the main
// window stays usable and tests never wait on it.
class TFormJamCheck : public QDialog {
    Q_OBJECT
public:
    TFormJamCheck(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Runs the JAM check of slot n's track file and shows its lines. The track file is taken
    // as it is when its name is complete (a colon, or absolute), otherwise under GameDir.
    // When the check cannot run (no GameDir, no track file, no list in it) an error box says
    // why and the window is not shown.
    void CheckSlot(int n);

    // The lines shown, top first.
    void ShowLines(const std::vector<std::string>& lines);

public slots:
    void Button1Click();

private:
    app::AppState& state_;
    model::Messages& messages_;
    QPlainTextEdit* memo1_;
    QPushButton* button1_;
    bool placed_ = false; // shown once: where it is now is the player's
};

} // namespace circuiteer::ui
