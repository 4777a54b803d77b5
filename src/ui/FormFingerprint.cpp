/*
 * Fills and runs a non-modal window that shows the installed season's fingerprint and compares it
 * with another player's pasted line. The constructor builds the controls once. Each Open reads the
 * season again, computes its fingerprint and has ShowSeason write both into the controls. The two
 * click handlers then work from the season and fingerprint kept in memory by that last Open, not
 * from the game folder. Copying and comparing report through the same result label, so each
 * message replaces the one before.
 */
#include "ui/FormFingerprint.h"

#include "ui/DialogPlaces.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace circuiteer::ui {

namespace {

// The position in this array is also the table's row and the index into TableCodes, so the order
// here has to be the order in which the fingerprint lists its table codes. A mismatch would put
// codes beside the wrong titles.
constexpr std::array<season::SeasonTable, season::kSeasonTables> kTables = {
    season::SeasonTable::Names,    season::SeasonTable::Laps,       season::SeasonTable::Lengths,
    season::SeasonTable::TyreWear, season::SeasonTable::TrackFiles, season::SeasonTable::Settings};

// The row count is fixed here and ShowSeason only replaces cells, so `rows` must cover every row
// it writes. The table belongs to `parent`. With eliding off and no horizontal scroll bar, text
// that does not fit would be cut, which is why FitColumns has to run after the cells are filled.
QTableWidget* ReadOnlyTable(QWidget* parent, const char* name, const QStringList& headers, int rows) {
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false); // Tab leaves the table; the arrows move inside it
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideNone);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // every column stays in view
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    return table;
}

// Wide enough for every column whole, with room for a vertical scroll bar, or with `allRows`
// every row in view as well and no scroll bar.
void FitColumns(QTableWidget* table, bool allRows) {
    int width = 2 * table->frameWidth() + (allRows ? 0 : table->verticalScrollBar()->sizeHint().width());
    for (int column = 0; column < table->columnCount(); ++column) {
        // QTableView narrows sizeHintForColumn to protected, so it is called through the base
        // class; being virtual, it still runs the table's own version. The wider of caption and
        // cells counts, so a short code never cuts its heading.
        width += std::max(table->horizontalHeader()->sectionSizeHint(column), static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column));
    }
    table->setMinimumWidth(width);
    if (allRows) {
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        int height = 2 * table->frameWidth() + table->horizontalHeader()->sizeHint().height();
        for (int row = 0; row < table->rowCount(); ++row) {
            height += table->verticalHeader()->sectionSizeHint(row);
        }
        table->setMinimumHeight(height);
    }
}

// The table takes ownership of the new item and deletes the one it held in that cell, so the
// season can be shown any number of times. An item pointer fetched earlier is dead after this
// call.
void SetCell(QTableWidget* table, int row, int column, const QString& text, bool code = false) {
    auto* item = new QTableWidgetItem(text);
    if (code) {
        item->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    table->setItem(row, column, item);
}

} // namespace

