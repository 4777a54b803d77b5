#pragma once

#include "app/AppState.h"
#include "model/Messages.h"
#include "season/Library.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace circuiteer::ui {

class CircuitTiles;

// The "Seasons" window: the seasons installed in the season library, each with its creator,
// what the season check makes of it against the configured game, and its fingerprint; the
// selected season's description and its sixteen circuits below, each as the map of its track
// file with its round and name beneath, so a player picks a season by its tracks' shapes. "Switch to this season" makes it the
// game's season (the season's TrackSet becomes the main window's and is exported with the
// JAMs it brings), "Back to the original game" restores the game's own files. It does not
// block the main window.
class TFormSeasons : public QDialog {
    Q_OBJECT
public:
    TFormSeasons(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Reads the library afresh and shows the window.
    void Open();
    // Reads the library and checks every season against the game again, keeping the selection
    // where the season is still there.
    void Refresh();


    // Asked before a switch or a restore replaces the main window's season: whether the
    // window's unsaved edits may be set aside (Save / Discard / Cancel); `doing` says what for.
    void SetMaySetAside(std::function<bool(const std::string& doing)> maySetAside) {
        maySetAside_ = std::move(maySetAside);
    }

signals:
    // The game now runs the season the window's TrackSet was replaced by: the switch wrote.
    void SeasonSwitched();
    // Restore put the game's own files back: the main window shows the game's season again.
    void GameRestored();
    // The player asked to install a season pack; the main window does it as its File menu does.
    void InstallRequested();

private:
    void ShowSelected();
    void SwitchClick();
    void RestoreClick();
    void RemoveClick();
    const season::TInstalledSeason* Selected() const;
    // What the season check says of an installed season against the game, and the
    // explanation shown as the cell's tool tip.
    struct TVerdict {
        QString Text;
        QString Detail;
        bool Usable = false; // it can be switched to
    };
    TVerdict Check(const season::TInstalledSeason& installed) const;
    void FitToContents();
    QDialogButtonBox* buttons_ = nullptr;

    app::AppState& state_;
    model::Messages& messages_;
    std::function<bool(const std::string&)> maySetAside_;
    std::vector<season::TInstalledSeason> seasons_;
    std::vector<bool> usable_;
    QLabel* empty_;
    QTableWidget* list_;
    QLabel* description_;
    CircuitTiles* circuits_; // the circuits' maps, one tile a round
    QPushButton* switch_;
    QPushButton* restore_;
    QPushButton* remove_;
    QLabel* inGame_;
    QPushButton* install_;
    QPushButton* close_;
};

} // namespace circuiteer::ui
