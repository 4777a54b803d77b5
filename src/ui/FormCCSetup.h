#pragma once

#include "app/AppState.h"
#include "app/CcSetupOperations.h"
#include "model/Messages.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace circuiteer::ui {

class TUpDown;

// "Computer Controlled Car - Setup": the computer cars' setup of each slot's track file,
// read from the files at each opening and written back by Export. OK writes the shown slot's
// setup when it was changed, then closes (it stays open when the write is refused); Cancel,
// Escape and the close box drop the changes, asking first whether to write them, and so does
// choosing another slot. Each write is reported in one message naming the track file.
class TFormCCSetup : public QDialog {
    Q_OBJECT
public:
    TFormCCSetup(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    const app::TCcSetupCache& Cache() const { return cache_; }

    void reject() override;
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ComboBox2Change(int index);
    void ButtonImportClick();
    void ButtonExportClick();
    void ShowCcSetup(int slot);
    trackfile::TCcSetup ShownSetup(int slot) const;
    int ChosenSlot() const;
    // Whether the boxes show another setup than slot `slot`'s track file holds.
    bool Changed(int slot) const;
    // Writes the boxes into slot `slot`'s track file with one message naming it.
    bool WriteSlot(int slot);
    std::string TrackFileOf(int slot) const;

    app::AppState& state_;
    model::Messages& messages_;
    app::TCcSetupCache cache_;

    QComboBox* comboBox2_ = nullptr; // the slot
    QLabel* sizeNote_ = nullptr;     // says when the slot's track file is too large for the game
    QComboBox* comboBox1_ = nullptr; // the compound
    // Front wing, rear wing, gears 1-6, acceleration, track grip, air resistance, brake balance.
    std::array<QLineEdit*, 12> edits_{};
    std::array<TUpDown*, 12> upDowns_{};
    QPushButton* ok_ = nullptr;
    int shownSlot_ = 1; // the slot whose setup the boxes show
};

} // namespace circuiteer::ui
