#pragma once

#include "app/AppState.h"
#include "app/PitStrategyOperations.h"
#include "model/Messages.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace circuiteer::ui {

class TUpDown;

// The computer cars' pit strategy of the sixteen slots' track files: each opening rereads all
// sixteen, a slot's values are shown from the cache, Import rereads the chosen slot, Export
// stores the boxes and writes them (only while the three percentages add up to exactly 100
// and no stop of a group that cars make starts after the race's last lap). A line under the
// groups shows the percentages' sum and, while Export is off, why. OK writes the shown slot's
// plan when it was changed, then closes (it stays open when the write is refused); Cancel,
// Escape and the close box drop the changes, asking first whether to write them, and so does
// choosing another slot. Each write is reported in one message naming the track file.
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
    void ButtonOKClick();

    void reject() override;

    // Why the boxes cannot be exported, or empty: a box that holds no number, percentages that
    // do not add up to 100, a stop that starts after the race's last lap.
    QString ExportProblem() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int ChosenSlot() const;
    void ShowPitStrategy(int slot);
    // Stores the sixteen boxes into the slot's cache entry; false (nothing stored) when a box
    // holds no number.
    bool StorePitStrategy(int slot);
    // Whether the boxes show another plan than slot `slot`'s cache entry (what its file holds).
    bool Changed(int slot) const;
    // Stores and writes the boxes into slot `slot`'s track file, with one message naming it.
    bool WriteSlot(int slot);
    std::string TrackFileOf(int slot) const;

    app::AppState& state_;
    model::Messages& messages_;
    app::TPitStrategyCaches caches_;
    QComboBox* comboBox2_ = nullptr;
    QPushButton* buttonExport_ = nullptr;
    QLabel* labelSum_ = nullptr;
    int shownSlot_ = 1; // the slot whose plan the boxes show
    std::array<QLineEdit*, trackfile::kPitFieldCount> edits_{};
    std::array<TUpDown*, trackfile::kPitFieldCount> upDowns_{};
};

} // namespace circuiteer::ui
