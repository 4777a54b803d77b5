#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>
#include <string>

namespace circuiteer::ui {

class TFormTrackSelection : public QDialog {
    Q_OBJECT
public:
    TFormTrackSelection(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Shows the dialog modally; the full path of the file chosen, when the player closed it
    // with OK and a file was clicked, else empty.
    std::string Choose();

private:
    app::AppState& state_;
    model::Messages& messages_;
};

} // namespace circuiteer::ui
