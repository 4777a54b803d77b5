#include "ui/SeasonTable.h"

#include "io/CheckWords.h"
#include "io/Errors.h"
#include "io/GameFolder.h"
#include "model/TrackSet.h"
#include "io/GamePath.h"
#include "season/Gp2Lap.h"
#include "season/Pack.h"
#include "trackfile/TrackCopy.h"
#include "ui/Latin1.h"
#include "ui/TrackMapView.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <filesystem>

namespace circuiteer::ui {

namespace {

// The file findings may name host paths, so they are decoded as file names; the slots' own texts
// go through ToQ instead.
QString HostText(const std::string& text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// The Map column's cells: the map as large as the cell allows, in its middle, or "no map" there.
class MapDelegate : public QStyledItemDelegate {
public:
    MapDelegate(QSize cell, QObject* parent) : QStyledItemDelegate(parent), cell_(cell) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell_; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.displayAlignment = Qt::AlignCenter;
        const QWidget* widget = opt.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (!icon.isNull()) {
            const QRect room = opt.rect.adjusted(kMargin, 1, -kMargin, -1);
            icon.paint(painter, room, Qt::AlignCenter,
                       (opt.state & QStyle::State_Selected) ? QIcon::Selected : QIcon::Normal);
        }
    }
    static constexpr int kMargin = 4;

private:
    QSize cell_;
};

} // namespace

// A cell whose tooltip, but in the file's two columns, is its row's map, asked of the table
// when the tooltip is wanted.
class TSeasonTable::Cell : public QTableWidgetItem {
public:
    Cell(const TSeasonTable& table, int row, int column) : table_(table), row_(row), column_(column) {}
    QVariant data(int role) const override {
        if (role == Qt::ToolTipRole && column_ != ColFile && column_ != ColState) {
            return table_.MapToolTip(row_);
        }
        return QTableWidgetItem::data(role);
    }

private:
    const TSeasonTable& table_;
    int row_;
    int column_;
};

TSeasonTable::TSeasonTable(QWidget* parent) : QTableWidget(model::kSlotCount, ColCount, parent) {
    setObjectName(QStringLiteral("SeasonTable"));
    setAccessibleName(QStringLiteral("Season: the sixteen slots"));
    setHorizontalHeaderLabels({QStringLiteral("Slot"), QStringLiteral("Circuit"), QStringLiteral("Country"),
                               QStringLiteral("Laps"), QStringLiteral("Length (m)"), QStringLiteral("Tyre wear"),
                               QStringLiteral("Track file"), QStringLiteral("File"), QStringLiteral("Map")});
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // The track file's path, where a long one does not fit, loses its middle (its tooltip has it
    // whole): the map and what the file is to the game stay in view.
    setTextElideMode(Qt::ElideMiddle);
    // Every row as high as one with a map; the columns are placed by FitColumns.
    const int rowHeight = fontMetrics().height() * 7 / 4 + MapDelegate::kMargin;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    setStatusTip(QStringLiteral("Double-click a slot, or press Enter, to open its page"));
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit SlotChosen(row + 1); });
    for (int row = 0; row < model::kSlotCount; ++row) {
        SetCell(row, ColSlot, QString::number(row + 1), true);
        SetCell(row, ColMap, QString());
    }
    // Big enough to tell the shapes apart, small enough that sixteen rows still fit the window:
    // a column of about two and a half rows' height, the map as large as the row allows.
    const QSize mapCell(std::max(rowHeight * 5 / 2, horizontalHeader()->sectionSizeHint(ColMap)),
                        rowHeight);
    setItemDelegateForColumn(ColMap, new MapDelegate(mapCell, this));
    setIconSize(mapCell - QSize(2 * MapDelegate::kMargin, 2));
    mapWidth_ = mapCell.width();
    FitColumns();
    connect(&TrackMapCache::Shared(), &TrackMapCache::Read, this, [this](const QString& path) {
        for (int row = 0; row < model::kSlotCount; ++row) {
            if (maps_.at(static_cast<std::size_t>(row)).File == path) {
                ShowMap(row);
            }
        }
    });
}

// Defined here because originals_ points to a type the header only declares, and unique_ptr needs
// the whole type to delete it.
TSeasonTable::~TSeasonTable() = default;

