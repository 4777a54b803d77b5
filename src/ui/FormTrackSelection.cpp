/*
 * Lets the player pick a track file in a folder list, shows its info and map beside the list, and
 * returns the path from a modal dialog. The list model adds columns with facts from each file: a
 * cell asks for them when it is drawn, a worker thread reads the file, and the answer is queued
 * back to the window's thread, where the row is told to redraw. Two views, list and details, share
 * one model and one selection, so a choice in either takes the same route to the preview and
 * result. Folder changes go through SetDirectory, which also drops reads still waiting for the
 * folder left behind. The dialog is built once and can be shown again; it keeps its folder and
 * last result between showings.
 */
#include "ui/FormTrackSelection.h"

#include "io/GamePath.h"
#include "library/TrackLibrary.h"
#include "ui/DialogPlaces.h"
#include "ui/Latin1.h"
#include "ui/TrackMapView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QDir>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QLabel>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace circuiteer::ui {

namespace {

// Windows paths go over as wide characters, so names outside the system's code page survive.
// Elsewhere a path is bytes, and QFile::encodeName gives those Qt itself uses to open the file.
std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The reverse of ToPath, with the same split by platform, so that a path taken through both comes
// back unchanged.
QString FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// Messages of the worker thread: kept, never shown (a list column cannot ask anything).
class KeptMessages : public model::Messages {
public:
    void Error(const std::string& text) override { Keep(text); }
    void Information(const std::string& text) override { Keep(text); }
    // A question gets the answer no, since nobody can be asked from the worker thread; its text is
    // kept like any other message.
    bool Confirm(const std::string& text) override {
        Keep(text);
        return false;
    }
    std::string text;

private:
    // Messages are joined with a line break between them: "a" and then "b" are kept as "a\nb",
    // with no break before the first.
    void Keep(const std::string& more) { text += text.empty() ? more : "\n" + more; }
};

// A text on one line: control characters (the line breaks an author may hold) become blanks.
QString OneLine(const std::string& text) {
    QString line = ToQ(text);
    for (QChar& c : line) {
        if (c.unicode() < 0x20) {
            c = QLatin1Char(' ');
        }
    }
    // Trims the ends and folds each run of blanks into one: "A\r\nB" is "A", two blanks, "B" after
    // the loop and "A B" here.
    return line.simplified();
}

// A text that may hold line breaks in any of their spellings, shown as lines.
QString Lines(const std::string& text) {
    QString lines = ToQ(text);
    // The pairs must go before the lone "\r". Were that replaced first, "a\r\nb" would turn into
    // "a\n\nb" and show an empty line between the two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// An empty length stays empty instead of showing a bare unit; "4300" becomes "4300 m".
QString WithMetres(const std::string& meters) {
    return meters.empty() ? QString() : ToQ(meters) + QStringLiteral(" m");
}

} // namespace

// The list's icons and types, told from each file's name. The model asks for them on the
// window's thread for every file of the folder; Qt's own provider reads each file's head to tell
// its type, which holds the window still for seconds in a folder of thousands of track files.
// Files of one extension share their type and icon, looked up once.
class TrackFileModel::IconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        return info.isFile() ? Kind(info).Icon : QFileIconProvider::icon(info); // folders: nothing read
    }

    QString type(const QFileInfo& info) const override {
        return info.isFile() ? Kind(info).Type : QFileIconProvider::type(info);
    }

private:
    struct FileKind {
        QIcon Icon;
        QString Type;
    };

    // Finds the icon and type for a file's extension, working them out at its first appearance.
    // The extension is lowered, so "A.DAT" and "b.dat" share an entry. The reference returned
    // points into kinds_, and a later insert may move the entries, so callers copy what they need
    // at once.
    const FileKind& Kind(const QFileInfo& info) const {
        const QString extension = info.suffix().toLower();
        auto found = kinds_.constFind(extension);
        if (found == kinds_.constEnd()) {
            // Only the bare name is passed and only the extension is matched, so the file itself
            // is not opened.
            const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
            FileKind kind;
            // Three steps down: the theme's icon for the exact type, its icon for the broader
            // family, then the provider's plain file icon for when the theme has neither.
            kind.Icon = QIcon::fromTheme(mime.iconName());
            if (kind.Icon.isNull()) {
                kind.Icon = QIcon::fromTheme(mime.genericIconName());
            }
            if (kind.Icon.isNull()) {
                kind.Icon = QFileIconProvider::icon(QAbstractFileIconProvider::File);
            }
            // The readable description is preferred; a type without one shows its technical name,
            // so the column has something to say.
            kind.Type = mime.comment().isEmpty() ? mime.name() : mime.comment();
            found = kinds_.insert(extension, kind);
        }
        return *found;
    }

    // Mutable because icon() and type() are const in Qt's interface, yet fill this on first use.
    mutable QHash<QString, FileKind> kinds_;
};

// ---------------------------------------------------------------------------------------------

TrackFileModel::TrackFileModel(QObject* parent)
    : QFileSystemModel(parent), icons_(std::make_unique<IconProvider>()) {
    setObjectName(QStringLiteral("TrackFileModel"));
    // The model does not take ownership of the provider, so icons_ holds it.
    setIconProvider(icons_.get());
    // AllDirs keeps folders out of the name mask set below; with plain Dirs a folder would have to
    // match "*.dat" to be listed, and the player could not walk through the tree.
    setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // Without QDir::CaseSensitive the mask matches F1CT01.DAT as well as f1ct01.dat.
    setNameFilters({QStringLiteral("*.dat")});
    // Files that do not match are hidden; by default the model would list them greyed out.
    setNameFilterDisables(false);
    setReadOnly(true);
    connect(&TrackMapCache::Shared(), &TrackMapCache::Read, this, &TrackFileModel::MapRead);
    // Started last, when the mutex, the queue and the condition the thread uses at once have been
    // constructed.
    worker_ = std::thread([this] { Run(); });
}

