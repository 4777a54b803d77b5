#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace circuiteer::ui {

class TUpDown;

// The season (opposition level) year dialog: the four-digit year GP2.EXE holds, shown in a
// read-only box that only the spinner beside it changes (its arrows, or Up and Down while the
// box has the focus), from 1900 to 2100. Each opening shows the year GP2.EXE holds now. Export
// writes the year shown; OK writes it too when it differs from the year GP2.EXE holds, then
// closes (it stays open when the write is refused); Cancel, Escape and the close box drop it,
// asking first whether to write a changed year. Opened with exec(), the dialog does not open at
// all without a game folder or when GP2.EXE's year cannot be read.
class TFormYear : public QDialog {
    Q_OBJECT
public:
    TFormYear(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

public slots:
    void ButtonImportClick();
    void ButtonExportClick();
    void Edit1Change(const QString& text);
    // OK: the year written when it changed, then closed.
    void ButtonOKClick();

public:
    // Opens modally only when GP2.EXE's year can be read (else says why and returns Rejected).
    int exec() override;
    // Cancel, Escape, the close box: a changed year is written or dropped as the player says.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Whether the box shows another year than GP2.EXE held when last read or written.
    bool Changed() const;
    // Writes the year shown, with one message naming GP2.EXE; true when it was written.
    bool WriteYear();
    std::string Gp2ExeFile() const;

    app::AppState& state_;
    model::Messages& messages_;
    QLineEdit* edit1_;
    TUpDown* upDown1_;
    QPushButton* ok_;
    QString written_;            // the year GP2.EXE holds, as last read or written
    std::optional<std::string> readBeforeShow_; // exec()'s read, shown at the opening
};

} // namespace circuiteer::ui
