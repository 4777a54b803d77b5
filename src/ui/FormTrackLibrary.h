#pragma once

#include "app/AppState.h"
#include "library/TrackLibrary.h"
#include "model/Messages.h"

#include <QDialog>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;

namespace circuiteer::ui {

class TrackMapView;

// "Track Library": the tracks the player added from downloads, in a sortable list with a search
// field, each row with a small map of its track; the selected track's map, info, its JAMs and
// its readme; "Use in Slot" sets a slot's track
// file to the library's (an undo step of the main window, as the track button's choice);
// "Remove" takes it out of the library. Archives, folders and track files dropped on it are
// added. Not modal: the main window stays usable beside it.
class TFormTrackLibrary : public QDialog {
    Q_OBJECT
public:
    TFormTrackLibrary(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Lists the library again and shows the window, the track `select` (a name) selected when
    // given.
    void Open(const std::string& select = {});
    void Refresh(const std::string& select = {});

    // The slot "Use in Slot" offers first (the main window's page), 1-16.
    void SetCurrentSlot(int n) { currentSlot_ = n; }
    // The search field's text (tests type it).
    QLineEdit& SearchEdit() { return *search_; }
    // The rows shown, by track name, top first.
    QStringList ShownNames() const;
    // Selects a track by its name; false when it is not listed.
    bool Select(const std::string& name);
    // Uses the selected track in slot `n` (as the menu of "Use in Slot" does).
    void UseInSlot(int n);

signals:
    // The player chose the selected track for slot `n`: its installed file's full path, and
    // the JAMs it names that neither its folder nor the game holds (empty when none).
    void TrackChosen(int n, const QString& file, const QString& missing);
    // "Add Tracks..." was pressed, or files were dropped (empty: ask for them).
    void AddRequested(const QStringList& paths);
    // A track was removed: slots naming it find it missing now.
    void LibraryChanged();
    // Undo or Redo was pressed here: the main window's steps.
    void UndoRequested();
    void RedoRequested();

private:
    void ApplySearch();
    void ShowSelected();
    void RemoveClick();
    void FillSlotMenu();
    // A row's map cell as the map cache knows its track file now: the map, why there is none,
    // or nothing yet while it is read (the cache's Read fills it in).
    void ShowMapCell(QTableWidgetItem* cell);
    void MapRead(const QString& path);
    const library::TLibraryTrack* Selected() const;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    app::AppState& state_;
    model::Messages& messages_;
    std::vector<library::TLibraryTrack> tracks_;
    QStringList readmes_; // each track's readme, as tracks_
    QLabel* noMatch_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* empty_ = nullptr;
    TrackMapView* map_ = nullptr;
    QLabel* info_ = nullptr;
    QPlainTextEdit* readme_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* close_ = nullptr;
    QMenu* slotMenu_ = nullptr;
    QSplitter* split_ = nullptr;
    int currentSlot_ = 1;
};

} // namespace circuiteer::ui