// Ends the worker before the members it uses go away. Waiting jobs are thrown away, but a file
// being read is read to its end, so closing can take as long as that one read.
TrackFileModel::~TrackFileModel() {
    {
        // The flag changes under the mutex, so the worker cannot test it, find it unset and then
        // fall asleep after the wake-up has already passed.
        const std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // Once the thread has joined, no new answer can be posted; those still queued for this object
    // are discarded by Qt when it is destroyed.
    worker_.join();
}

// Only items in column 0 have children, as Qt's tree models have it, so a parent in another column
// reports no columns.
int TrackFileModel::columnCount(const QModelIndex& parent) const {
    return parent.column() > 0 ? 0 : ColumnCount;
}

// Answers from three sources: the map icon for column 0, Qt's own model for its standard columns,
// and cache_ for the columns from Circuit on. It never waits for a file: what is missing is asked
// for, and the cell is drawn again when the answer arrives.
QVariant TrackFileModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && index.column() == 0 && role == Qt::DecorationRole) {
        const QFileInfo info = fileInfo(index);
        if (info.isFile()) {
            // A null icon means that there is no map, or none yet; the file type's icon is then
            // shown by the base model below.
            if (QIcon map = MapIcon(index, info.absoluteFilePath()); !map.isNull()) {
                return map;
            }
        }
        return QFileSystemModel::data(index, role);
    }
    if (!index.isValid() || index.column() < Circuit) {
        return QFileSystemModel::data(index, role);
    }
    if (role == Qt::TextAlignmentRole) {
        return (index.column() == Laps || index.column() == Length)
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    // Other roles get an empty answer here, so the base model is not asked about columns it does
    // not know.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    // The model identifies a file by its item in column 0, so a cell further right first goes back
    // to that one.
    const QModelIndex first = index.siblingAtColumn(0);
    const QFileInfo info = fileInfo(first);
    if (info.isDir()) {
        return {};
    }
    const QString path = info.absoluteFilePath();
    const auto found = cache_.constFind(path);
    // An entry holds for one version of the file, known by its size and modification time. If a
    // cached file of 900 bytes now has 950, it is read again.
    if (found == cache_.constEnd() || found->Size != info.size() ||
        found->Modified != info.lastModified().toMSecsSinceEpoch()) {
        Request(first, path);
        // A file never read leaves the cell empty. A changed one keeps its old text until Deliver
        // replaces it, so the row does not blink; found is still valid, because Request leaves
        // cache_ alone.
        if (found == cache_.constEnd()) {
            return {};
        }
    }
    const Entry& entry = *found;
    // A file that gave a problem says so once, in the Circuit column, with the full text as the
    // tooltip; its other cells stay empty.
    if (!entry.Problem.isEmpty()) {
        if (index.column() == Circuit) {
            return role == Qt::ToolTipRole ? QVariant(entry.Problem)
                                           : QVariant(tr("(not readable)"));
        }
        return {};
    }
    QString text;
    switch (index.column()) {
    case Circuit:
        text = OneLine(entry.Info.Name);
        break;
    case Country:
        text = OneLine(entry.Info.Country);
        break;
    case Author:
        text = OneLine(entry.Info.Author);
        break;
    case Laps:
        text = OneLine(entry.Info.Laps);
        break;
    case Length:
        text = WithMetres(entry.Info.LengthMeters);
        break;
    default:
        break;
    }
    // The cell shows the author on one line; the tooltip has room for the line breaks.
    if (role == Qt::ToolTipRole && index.column() == Author) {
        return Lines(entry.Info.Author);
    }
    return text;
}

QVariant TrackFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Columns before Circuit and the vertical header belong to the base model. The alignments
    // below match those in data(), so each title stands over its values.
    if (orientation != Qt::Horizontal || section < Circuit) {
        return QFileSystemModel::headerData(section, orientation, role);
    }
    if (role == Qt::TextAlignmentRole) {
        return (section == Laps || section == Length)
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Circuit:
        return tr("Circuit");
    case Country:
        return tr("Country");
    case Author:
        return tr("Author");
    case Laps:
        return tr("Laps");
    case Length:
        return tr("Length");
    default:
        return {};
    }
}

// True once an answer for the file is held, even if it is only a problem or belongs to an older
// version; size and time are not compared here.
bool TrackFileModel::PreviewArrived(const QModelIndex& index) const {
    return cache_.contains(filePath(index.siblingAtColumn(0)));
}

void TrackFileModel::SetMapIconSize(QSize size) {
    if (size != mapIconSize_) {
        mapIconSize_ = size;
        // Icons drawn at the old size are dropped and drawn anew when a view next asks for them.
        // No signal is sent, so the views have to ask by themselves.
        mapIcons_.clear();
    }
}

bool TrackFileModel::MapIconShown(const QModelIndex& index) const {
    return mapIcons_.contains(fileInfo(index.siblingAtColumn(0)).absoluteFilePath());
}

// Gives the row's map as an icon, or a null icon when there is none to show. The drawn icons are
// kept, since a view asks again at each repaint.
QIcon TrackFileModel::MapIcon(const QModelIndex& index, const QString& path) const {
    // The cache reads the file once per version; asking it is a look at the file's identity.
    const TTrackMapEntry map = TrackMapCache::Shared().Lookup(path);
    switch (map.Status) {
    case TTrackMapEntry::State::Reading:
        // The row is remembered so that MapRead can have it redrawn. The index is a persistent one
        // because rows may move or vanish before the map is read.
        mapPending_.insert(path, QPersistentModelIndex(index));
        return {};
    case TTrackMapEntry::State::NoMap:
        // The file may have had a map in an earlier version, so an icon from then must go.
        mapIcons_.remove(path);
        return {};
    case TTrackMapEntry::State::Ready:
        break;
    }
    auto found = mapIcons_.find(path);
    // The icon is drawn again only when the layout differs from the one it was made from, which is
    // why the entry keeps that layout beside it.
    if (found == mapIcons_.end() || found->Layout != map.Layout) {
        // The screen's scale keeps the small map sharp: at a ratio of 2 an icon of 32 by 32 needs
        // 64 by 64 pixels. Without an application object the scale is 1.
        const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
        found = mapIcons_.insert(path, MapIconEntry{map.Layout, TrackMapIcon(*map.Layout, mapIconSize_, ratio)});
    }
    return found->Icon;
}

