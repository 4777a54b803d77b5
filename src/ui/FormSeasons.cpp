/*
 * Shows the installed seasons in a modeless window, with a verdict and fingerprint for each and
 * the selected one's circuits as map tiles, and lets the player switch to, remove or undo a
 * season. Refresh reads the seasons into seasons_ with a parallel usable_ flag for each row, fills
 * the table while its signals are blocked, then calls ShowSelected and FitToContents. Selected
 * hands out a pointer into seasons_, so it must not be kept across a Refresh. The click handlers
 * run their work through Guarded and then call Refresh, so the list is read again whether the work
 * was done, declined or failed.
 */
#include "ui/FormSeasons.h"

#include "io/GamePath.h"

#include "app/GameOperations.h"
#include "app/SeasonOperations.h"
#include "io/Errors.h"
#include "season/Fingerprint.h"
#include "season/SeasonCheck.h"
#include "ui/DialogPlaces.h"
#include "ui/Guard.h"
#include "ui/TrackMapView.h"

#include <QApplication>
#include <QColor>
#include <QResizeEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cctype>

namespace circuiteer::ui {

namespace {

// The order is that of the header labels set in the constructor; ColumnCount comes last, so it is
// the number of columns and must stay last.
enum Column { ColumnName, ColumnCreator, ColumnCheck, ColumnFingerprint, ColumnCount };

// Passes the length along, so the text is not cut at a zero byte inside it.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The roles of a circuit's tile that hold its track file's path ("" when the slot names none)
// and its circuit's name.
constexpr int kTrackFileRole = Qt::UserRole;
constexpr int kCircuitRole = Qt::UserRole + 1;

// Lays each circuit's map view over the picture place of its tile, so that the list itself
// draws the round and name beneath it, the keyboard's focus and the tool tip, as for any item.
class MapTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The view asks its delegate to place the widget set on an item just as it would an editor, so
    // this decides where each TrackMapView lies. Without it the map would not be kept to the
    // picture place and could cover the round and name.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        // The option is const and not yet filled from the item. initStyleOption puts in the item's
        // decoration and text, which the style needs to work out the decoration's rectangle.
        QStyleOptionViewItem tile = option;
        initStyleOption(&tile, index);
        const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
        editor->setGeometry(style->subElementRect(QStyle::SE_ItemViewItemDecoration, &tile, option.widget));
    }
};

// A tile's tool tip: the round, its circuit and track file, and the lap's length or why the
// file gives no map.
QString TileTip(int round, const QString& circuit, const QString& file) {
    // The circuit name goes in last, so a name that itself holds "%1" is shown as it is and not
    // filled in.
    QString tip = QStringLiteral("Round %1: %2").arg(round).arg(circuit);
    if (file.isEmpty()) {
        return tip + QStringLiteral("\nThe season names no track file for this slot.");
    }
    tip += QLatin1Char('\n') + file;
    // An entry that is neither Ready nor NoMap adds no line here: the tip then ends with the
    // file's path, and the constructor's handler of TrackMapCache::Read builds it anew once the
    // file has been read.
    const TTrackMapEntry entry = TrackMapCache::Shared().Lookup(file);
    if (entry.Status == TTrackMapEntry::State::Ready) {
        tip += QLatin1Char('\n') + TrackMapSummary(*entry.Layout);
    } else if (entry.Status == TTrackMapEntry::State::NoMap) {
        // The layout reader's words say "no map" already.
        tip += (entry.Problem.contains(QStringLiteral(": no map: ")) ? QStringLiteral("\n") : QStringLiteral("\nNo map: ")) +
               entry.Problem;
    }
    return tip;
}

} // namespace

