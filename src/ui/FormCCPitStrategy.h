#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>

namespace circuiteer::ui {

class TFormCCPitStrategy : public QDialog {
    Q_OBJECT
public:
    TFormCCPitStrategy(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

private:
    app::AppState& state_;
    model::Messages& messages_;
};

} // namespace circuiteer::ui
