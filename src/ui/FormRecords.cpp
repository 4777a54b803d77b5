#include "ui/FormRecords.h"

namespace circuiteer::ui {

TFormRecords::TFormRecords(app::AppState& state, model::Messages& messages, model::FileChooser& chooser,
                           QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages), chooser_(chooser) {
    setObjectName(QStringLiteral("TFormRecords"));
    setWindowTitle(QStringLiteral("Track Records Editor"));
}

} // namespace circuiteer::ui