// The circuits of a season as tiles, in rows of eight, four, two or one spread over the list's
// width. The list is as tall as its rows (its height follows its width), so every tile is in
// view and the window's content scrolls instead.
class CircuitTiles : public QListWidget {
public:
    // The height-for-width flag makes the layout ask heightForWidth for the height instead of
    // taking the one in sizeHint, which holds for eight tiles a row.
    explicit CircuitTiles(QWidget* parent) : QListWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Sizes the tiles for the map and the longest name of the circuits now listed, wrapped
    // beneath it.
    void FitTiles() {
        // Must run again after the icon size or the names change, since tile_ is measured from
        // both. With a line spacing of 16 and icons of 112 x 80, a tile is 128 wide; names wrap at
        // 120, and if the longest takes two lines of 16 the tile is 80 + 32 + 16 = 128 high.
        const QFontMetrics metrics = fontMetrics();
        const int line = metrics.lineSpacing();
        const int width = iconSize().width() + line;
        // Starts at one line, so a list with all its tiles hidden still gets a usable tile height.
        int text = line;
        for (int i = 0; i < count(); ++i) {
            // A hidden tile may still carry the name of a season shown earlier, which must not
            // stretch the tiles.
            if (item(i)->isHidden()) {
                continue;
            }
            // The height of 1 << 20 is as good as unlimited, so the width alone decides where the
            // name wraps.
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, width - line / 2, 1 << 20),
                                                       Qt::AlignHCenter | Qt::TextWordWrap, item(i)->text());
            text = std::max(text, wrapped.height());
        }
        tile_ = QSize(width, iconSize().height() + text + line);
        for (int i = 0; i < count(); ++i) {
            item(i)->setSizeHint(tile_);
        }
        // The grid is derived from tile_, so it is set again at the present width; updateGeometry
        // then has the layout ask for the new size hints.
        Spread(this->width());
        updateGeometry();
    }
    QSize Tile() const { return tile_; }

    bool hasHeightForWidth() const override { return true; }
    // Rounds the number of rows up: with sixteen slots, eight a row gives (16 + 7) / 8 = 2 rows,
    // and one a row gives 16. It counts the slots and not the visible tiles, so hiding tiles does
    // not change the height.
    int heightForWidth(int width) const override {
        const int perRow = PerRow(width);
        return (model::kSlotCount + perRow - 1) / perRow * RowHeight() + 2 * frameWidth() + RowGap();
    }
    QSize sizeHint() const override {
        // Exactly eight tiles fit inside this width, so PerRow answers 8 and the height is that of
        // the fewest rows.
        const int width = 8 * tile_.width() + 2 * frameWidth();
        return {width, heightForWidth(width)};
    }
    // A single tile is enough as the minimum, which lets the window become narrow and the rows
    // break up into four, two or one.
    QSize minimumSizeHint() const override {
        return {tile_.width() + 2 * frameWidth(), RowHeight() + 2 * frameWidth()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The grid must be right before the base class handles the new size, as the tiles are laid
        // out in its cells.
        Spread(event->size().width());
        QListWidget::resizeEvent(event);
        doItemsLayout(); // at once: what the list shows is right as soon as it has its size
    }

private:
    int RowGap() const { return fontMetrics().lineSpacing() / 2; }
    int RowHeight() const { return tile_.height() + RowGap(); }
    // Halves the count until a tile fits its share of the width. With tiles 128 wide and 1000
    // inside, 1000 / 8 = 125 is too little, so four are taken. It stops at one even when that one
    // does not fit.
    int PerRow(int width) const {
        const int inside = width - 2 * frameWidth();
        int perRow = 8;
        while (perRow > 1 && inside / perRow < tile_.width()) {
            perRow /= 2;
        }
        return perRow;
    }
    void Spread(int width) {
        // Shares the width out among the tiles of a row: 1000 inside with four a row makes cells
        // 250 wide. A cell is never narrower than a tile, so in a very narrow list the tiles are
        // cut off rather than overlapped.
        const QSize grid(std::max(tile_.width(), (width - 2 * frameWidth()) / PerRow(width)), RowHeight());
        // Setting the grid makes the view lay out its items again, so an unchanged one is left
        // alone.
        if (gridSize() != grid) {
            setGridSize(grid);
        }
    }

    // Holds until the first FitTiles call, which the constructor makes once the icon size is set
    // and the sixteen items exist.
    QSize tile_{1, 1};
};

