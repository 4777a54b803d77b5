#include "ui/FormJamCheck.h"

namespace circuiteer::ui {

TFormJamCheck::TFormJamCheck(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormJamCheck"));
}

void TFormJamCheck::CheckSlot(int) {}

} // namespace circuiteer::ui
