#include "ui/FormCCPitStrategy.h"

namespace circuiteer::ui {

TFormCCPitStrategy::TFormCCPitStrategy(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormCCPitStrategy"));
}

} // namespace circuiteer::ui
