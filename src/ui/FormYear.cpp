#include "ui/FormYear.h"

namespace circuiteer::ui {

TFormYear::TFormYear(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormYear"));
    setWindowTitle(QStringLiteral("Set opposition level year"));
}

} // namespace circuiteer::ui
