/*
 * Shows the track library as a searchable, sortable table with a map, details and readme for the
 * selected track, and passes on the player's wishes to add, use or remove tracks. Refresh reads
 * the library into tracks_ and readmes_, two lists with the same indexes, and gives each table
 * cell its track's index, because sorting and searching part row numbers from list positions.
 * Selected turns the selection back into a track, and ShowSelected fills the details from it. Maps
 * arrive later through the shared cache's Read signal. Adding tracks and setting a slot are left
 * to whoever listens to this window's signals; removal is done here.
 */
#include "ui/FormTrackLibrary.h"

#include "io/Errors.h"
#include "io/System.h"
#include "ui/DialogPlaces.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"
#include "ui/TrackMapView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace circuiteer::ui {

namespace {

// The order is shared with the header labels in the constructor and the texts array in Refresh, so
// a new column must go into the same place in all three. ColumnCount stays last because it is the
// number of columns.
enum Column {
    ColumnMap,
    ColumnName,
    ColumnCircuit,
    ColumnCountry,
    ColumnAuthor,
    ColumnYear,
    ColumnLength,
    ColumnLaps,
    ColumnJams,
    ColumnFile,
    ColumnSource,
    ColumnCount
};

// Library names, sources, problems, readmes and paths are converted here, while Info fields and
// JAM names go through ToQ. Use the same conversion for a field wherever it is shown or compared:
// Select and MapRead match on the converted text.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString FromPath(const std::filesystem::path& path) { return FromUtf8(io::sys::Utf8Of(path)); }

// The role of a row's map cell that holds its track file's path.
constexpr int kTrackFileRole = Qt::UserRole + 1;

// A cell that sorts by number where it holds one.
class Cell : public QTableWidgetItem {
public:
    // Numbers are handed in as text too; whether a cell is a number is decided only when it is
    // compared.
    explicit Cell(const QString& text) : QTableWidgetItem(text) {}
    // As text "10" would come before "9"; here both convert, so 9 < 10 holds. Text such as "2 of 5
    // missing" does not convert as a whole and is compared as words.
    bool operator<(const QTableWidgetItem& other) const override {
        bool mine = false;
        bool theirs = false;
        const double a = text().toDouble(&mine);
        const double b = other.text().toDouble(&theirs);
        if (mine && theirs) {
            return a < b;
        }
        if (mine != theirs) {
            return mine; // numbers before empty cells
        }
        return QString::localeAwareCompare(text(), other.text()) < 0;
    }
};

// Gives the local paths of dragged data. Links that are not local files are left out, and null
// data or data without URLs gives an empty list, which both drag handlers take as "not for us".
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (data != nullptr && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                paths << url.toLocalFile();
            }
        }
    }
    return paths;
}

} // namespace

