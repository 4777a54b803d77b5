#pragma once

#include "app/AppState.h"
#include "trackfile/Layout.h"

#include <QIcon>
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
// whether the game would load it, whether it is one of the game's own tracks, whether GP2Lap
// loads another file for the slot) and a small map
// of the file, large in the row's tooltip. Names and numbers are shown afresh on every Show; a
// slot's file is read again only when its name or the game changed; maps come from the
// program's TrackMapCache as they are read. Double-click or Enter on a row asks for the slot's
// page.
class TSeasonTable : public QTableWidget {
    Q_OBJECT
public:
    enum Column { ColSlot, ColCircuit, ColCountry, ColLaps, ColLength, ColTyreWear, ColFile, ColState, ColMap, ColCount };
    // How wide a map is in the row's tooltip.
    static constexpr int kToolTipMapWidth = 320;

    explicit TSeasonTable(QWidget* parent = nullptr);
    ~TSeasonTable() override;

    void Show(const app::AppState& state);
    // Reads every slot's file and the game's own tracks again at the next Show (the files in
    // the game folder may have changed: the window became active again, something was written).
    // Each map's file is looked at (one stat) at every Show and read again when it changed.
    void ForgetFiles();

signals:
    void SlotChosen(int n);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Cell;
    void SetCell(int row, int column, const QString& text, bool number = false);
    void ShowMap(int row);
    // The columns as wide as they need, the map's fixed, the track file's taking the room left.
    void FitColumns();
    int mapWidth_ = 0;
    // What a row's cells (but the file's two) say in their tooltip: the large map is drawn when
    // a tooltip first asks for it, not for every row at every change of the season.
    QString MapToolTip(int row) const;

    std::string gameDir_;
    bool gameRead_ = false;
    std::unique_ptr<season::TGameTracks> originals_;
    std::array<std::optional<std::string>, 16> shownFiles_;
    // What each row's file is to the game (season::SlotFileState), kept while its name stays.
    struct FileState {
        std::string State;
        std::string Why;
    };
    std::array<FileState, 16> states_;
    // GP2Lap's track list (gp2lap.cfg), read again when the file changes: a slot it loads from
    // another file than the game's own is marked, since an export there is not what GP2Lap races.
    void ReadGp2Lap(const app::AppState& state);
    std::string gp2lapStamp_;
    std::array<std::string, 16> gp2lapElsewhere_;
    std::string gp2lapProblem_;
    // Each row's map: the file it is read from ("" when none, with why) and what was drawn.
    struct MapCell {
        QString File;
        QString Problem;
        QString Caption; // what the tooltip says above the lap
        // The map the row shows (its icon drawn from it), when read.
        std::shared_ptr<const trackfile::TTrackLayout> Layout;
        QString Tip; // the tooltip while there is none
        // The large map's tooltip, drawn when first asked for; empty when not drawn for this
        // map and caption.
        mutable QString ToolTip;
    };
    std::array<MapCell, 16> maps_;
};

} // namespace circuiteer::ui