// Builds the widgets but reads no seasons; the table stays empty until Open or Refresh. The object
// names matter beyond styling, as FitToContents finds the scroll area by "SeasonsScroll".
TFormSeasons::TFormSeasons(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormSeasons"));
    setWindowTitle(QStringLiteral("Seasons"));
    setModal(false);

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("LabelEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);

    inGame_ = new QLabel(this);
    inGame_->setObjectName(QStringLiteral("LabelInGame"));
    inGame_->setTextFormat(Qt::PlainText);
    inGame_->setWordWrap(true);

    auto* listLabel = new QLabel(QStringLiteral("Installed &seasons:"), this);
    listLabel->setObjectName(QStringLiteral("LabelSeasons"));
    list_ = new QTableWidget(0, ColumnCount, this);
    list_->setObjectName(QStringLiteral("ListSeasons"));
    list_->setAccessibleName(QStringLiteral("Installed seasons"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Season"), QStringLiteral("Creator"),
                                      QStringLiteral("Check against this game"), QStringLiteral("Fingerprint")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setTabKeyNavigation(false); // Tab leaves the list; the arrows move inside it
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideNone);
    list_->verticalHeader()->setVisible(false);
    // The columns take the width of their contents; FitToContents adds up the same widths to make
    // the list wide enough, since it has no horizontal scroll bar and does not shorten texts.
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // every column stays in view
    listLabel->setBuddy(list_);
    // Follows the player's own selection. Refresh blocks this signal and calls ShowSelected
    // itself.
    connect(list_, &QTableWidget::itemSelectionChanged, this, &TFormSeasons::ShowSelected);

    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("LabelDescription"));
    // The description comes with the season, so it is shown as plain text: a "<b>" in it appears
    // as written and is not taken as markup.
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* circuitsLabel = new QLabel(QStringLiteral("C&ircuits:"), this);
    circuitsLabel->setObjectName(QStringLiteral("LabelCircuits"));
    circuits_ = new CircuitTiles(this);
    circuits_->setObjectName(QStringLiteral("ListCircuits"));
    circuits_->setAccessibleName(QStringLiteral("The selected season's circuits"));
    circuits_->setSelectionMode(QAbstractItemView::NoSelection);
    circuits_->setViewMode(QListView::IconMode); // a tile a round: its map, its name beneath
    circuits_->setMovement(QListView::Static);
    circuits_->setFlow(QListView::LeftToRight);
    circuits_->setWrapping(true);
    circuits_->setResizeMode(QListView::Adjust);
    // Holds because FitTiles gives all the items the same size hint; a tile sized on its own would
    // break it.
    circuits_->setUniformItemSizes(true);
    circuits_->setWordWrap(true);
    circuits_->setTextElideMode(Qt::ElideNone);
    circuits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    circuits_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it.
    circuits_->setItemDelegate(new MapTileDelegate(circuits_));
    {
        // Measured in text lines, so the maps grow with the font. This must come before FitTiles,
        // which reads the icon size.
        const int line = fontMetrics().lineSpacing();
        circuits_->setIconSize(QSize(line * 7, line * 5));
    }
    // Sixteen tiles, each with its map view, kept for every season shown.
    for (int round = 1; round <= model::kSlotCount; ++round) {
        // Giving the list to the constructor appends the item and lets the list own it, so item i
        // is the tile of round i + 1, on which ShowSelected and the tips rely.
        auto* item = new QListWidgetItem(circuits_);
        // An item without a decoration has no decoration rectangle, and MapTileDelegate would have
        // nowhere to lay the map. A colour reserves a place of the icon size and, being
        // transparent, draws nothing visible.
        item->setData(Qt::DecorationRole, QColor(Qt::transparent)); // the place of the map view
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setHidden(true);
        // Needs no parent here: setItemWidget gives the view to the list. ShowSelected casts the
        // item widget back to TrackMapView, so no other type may be set on these items.
        auto* view = new TrackMapView;
        view->setObjectName(QStringLiteral("SeasonMap%1").arg(round));
        circuits_->setItemWidget(item, view);
    }
    circuits_->FitTiles();
    // A circuit's tip names why its track gives no map once the file has been read.
    connect(&TrackMapCache::Shared(), &TrackMapCache::Read, this, [this](const QString& path) {
        // Goes on after a match, because several rounds may use the same track file and each of
        // their tips has to be renewed.
        for (int i = 0; i < circuits_->count(); ++i) {
            QListWidgetItem* item = circuits_->item(i);
            if (item->data(kTrackFileRole).toString() == path) {
                const QString circuit = item->data(kCircuitRole).toString();
                item->setToolTip(TileTip(i + 1, circuit, path));
            }
        }
    });
    circuitsLabel->setBuddy(circuits_);

    switch_ = new QPushButton(QStringLiteral("S&witch to this season"), this);
    switch_->setObjectName(QStringLiteral("ButtonSwitch"));
    switch_->setToolTip(QStringLiteral("Makes the selected season the game's: its TrackSet is exported to the game "
                                       "with the JAM files it brings"));
    restore_ = new QPushButton(QStringLiteral("&Back to the original game"), this);
    restore_->setObjectName(QStringLiteral("ButtonRestore"));
    restore_->setToolTip(QStringLiteral("Puts back the game files Circuiteer changed and removes those it added"));
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    remove_->setObjectName(QStringLiteral("ButtonRemove"));
    remove_->setToolTip(QStringLiteral("Removes the selected season from your seasons; the game is not touched"));
    install_ = new QPushButton(QStringLiteral("I&nstall Season Pack..."), this);
    install_->setObjectName(QStringLiteral("ButtonInstall"));
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("ButtonClose"));
    for (QPushButton* button : {switch_, restore_, remove_, install_, close_}) {
        // A dialog otherwise lets Enter press one of its auto-default buttons, so Enter in the
        // list could start a switch or a removal.
        button->setAutoDefault(false);
    }
    connect(switch_, &QPushButton::clicked, this, &TFormSeasons::SwitchClick);
    connect(restore_, &QPushButton::clicked, this, &TFormSeasons::RestoreClick);
    connect(remove_, &QPushButton::clicked, this, &TFormSeasons::RemoveClick);
    // The installing is left to whoever listens to this signal; the window itself only asks for
    // it.
    connect(install_, &QPushButton::clicked, this, &TFormSeasons::InstallRequested);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);

    QDialogButtonBox* buttons = ButtonBox(this, {{switch_, QDialogButtonBox::ActionRole},
                                                 {restore_, QDialogButtonBox::ActionRole},
                                                 {remove_, QDialogButtonBox::ActionRole},
                                                 {install_, QDialogButtonBox::ActionRole},
                                                 {close_, QDialogButtonBox::RejectRole}});
    // Kept so that FitToContents can turn the row of buttons upright on a narrow screen.
    buttons_ = buttons;
    // On a screen too small for it all (a large scale), the content scrolls and the buttons
    // stand one above the other; the window stays on the screen.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("SeasonsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(listLabel);
    column->addWidget(inGame_);
    column->addWidget(empty_);
    column->addWidget(list_, 1);
    column->addWidget(description_);
    auto* maps = new QWidget(content);
    maps->setObjectName(QStringLiteral("SeasonMaps"));
    auto* mapsColumn = new QVBoxLayout(maps);
    mapsColumn->setContentsMargins(0, 0, 0, 0);
    mapsColumn->addWidget(circuitsLabel);
    mapsColumn->addWidget(circuits_);
    column->addWidget(maps);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SeasonsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);

    // Each call continues the chain where the one before ended, so a new control is put in by
    // changing both of its neighbours' pairs.
    setTabOrder(list_, circuits_);
    setTabOrder(circuits_, switch_);
    setTabOrder(switch_, restore_);
    setTabOrder(restore_, remove_);
    setTabOrder(remove_, install_);
    setTabOrder(install_, close_);
    RoundTabOrder(list_, close_);
    RememberPlace(this);
}