// Builds the widgets and their connections only; the table stays empty until Refresh fills it. The
// slots connected early use widgets made further down, such as use_ and map_, so nothing in here
// may change the search text or the selection before those exist.
TFormTrackLibrary::TFormTrackLibrary(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormTrackLibrary"));
    setWindowTitle(QStringLiteral("Track Library"));
    setModal(false);
    setAcceptDrops(true);
    setSizeGripEnabled(true);

    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    searchLabel->setObjectName(QStringLiteral("LabelSearch"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("SearchEdit"));
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(QStringLiteral("circuit, country, author, year, length, laps, file, source or "
                                               "\"missing\""));
    search_->setAccessibleName(QStringLiteral("Search the track library"));
    searchLabel->setBuddy(search_);
    connect(search_, &QLineEdit::textChanged, this, &TFormTrackLibrary::ApplySearch);

    noMatch_ = new QLabel(this);
    noMatch_->setObjectName(QStringLiteral("LabelNoMatch"));
    // Plain text, because the label repeats what the player typed; a label left to guess the
    // format could read typed tags as markup.
    noMatch_->setTextFormat(Qt::PlainText);
    noMatch_->setVisible(false);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("LabelEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("TrackTable"));
    table_->setAccessibleName(QStringLiteral("Tracks in the library"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Map"), QStringLiteral("Name"), QStringLiteral("Circuit"), QStringLiteral("Country"),
                                       QStringLiteral("Author"), QStringLiteral("Year"), QStringLiteral("Length (m)"),
                                       QStringLiteral("Laps"), QStringLiteral("JAMs"), QStringLiteral("File"),
                                       QStringLiteral("Source")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table instead of walking through its cells, which the tab order set further
    // down relies on.
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSortingEnabled(true);
    // Sets only the first order. The header keeps the column and direction the player picks later,
    // and Refresh sorts by those again when it turns sorting back on.
    table_->sortByColumn(ColumnCircuit, Qt::AscendingOrder);
    // Rows tall enough for a small map of each track, as sharp at any scale as its text.
    {
        // Sizes follow the font: with a line spacing of 16 the icon is 48 by 32 and a row at least
        // 40 high, so the map keeps a little space around it.
        const int line = fontMetrics().lineSpacing();
        table_->setIconSize(QSize(line * 3, line * 2));
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table_->verticalHeader()->setDefaultSectionSize(std::max(table_->verticalHeader()->defaultSectionSize(),
                                                                 line * 2 + line / 2));
    }
    connect(&TrackMapCache::Shared(), &TrackMapCache::Read, this, &TFormTrackLibrary::MapRead);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &TFormTrackLibrary::ShowSelected);
    // Enter or a double click on a track asks which slot takes it.
    connect(table_, &QTableWidget::itemActivated, this, [this] {
        // The button is disabled with no selection or with a track that cannot be read, and then
        // activating a row must not open the menu either.
        if (use_->isEnabled()) {
            use_->showMenu();
        }
    });

    map_ = new TrackMapView(this);
    map_->setObjectName(QStringLiteral("LibraryTrackMap"));
    map_->setAccessibleName(QStringLiteral("The selected track's map"));
    map_->setMinimumHeight(fontMetrics().lineSpacing() * 7);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("LabelTrackInfo"));
    info_->setTextFormat(Qt::PlainText);
    info_->setWordWrap(true);
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    auto* readmeLabel = new QLabel(QStringLiteral("&Readme:"), this);
    readmeLabel->setObjectName(QStringLiteral("LabelReadme"));
    readme_ = new QPlainTextEdit(this);
    readme_->setObjectName(QStringLiteral("ReadmeText"));
    readme_->setReadOnly(true);
    readme_->setAccessibleName(QStringLiteral("The selected track's readme"));
    readme_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    readme_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without this, Tab would be kept by the text box, even though it is read-only, and keyboard
    // users could not get on to the buttons.
    readme_->setTabChangesFocus(true);
    readmeLabel->setBuddy(readme_);

    add_ = new QPushButton(QStringLiteral("&Add Tracks..."), this);
    add_->setObjectName(QStringLiteral("ButtonAdd"));
    add_->setToolTip(QStringLiteral("Adds the tracks of a downloaded archive (zip, 7z, rar), a folder or a track file; "
                                    "you can also drop them on this window"));
    use_ = new QPushButton(QStringLiteral("&Use in Slot..."), this);
    use_->setObjectName(QStringLiteral("ButtonUse"));
    use_->setToolTip(QStringLiteral("Sets a slot's track file to the selected track (Undo in the main window gives "
                                    "back what was there)"));
    slotMenu_ = new QMenu(use_);
    slotMenu_->setObjectName(QStringLiteral("SlotMenu"));
    use_->setMenu(slotMenu_);
    // The menu is filled each time it is about to open, so it shows the circuits the slots have at
    // that moment.
    connect(slotMenu_, &QMenu::aboutToShow, this, &TFormTrackLibrary::FillSlotMenu);
    remove_ = new QPushButton(QStringLiteral("Re&move..."), this);
    remove_->setObjectName(QStringLiteral("ButtonRemove"));
    remove_->setToolTip(QStringLiteral("Removes the selected track from the library; the game is not touched"));
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("ButtonClose"));
    for (QPushButton* button : {add_, use_, remove_, close_}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in
        // the search box would then click one of them.
        button->setAutoDefault(false);
    }
    // An empty list means that no files were given yet; a drop sends the same signal with its
    // paths.
    connect(add_, &QPushButton::clicked, this, [this] { emit AddRequested({}); });
    connect(remove_, &QPushButton::clicked, this, &TFormTrackLibrary::RemoveClick);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    QDialogButtonBox* buttons = ButtonBox(this, {{add_, QDialogButtonBox::ActionRole},
                                                 {use_, QDialogButtonBox::ActionRole},
                                                 {remove_, QDialogButtonBox::ActionRole},
                                                 {close_, QDialogButtonBox::RejectRole}});

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    auto* details = new QWidget(this);
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->addWidget(map_, 2);
    detailsColumn->addWidget(info_);
    detailsColumn->addWidget(readmeLabel);
    detailsColumn->addWidget(readme_, 3);
    auto* lists = new QWidget(this);
    auto* listColumn = new QVBoxLayout(lists);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(empty_);
    listColumn->addWidget(noMatch_);
    listColumn->addWidget(table_, 1);
    auto* split = split_ = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("LibrarySplitter"));
    // Neither the list nor the details can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    split->addWidget(lists);
    split->addWidget(details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);

    setTabOrder(search_, table_);
    setTabOrder(table_, readme_);
    setTabOrder(readme_, add_);
    setTabOrder(add_, use_);
    setTabOrder(use_, remove_);
    setTabOrder(remove_, close_);
    RoundTabOrder(search_, close_);

    // Undo and Redo of the main window work here too: "Use in Slot" is done from here.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, &TFormTrackLibrary::UndoRequested);
    auto* redo = new QShortcut(QKeySequence::Redo, this);
    connect(redo, &QShortcut::activated, this, &TFormTrackLibrary::RedoRequested);

    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    QSize size(em * 72, fontMetrics().lineSpacing() * 36);
    // The default size comes from the font, so a large font on a small screen could ask for more
    // than there is room for.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    resize(size);
    RememberPlace(this);
}