// The cache is shared and reports files this model never asked about; take() then gives an invalid
// index and nothing happens, as for a row that has gone meanwhile. For a live row the signal makes
// the view ask data() again, which now finds the map.
void TrackFileModel::MapRead(const QString& path) {
    const QPersistentModelIndex where = mapPending_.take(path);
    if (where.isValid()) {
        emit dataChanged(where, where, {Qt::DecorationRole});
    }
}

void TrackFileModel::Request(const QModelIndex& index, const QString& path) const {
    // One request per file at a time. Each of a row's five own cells may ask while it is painted,
    // and only the first puts a job in the queue.
    if (pending_.contains(path)) {
        return;
    }
    // Size and time are noted before the read and stored with the answer. If the file changes
    // while it is read, the comparison in data() fails once the model knows the new values, and
    // the file is read again.
    const QFileInfo info = fileInfo(index);
    pending_.insert(path, QPersistentModelIndex(index));
    {
        const std::lock_guard lock(mutex_);
        // The newest request first: the rows the player looks at now are filled first.
        queue_.push_front(Job{path, info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    // Woken after the lock is released, so the worker does not start up only to wait for the
    // mutex.
    wake_.notify_one();
}

// Forgets the jobs not yet begun. Their pending_ marks must go too, or Request would take those
// files as still on their way and never queue them again. A job the worker already holds keeps its
// mark until Deliver removes it.
void TrackFileModel::DropQueued() {
    const std::lock_guard lock(mutex_);
    for (const Job& job : queue_) {
        pending_.remove(job.Path);
    }
    queue_.clear();
}

// The worker's loop: take a job, read the file without the lock, post the answer, and start over
// until stop_ is set.
void TrackFileModel::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping and after each waking, so a job queued
            // earlier is not missed and a waking without cause does no harm.
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) {
                return;
            }
            // The job is copied out and the lock ends with this block, so the window's thread can
            // queue more while a slow file is read.
            job = queue_.front();
            queue_.pop_front();
        }
        trackfile::TGp2Info info;
        KeptMessages messages;
        QString problem;
        // An exception leaving a thread's function would end the whole program, so whatever is
        // thrown becomes the file's problem text.
        try {
            trackfile::ReadPreviewInfo(ToPath(job.Path), info, messages);
        } catch (const std::exception& e) {
            problem = ToQ(e.what());
        } catch (...) {
            problem = tr("The file could not be read.");
        }
        // A message from the reader counts as a problem even when it returned normally; data()
        // then shows the file as not readable. An exception's text comes first when there are
        // both.
        if (problem.isEmpty() && !messages.text.empty()) {
            problem = ToQ(messages.text);
        }
        // Runs Deliver on the model's own thread. That keeps cache_ and pending_ on one thread, so
        // only the queue and the stop flag need the mutex; the values are copied because the
        // loop's variables end with this round.
        QMetaObject::invokeMethod(
            this,
            [this, job, info, problem] {
                Deliver(job.Path, job.Size, job.Modified, info, problem);
            },
            Qt::QueuedConnection);
    }
}

void TrackFileModel::Deliver(const QString& path, qint64 size, qint64 modified,
                             const trackfile::TGp2Info& info, const QString& problem) {
    const QPersistentModelIndex where = pending_.take(path);
    // Stored even if the row has gone, so the answer is at hand when the folder is shown again.
    // Failures are stored as well, which keeps an unreadable file from being read at each repaint.
    cache_.insert(path, Entry{size, modified, info, problem});
    ++delivered_;
    if (where.isValid()) {
        // Only the columns filled from the file are reported as changed; name, size, type and date
        // come from the base model.
        emit dataChanged(where.sibling(where.row(), Circuit), where.sibling(where.row(), Length));
    }
}

// ---------------------------------------------------------------------------------------------

TFormTrackSelection::TFormTrackSelection(app::AppState& state, model::Messages& messages,
                                         QWidget* parent)
    : QDialog(parent), state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormTrackSelection"));
    setWindowTitle(tr("Select a track"));
    setSizeGripEnabled(true);
    model_ = new TrackFileModel(this);
    // Must come before SetDirectory, which uses the views, the Up button and the folder list made
    // here.
    BuildControls();
    // Until the first showing looks for the game's circuits: the program's own folder.
    SetDirectory(QCoreApplication::applicationDirPath());
    // SetDirectory has just set this flag; it is taken back so that the first Choose still looks
    // for a better folder. A caller that sets a folder before then sets the flag again, and that
    // folder stays.
    startPicked_ = false;
}