// Usable means that the season could be read, not that its check found no errors: a season with
// errors keeps its Switch button, and the dry run in SwitchClick decides. A known problem or an
// IoError while checking makes it unusable. Without a game folder there is nothing to check
// against, so the season stays usable and the text says why it was not checked.
TFormSeasons::TVerdict TFormSeasons::Check(const season::TInstalledSeason& installed) const {
    if (!installed.Problem.empty()) {
        return {FromUtf8(installed.Problem), FromUtf8(installed.Problem), false};
    }
    if (state_.GameDir().empty()) {
        return {QStringLiteral("not checked: no game folder"),
                QStringLiteral("Choose GP2.EXE with Browse on the \"General Settings\" tab to check the seasons "
                               "against the game."),
                true};
    }
    try {
        const season::TSeasonCheck check = app::CheckSeasonFolder(state_, installed.Folder);
        const std::vector<std::string> errors = check.Texts(season::Severity::Error);
        const std::vector<std::string> warnings = check.Texts(season::Severity::Warning);
        QStringList detail;
        // Errors come before warnings in the tool tip, one to a line.
        for (const std::vector<std::string>* texts : {&errors, &warnings}) {
            for (const std::string& text : *texts) {
                detail << FromUtf8(text);
            }
        }
        return {FromUtf8(app::VerdictText(check)),
                detail.join(QLatin1Char('\n')), true};
    } catch (const io::IoError& e) {
        return {QStringLiteral("cannot be read: ") + FromUtf8(e.what()), FromUtf8(e.what()), false};
    }
}