// Refreshes first, because the widths measured below depend on the columns' new contents. A window
// that is already visible keeps its size and splitter position and is only brought to the front.
void TFormTrackLibrary::Open(const std::string& select) {
    Refresh(select);
    if (!isVisible()) {
        // Wide enough for every column beside the details, where the screen allows.
        int columns = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < ColumnCount; ++column) {
            // A column counts with the wider of its header and its present width, so no header is
            // cut off.
            columns += std::max(table_->horizontalHeader()->sectionSizeHint(column), table_->columnWidth(column));
        }
        const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
        QSize wanted(std::max(width(), columns + info_->minimumWidth() + 3 * margins), height());
        if (const QScreen* screen = this->screen()) {
            wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
        }
        if (wanted != size()) {
            resize(wanted);
        }
        // The list whole where it fits, the details the rest.
        const int room = split_->width() > 0 ? std::max(split_->width(), wanted.width() - 2 * margins) : wanted.width() - 2 * margins;
        // The list gets what its columns need, but leaves the details their minimum and takes at
        // most 62 percent. With columns 900, room 1200 and a details minimum of 300 the three
        // limits are 900, 900 and 744, so the list gets 744 and the details 456.
        const int list = std::min({columns, room - info_->minimumWidth(), room * 62 / 100});
        split_->setSizes({list, room - list});
    }
    show();
    raise();
    activateWindow();
    table_->setFocus(Qt::OtherFocusReason);
}