void TFormTrackSelection::BuildControls() {
    auto* lookIn = new QLabel(tr("Look &in:"), this);
    lookIn->setObjectName(QStringLiteral("Label9"));
    directoryCombo_ = new QComboBox(this);
    directoryCombo_->setObjectName(QStringLiteral("DirectoryComboDlg1"));
    // The width comes from the minimum length set below and not from the longest path, so a deep
    // folder does not widen the dialog.
    directoryCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    directoryCombo_->setMinimumContentsLength(24);
    directoryCombo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lookIn->setBuddy(directoryCombo_);
    // The signal activated comes only from the player's choice, not from refilling the list. The
    // folder travels as the item's data, since the text is only for reading.
    connect(directoryCombo_, &QComboBox::activated, this,
            [this](int item) { SetDirectory(directoryCombo_->itemData(item).toString()); });

    const auto makeButton = [this](const char* name, QStyle::StandardPixmap icon,
                                   const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(style()->standardIcon(icon, nullptr, this));
        button->setText(tip);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoRaise(true);
        return button;
    };
    upButton_ =
        makeButton("BitBtn1", QStyle::SP_FileDialogToParent, tr("Up one level (Backspace)"));
    listButton_ = makeButton("BitBtn2", QStyle::SP_FileDialogListView, tr("List"));
    detailsButton_ = makeButton("BitBtn3", QStyle::SP_FileDialogDetailedView, tr("Details"));
    listButton_->setCheckable(true);
    detailsButton_->setCheckable(true);
    // A button group is exclusive by default: checking one of the two buttons unchecks the other.
    auto* styles = new QButtonGroup(this);
    styles->addButton(listButton_);
    styles->addButton(detailsButton_);
    listButton_->setChecked(true);
    connect(upButton_, &QToolButton::clicked, this, &TFormTrackSelection::BitBtn1Click);
    connect(listButton_, &QToolButton::clicked, this, &TFormTrackSelection::BitBtn2Click);
    connect(detailsButton_, &QToolButton::clicked, this, &TFormTrackSelection::BitBtn3Click);

    listView_ = new QListView(this);
    listView_->setObjectName(QStringLiteral("FileListViewDlg1"));
    listView_->setModel(model_);
    listView_->setViewMode(QListView::ListMode);
    listView_->setUniformItemSizes(true);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Big enough to tell one track's shape from another's.
    const int mapIcon = 2 * fontMetrics().height();
    listView_->setIconSize(QSize(mapIcon, mapIcon));
    // The model draws at the size both views show, so the small maps are not scaled a second time.
    model_->SetMapIconSize(QSize(mapIcon, mapIcon));

    detailsView_ = new QTreeView(this);
    detailsView_->setObjectName(QStringLiteral("FileDetailsView"));
    detailsView_->setModel(model_);
    // One selection for both views, so switching between them keeps the chosen file and a single
    // connection below serves both. It has to follow setModel, which gives the view a selection
    // model of its own.
    detailsView_->setSelectionModel(listView_->selectionModel());
    detailsView_->setRootIsDecorated(false);
    // Folders do not unfold in place; they are entered, by double click or Enter, and become the
    // root.
    detailsView_->setItemsExpandable(false);
    detailsView_->setUniformRowHeights(true);
    detailsView_->setSelectionMode(QAbstractItemView::SingleSelection);
    detailsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detailsView_->setAllColumnsShowFocus(true);
    detailsView_->setIconSize(QSize(mapIcon, mapIcon));
    detailsView_->hideColumn(2); // the file type: always "dat File"
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    detailsView_->setColumnWidth(0, em * 9 + mapIcon);
    detailsView_->setColumnWidth(1, em * 5);
    // The date whole: the widest date and time the list can show, in the system's short format.
    const QDateTime widestDate(QDate(2028, 12, 28), QTime(23, 58, 58));
    int dateWidth = 0;
    // Both the system's and the application's locale are measured and the wider one counts, as
    // their short formats may differ.
    for (const QLocale& locale : {QLocale::system(), QLocale()}) {
        dateWidth = std::max(dateWidth, detailsView_->fontMetrics().horizontalAdvance(
                                            locale.toString(widestDate, QLocale::ShortFormat)));
    }
    const int cellMargins = 2 * (detailsView_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                                      detailsView_) + 1);
    // The text, its margins and one M to spare, but at least nine M. With an M of 10 pixels, a
    // date of 120 and margins of 6, that is 136 against 90, so 136.
    dateWidth_ = std::max(em * 9, dateWidth + cellMargins + em);
    detailsView_->setColumnWidth(3, dateWidth_);
    detailsView_->setColumnWidth(TrackFileModel::Circuit, em * 10);
    detailsView_->setColumnWidth(TrackFileModel::Country, em * 7);
    detailsView_->setColumnWidth(TrackFileModel::Author, em * 8);
    detailsView_->setColumnWidth(TrackFileModel::Laps, em * 3);
    detailsView_->setColumnWidth(TrackFileModel::Length, em * 5);
    // The widths above open the dialog wide enough; once a folder's files and their infos are
    // read, each column takes what its contents need (no column spreads over the spare room).
    detailsView_->header()->setStretchLastSection(false);
    // Measured on the rows in view only: a cell measured is a file's info read, and a folder
    // may hold thousands.
    detailsView_->header()->setResizeContentsPrecision(0);
    fitColumns_ = new QTimer(this);
    fitColumns_->setSingleShot(true);
    // Each start() begins the wait anew, so a burst of signals, as when the rows of a folder
    // arrive one after another, ends in one fit 50 ms after the last.
    fitColumns_->setInterval(50);
    connect(fitColumns_, &QTimer::timeout, this, &TFormTrackSelection::FitDetailsColumns);
    const auto fitSoon = [this] { fitColumns_->start(); };
    connect(model_, &QFileSystemModel::directoryLoaded, this, fitSoon);
    connect(model_, &QAbstractItemModel::dataChanged, this, fitSoon);
    connect(model_, &QAbstractItemModel::rowsInserted, this, fitSoon);
    connect(model_, &QAbstractItemModel::layoutChanged, this, fitSoon);
    connect(detailsView_->verticalScrollBar(), &QScrollBar::valueChanged, this, fitSoon);

    views_ = new QStackedWidget(this);
    views_->addWidget(listView_);
    views_->addWidget(detailsView_);
    views_->setCurrentWidget(listView_);

    connect(listView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FileListBox1Click(current); });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listView_),
                                    static_cast<QAbstractItemView*>(detailsView_)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, &TFormTrackSelection::EnterFolder);
        // The filter gives both views Backspace for the parent folder and Enter for opening a
        // folder; see eventFilter.
        view->installEventFilter(this);
    }

    auto* nameLabel = new QLabel(tr("File &Name:"), this);
    nameLabel->setObjectName(QStringLiteral("Label10"));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("FileNameEditDlg1"));
    nameLabel->setBuddy(nameEdit_);
    // The signal textEdited comes from typing only. Names put in by setText do not come back
    // through NameEdited.
    connect(nameEdit_, &QLineEdit::textEdited, this, &TFormTrackSelection::NameEdited);

    // The preview.
    infoBox_ = new QGroupBox(this);
    infoBox_->setObjectName(QStringLiteral("Gp2InfoBox"));
    auto* grid = new QGridLayout(infoBox_);
    const int valueWidth = fontMetrics().averageCharWidth() * 30;
    const int line = fontMetrics().lineSpacing();
    int row = 0;
    // Adds one caption and value to the grid and moves row on, so the order of the calls below is
    // the order on screen.
    const auto addPair = [&](const char* captionName, const QString& caption, const char* valueName,
                             int lines) {
        auto* left = new QLabel(caption, infoBox_);
        left->setObjectName(QString::fromLatin1(captionName));
        left->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* value = new QLabel(infoBox_);
        value->setObjectName(QString::fromLatin1(valueName));
        // The values come from track files, and plain text shows them as written: a "<b>" in a
        // description stays visible instead of becoming markup.
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setMinimumWidth(valueWidth);
        if (lines > 1) {
            // Long texts wrap, and their height is reserved from the start, so the box does not
            // jump from one file to the next unless a text needs more lines.
            value->setWordWrap(true);
            value->setMinimumHeight(line * lines);
        }
        grid->addWidget(left, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
        return value;
    };
    labelCountry_ = addPair("Label3", tr("Country :"), "LabelCountry", 1);
    labelAuthor_ = addPair("LabelAuthor2", tr("Author :"), "LabelAuthor", 2);
    labelYear_ = addPair("Label4", tr("Year :"), "LabelYear", 1);
    labelLength_ = addPair("Label7", tr("Length :"), "LabelLengthMeters", 1);
    labelSlot_ = addPair("Label5", tr("Slot :"), "LabelSlot", 1);
    labelLaps_ = addPair("Label8", tr("Laps :"), "LabelLaps", 1);
    labelTyre_ = addPair("Label6", tr("Tyre wear : "), "LabelTyre", 1);
    labelEvent_ = addPair("Label1", tr("Event :"), "LabelEvent", 3);
    labelDesc_ = addPair("Label2", tr("Desc :"), "LabelDesc", 6);
    // The chosen file's map under what its info block says.
    mapPreview_ = new TrackMapView(infoBox_);
    mapPreview_->setObjectName(QStringLiteral("TrackMapPreview"));
    mapPreview_->setAccessibleName(tr("Map of the chosen track"));
    mapPreview_->setMinimumSize(valueWidth, line * 12);
    // After the nine pairs row is 9, the first free row. The map spans both columns there and
    // takes the height left over.
    grid->addWidget(mapPreview_, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);

    pathLabel_ = new QLabel(this);
    pathLabel_->setObjectName(QStringLiteral("Gp2PathLabel"));
    pathLabel_->setTextFormat(Qt::PlainText);
    pathLabel_->setVisible(false);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // The slot is virtual, so OK runs this class's accept(), which looks at the typed name before
    // it closes the dialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(lookIn);
    top->addWidget(directoryCombo_, 1);
    top->addWidget(upButton_);
    top->addWidget(listButton_);
    top->addWidget(detailsButton_);

    // The side bar: the places a track file is looked for first.
    places_ = new QListWidget(this);
    places_->setObjectName(QStringLiteral("PlacesList"));
    places_->setAccessibleName(tr("Places"));
    places_->setSelectionMode(QAbstractItemView::SingleSelection);
    places_->setTextElideMode(Qt::ElideNone);
    places_->setIconSize(QSize(16, 16));
    // Activation brings in the Enter key; the click below lets a single click do where the desktop
    // asks for two.
    connect(places_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { GoToPlace(item->text()); });
    connect(places_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { GoToPlace(item->text()); });
    FillPlaces();

    auto* middle = new QHBoxLayout;
    middle->addWidget(places_);
    middle->addWidget(views_, 1); // the file views take the room the preview leaves
    middle->addWidget(infoBox_);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameEdit_, 1);

    QDialogButtonBox* buttons =
        ButtonBox(this, {{ok, QDialogButtonBox::AcceptRole}, {cancel, QDialogButtonBox::RejectRole}});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(nameRow);
    layout->addWidget(buttons);
    layout->addWidget(pathLabel_);

    setTabOrder(places_, directoryCombo_);
    setTabOrder(directoryCombo_, upButton_);
    setTabOrder(upButton_, listButton_);
    setTabOrder(listButton_, detailsButton_);
    setTabOrder(detailsButton_, listView_);
    setTabOrder(listView_, detailsView_);
    setTabOrder(detailsView_, nameEdit_);
    setTabOrder(nameEdit_, ok);
    setTabOrder(ok, cancel);
    RoundTabOrder(places_, cancel);
    setAcceptDrops(true);
    ok->setFocus();

    // Large enough for every column of the details view beside the preview, where the screen
    // allows.
    int details = 2 * detailsView_->frameWidth() + detailsView_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < TrackFileModel::ColumnCount; ++column) {
        // The hidden type column takes no room and is left out of the sum.
        if (!detailsView_->isColumnHidden(column)) {
            details += detailsView_->columnWidth(column);
        }
    }
    const QMargins margins = layout->contentsMargins();
    const int wanted = places_->sizeHint().width() + details + 2 * middle->spacing() + infoBox_->sizeHint().width() +
                       margins.left() + margins.right();
    const QSize hint = sizeHint();
    // The largest of what the layout asks for, a floor of 52 M by 28 text lines, and the width
    // just added up; the screen's free area then limits it, if a screen is known.
    QSize size(std::max({hint.width(), em * 52, wanted}), std::max(hint.height(), line * 28));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    resize(size);
    RememberPlace(this);
}