TFormFingerprint::TFormFingerprint(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormFingerprint"));
    setWindowTitle(QStringLiteral("Season Fingerprint"));
    setModal(false);

    auto* caption = new QLabel(QStringLiteral("This game's season:"), this);
    caption->setObjectName(QStringLiteral("LabelCaption"));
    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("LabelCode"));
    QFont big = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    code_->setFont(big);
    code_->setTextFormat(Qt::PlainText);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code_->setAccessibleName(QStringLiteral("Season fingerprint"));

    auto* copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("ButtonCopy"));
    copy->setToolTip(QStringLiteral("Copies the full line (every slot's and table's code) for the other player"));
    connect(copy, &QPushButton::clicked, this, &TFormFingerprint::ButtonCopyClick);

    // Whether the slots are what GP2Lap makes the game load: shown when gp2lap.cfg was followed.
    gp2lap_ = new QLabel(this);
    gp2lap_->setObjectName(QStringLiteral("LabelGp2Lap"));
    gp2lap_->setTextFormat(Qt::PlainText);
    gp2lap_->setWordWrap(true);
    gp2lap_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gp2lap_->hide();

    slots_ = ReadOnlyTable(this, "TableSlots",
                           {QStringLiteral("Slot"), QStringLiteral("Circuit"), QStringLiteral("File"),
                            QStringLiteral("Code")},
                           model::kSlotCount);
    slots_->setAccessibleName(QStringLiteral("Slot codes"));
    tables_ = ReadOnlyTable(this, "TableTables", {QStringLiteral("Table"), QStringLiteral("Code")},
                            season::kSeasonTables);
    tables_->setAccessibleName(QStringLiteral("Table codes"));

    auto* otherLabel = new QLabel(QStringLiteral("&Other player's line:"), this);
    otherLabel->setObjectName(QStringLiteral("LabelOther"));
    other_ = new QLineEdit(this);
    other_->setObjectName(QStringLiteral("EditOther"));
    other_->setPlaceholderText(QStringLiteral("GP2FP2 XXXX-XXXX-XXXX s1=… (paste it here)"));
    other_->setAccessibleName(QStringLiteral("Other player's fingerprint line"));
    otherLabel->setBuddy(other_);
    auto* compare = new QPushButton(QStringLiteral("Co&mpare"), this);
    compare->setObjectName(QStringLiteral("ButtonCompare"));
    compare->setDefault(true); // Enter in the line compares
    connect(compare, &QPushButton::clicked, this, &TFormFingerprint::ButtonCompareClick);

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("LabelResult"));
    // Messages can carry circuit names and text about the pasted line. Plain text keeps Qt from
    // taking any of it for markup.
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    // A dialog's push buttons are auto-default, and one that gets the focus would become the
    // button Enter presses. Turned off here and for Copy, this leaves Compare as the default.
    close->setAutoDefault(false);
    copy->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* top = new QHBoxLayout;
    top->addWidget(caption);
    top->addWidget(code_);
    top->addStretch(1);
    top->addWidget(copy);
    auto* codes = new QHBoxLayout;
    codes->addWidget(slots_, 3);
    codes->addWidget(tables_, 1, Qt::AlignTop);
    auto* comparing = new QHBoxLayout;
    comparing->addWidget(otherLabel);
    comparing->addWidget(other_, 1);
    comparing->addWidget(compare);
    QDialogButtonBox* closing = ButtonBox(this, {{close, QDialogButtonBox::RejectRole}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gp2lap_);
    layout->addLayout(codes, 1);
    layout->addLayout(comparing);
    layout->addWidget(result_);
    layout->addWidget(closing);

    // The keyboard order starts at the pasted line and its Compare button, and reaches Copy and
    // the two tables after them, although Copy stands above them in the layout.
    setTabOrder(other_, compare);
    setTabOrder(compare, copy);
    setTabOrder(copy, slots_);
    setTabOrder(slots_, tables_);
    setTabOrder(tables_, close);
    RoundTabOrder(other_, close);
    RememberPlace(this);
}

void TFormFingerprint::Open() {
    Guarded(messages_, [this] {
        if (!app::HasGameDir(state_.GameDir(), messages_)) {
            return;
        }
        // The season and its fingerprint have to change together: a comparison finds differences
        // through fingerprint_ but looks up the circuit names in season_.
        season_ = season::ReadInstalledSeason(state_.GameDir());
        fingerprint_ = season::Fingerprint(season_);
        ShowSeason();
        // Set only after ShowSeason, which centres the window while this is still false. Set
        // earlier, the first opening would not be centred.
        placed_ = true;
        show();
        raise();
        activateWindow();
        other_->setFocus(Qt::OtherFocusReason);
    });
}