// Reads the library again and rebuilds the table. The row selected afterwards is the one named by
// select, else the one selected before, else the first row the search leaves visible.
void TFormTrackLibrary::Refresh(const std::string& select) {
    std::string keep = select;
    if (keep.empty()) {
        if (const library::TLibraryTrack* selected = Selected()) {
            // The name is copied because Selected points into tracks_, which is cleared next;
            // indexes may also differ after the new read.
            keep = selected->Name;
        }
    }
    tracks_.clear();
    readmes_.clear();
    // If ListTracks throws, the assignment does not happen and tracks_ stays empty. The result is
    // kept so that the "no track yet" notice below appears only when the list was really read.
    const bool read = Guarded(messages_, [this] { tracks_ = library::ListTracks(); });
    for (const library::TLibraryTrack& t : tracks_) {
        // One entry is added for each track, even when its text is empty, so that a track and its
        // readme share an index.
        readmes_ << FromUtf8(library::ReadmeText(t)); // searched too
    }
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // rest of its cells would land in another track's row.
    table_->setSortingEnabled(false);
    // Holds back the table's selection signals until this method returns, so ShowSelected does not
    // run on a half-filled table. That is why it is called by hand at the end.
    const QSignalBlocker blocker(table_);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(tracks_.size()));
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const library::TLibraryTrack& t = tracks_[i];
        const int row = static_cast<int>(i);
        const std::vector<std::string> missing = library::MissingJams(t, state_.GameDir());
        // A problem with the track comes first, since a JAM count says little about a file that
        // cannot be read. With 2 of a track's 5 JAMs missing the cell reads "2 of 5 missing",
        // which is also what a search for "missing" finds.
        const QString jams = !t.Problem.empty()  ? QStringLiteral("cannot be read")
                             : missing.empty()   ? QStringLiteral("complete")
                                                 : QStringLiteral("%1 of %2 missing").arg(missing.size()).arg(t.Jams.size());
        const QString texts[ColumnCount] = {QString(), FromUtf8(t.Name),          ToQ(t.Info.Name),     ToQ(t.Info.Country),
                                            ToQ(t.Info.Author),        ToQ(t.Info.Year),     ToQ(t.Info.LengthMeters),
                                            ToQ(t.Info.Laps),          jams,                 FromPath(t.File.filename()),
                                            FromUtf8(t.Source)};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* cell = new Cell(texts[column]);
            // Every cell carries the index into tracks_, so any cell of a row leads back to its
            // track after sorting.
            cell->setData(Qt::UserRole, static_cast<int>(i));
            if (column == ColumnSource || column == ColumnFile) {
                cell->setToolTip(column == ColumnFile ? FromPath(t.File) : FromUtf8(t.Source));
            }
            table_->setItem(row, column, cell);
            if (column == ColumnMap) {
                // The path must be stored before ShowMapCell is called, which reads it from the
                // cell to ask the cache for the map.
                cell->setData(kTrackFileRole, FromPath(t.File));
                ShowMapCell(cell);
            }
        }
    }
    // Sorts the rows at once. From here on a row number is no longer an index into tracks_.
    table_->setSortingEnabled(true);
    table_->resizeColumnsToContents();
    QString where;
    // If the library folder cannot be named, the notice simply goes without it.
    try {
        where = QStringLiteral(" (") + FromPath(library::TracksDir()) + QLatin1Char(')');
    } catch (const io::IoError&) {
    }
    empty_->setText(QStringLiteral("No track is in the library yet") + where +
                    QStringLiteral(". Choose \"Add Tracks...\" and pick a track archive you downloaded (zip, 7z or "
                                   "rar), or drop archives, folders or track files on this window."));
    empty_->setVisible(read && tracks_.empty());
    ApplySearch();
    // Done after the search, because Select shows its row again even if the search has just hidden
    // it.
    if (!keep.empty()) {
        Select(keep);
    }
    // Reached with nothing selected when there was no name to keep or its track is gone. If the
    // search hides every row, nothing is selected and the details stay empty.
    if (Selected() == nullptr) {
        for (int row = 0; row < table_->rowCount(); ++row) {
            if (!table_->isRowHidden(row)) {
                table_->selectRow(row);
                break;
            }
        }
    }
    ShowSelected();
}

// Gives the names in the order the table shows them, not in the library's order, and without the
// rows the search hides.
QStringList TFormTrackLibrary::ShownNames() const {
    QStringList names;
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (!table_->isRowHidden(row)) {
            names << table_->item(row, ColumnName)->text();
        }
    }
    return names;
}

// Selects the first row whose name matches exactly, case included. When there is none it returns
// false and leaves the selection as it was.
bool TFormTrackLibrary::Select(const std::string& name) {
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (table_->item(row, ColumnName)->text() == FromUtf8(name)) {
            // A hidden row counts as not selected in Selected, so the row has to be shown for the
            // selection to have an effect.
            table_->setRowHidden(row, false);
            table_->selectRow(row);
            table_->setCurrentCell(row, ColumnName);
            table_->scrollToItem(table_->item(row, ColumnName));
            return true;
        }
    }
    return false;
}