// Tries the last folder used, the game's circuits, then the game folder, and takes the first that
// exists. If none does, the list stays where the constructor put it.
void TFormTrackSelection::PickStartFolder() {
    startPicked_ = true;
    // The places were filled when the dialog was built; the game folder may have been set or
    // changed since.
    FillPlaces();
    // The folder a track was last chosen in, when it is still there.
    const QString last = QSettings(PlacesFile(), QSettings::IniFormat).value(QStringLiteral("TrackSelection/Folder")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        SetDirectory(last);
        return;
    }
    const std::string& gameDir = state_.GameDir();
    if (gameDir.empty()) {
        return;
    }
    try {
        // With an error code, a folder that cannot be looked at counts as not there instead of
        // throwing.
        std::error_code ec;
        const std::filesystem::path circuits = io::ResolveGamePath(gameDir, "circuits");
        if (std::filesystem::is_directory(circuits, ec)) {
            SetDirectory(FromPath(circuits));
            return;
        }
        const std::filesystem::path game = io::GameDirPath(gameDir);
        if (std::filesystem::is_directory(game, ec)) {
            SetDirectory(FromPath(game));
        }
    } catch (const std::exception&) {
        // An unusable game folder: the list stays where it is.
    }
}

// Shows the dialog and waits for it to close. An empty string means Cancel, or OK with no file
// taken. The result of an earlier showing is not cleared, so OK can confirm the same file again.
std::string TFormTrackSelection::Choose() {
    if (!startPicked_) {
        PickStartFolder();
    }
    if (QWidget* ok = findChild<QPushButton*>(QStringLiteral("ButtonOK"))) {
        ok->setFocus();
    }
    const int result = exec();
    return result == QDialog::Accepted ? resultPath_ : std::string();
}