void TFormSeasons::Open() {
    // Comes before show because FitToContents sizes the window freely only while it is not
    // visible. For a window already open, raise and activateWindow bring it to the front.
    Refresh();
    show();
    raise();
    activateWindow();
    list_->setFocus(Qt::OtherFocusReason);
}

void TFormSeasons::Refresh() {
    const season::TInstalledSeason* before = Selected();
    // The name is copied before seasons_ is cleared, since the pointer leads into that vector. It
    // is used below to select the same season again, wherever it now stands in the list.
    const std::string selectedName = before != nullptr ? before->Name : std::string();
    seasons_.clear();
    usable_.clear();
    // The result is kept because an empty list after a failed read must not be reported as having
    // no season installed.
    const bool read = Guarded(messages_, [this] { seasons_ = season::ListSeasons(); });
    // The season the game runs now, told by its fingerprint (none when it cannot be read).
    std::string gameCode;
    try {
        if (!state_.GameDir().empty()) {
            gameCode = season::Fingerprint(season::ReadInstalledSeason(state_.GameDir())).Code;
        }
    } catch (const std::exception&) {
        // A game that cannot be read does not stop the list: the empty code makes no row bold and
        // leads to the "cannot be told" text.
        gameCode.clear();
    }
    QString running;

    // Filling the rows could change the selection and call ShowSelected while seasons_, usable_
    // and the table do not yet match. The block lasts to the end of the method, so ShowSelected is
    // called directly below.
    const QSignalBlocker blocker(list_);
    list_->setRowCount(static_cast<int>(seasons_.size()));
    // The first season is selected when the earlier one is gone; -1 stands for an empty list.
    int selectRow = seasons_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < seasons_.size(); ++i) {
        const season::TInstalledSeason& installed = seasons_[i];
        const int row = static_cast<int>(i);
        const TVerdict verdict = Check(installed);
        // Added in the order of seasons_, so that ShowSelected can look up the flag by the same
        // index.
        usable_.push_back(verdict.Usable);
        const auto cell = [this, row](int column, const QString& text, const QString& tip = QString()) {
            auto* item = new QTableWidgetItem(text);
            item->setToolTip(tip);
            list_->setItem(row, column, item);
            return item;
        };
        cell(ColumnName, FromUtf8(installed.Name), QString::fromStdString(installed.Folder.string()));
        cell(ColumnCreator, FromUtf8(installed.Creator));
        cell(ColumnCheck, verdict.Text, verdict.Detail);
        cell(ColumnFingerprint, QString::fromStdString(installed.Fingerprint))
            ->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        if (installed.Name == selectedName) {
            selectRow = row;
        }
        // Two installed seasons can have the same fingerprint; then both are bold and both are
        // named.
        if (!gameCode.empty() && installed.Fingerprint == gameCode) {
            // The season the game holds now, in bold and said above the list.
            for (int column = 0; column < ColumnCount; ++column) {
                // Starts from the cell's own font, so the fingerprint stays in the fixed-width
                // font when made bold.
                QFont font = list_->item(row, column)->font();
                font.setBold(true);
                list_->item(row, column)->setFont(font);
            }
            list_->item(row, ColumnName)->setToolTip(QStringLiteral("The game runs this season now"));
            // The message puts the outer quotes around the whole, so the separator closes and
            // reopens them: seasons A and B give "A", "B".
            running += (running.isEmpty() ? QString() : QStringLiteral("\", \"")) + FromUtf8(installed.Name);
        }
    }
    // Tells three cases apart: a running season found in the list, a game read but matching none
    // of them, and a game that could not be read or has no folder.
    inGame_->setText(running.isEmpty()
                         ? (gameCode.empty() ? QStringLiteral("The season the game runs now cannot be told.")
                                             : QStringLiteral("The game runs none of these seasons now (its fingerprint "
                                                              "is %1).").arg(QString::fromStdString(gameCode)))
                         : QStringLiteral("The game runs the season \"%1\" now (shown in bold).").arg(running));
    if (read && seasons_.empty()) {
        QString where;
        // The folder is an extra in this text; if it cannot be found out, the sentence is shown
        // without it.
        try {
            where = QStringLiteral(" (") + QString::fromStdString(season::SeasonsDir().string()) + QLatin1Char(')');
        } catch (const io::IoError&) {
        }
        empty_->setText(QStringLiteral("No season is installed yet") + where +
                        QStringLiteral(". To install one, choose \"Install Season Pack...\" here or in the File menu "
                                       "and pick a season pack (*.gp2season)."));
    }
    empty_->setVisible(seasons_.empty());
    list_->setVisible(!seasons_.empty());
    if (selectRow >= 0) {
        list_->selectRow(selectRow);
        // Makes the selected row the current one as well, so the arrow keys start from it.
        list_->setCurrentCell(selectRow, ColumnName);
    } else {
        list_->clearSelection();
    }
    ShowSelected();
    FitToContents();
}

