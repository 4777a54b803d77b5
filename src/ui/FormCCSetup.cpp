#include "ui/FormCCSetup.h"

namespace circuiteer::ui {

TFormCCSetup::TFormCCSetup(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormCCSetup"));
}

} // namespace circuiteer::ui