// The model's root is the one record of the current folder; nothing else has to be kept in step
// with it.
QString TFormTrackSelection::Directory() const {
    return model_->rootPath();
}

void TFormTrackSelection::SetDirectory(const QString& folder) {
    // Any call counts as a choice of folder, so Choose will not replace it with a start folder.
    startPicked_ = true;
    // Made absolute and free of "..", so "/a/b/../c" becomes "/a/c". The folder list compares
    // paths as text and needs one spelling for each folder.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(clean).isDir()) {
        return;
    }
    // Infos still waiting for the old folder would hold up those of the new one.
    model_->DropQueued();
    const QModelIndex root = model_->setRootPath(clean);
    listView_->setRootIndex(root);
    detailsView_->setRootIndex(root);
    // The result and the preview stay: only a click on an item changes them.
    listView_->selectionModel()->clear();
    // The top of a drive or of the file system has no parent to go to.
    upButton_->setEnabled(!QDir(clean).isRoot());
    RefreshDirectoryCombo();
}

// Lists the current folder and each parent up to the root: for "/games/gp/circuits" that,
// "/games/gp", "/games" and "/". The game folder follows after a line when it is not one of them.
void TFormTrackSelection::RefreshDirectoryCombo() {
    const QSignalBlocker blocker(directoryCombo_);
    directoryCombo_->clear();
    QDir dir(Directory());
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon, nullptr, this);
    for (;;) {
        directoryCombo_->addItem(folderIcon, QDir::toNativeSeparators(dir.absolutePath()),
                                 dir.absolutePath());
        // cdUp() also fails when the parent cannot be reached, which ends the loop where the root
        // test would not.
        if (dir.isRoot() || !dir.cdUp()) {
            break;
        }
    }
    directoryCombo_->setCurrentIndex(0);
    directoryCombo_->setToolTip(QDir::toNativeSeparators(Directory()));
    const std::string& gameDir = state_.GameDir();
    if (!gameDir.empty()) {
        // Cleaned the same way as in SetDirectory, or findData could miss the folder under another
        // spelling and list it twice.
        const QString game = QDir::cleanPath(FromPath(io::GameDirPath(gameDir)));
        if (QFileInfo(game).isDir() && directoryCombo_->findData(game) < 0) {
            directoryCombo_->insertSeparator(directoryCombo_->count());
            directoryCombo_->addItem(
                folderIcon, tr("Game folder: %1").arg(QDir::toNativeSeparators(game)), game);
        }
    }
}

// Runs whenever the current item of the shared selection changes, by mouse, by keys or through
// NameEdited. It clears the old result first and then reads the new file through TakeFile.
void TFormTrackSelection::FileListBox1Click(const QModelIndex& index) {
    if (!index.isValid()) {
        return; // nothing selected (the list went to another folder): nothing changes
    }
    const QModelIndex first = index.siblingAtColumn(0);
    const QFileInfo info = model_->fileInfo(first);
    const QString name = info.isDir() ? QString() : info.fileName();
    // After typing, the field already holds this name; setting it again would move the cursor to
    // the end while the player edits.
    if (nameEdit_->text() != name) {
        nameEdit_->setText(name);
    }

    // Nothing of the previous file may linger in the new preview; only Created is carried over.
    // accept() resets it the same way.
    const std::string created = preview_.Created;
    preview_ = trackfile::TGp2Info{};
    preview_.Created = created;
    // Cleared before the read, so a file that fails leaves no result rather than the one chosen
    // earlier.
    resultPath_.clear();
    pathLabel_->clear();
    if (info.isDir() || info.size() == 0) {
        return; // a folder or an empty file: no result; the labels keep what they showed
    }
    TakeFile(info);
}