// Returns null when no row is selected or when the row has no entry in seasons_. The pointer is
// good until seasons_ is next changed.
const season::TInstalledSeason* TFormSeasons::Selected() const {
    const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
    if (ranges.isEmpty()) {
        return nullptr;
    }
    const auto row = static_cast<std::size_t>(ranges.first().topRow());
    return row < seasons_.size() ? &seasons_[row] : nullptr;
}

// Brings the description, buttons and tiles in line with the selected row. It relies on seasons_
// and usable_ being filled together, as Refresh does.
void TFormSeasons::ShowSelected() {
    const season::TInstalledSeason* selected = Selected();
    // The tiles stay (their map views with them); a season without circuits hides them.
    const auto hideCircuits = [this] {
        for (int i = 0; i < circuits_->count(); ++i) {
            circuits_->item(i)->setHidden(true);
            static_cast<TrackMapView*>(circuits_->itemWidget(circuits_->item(i)))->Clear();
        }
    };
    if (selected == nullptr) {
        hideCircuits();
        description_->clear();
        switch_->setEnabled(false);
        remove_->setEnabled(false);
        return;
    }
    // Selected points into seasons_, so the distance from its start is the row, which is also the
    // index into usable_.
    const auto index = static_cast<std::size_t>(selected - seasons_.data());
    switch_->setEnabled(usable_.at(index));
    // Stays available for a season that cannot be used, so that the player can get rid of it.
    remove_->setEnabled(true);
    if (!selected->Problem.empty()) {
        hideCircuits();
        description_->setText(QStringLiteral("This season cannot be used: ") + FromUtf8(selected->Problem));
        return;
    }
    QString description = selected->Description.empty() ? QStringLiteral("(no description)")
                                                         : FromUtf8(selected->Description);
    // Each slot's track file, as a switch would take it from the season's folder.
    std::array<QString, 16> files;
    // The folder is read anew at each selection. If that fails, the files stay empty, while the
    // circuit names already held in the season are still shown and the reason is added to the
    // description.
    try {
        const app::TSeasonFolderSet loaded = app::LoadSeasonFolder(selected->Folder);
        for (int n = 1; n <= model::kSlotCount; ++n) {
            files[static_cast<std::size_t>(n - 1)] = FromUtf8(loaded.Set.Slot(n).TrackFile.Str());
        }
    } catch (const io::IoError& e) {
        description += QStringLiteral("\nIts tracks cannot be shown: ") + FromUtf8(e.what());
    }
    description_->setText(description);
    for (int i = 0; i < circuits_->count(); ++i) {
        const auto n = static_cast<std::size_t>(i);
        const int round = i + 1;
        const QString circuit = FromUtf8(selected->Circuits[n]);
        QListWidgetItem* item = circuits_->item(i);
        item->setText(QString::number(round) + QStringLiteral(". ") + circuit);
        // Both roles must be set for the handler of TrackMapCache::Read, which finds the tile by
        // its path and builds the tip again from the name.
        item->setData(kTrackFileRole, files[n]);
        item->setData(kCircuitRole, circuit);
        item->setToolTip(TileTip(round, circuit, files[n]));
        item->setHidden(false);
        auto* view = static_cast<TrackMapView*>(circuits_->itemWidget(item));
        view->setAccessibleName(QStringLiteral("The map of round %1, %2").arg(round).arg(circuit));
        view->SetFile(files[n]);
    }
    // Comes after the loop, because the tiles are measured from the names now set and from which
    // of them are visible.
    circuits_->FitTiles();
}

