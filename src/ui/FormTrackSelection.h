#pragma once

#include "app/AppState.h"
#include "model/Messages.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/Layout.h"

#include <QDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QStackedWidget;
class QToolButton;
class QTimer;
class QTreeView;

namespace circuiteer::ui {

class TrackMapView;

// The file system below a folder, *.dat files (any case) and folders only, with five more
// columns for each track file: what its preview says about circuit, country, author, laps and
// length. Those columns are read on a worker thread when a view first asks for them, newest
// request first, so a folder of a thousand track files lists at once and fills in as it goes.
// Each track file's icon is its map, read the same way through the program's TrackMapCache;
// until it is there (and for a file with no map) the icon is the usual file icon.
class TrackFileModel : public QFileSystemModel {
    Q_OBJECT
public:
    enum Column { Circuit = 4, Country, Author, Laps, Length, ColumnCount };

    explicit TrackFileModel(QObject* parent = nullptr);
    ~TrackFileModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Requests not yet started are dropped (the list went to another folder).
    void DropQueued();
    // How many previews the worker has delivered so far.
    int PreviewsDelivered() const { return delivered_; }
    // Whether the preview of the file at `index` has arrived (without asking for it).
    bool PreviewArrived(const QModelIndex& index) const;
    // The size the map icons are drawn at (the views' icon size).
    void SetMapIconSize(QSize size);
    // Whether the file at `index` shows its map as its icon now (without asking for it).
    bool MapIconShown(const QModelIndex& index) const;

private:
    struct Entry {
        qint64 Size = -1;
        qint64 Modified = 0;
        trackfile::TGp2Info Info;
        QString Problem;
    };

    class IconProvider;
    std::unique_ptr<IconProvider> icons_;

    void Request(const QModelIndex& index, const QString& path) const;
    void Deliver(const QString& path, qint64 size, qint64 modified, const trackfile::TGp2Info& info,
                 const QString& problem);
    void Run();
    QIcon MapIcon(const QModelIndex& index, const QString& path) const;
    void MapRead(const QString& path);

    // Owned by the window's thread.
    mutable QHash<QString, Entry> cache_;
    mutable QHash<QString, QPersistentModelIndex> pending_;
    int delivered_ = 0;
    struct MapIconEntry {
        std::shared_ptr<const trackfile::TTrackLayout> Layout; // what the icon was drawn from
        QIcon Icon;
    };
    mutable QHash<QString, MapIconEntry> mapIcons_;
    mutable QHash<QString, QPersistentModelIndex> mapPending_;
    QSize mapIconSize_{32, 32};

    // Shared with the worker.
    struct Job {
        QString Path;
        qint64 Size;
        qint64 Modified;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    mutable std::deque<Job> queue_;
    bool stop_ = false;
    std::thread worker_;
};

class TFormTrackSelection : public QDialog {
    Q_OBJECT
public:
    TFormTrackSelection(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Shows the dialog modally; the full path of the file chosen, when the player closed it
    // with OK and a file was clicked, else empty.
    std::string Choose();

    // The folder the list shows, and going there (as the "Look in" box does).
    QString Directory() const;
    void SetDirectory(const QString& folder);
    // The places of the side bar ("Game's circuits", "Track library", ...), by caption, and
    // going to one.
    QStringList Places() const;
    bool GoToPlace(const QString& caption);
    // What dropping archives, folders or track files on the dialog does: adds them to the
    // track library and gives the track files added (the main window's Add Tracks).
    void SetAddTracks(std::function<std::vector<std::string>(const QStringList&)> addTracks) {
        addTracks_ = std::move(addTracks);
    }
    // The preview of the file last clicked.
    const trackfile::TGp2Info& Preview() const { return preview_; }
    TrackFileModel& Model() { return *model_; }

private:
    void BuildControls();
    void PickStartFolder();
    void FileListBox1Click(const QModelIndex& index);
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    // Each visible column of the details view as wide as its header and the files shown need.
    void FitDetailsColumns();
    void EnterFolder(const QModelIndex& index);
    void NameEdited(const QString& text);
    void RefreshDirectoryCombo();
    void ShowPreview();
    // Reads the preview of a file and makes it the result; false when it cannot be read (said).
    bool TakeFile(const QFileInfo& info);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void FillPlaces();
    // The folder the dialog showed when a file was last chosen, kept across runs.
    void RememberFolder();
    // OK: a name or path typed into "File Name" is the choice, as in any file dialog (a folder
    // opens, a file is taken, a name that is neither is said); else the file last clicked.
    void accept() override;

    app::AppState& state_;
    model::Messages& messages_;
    TrackFileModel* model_ = nullptr;
    QComboBox* directoryCombo_ = nullptr;
    QToolButton* upButton_ = nullptr;
    QToolButton* listButton_ = nullptr;
    QToolButton* detailsButton_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QListView* listView_ = nullptr;
    QTreeView* detailsView_ = nullptr;
    QTimer* fitColumns_ = nullptr; // fits the columns once a burst of the model's changes ends
    QString fittedFolder_;         // the folder the columns were last fitted to
    int dateWidth_ = 0;            // the widest date the details can show
    QLineEdit* nameEdit_ = nullptr;
    QGroupBox* infoBox_ = nullptr;
    QLabel* labelCountry_ = nullptr;
    QLabel* labelAuthor_ = nullptr;
    QLabel* labelYear_ = nullptr;
    QLabel* labelLength_ = nullptr;
    QLabel* labelSlot_ = nullptr;
    QLabel* labelLaps_ = nullptr;
    QLabel* labelTyre_ = nullptr;
    QLabel* labelEvent_ = nullptr;
    QLabel* labelDesc_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    TrackMapView* mapPreview_ = nullptr;
    QListWidget* places_ = nullptr;
    std::function<std::vector<std::string>(const QStringList&)> addTracks_;
    trackfile::TGp2Info preview_;
    std::string resultPath_;
    bool startPicked_ = false;
};

} // namespace circuiteer::ui