// Reads the file and, if that works, makes it the dialog's result. Unlike the worker it passes the
// main messages_, so problems reach the player. Only an exception refuses the file; then false is
// returned and the labels and the map stay as they were.
bool TFormTrackSelection::TakeFile(const QFileInfo& info) {
    const QString path = info.absoluteFilePath();
    try {
        trackfile::ReadPreviewInfo(ToPath(path), preview_, messages_);
    } catch (const std::exception& e) {
        messages_.Error("The track file " + FromQ(QDir::toNativeSeparators(path)) +
                        " could not be read." + model::kLineBreak + e.what());
        return false;
    }
    ShowPreview();
    mapPreview_->SetFile(path);
    // Set only after a successful read. The path is kept as encoded bytes, so accept() decodes it
    // with decodeName before comparing names.
    resultPath_ = QFile::encodeName(path).toStdString();
    pathLabel_->setText(path);
    return true;
}

// OK takes the typed name if it differs from the file already taken, else the existing result.
// With "/t/a.dat" taken and "a.dat" in the field it closes at once; with "b.dat" typed it first
// reads that file from the folder shown.
void TFormTrackSelection::accept() {
    QString typed = nameEdit_->text().trimmed();
    // "~" is the home folder, as a shell takes it.
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/"))) {
        // Drops only the "~" and keeps the rest: "~/tracks" becomes the home folder followed by
        // "/tracks".
        typed = QDir::homePath() + typed.mid(1);
    }
    const QString taken = resultPath_.empty() ? QString() : QFile::decodeName(resultPath_.c_str());
    if (!typed.isEmpty() && typed != QFileInfo(taken).fileName()) {
        // Relative to the folder shown; a full path stays as it is.
        const QFileInfo info(QDir(Directory()).filePath(QDir::fromNativeSeparators(typed)));
        // A typed folder is opened and the dialog stays; the field is emptied so that the next OK
        // does not take the folder's name again.
        if (info.isDir()) {
            SetDirectory(info.absoluteFilePath());
            nameEdit_->clear();
            return;
        }
        if (!info.isFile()) {
            messages_.Error("There is no file " + FromQ(QDir::toNativeSeparators(info.absoluteFilePath())) + ".");
            return;
        }
        resultPath_.clear();
        const std::string created = preview_.Created;
        preview_ = trackfile::TGp2Info{};
        preview_.Created = created;
        // The reader's error has been reported by now; the dialog stays open so the player can
        // choose another file.
        if (!TakeFile(info)) {
            return;
        }
        // Must come before RememberFolder, which stores the folder shown: a file typed by its full
        // path may lie elsewhere.
        SetDirectory(info.absolutePath());
        nameEdit_->setText(info.fileName());
    }
    RememberFolder();
    QDialog::accept();
}

// Written only when a choice is accepted, under the key PickStartFolder reads, so looking around
// and cancelling leaves the remembered folder alone.
void TFormTrackSelection::RememberFolder() {
    QSettings settings(PlacesFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("TrackSelection/Folder"), Directory());
}

void TFormTrackSelection::FillPlaces() {
    // The selected caption is noted before clear() deletes the items, and looked up again at the
    // end.
    const QString current = places_->currentItem() != nullptr ? places_->currentItem()->text() : QString();
    places_->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon, nullptr, this);
    const auto add = [&](const QString& caption, const QString& path, const QString& tip) {
        // Giving the list as parent also appends the item to it.
        auto* item = new QListWidgetItem(folder, caption, places_);
        item->setData(Qt::UserRole, path);
        item->setToolTip(tip + QStringLiteral("\n") + QDir::toNativeSeparators(path));
    };
    const std::string& gameDir = state_.GameDir();
    if (!gameDir.empty()) {
        try {
            // Both paths are worked out before either place is added, so a game folder that throws
            // in one of these calls adds none.
            const QString game = QDir::cleanPath(FromPath(io::GameDirPath(gameDir)));
            const QString circuits = FromPath(io::ResolveGamePath(gameDir, "circuits"));
            if (QFileInfo(circuits).isDir()) {
                add(tr("Game's circuits"), circuits, tr("The track files of the game"));
            }
            add(tr("Game folder"), game, tr("The game folder"));
        } catch (const std::exception&) {
            // An unusable game folder has no places.
        }
    }
    try {
        // Offered even while the folder does not exist yet; GoToPlace explains that when it is
        // chosen.
        add(tr("Track library"), FromPath(library::TracksDir()),
            tr("The tracks you added from downloads (Track menu, Add Tracks...), a folder each"));
    } catch (const std::exception&) {
        // No folder for the library on this system.
    }
    add(tr("Home"), QDir::homePath(), tr("Your home folder"));
    const QString downloads = QDir(QDir::homePath()).filePath(QStringLiteral("Downloads"));
    if (QFileInfo(downloads).isDir()) {
        add(tr("Downloads"), downloads, tr("Your downloads"));
    }
    // As wide as the longest caption, plus the frame and one M, since captions are not shortened
    // with dots.
    places_->setFixedWidth(places_->sizeHintForColumn(0) + 2 * places_->frameWidth() +
                           fontMetrics().horizontalAdvance(QLatin1Char('M')));
    const QList<QListWidgetItem*> same = places_->findItems(current, Qt::MatchExactly);
    if (!same.isEmpty()) {
        // This only marks the item. Going there takes a click or activation, so refilling does not
        // change the folder.
        places_->setCurrentItem(same.first());
    }
}

QStringList TFormTrackSelection::Places() const {
    QStringList captions;
    for (int row = 0; row < places_->count(); ++row) {
        captions << places_->item(row)->text();
    }
    return captions;
}