namespace {

// Keeps what an operation says, to show it again in one box of the window's choosing.
class KeptMessages : public model::Messages {
public:
    void Error(const std::string& text) override { errors.push_back(text); }
    void Information(const std::string& text) override { information.push_back(text); }
    // Answers no to whatever is asked, so nothing is agreed to on the player's behalf while
    // messages are being collected.
    bool Confirm(const std::string&) override { return false; }
    std::vector<std::string> errors;
    std::vector<std::string> information;
};

} // namespace

// Goes from the maySetAside_ question through a dry run and a confirmation to the real switch;
// each step can end it with nothing switched. SeasonSwitched is emitted only when the switch
// reports that it has written.
void TFormSeasons::SwitchClick() {
    const season::TInstalledSeason* selected = Selected();
    if (selected == nullptr || !switch_->isEnabled()) {
        return;
    }
    // Folder and name are copied, so the steps below do not depend on a pointer into seasons_.
    const std::filesystem::path folder = selected->Folder;
    const std::string name = selected->Name;
    Guarded(messages_, [&] {
        if (!app::HasGameDir(state_.GameDir(), messages_)) {
            return;
        }
        // The callback is optional; when it is set, a false answer ends the switch before the dry
        // run.
        if (maySetAside_ && !maySetAside_("switching the game to the season \"" + name + "\"")) {
            return;
        }
        // The question names the season and what the switch changes: its own dry run, the
        // very plan the switch then commits. A switch the dry run refuses is refused now.
        app::AppState trial = state_;
        KeptMessages plan;
        // Runs on trial, a copy of state_, and speaks to plan instead of the player, so its
        // messages can be put into one question.
        app::SwitchToSeason(trial, folder, plan, {}, {.DryRun = true});
        if (!plan.errors.empty()) {
            messages_.Error(plan.errors.front());
            return;
        }
        std::string changes = plan.information.empty() ? std::string() : plan.information.front();
        // Has to match the opening words of the dry run's message exactly. They are cut off
        // because the rest is used inside a question about a real switch; with other words the
        // message stays whole.
        const std::string dryRunHead = "Dry run: nothing was written.";
        if (changes.rfind(dryRunHead, 0) == 0) {
            changes.erase(0, dryRunHead.size());
        }
        if (!messages_.Confirm("Switch the game in " + state_.GameDir() + " to the season \"" + name + "\"?" +
                               changes + model::kLineBreak +
                               "Circuiteer keeps every game file it changes the first time, so \"Back to the "
                               "original game\" can undo the switch.")) {
            return;
        }
        // The question listed the season check's warnings: the Yes answered them.
        if (app::SwitchToSeason(state_, folder, messages_, {}, {.Warnings = app::TWarningAnswer::Accept}).Written) {
            emit SeasonSwitched();
        }
    });
    Refresh();
}

void TFormSeasons::RestoreClick() {
    Guarded(messages_, [this] {
        if (maySetAside_ && !maySetAside_("restoring the game's own files")) {
            return;
        }
        // The signal is sent only when the returned number is above zero, so listeners are not
        // told of a restore that changed nothing.
        if (app::RestoreGameFiles(state_.GameDir(), messages_) > 0) {
            emit GameRestored();
        }
    });
    Refresh();
}

