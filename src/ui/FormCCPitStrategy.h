#pragma once

#include "app/AppState.h"
#include "app/PitStrategyOperations.h"
#include "model/Messages.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace circuiteer::ui {

class TUpDown;

// The computer cars' pit strategy of the sixteen slots' track files: each opening rereads all
// sixteen, a slot's values are shown from the cache, Import rereads the chosen slot, Export
// stores the boxes and writes them (only while the three percentages add up to exactly 100).
// Each handler runs inside the guard: an error stops it in the error box.
class TFormCCPitStrategy : public QDialog {
    Q_OBJECT
public:
    TFormCCPitStrategy(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    const app::TPitStrategyCaches& Caches() const { return caches_; }

    void ComboBox2Change();
    void ButtonImportClick();
    void ButtonExportClick();
    void Edit1StopChange();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int ChosenSlot() const;
    void ShowPitStrategy(int slot);
    // Stores the sixteen boxes into the slot's cache entry; false (nothing stored) when a box
    // holds no number.
    bool StorePitStrategy(int slot);

    app::AppState& state_;
    model::Messages& messages_;
    app::TPitStrategyCaches caches_;
    QComboBox* comboBox2_ = nullptr;
    QPushButton* buttonExport_ = nullptr;
    std::array<QLineEdit*, trackfile::kPitFieldCount> edits_{};
    std::array<TUpDown*, trackfile::kPitFieldCount> upDowns_{};
};

} // namespace circuiteer::ui