// Finds a place by its exact caption and opens it. False means that no place has that caption or
// that its folder does not exist; the folder shown then stays.
bool TFormTrackSelection::GoToPlace(const QString& caption) {
    const QList<QListWidgetItem*> found = places_->findItems(caption, Qt::MatchExactly);
    if (found.isEmpty()) {
        return false;
    }
    const QString path = found.first()->data(Qt::UserRole).toString();
    if (!QFileInfo(path).isDir()) {
        // The library before its first track: nothing to show yet, and nothing is made here.
        messages_.Information("There is no folder " + FromQ(QDir::toNativeSeparators(path)) + " yet." +
                              model::kLineBreak +
                              "The track library's folder is made with its first track: Track menu, Add Tracks...");
        return false;
    }
    places_->setCurrentItem(found.first());
    SetDirectory(path);
    return true;
}

void TFormTrackSelection::dragEnterEvent(QDragEnterEvent* event) {
    // Dropping works only when a handler for adding tracks has been set; without one the drag is
    // refused at the edge.
    if (addTracks_ && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TFormTrackSelection::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Links to the web and the like have no path here and are passed over; if nothing local is
        // left, the drop is not accepted.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (paths.isEmpty() || !addTracks_) {
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended: adding may ask (a track added before) and report.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            // The handler returns the track files it added. The first becomes the dialog's choice;
            // an empty list leaves everything as it was.
            const std::vector<std::string> files = addTracks_(paths);
            if (files.empty()) {
                return;
            }
            const QFileInfo info(QFile::decodeName(files.front().c_str()));
            SetDirectory(info.absolutePath());
            // The name goes in without textEdited, so TakeFile below is called directly. As field
            // and result then agree, OK takes the file without reading it again.
            nameEdit_->setText(info.fileName());
            TakeFile(info);
        },
        Qt::QueuedConnection);
}

void TFormTrackSelection::ShowPreview() {
    // The blanks keep the frame line off the title; a track without a name gets no title rather
    // than two blanks.
    infoBox_->setTitle(preview_.Name.empty() ? QString() : ToQ(" " + preview_.Name + " "));
    labelCountry_->setText(ToQ(preview_.Country));
    labelAuthor_->setText(Lines(preview_.Author));
    labelYear_->setText(ToQ(preview_.Year));
    labelLength_->setText(WithMetres(preview_.LengthMeters));
    labelSlot_->setText(ToQ(preview_.Slot));
    labelLaps_->setText(ToQ(preview_.Laps));
    labelTyre_->setText(ToQ(preview_.Tyre));
    labelEvent_->setText(ToQ(preview_.Event));
    labelDesc_->setText(ToQ(preview_.Desc));
}

void TFormTrackSelection::BitBtn1Click() {
    QDir dir(Directory());
    if (dir.cdUp()) {
        SetDirectory(dir.absolutePath());
    }
}

void TFormTrackSelection::BitBtn2Click() {
    // Asked before the switch, because a view loses the focus when it is hidden. Focus that was on
    // another control stays there.
    const bool hadFocus = detailsView_->hasFocus();
    views_->setCurrentWidget(listView_);
    listButton_->setChecked(true);
    if (hadFocus) {
        listView_->setFocus();
    }
}

// Fits each visible column to the rows in view. A column 80 wide whose rows now need 60 stays at
// 80 in the same folder and goes to 60 in a new one.
void TFormTrackSelection::FitDetailsColumns() {
    // The rows in view decide; a column grows for the rows scrolled to and does not shrink
    // again while the folder stays (the columns do not jump about as the list scrolls).
    const QString folder = Directory();
    const bool sameFolder = folder == fittedFolder_;
    fittedFolder_ = folder;
    for (int column = 0; column < TrackFileModel::ColumnCount; ++column) {
        if (detailsView_->isColumnHidden(column)) {
            continue;
        }
        // The width must be read before resizeColumnToContents overwrites it.
        const int before = detailsView_->columnWidth(column);
        detailsView_->resizeColumnToContents(column);
        int least = column == 3 ? dateWidth_ : 0; // the date whole in any format
        if (sameFolder) {
            least = std::max(least, before);
        }
        if (detailsView_->columnWidth(column) < least) {
            detailsView_->setColumnWidth(column, least);
        }
    }
}

void TFormTrackSelection::BitBtn3Click() {
    const bool hadFocus = listView_->hasFocus();
    views_->setCurrentWidget(detailsView_);
    // Fitted at once, so the details appear with their proper widths and not 50 ms later.
    FitDetailsColumns();
    detailsButton_->setChecked(true);
    if (hadFocus) {
        detailsView_->setFocus();
    }
}

void TFormTrackSelection::EnterFolder(const QModelIndex& index) {
    const QModelIndex first = index.siblingAtColumn(0);
    // Files are left alone here; a double click on one only selects it.
    if (first.isValid() && model_->isDir(first)) {
        SetDirectory(model_->filePath(first));
    }
}

// When the typed text is the full name of a file in the folder shown, that file is selected, and
// the selection's signal loads its preview. Text with a slash or backslash is a path and waits for
// accept().
void TFormTrackSelection::NameEdited(const QString& text) {
    if (text.isEmpty() || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))) {
        return;
    }
    const QFileInfo typed(QDir(Directory()).filePath(text));
    if (!typed.isFile()) {
        return;
    }
    const QModelIndex index = model_->index(typed.absoluteFilePath());
    // A file the model gives no valid index for stays mere text in the field; accept() still finds
    // it on disk.
    if (index.isValid()) {
        listView_->setCurrentIndex(index);
    }
}

bool TFormTrackSelection::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == listView_ || watched == detailsView_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier and must count as a plain key; with
        // Ctrl, Alt or Shift the key keeps its usual meaning.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Backspace) {
                BitBtn1Click();
                // Returning true keeps the key from the view, which would otherwise handle it as
                // well.
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The list view can be asked for either view, because the current item belongs to
                // the selection they share.
                const QModelIndex current = listView_->currentIndex();
                if (current.isValid() && model_->isDir(current.siblingAtColumn(0))) {
                    EnterFolder(current); // a folder opens; on a file the key means OK
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace circuiteer::ui
