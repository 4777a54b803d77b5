#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>

namespace circuiteer::ui {

class TFormCCSetup : public QDialog {
    Q_OBJECT
public:
    TFormCCSetup(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

private:
    app::AppState& state_;
    model::Messages& messages_;
};

} // namespace circuiteer::ui
