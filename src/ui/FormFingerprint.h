#pragma once

#include "app/AppState.h"
#include "model/Messages.h"
#include "season/Fingerprint.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace circuiteer::ui {

// "Season Fingerprint": the code of the season installed in the game, shown big for reading
// out, a Copy button that puts the full line on the clipboard, each slot's and each table's
// code, and a box where the other player's full line is pasted and compared. It only reads
// the game. Shown without blocking, so the main window stays usable beside it.
class TFormFingerprint : public QDialog {
    Q_OBJECT
public:
    TFormFingerprint(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Reads the installed season afresh and shows the window. Without a game folder, or when
    // the game cannot be read, an error box says what is missing and the window stays hidden.
    void Open();

    const season::TFingerprint& Shown() const { return fingerprint_; }

public slots:
    void ButtonCopyClick();
    void ButtonCompareClick();

private:
    void ShowSeason();

    app::AppState& state_;
    model::Messages& messages_;
    season::TSeason season_;
    season::TFingerprint fingerprint_;
    QLabel* code_;
    QTableWidget* slots_;
    QTableWidget* tables_;
    QLineEdit* other_;
    QLabel* result_;
    QLabel* gp2lap_;
    bool placed_ = false; // shown once: where it is now is the player's
};

} // namespace circuiteer::ui
