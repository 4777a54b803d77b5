#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>
#include <string>

namespace circuiteer::ui {

class TFormJamCheck : public QDialog {
    Q_OBJECT
public:
    TFormJamCheck(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Runs the JAM check of slot n's track file and shows its lines.
    void CheckSlot(int n);

private:
    app::AppState& state_;
    model::Messages& messages_;
};

} // namespace circuiteer::ui