void TFormFingerprint::ShowSeason() {
    code_->setText(QString::fromStdString(fingerprint_.Code));
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const season::TSeasonSlot& slot = season_.Slot(n);
        // Slots count from 1, rows and SlotCodes from 0: slot 16 goes to row 15 and takes
        // SlotCodes.at(15).
        const int row = n - 1;
        SetCell(slots_, row, 0, QString::number(n));
        SetCell(slots_, row, 1, ToQ(slot.Circuit()));
        // The file the game loads, GP2Lap's where its list names another than GP2.EXE's.
        const QString elsewhere = slot.Gp2LapTrackFile.empty()
                                      ? QString()
                                      : QStringLiteral(" (GP2Lap's, not %1)").arg(ToQ(slot.TrackFileName));
        // If the game loads A.DAT through GP2Lap where GP2.EXE names B.DAT, and A.DAT is not
        // found, the cell reads "A.DAT (GP2Lap's, not B.DAT) (missing)".
        SetCell(slots_, row, 2,
                ToQ(slot.LoadedTrackFile()) + elsewhere + (slot.TrackFound ? QString() : QStringLiteral(" (missing)")));
        QString tip = slot.Gp2LapTrackFile.empty()
                          ? QString()
                          : QStringLiteral("GP2Lap's list (gp2lap.cfg) makes the game load %1 for slot %2, not %3.")
                                .arg(ToQ(slot.Gp2LapTrackFile))
                                .arg(n)
                                .arg(ToQ(slot.TrackFileName));
        // The reason a file is missing gets a line of its own below the GP2Lap note, or stands
        // alone when there is no such note.
        if (!slot.TrackFound) {
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(slot.TrackProblem);
        }
        // Must follow the SetCell for column 2, which creates the item; a tooltip set before it
        // would go with the replaced item.
        slots_->item(row, 2)->setToolTip(tip);
        SetCell(slots_, row, 3, QString::fromStdString(fingerprint_.SlotCodes.at(static_cast<std::size_t>(row))), true);
    }
    for (std::size_t t = 0; t < kTables.size(); ++t) {
        const int row = static_cast<int>(t);
        SetCell(tables_, row, 0, QString::fromLatin1(season::TableTitle(kTables[t])));
        SetCell(tables_, row, 1, QString::fromStdString(fingerprint_.TableCodes.at(t)), true);
    }
    if (season_.Gp2Lap) {
        QString text = QStringLiteral("Through GP2Lap (gp2lap.cfg): the files its track list makes the game load");
        text += season_.CatchTrackInfos ? QStringLiteral(", with the track files' info blocks (CatchTrackInfos).")
                                        : QStringLiteral(".");
        for (const std::string& problem : season_.Gp2LapProblems) {
            text += QLatin1Char('\n') + QString::fromStdString(problem);
        }
        gp2lap_->setText(text);
    }
    // Set both ways on each opening, since the season shown before may have differed. It comes
    // before the size is measured because a hidden label takes no room in the layout.
    gp2lap_->setVisible(season_.Gp2Lap);
    // An earlier comparison was about the season read before, so it does not stay beside the new
    // codes.
    result_->clear();
    // Every column whole; every slot's row in view where the screen allows, beyond that the
    // slots scroll.
    FitColumns(slots_, false);
    FitColumns(tables_, true);
    // Read after FitColumns, whose minimum sizes feed into this hint.
    QSize wanted = sizeHint();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // At most nine tenths of the screen, but never below the layout's minimum, which is
        // applied last and wins. With 1920 x 1040 available the limit is 1728 x 936, so a wanted
        // 700 x 1000 becomes 700 x 936.
        wanted = wanted.boundedTo(available.size() * 9 / 10).expandedTo(minimumSizeHint());
        resize(wanted);
        if (!placed_) {
            // rect() must already have the new size, so the resize comes first; otherwise the
            // window would be centred for its old size.
            move(available.center() - rect().center()); // later openings keep the player's place
        }
    } else {
        resize(wanted);
    }
}

void TFormFingerprint::ButtonCopyClick() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(fingerprint_.Full));
    result_->setText(QStringLiteral("The full line is on the clipboard: send it to the other player."));
}

void TFormFingerprint::ButtonCompareClick() {
    Guarded(messages_, [this] {
        const std::string text = other_->text().toUtf8().toStdString();
        const season::TFingerprintComparison comparison = season::CompareFingerprint(fingerprint_, text);
        QString shown;
        // An unreadable line is dealt with first, so the branches below speak only of a line that
        // was parsed.
        if (!comparison.ParseError.empty()) {
            shown = QStringLiteral("The other player's line cannot be read: ") +
                    QString::fromUtf8(comparison.ParseError.c_str());
        } else if (comparison.Match()) {
            shown = QStringLiteral("The seasons match (") + QString::fromStdString(fingerprint_.Code) +
                    QStringLiteral(").");
        } else {
            QStringList parts;
            for (const std::string& difference : comparison.Differences) {
                QString part = QString::fromStdString(difference);
                // Searching backwards from position 0 tests only the start of the text. For "slot
                // 7", substr(5) gives "7" and the part becomes "slot 7 (...)" with that slot's
                // circuit in the brackets. Other differences are listed as they come.
                if (difference.rfind("slot ", 0) == 0) {
                    const int n = std::stoi(difference.substr(5));
                    part += QStringLiteral(" (") + ToQ(season_.Slot(n).Circuit()) + QStringLiteral(")");
                }
                parts << part;
            }
            shown = QStringLiteral("The seasons differ in: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
        }
        result_->setText(shown);
        // The whole message in view: the window grows for a long list where the screen allows.
        const int wanted = layout()->heightForWidth(width());
        // The label wraps, so the height needed depends on its text and the window's width, and
        // the text has to be set before measuring. The width stays as it is, and a shorter message
        // does not shrink the window again.
        if (wanted > height()) {
            resize(width(), wanted);
        }
    });
}

} // namespace circuiteer::ui