// Hides the rows that do not match; rows are never removed, so clearing the search brings them all
// back. With no words the test below holds for every row.
void TFormTrackLibrary::ApplySearch() {
    // Every word must be found in one of the row's texts, case not counting.
    const QStringList words = search_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int matches = 0;
    for (int row = 0; row < table_->rowCount(); ++row) {
        QString all;
        for (int column = ColumnMap + 1; column < ColumnCount; ++column) { // the map is not searched
            // The line break keeps a word from matching across two columns: "ab" next to "cd" is
            // not found by "bc".
            all += table_->item(row, column)->text() + QLatin1Char('\n');
        }
        const auto index = static_cast<std::size_t>(table_->item(row, ColumnName)->data(Qt::UserRole).toInt());
        if (index < tracks_.size()) {
            // The description, the readme and the source entry have no column but are searched as
            // well, so a row can match by text the table does not show.
            all += FromUtf8(tracks_[index].SourceEntry) + QLatin1Char('\n') + ToQ(tracks_[index].Info.Desc) +
                   QLatin1Char('\n') + (index < static_cast<std::size_t>(readmes_.size()) ? readmes_[static_cast<qsizetype>(index)] : QString());
        }
        // Words may come from different texts and in any order: "1995 monza" finds a row with the
        // name Monza and the year 1995.
        const bool shown = std::all_of(words.begin(), words.end(),
                                       [&all](const QString& w) { return all.contains(w, Qt::CaseInsensitive); });
        table_->setRowHidden(row, !shown);
        matches += shown ? 1 : 0;
    }
    // Not shown for an empty library, where the other notice explains what to do.
    noMatch_->setVisible(!tracks_.empty() && matches == 0);
    noMatch_->setText(QStringLiteral("No track matches \"%1\".").arg(search_->text()));
    const library::TLibraryTrack* selected = Selected();
    if (selected != nullptr) {
        for (int row = 0; row < table_->rowCount(); ++row) {
            if (table_->item(row, ColumnName)->isSelected() && table_->isRowHidden(row)) {
                table_->clearSelection();
            }
        }
    }
    ShowSelected();
}

// Returns the selected track, or null if there is none or the search hides its row. The pointer
// goes into tracks_ and is valid only until the next Refresh, so don't keep it.
const library::TLibraryTrack* TFormTrackLibrary::Selected() const {
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    if (items.isEmpty() || table_->isRowHidden(items.first()->row())) {
        return nullptr;
    }
    // Whole rows are selected, one at a time, and all cells of a row hold the same index, so the
    // first item is enough.
    const auto index = static_cast<std::size_t>(items.first()->data(Qt::UserRole).toInt());
    return index < tracks_.size() ? &tracks_[index] : nullptr;
}

