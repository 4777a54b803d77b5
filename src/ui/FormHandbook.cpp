#include "ui/FormHandbook.h"

namespace circuiteer::ui {

TFormHandbook::TFormHandbook(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormHandbook"));
    setWindowTitle(QStringLiteral("Circuiteer Handbook"));
}

void TFormHandbook::Open() {
    show();
    raise();
    activateWindow();
}

} // namespace circuiteer::ui