void TSeasonTable::keyPressEvent(QKeyEvent* event) {
    // currentRow() is -1 while no cell is current; Enter then goes to the base class like other
    // keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        emit SlotChosen(currentRow() + 1);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TSeasonTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    FitColumns();
}

bool TSeasonTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        FitColumns(); // a scroll bar came or went
    }
    return QTableWidget::viewportEvent(event);
}

void TSeasonTable::FitColumns() {
    // Each column as wide as its header and cells need, the map's as wide as its maps; the track
    // file's takes the room left, and gives up room down to a few words where there is too little.
    QHeaderView* header = horizontalHeader();
    std::array<int, ColCount> widths{};
    int others = 0;
    for (int column = 0; column < ColCount; ++column) {
        int& width = widths.at(static_cast<std::size_t>(column));
        width = column == ColMap ? mapWidth_ : std::max(header->sectionSizeHint(column), sizeHintForColumn(column));
        if (column == ColState) {
            // A state that goes on with the file GP2Lap loads instead is long: the cell shows its
            // start and the tooltip all of it, so the map keeps its place in view.
            width = std::min(width, fontMetrics().horizontalAdvance(
                                        QStringLiteral("found, fits the game, game original; GP2Lap loads ...")) +
                                        2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8);
        }
        if (column != ColFile) {
            others += widths.at(static_cast<std::size_t>(column));
        }
    }
    int& file = widths.at(ColFile);
    const int room = viewport()->width() - others;
    const int least = std::min(file, fontMetrics().averageCharWidth() * 26); // a game folder's own name whole
    file = room >= file ? room : std::max(room, least);
    for (int column = 0; column < ColCount; ++column) {
        if (header->sectionSize(column) != widths.at(static_cast<std::size_t>(column))) {
            header->resizeSection(column, widths.at(static_cast<std::size_t>(column)));
        }
    }
}

void TSeasonTable::SetCell(int row, int column, const QString& text, bool number) {
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        cell = new Cell(*this, row, column);
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (number) {
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        setItem(row, column, cell);
    }
    if (cell->text() != text) {
        cell->setText(text);
    }
}

void TSeasonTable::ForgetFiles() {
    gameRead_ = false;
    // An empty optional means "not examined yet", which differs from an examined slot whose file
    // name is empty.
    shownFiles_.fill(std::nullopt);
}

void TSeasonTable::Show(const app::AppState& state) {
    if (state.GameDir() != gameDir_) {
        gameDir_ = state.GameDir();
        ForgetFiles();
    }
    if (!gameRead_) {
        gameRead_ = true;
        originals_.reset();
        if (!gameDir_.empty()) {
            try {
                originals_ = std::make_unique<season::TGameTracks>(season::ReadGameTracks(io::GameFolder(gameDir_), season::TrackBytes::WordsOnly));
            } catch (const io::IoError&) {
                originals_.reset(); // no game to compare with: no file is called an original
            }
        }
    }
    ReadGp2Lap(state);
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& slot = state.Set.Slot(n);
        const int row = n - 1;
        SetCell(row, ColCircuit, ToQ(slot.Circuit.Str()));
        SetCell(row, ColCountry, ToQ(slot.Country.Str()));
        SetCell(row, ColLaps, QString::number(slot.Laps), true);
        SetCell(row, ColLength, QString::number(model::LengthToMeters(slot.Length)), true);
        SetCell(row, ColTyreWear, QString::number(slot.TyreWear), true);
        const std::string file = slot.TrackFile.Str();
        SetCell(row, ColFile, ToQ(file));
        auto& shown = shownFiles_.at(static_cast<std::size_t>(row));
        MapCell& map = maps_.at(static_cast<std::size_t>(row));
        if (!shown || *shown != file) {
            // Where the file is and what it is to the game, worked out again when the slot's
            // file or the game folder changes, or the files may have (ForgetFiles).
            shown = file;
            const season::TSlotFileState state = season::SlotFileState(gameDir_, n, file, originals_.get());
            states_.at(static_cast<std::size_t>(row)) = {state.State, state.Why};
            map.File = SlotTrackFile(gameDir_, file, &map.Problem);
        }
        const FileState& fileState = states_.at(static_cast<std::size_t>(row));
        std::string stateText = fileState.State;
        std::string why = fileState.Why;
        if (const std::string& elsewhere = gp2lapElsewhere_.at(static_cast<std::size_t>(row)); !elsewhere.empty()) {
            stateText += "; GP2Lap loads " + elsewhere;
            why += std::string(why.empty() ? "" : "\n") + "GP2Lap loads " + elsewhere + " for slot " + std::to_string(n) +
                   ", not the game's own slot file: a season exported here is not what GP2Lap races (Export All "
                   "offers to point GP2Lap at it).";
        } else if (!gp2lapProblem_.empty()) {
            why += std::string(why.empty() ? "" : "\n") + gp2lapProblem_;
        }
        SetCell(row, ColState, HostText(stateText));
        item(row, ColState)->setToolTip(HostText(why));
        item(row, ColFile)->setToolTip(ToQ(file) + (why.empty() ? QString() : QStringLiteral("\n") + HostText(why)));
        const QString caption = QStringLiteral("Slot %1: %2 (%3)").arg(n).arg(ToQ(slot.Circuit.Str()), ToQ(file));
        if (caption != map.Caption) {
            map.Caption = caption;
            map.ToolTip.clear();
        }
        ShowMap(row);
    }
    FitColumns();
}