// Brings the buttons, map, details and readme in line with the selection; with no track it empties
// them all.
void TFormTrackLibrary::ShowSelected() {
    const library::TLibraryTrack* t = Selected();
    // A track with a problem cannot be put in a slot, but it can still be removed.
    use_->setEnabled(t != nullptr && t->Problem.empty());
    remove_->setEnabled(t != nullptr);
    if (t == nullptr) {
        map_->Clear();
        info_->clear();
        readme_->clear();
        return;
    }
    map_->SetFile(FromPath(t->File));
    QStringList lines;
    // Leaves out a line whose value is empty, so the calls below need no checks of their own.
    const auto line = [&lines](const QString& key, const QString& value) {
        if (!value.isEmpty()) {
            lines << key + QStringLiteral(": ") + value;
        }
    };
    line(QStringLiteral("Circuit"), ToQ(t->Info.Name));
    line(QStringLiteral("Country"), ToQ(t->Info.Country));
    line(QStringLiteral("Author"), ToQ(t->Info.Author));
    line(QStringLiteral("Year"), ToQ(t->Info.Year));
    line(QStringLiteral("Event"), ToQ(t->Info.Event));
    // The unit is added only to a length that is there; otherwise the value would be " m", which
    // is not empty, and the line would appear.
    line(QStringLiteral("Length"), t->Info.LengthMeters.empty() ? QString() : ToQ(t->Info.LengthMeters) + QStringLiteral(" m"));
    line(QStringLiteral("Laps"), ToQ(t->Info.Laps));
    line(QStringLiteral("Tyre wear"), ToQ(t->Info.Tyre));
    line(QStringLiteral("Description"), ToQ(t->Info.Desc));
    line(QStringLiteral("Track file"), FromPath(t->File));
    line(QStringLiteral("From"), FromUtf8(t->Source) +
                                     (t->SourceEntry.empty() ? QString() : QStringLiteral(" (") + FromUtf8(t->SourceEntry) + QLatin1Char(')')));
    const std::vector<std::string> missing = library::MissingJams(*t, state_.GameDir());
    if (missing.empty()) {
        line(QStringLiteral("JAMs"), QStringLiteral("all %1 in this track's folder or the game").arg(t->Jams.size()));
    } else {
        QStringList names;
        for (const std::string& name : missing) {
            names << ToQ(name);
        }
        // The names are put in last, so a percent sign followed by a digit in a file name is not
        // taken for a place to fill. One missing JAM of four reads "1 of 4 missing", followed by
        // "has it" in the brackets.
        line(QStringLiteral("JAMs"),
             QStringLiteral("%1 of %2 missing (neither this track's folder nor the game has %3)%4: %5")
                 .arg(missing.size())
                 .arg(t->Jams.size())
                 .arg(missing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
                 .arg(state_.GameDir().empty() ? QStringLiteral(", no game chosen to look in") : QString())
                 .arg(names.join(QStringLiteral(", "))));
    }
    line(QStringLiteral("Problem"), FromUtf8(t->Problem));
    const TTrackMapEntry map = TrackMapCache::Shared().Lookup(FromPath(t->File));
    // Nothing is said while the map is still being read; MapRead calls this method again when the
    // cache has finished.
    if (map.Status == TTrackMapEntry::State::NoMap) {
        line(QStringLiteral("Map"), QStringLiteral("none: ") + map.Problem);
    }
    info_->setText(lines.join(QLatin1Char('\n')));
    // The track's position in tracks_, which is also its readme's position.
    const auto index = static_cast<qsizetype>(t - tracks_.data());
    const QString readme = index < readmes_.size() ? readmes_[index] : QString();
    readme_->setPlainText(readme.isEmpty() ? QStringLiteral("(no readme came with this track)") : readme);
}

// Draws a map cell from what the cache knows now. Each state sets picture, text and tool tip, so
// nothing is left over from the state before.
void TFormTrackLibrary::ShowMapCell(QTableWidgetItem* cell) {
    const QString file = cell->data(kTrackFileRole).toString();
    const TTrackMapEntry entry = TrackMapCache::Shared().Lookup(file);
    switch (entry.Status) {
    case TTrackMapEntry::State::Ready:
        cell->setData(Qt::DecorationRole,
                      TrackMapPixmap(*entry.Layout, table_->iconSize(), table_->devicePixelRatioF(),
                                     table_->palette()));
        cell->setText(QString());
        cell->setToolTip(file + QLatin1Char('\n') + TrackMapSummary(*entry.Layout));
        break;
    case TTrackMapEntry::State::NoMap:
        cell->setData(Qt::DecorationRole, QVariant());
        cell->setText(QStringLiteral("no map"));
        cell->setToolTip(entry.Problem);
        // Only widens the column, never narrows it. The cast is needed because QTableView makes
        // sizeHintForColumn protected, while its base class offers it publicly; the call still
        // reaches the table's own version.
        if (table_->columnWidth(ColumnMap) < static_cast<const QAbstractItemView*>(table_)->sizeHintForColumn(ColumnMap)) {
            table_->resizeColumnToContents(ColumnMap); // the words read in full
        }
        break;
    case TTrackMapEntry::State::Reading:
        cell->setData(Qt::DecorationRole, QVariant());
        cell->setText(QString());
        cell->setToolTip(QStringLiteral("Reading the track's map..."));
        break;
    }
}

// Runs when the cache has finished with a file, whether or not it has a map. Paths are compared as
// text, so the path must be spelled as Refresh stored it in the cell.
void TFormTrackLibrary::MapRead(const QString& path) {
    // The cells first: a table sorted by its maps moves a row whose map arrives.
    QList<QTableWidgetItem*> cells;
    for (int row = 0; row < table_->rowCount(); ++row) {
        QTableWidgetItem* cell = table_->item(row, ColumnMap);
        if (cell != nullptr && cell->data(kTrackFileRole).toString() == path) {
            cells << cell;
        }
    }
    // The item pointers stay good when a row moves, which row numbers would not.
    for (QTableWidgetItem* cell : cells) {
        ShowMapCell(cell);
    }
    if (const library::TLibraryTrack* selected = Selected(); selected != nullptr && FromPath(selected->File) == path) {
        ShowSelected(); // the details say why there is no map
    }
}

void TFormTrackLibrary::FillSlotMenu() {
    slotMenu_->clear();
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const QString circuit = ToQ(state_.Set.Slot(n).Circuit.Str()).trimmed();
        // Keys 1 to 9 choose racing 1 to 9 at once; the others by the arrows.
        QAction* action = slotMenu_->addAction(QStringLiteral("Slot %1%2%3").arg(n < 10 ? QStringLiteral("&") : QString()).arg(n).arg(
            circuit.isEmpty() ? QString() : QStringLiteral(": ") + circuit));
        action->setObjectName(QStringLiteral("UseInSlot%1").arg(n));
        // The number is captured by value, since n goes on counting and is gone by the time an
        // entry is chosen.
        connect(action, &QAction::triggered, this, [this, n] { UseInSlot(n); });
        if (n == currentSlot_) {
            slotMenu_->setActiveAction(action);
        }
    }
}