void TFormSeasons::RemoveClick() {
    const season::TInstalledSeason* selected = Selected();
    if (selected == nullptr) {
        return;
    }
    // RemoveSeason is given this copy of the name. The folder is still read through the pointer,
    // which holds because seasons_ is not refilled before the Refresh at the end.
    const std::string name = selected->Name;
    Guarded(messages_, [&] {
        if (messages_.Confirm("Remove the season \"" + name + "\" from your seasons (" + selected->Folder.string() +
                              ")? The game is not touched; to race the season again, install its pack again.")) {
            season::RemoveSeason(name);
        }
    });
    Refresh();
}

// Works from the inside out: list, circuits and button direction first, then the window, whose
// size hints depend on them. The result is kept within nine tenths of the screen's free area.
void TFormSeasons::FitToContents() {
    // Every column whole, with room for a vertical scroll bar.
    int width = 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < list_->columnCount(); ++column) {
        // The wider of heading and contents counts. The cast is needed because QTableView makes
        // sizeHintForColumn protected, while it is public in the base class.
        width += std::max(list_->horizontalHeader()->sectionSizeHint(column),
                          static_cast<const QAbstractItemView*>(list_)->sizeHintForColumn(column));
    }
    // On a screen too narrow for that (a large scale), the list scrolls rather than the window
    // leaving the screen.
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    // A free area of 1920 x 1040 gives 1728 x 936. With no screen known, the width is just what
    // the list needs and the height is practically unlimited.
    const QSize room = screen != nullptr ? screen->availableGeometry().size() * 9 / 10 : QSize(width + 40, 10000);
    list_->setMinimumWidth(std::min(width, room.width() - 40));
    int height = 2 * list_->frameWidth() + list_->horizontalHeader()->sizeHint().height();
    // Up to six rows are shown without scrolling; a longer list scrolls, so many seasons do not
    // make the window taller.
    for (int row = 0; row < std::min(list_->rowCount(), 6); ++row) {
        height += list_->verticalHeader()->sectionSizeHint(row);
    }
    // Keeps the list at least three header heights tall when it has few rows.
    list_->setMinimumHeight(std::max(height, 3 * list_->horizontalHeader()->sizeHint().height()));
    // The sixteen circuits in two rows of eight where the screen is wide enough.
    circuits_->FitTiles();
    width = std::max(width, std::min(circuits_->sizeHint().width(), room.width() - 40));
    buttons_->setOrientation(buttons_->sizeHint().width() > room.width() - 40 ? Qt::Vertical : Qt::Horizontal);
    const auto* scroll = findChild<QScrollArea*>(QStringLiteral("SeasonsScroll"));
    // A scroll area limits its own size hint, so its share is taken out and replaced by the full
    // hint of the content, giving the size at which nothing scrolls.
    QSize natural = sizeHint() - scroll->sizeHint() + scroll->widget()->sizeHint();
    // The circuits' rows follow the width the window takes: as tall as the content is then.
    const QMargins margins = layout()->contentsMargins();
    // The width left for the content inside the window's margins, which decides how many tiles
    // make a row and so how tall the content is.
    const int contentWidth = std::min(std::max(width + 40, natural.width()), room.width()) - margins.left() - margins.right();
    natural.setHeight(std::max(natural.height(), sizeHint().height() - scroll->sizeHint().height() +
                                                     scroll->widget()->heightForWidth(contentWidth)));
    // Limited to the room, as a minimum larger than the screen would keep the window from fitting
    // on it.
    setMinimumSize(QSize(std::min(minimumSizeHint().width(), room.width()), std::min(minimumSizeHint().height(), room.height())));
    // The order matters: first wide enough for the list, then cut to the screen, and last not
    // below the minimum just set.
    const QSize wanted = natural.expandedTo(QSize(width + 40, 0)).boundedTo(room).expandedTo(minimumSize());
    // An open window is resized only when the list is narrower than the width worked out above, so
    // a refresh otherwise leaves the player's size alone.
    if (!isVisible() || width > list_->width()) {
        // Grows but does not shrink: a window of 900 x 700 with 1000 x 600 wanted becomes 1000 x
        // 700.
        resize(wanted.expandedTo(size()));
    }
}

} // namespace circuiteer::ui
