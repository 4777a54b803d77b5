#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace circuiteer::ui {

class TUpDown;

// The season (opposition level) year dialog: the four-digit year GP2.EXE holds, shown in a
// read-only box that only the spinner beside it changes (its arrows, or Up and Down while the
// box has the focus), from 1900 to 2100. Each opening shows the year GP2.EXE holds now; only
// Export writes it into the game, OK and Cancel just close.
class TFormYear : public QDialog {
    Q_OBJECT
public:
    TFormYear(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

public slots:
    void ButtonImportClick();
    void ButtonExportClick();
    void Edit1Change(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    app::AppState& state_;
    model::Messages& messages_;
    QLineEdit* edit1_;
    TUpDown* upDown1_;
    QPushButton* ok_;
};

} // namespace circuiteer::ui