// Changes no slot itself: it sends the slot, the track file and the names of the missing JAMs, an
// empty text when none is missing. Slots count from 1.
void TFormTrackLibrary::UseInSlot(int n) {
    const library::TLibraryTrack* t = Selected();
    if (t == nullptr || !t->Problem.empty() || n < 1 || n > model::kSlotCount) {
        return;
    }
    QStringList missing;
    for (const std::string& name : library::MissingJams(*t, state_.GameDir())) {
        missing << ToQ(name);
    }
    emit TrackChosen(n, FromPath(t->File), missing.join(QStringLiteral(", ")));
}

// Asks first and names the slots that would lose their track file. Being in use does not prevent
// the removal.
void TFormTrackLibrary::RemoveClick() {
    const library::TLibraryTrack* t = Selected();
    if (t == nullptr) {
        return;
    }
    // After the question only this copy is used, because t points into tracks_, which Refresh
    // replaces.
    const std::string name = t->Name;
    // The racing of the window's season that race it.
    QStringList racing;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        std::error_code ec;
        const std::string file = state_.Set.Slot(n).TrackFile.Str();
        // Asks the file system whether both paths lead to the same file, so different spellings
        // still match. With the error code a file that does not exist counts as no match instead
        // of throwing.
        if (!file.empty() && std::filesystem::equivalent(io::sys::PathFromUtf8(file), t->File, ec)) {
            racing << QString::number(n);
        }
    }
    // For slots 2 and 5 the text begins "Slots 2, 5 of the season in the window name its track
    // file"; for slot 2 alone it begins "Slot 2" and says "names".
    const std::string inUse =
        racing.isEmpty() ? std::string("No slot of the season in the window names its track file.")
                        : FromQ((racing.size() == 1 ? QStringLiteral("Slot ") : QStringLiteral("Slots ")) +
                                racing.join(QStringLiteral(", ")) +
                                QStringLiteral(" of the season in the window name%1 its track file and will find it "
                                               "missing.").arg(racing.size() == 1 ? QStringLiteral("s") : QString()));
    if (!messages_.Confirm("Remove the track \"" + name + "\" from the track library (" + t->Folder.string() +
                           ")?" + model::kLineBreak + inUse + " The game is not touched.")) {
        return;
    }
    Guarded(messages_, [&] { library::RemoveTrack(name); });
    // Follows whatever Guarded returns, so the table shows what the library holds now even if the
    // removal failed.
    Refresh();
    emit LibraryChanged();
}

// A drag that is not accepted here is never dropped on the window, so the cursor already tells the
// player that it holds no local file.
void TFormTrackLibrary::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TFormTrackLibrary::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        // Files and folders are passed on as they are; what kind they are is not looked at here.
        emit AddRequested(paths);
    }
}

} // namespace circuiteer::ui