void TSeasonTable::ReadGp2Lap(const app::AppState& state) {
    // The file's size and time of change stand for its content: read again only when they move.
    std::string stamp;
    if (!gameDir_.empty()) {
        std::error_code ec;
        const std::filesystem::path cfg = io::ResolveGamePath(gameDir_, season::kGp2LapConfigName);
        const auto size = std::filesystem::file_size(cfg, ec);
        if (!ec) {
            const auto changed = std::filesystem::last_write_time(cfg, ec).time_since_epoch().count();
            stamp = cfg.string() + "|" + std::to_string(size) + "|" + std::to_string(changed);
        }
    }
    for (const std::string& name : state.Gp2TrackFiles) {
        stamp += "|" + name; // the game's own slot files decide what counts as elsewhere
    }
    if (stamp == gp2lapStamp_) {
        return;
    }
    gp2lapStamp_ = stamp;
    gp2lapElsewhere_.fill({});
    gp2lapProblem_.clear();
    if (gameDir_.empty()) {
        return;
    }
    try {
        const season::TGp2LapLoads loads = season::Gp2LapLoadsOf(gameDir_, state.Gp2TrackFiles);
        gp2lapElsewhere_ = loads.Elsewhere;
        for (const std::string& problem : loads.Problems) {
            gp2lapProblem_ += (gp2lapProblem_.empty() ? "" : "\n") + problem;
        }
    } catch (const io::IoError& e) {
        gp2lapProblem_ = e.what();
    }
}

void TSeasonTable::ShowMap(int row) {
    MapCell& map = maps_.at(static_cast<std::size_t>(row));
    TTrackMapEntry entry{TTrackMapEntry::State::NoMap, nullptr, map.Problem};
    if (!map.File.isEmpty()) {
        entry = TrackMapCache::Shared().Lookup(map.File);
    }
    QString text;
    std::shared_ptr<const trackfile::TTrackLayout> shown;
    switch (entry.Status) {
    case TTrackMapEntry::State::Reading:
        map.Tip = QStringLiteral("Reading the track's map...");
        break;
    case TTrackMapEntry::State::NoMap:
        text = QStringLiteral("no map");
        map.Tip = entry.Problem;
        break;
    case TTrackMapEntry::State::Ready:
        shown = entry.Layout;
        map.Tip.clear();
        break;
    }
    SetCell(row, ColMap, text);
    // Drawn and set only when the map shown changes: Show runs at every change of the season,
    // and an icon is never equal to another, so each set is a repaint.
    if (shown != map.Layout) {
        map.Layout = shown;
        map.ToolTip.clear(); // a large map not shown any more is not kept
        item(row, ColMap)->setIcon(shown ? TrackMapIcon(*shown, iconSize(), devicePixelRatioF(), palette()) : QIcon());
    }
}

QString TSeasonTable::MapToolTip(int row) const {
    // The row's tooltip is its map; the file's cells keep saying what the file is to the game.
    const MapCell& map = maps_.at(static_cast<std::size_t>(row));
    if (!map.Layout) {
        return map.Tip;
    }
    if (map.ToolTip.isEmpty()) {
        map.ToolTip = TrackMapToolTip(*map.Layout, map.Caption, kToolTipMapWidth, devicePixelRatioF());
    }
    return map.ToolTip;
}

} // namespace circuiteer::ui
