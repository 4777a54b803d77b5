#include "ui/FormTrackSelection.h"

namespace circuiteer::ui {

TFormTrackSelection::TFormTrackSelection(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormTrackSelection"));
}

std::string TFormTrackSelection::Choose() { return {}; }

} // namespace circuiteer::ui
