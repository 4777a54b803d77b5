#pragma once

#include "app/AppState.h"
#include "model/Messages.h"
#include "season/SeasonCheck.h"

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace circuiteer::ui {

class TrackMapView;

// The "Check Season" window: what the game would make of the current TrackSet, checked
// against the configured game and listed worst first, one finding a line (severity, slot, file,
// what is wrong) under a summary line; beside the list, the map of the track the slot of the
// chosen finding races. It does not block the main window, so the player can
// mend a slot and press "Check Again". Activating a finding of a slot (double-click or Enter)
// asks for that slot's tab through SlotChosen.
class TFormCheckSeason : public QDialog {
    Q_OBJECT
public:
    TFormCheckSeason(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Checks the season as it is now and shows what was found. Without a game folder nothing
    // is checked and the summary says how to choose one.
    void RunCheck();

    // The summary line for a check's findings.
    static QString SummaryText(const season::TSeasonCheck& check);

signals:
    void SlotChosen(int slot);
    // A check ran: it read the season's files as they are now.
    void Checked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowFindings();
    void FindingActivated(QTreeWidgetItem* item);
    // The track of the slot `item` is about, beside the list.
    void ShowSlotTrack(const QTreeWidgetItem* item);
    void FitToContents();

    app::AppState& state_;
    model::Messages& messages_;
    season::TSeasonCheck check_;
    QLabel* summaryIcon_;
    QLabel* summary_;
    QTreeWidget* findings_;
    // Each slot's track as the check took it: the file's path ("" when there is none) and
    // what the slot's line beside the map says.
    struct TSlotTrack {
        QString File;
        QString Text;
    };
    std::array<TSlotTrack, 16> tracks_;
    QSplitter* split_;
    QWidget* slotPanel_;
    QLabel* slotTrack_;
    TrackMapView* map_;
    QPushButton* checkAgain_;
    QPushButton* close_;
    bool fitted_ = false; // sized to the findings once; the player's size is kept after that
};

} // namespace circuiteer::ui
