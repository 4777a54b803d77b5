#pragma once

#include "app/AppState.h"

#include <QTableWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace circuiteer::season {
struct TGameTracks;
}

namespace circuiteer::ui {

// The season at a glance: the sixteen slots in one table with each slot's circuit, country,
// laps, length, tyre wear, track file and what that file is to the game (found or missing,
// whether the game would load it, whether it is one of the game's own tracks). Names and
// numbers are shown afresh on every Show; a slot's file is read again only when its name or
// the game changed. Double-click or Enter on a row asks for the slot's page.
class TSeasonTable : public QTableWidget {
    Q_OBJECT
public:
    enum Column { ColSlot, ColCircuit, ColCountry, ColLaps, ColLength, ColTyreWear, ColFile, ColState, ColCount };

    explicit TSeasonTable(QWidget* parent = nullptr);
    ~TSeasonTable() override;

    void Show(const app::AppState& state);
    // Reads every slot's file and the game's own tracks again at the next Show.
    void ForgetFiles();

signals:
    void SlotChosen(int n);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetCell(int row, int column, const QString& text, bool number = false);

    std::string gameDir_;
    bool gameRead_ = false;
    std::unique_ptr<season::TGameTracks> originals_;
    std::array<std::optional<std::string>, 16> shownFiles_;
};

} // namespace circuiteer::ui
