#pragma once

#include "app/AppState.h"
#include "model/FileChooser.h"
#include "model/Messages.h"

#include <QDialog>

namespace circuiteer::ui {

// The "Track Records Editor" dialog.
class TFormRecords : public QDialog {
    Q_OBJECT
public:
    TFormRecords(app::AppState& state, model::Messages& messages, model::FileChooser& chooser,
                 QWidget* parent = nullptr);

private:
    app::AppState& state_;
    model::Messages& messages_;
    model::FileChooser& chooser_;
};

} // namespace circuiteer::ui
