#include "ui/FormCheckSeason.h"

#include "season/Calendar.h"

#include "app/Config.h"
#include "app/SeasonOperations.h"
#include "io/Errors.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "ui/DialogPlaces.h"
#include "ui/Guard.h"
#include "ui/TrackMapView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtMath>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace circuiteer::ui {

namespace {

// The order must match the header labels set in the constructor; kColumnCount stays last because
// it is both the column count and the bound of the loops over columns.
enum Column { kSeverityColumn, kSlotColumn, kFileColumn, kWhatColumn, kColumnCount };

// The slot a row is about, kept on its first column.
constexpr int kSlotRole = Qt::UserRole;

// A finding mixes game text (file names from GP2.EXE or a track file, one byte a character)
// with host paths (UTF-8): well-formed UTF-8 is shown as such, anything else byte by byte.
QString FindingText(const std::string& text) {
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion runs here, so hasError() below has something to report on. A lone byte 0xE9
    // before a plain letter is malformed UTF-8, for example, and the whole text is then shown as
    // Latin-1, with that byte as an e with an acute accent.
    const QString decoded = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : decoded;
}

// Note leaves the switch for the final return, which also gives any value outside the enumeration
// the information icon. Without a default label the compiler can warn when a severity is added but
// not handled here.
QStyle::StandardPixmap SeverityPixmap(season::Severity level) {
    switch (level) {
    case season::Severity::Error:
        return QStyle::SP_MessageBoxCritical;
    case season::Severity::Warning:
        return QStyle::SP_MessageBoxWarning;
    case season::Severity::Note:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

QString Capitalised(const char* word) {
    QString text = QString::fromLatin1(word);
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

// The list's cells, measured at their column's width: a tree view asks its delegate for a row's
// height without saying how wide the cell is, so a wrapping column's rows would stay one line.
class WrappingDelegate : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem sized = option;
        // The style wraps only in a valid rectangle; its height does not matter here.
        sized.rect = QRect(0, 0, list_->columnWidth(index.column()), std::max(1, option.rect.height()));
        QSize hint = QStyledItemDelegate::sizeHint(sized, index);
        // The style measures at word boundaries but paints breaking a word too long for the
        // line (a path) where it must: the row is as high as the lines painted.
        initStyleOption(&sized, index);
        const int margin = list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
        int width = sized.rect.width() - 2 * margin;
        if (sized.features & QStyleOptionViewItem::HasDecoration) {
            width -= sized.decorationSize.width() + 2 * margin;
        }
        if (width > 0 && !sized.text.isEmpty()) {
            QTextLayout layout(sized.text, sized.font);
            QTextOption wrap;
            wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(wrap);
            qreal height = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                height += line.height();
            }
            layout.endLayout();
            hint.setHeight(std::max(hint.height(), qCeil(height) + 2));
        }
        return hint;
    }

private:
    QTreeWidget* list_;
};

// "1 error", "2 warnings".
QString Counted(qsizetype count, const char* word) {
    // Only a count of exactly 1 drops the "s"; zero would read "0 errors", but SummaryText leaves
    // out the kinds it did not find.
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(word)).arg(count == 1 ? "" : "s");
}

} // namespace

TFormCheckSeason::TFormCheckSeason(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormCheckSeason"));
    setWindowTitle(QStringLiteral("Check Season"));
    setModal(false);
    setSizeGripEnabled(true);

    summaryIcon_ = new QLabel(this);
    summaryIcon_->setObjectName(QStringLiteral("SummaryIcon"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("LabelSummary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    findings_ = new QTreeWidget(this);
    findings_->setObjectName(QStringLiteral("ListFindings"));
    findings_->setColumnCount(kColumnCount);
    findings_->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Slot"), QStringLiteral("File"),
                                QStringLiteral("What is wrong")});
    findings_->setRootIsDecorated(false);
    // "What is wrong" (and a long file name) wraps in the room its column has: a finding reads in
    // full at any width the window has.
    findings_->setUniformRowHeights(false);
    findings_->setWordWrap(true);
    findings_->setItemDelegate(new WrappingDelegate(findings_));
    findings_->setAlternatingRowColors(true);
    findings_->setSelectionMode(QAbstractItemView::SingleSelection);
    findings_->setSelectionBehavior(QAbstractItemView::SelectRows);
    findings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findings_->setSortingEnabled(false); // worst first, as the check orders them
    findings_->setTextElideMode(Qt::ElideNone); // never cut: what does not fit wraps
    findings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    findings_->header()->setStretchLastSection(true);
    findings_->header()->setMinimumSectionSize(fontMetrics().averageCharWidth() * 12);
    // The rows' heights follow the wrapped column's width.
    connect(findings_->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == kWhatColumn || column == kFileColumn) {
            QMetaObject::invokeMethod(findings_, [this] { findings_->doItemsLayout(); }, Qt::QueuedConnection);
        }
    });
    findings_->setAccessibleName(QStringLiteral("Findings of the season check"));
    findings_->setStatusTip(QStringLiteral("Double-click a slot's finding, or press Enter on it, to show that slot"));
    // A double-click on the row, or Enter (see eventFilter).
    connect(findings_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { FindingActivated(item); });
    connect(findings_, &QTreeWidget::currentItemChanged, this,
            [this](const QTreeWidgetItem* current) { ShowSlotTrack(current); });

    // The chosen slot's track beside the findings.
    const QFontMetrics metrics = fontMetrics();
    slotPanel_ = new QWidget(this);
    slotPanel_->setObjectName(QStringLiteral("SlotTrackPanel"));
    slotTrack_ = new QLabel(slotPanel_);
    slotTrack_->setObjectName(QStringLiteral("LabelSlotTrack"));
    slotTrack_->setTextFormat(Qt::PlainText);
    slotTrack_->setWordWrap(true);
    slotTrack_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    slotTrack_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    map_ = new TrackMapView(slotPanel_);
    map_->setObjectName(QStringLiteral("CheckSeasonMap"));
    map_->setAccessibleName(QStringLiteral("The map of the chosen slot's track"));
    map_->setMinimumSize(metrics.lineSpacing() * 10, metrics.lineSpacing() * 8);
    auto* panelColumn = new QVBoxLayout(slotPanel_);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->addWidget(slotTrack_);
    panelColumn->addWidget(map_, 1);
    slotPanel_->setMinimumWidth(metrics.averageCharWidth() * 36);
    connect(&TrackMapCache::Shared(), &TrackMapCache::Read, this, [this](const QString& path) {
        if (!path.isEmpty() && path == map_->File()) {
            ShowSlotTrack(findings_->currentItem());
        }
    });
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("CheckSeasonSplitter"));
    split_->setChildrenCollapsible(false);
    split_->addWidget(findings_);
    split_->addWidget(slotPanel_);
    split_->setStretchFactor(0, 3);
    split_->setStretchFactor(1, 1);

    checkAgain_ = new QPushButton(QStringLiteral("Check &Again"), this);
    checkAgain_->setObjectName(QStringLiteral("ButtonCheckAgain"));
    connect(checkAgain_, &QPushButton::clicked, this, &TFormCheckSeason::RunCheck);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("ButtonClose"));
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // Enter on a finding shows its slot and nothing else: the list keeps the key from the
    // window's default button. A button that has the focus still takes Enter.
    findings_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(summaryIcon_, 0, Qt::AlignTop);
    top->addWidget(summary_, 1);
    QDialogButtonBox* buttons =
        ButtonBox(this, {{checkAgain_, QDialogButtonBox::ActionRole}, {close_, QDialogButtonBox::RejectRole}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split_, 1);
    layout->addWidget(buttons);
    setTabOrder(findings_, checkAgain_);
    setTabOrder(checkAgain_, close_);
    RoundTabOrder(findings_, close_);

    // Room for a few findings and the longest summary line without wrapping at any scale.
    setMinimumSize(metrics.averageCharWidth() * 50, metrics.height() * 14);
    resize(metrics.averageCharWidth() * 90, metrics.height() * 22);
    RememberPlace(this);
}

// The worst kind present decides the verdict, while the counts list each kind that occurs. One
// error and two warnings give "1 error, 2 warnings: the game would not run this season as shown.";
// a single warning gives "1 warning: " and the advice to look at "the warning". It uses nothing
// but its argument, so it works without a window.
QString TFormCheckSeason::SummaryText(const season::TSeasonCheck& check) {
    const auto count = [&check](season::Severity level) {
        return std::count_if(check.Findings.begin(), check.Findings.end(),
                             [level](const season::TFinding& f) { return f.Level == level; });
    };
    const qsizetype errors = count(season::Severity::Error);
    const qsizetype warnings = count(season::Severity::Warning);
    const qsizetype notes = count(season::Severity::Note);
    if (errors + warnings + notes == 0) {
        return QStringLiteral("Nothing found: the game can run this season.");
    }
    QStringList parts;
    if (errors > 0) {
        parts << Counted(errors, "error");
    }
    if (warnings > 0) {
        parts << Counted(warnings, "warning");
    }
    if (notes > 0) {
        parts << Counted(notes, "note");
    }
    QString verdict;
    if (errors > 0) {
        verdict = QStringLiteral("the game would not run this season as shown.");
    } else if (warnings > 0) {
        verdict = QStringLiteral("the game can run this season, but look at the %1 before exporting.")
                      .arg(QLatin1String(warnings == 1 ? "warning" : "warnings"));
    } else {
        verdict = QStringLiteral("the game can run this season.");
    }
    return parts.join(QStringLiteral(", ")) + QStringLiteral(": ") + verdict;
}

void TFormCheckSeason::RunCheck() {
    check_ = {};
    // Each slot's track file as the check takes it: the slot's own, else the game's for it.
    const season::TCalendarTracks files = season::CalendarTracks(state_.GameDir(), state_.Gp2TrackFiles, state_.Set);
    for (int n = 1; n <= model::kSlotCount; ++n) {
        TSlotTrack& track = tracks_[static_cast<std::size_t>(n - 1)];
        const season::TCalendarTrack& file = files[static_cast<std::size_t>(n - 1)];
        const std::string named = state_.Set.Slot(n).TrackFile.Str();
        const std::string own = state_.Gp2TrackFiles[static_cast<std::size_t>(n - 1)];
        track = {};
        if (!file.File.empty()) {
            track.File = FindingText(io::sys::Utf8Of(file.File));
        }
        if (named.empty() && (own.empty() || state_.GameDir().empty())) {
            track.Text = QStringLiteral("Slot %1 names no track file.").arg(n);
        } else if (!file.Problem.empty()) {
            track.Text = QStringLiteral("Slot %1: %2").arg(n).arg(FindingText(file.Problem));
        } else if (!named.empty()) {
            track.Text = QStringLiteral("Slot %1 races %2.").arg(n).arg(FindingText(named));
        } else {
            track.Text = QStringLiteral("Slot %1 names no track file: the game races its own, %2.")
                             .arg(n)
                             .arg(FindingText(own));
        }
    }
    if (state_.GameDir().empty()) {
        ShowFindings();
        QString text = FindingText(app::kNoGameDirMessage);
        text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        summary_->setText(text);
        summaryIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
        return;
    }
    const bool checked = Guarded(messages_, [this] {
        check_ = app::CheckGameSeason(state_);
    });
    ShowFindings();
    if (!checked) {
        // An empty list here means nothing was checked, not that nothing was found.
        summary_->setText(QStringLiteral("The season could not be checked; the message shown said why."));
        summaryIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    }
    emit Checked();
}

void TFormCheckSeason::ShowFindings() {
    findings_->clear();
    QList<QTreeWidgetItem*> rows;
    for (const season::TFinding& finding : check_.Findings) {
        const std::string slotPrefix = "Slot " + std::to_string(finding.Slot) + ": ";
        std::string what = finding.Text;
        if (finding.Slot > 0 && what.rfind(slotPrefix, 0) == 0) {
            what.erase(0, slotPrefix.size()); // the slot has a column of its own
        }
        auto* row = new QTreeWidgetItem;
        row->setIcon(kSeverityColumn, style()->standardIcon(SeverityPixmap(finding.Level)));
        row->setText(kSeverityColumn, Capitalised(season::SeverityWord(finding.Level)));
        row->setData(kSeverityColumn, kSlotRole, finding.Slot);
        row->setText(kSlotColumn, finding.Slot > 0 ? QStringLiteral("Slot %1").arg(finding.Slot)
                                                   : QStringLiteral("Season"));
        row->setText(kFileColumn, FindingText(finding.File));
        row->setToolTip(kFileColumn, FindingText(finding.File));
        row->setText(kWhatColumn, FindingText(what));
        row->setToolTip(kWhatColumn, FindingText(finding.Text));
        rows << row;
    }
    findings_->addTopLevelItems(rows);
    // A long file name wraps as well, in a column of at most about 30 characters.
    for (int column = 0; column < kWhatColumn; ++column) {
        findings_->resizeColumnToContents(column);
    }
    findings_->setColumnWidth(kFileColumn, std::min(findings_->columnWidth(kFileColumn),
                                                    findings_->fontMetrics().averageCharWidth() * 30));
    // The map beside the list where a finding is about a slot.
    slotPanel_->setVisible(std::any_of(check_.Findings.begin(), check_.Findings.end(),
                                       [](const season::TFinding& f) { return f.Slot >= 1; }));
    if (!rows.isEmpty()) {
        findings_->setCurrentItem(rows.front());
    }
    ShowSlotTrack(findings_->currentItem());

    summary_->setText(SummaryText(check_));
    const QStyle::StandardPixmap icon =
        check_.Findings.empty() ? QStyle::SP_DialogApplyButton : SeverityPixmap(check_.Findings.front().Level);
    summaryIcon_->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    FitToContents();
}

void TFormCheckSeason::ShowSlotTrack(const QTreeWidgetItem* item) {
    const int slot = item != nullptr ? item->data(kSeverityColumn, kSlotRole).toInt() : 0;
    if (slot < 1 || slot > model::kSlotCount) {
        slotTrack_->setText(QStringLiteral("Choose a slot's finding to see the map of its track."));
        map_->Clear();
        return;
    }
    const TSlotTrack& track = tracks_[static_cast<std::size_t>(slot - 1)];
    map_->SetFile(track.File);
    // Why there is no map, in full beside the map's own short line.
    const TTrackMapEntry entry = track.File.isEmpty() ? TTrackMapEntry{} : TrackMapCache::Shared().Lookup(track.File);
    slotTrack_->setText(entry.Status == TTrackMapEntry::State::NoMap && !entry.Problem.isEmpty()
                            ? track.Text + QLatin1Char('\n') + MapProblemBrief(entry.Problem, track.File)
                            : track.Text);
}

void TFormCheckSeason::FitToContents() {
    // At its first opening, wide enough for the findings (their text up to a line of about 80
    // characters; longer ones wrap) and the map beside them, where the screen allows. After that
    // the window keeps the size it has: Check Again does not move the player's window about.
    if (fitted_) {
        return;
    }
    fitted_ = true;
    int wanted = findings_->frameWidth() * 2 + findings_->verticalScrollBar()->sizeHint().width();
    if (slotPanel_->isVisibleTo(this)) {
        wanted += slotPanel_->minimumWidth() + split_->handleWidth();
    }
    for (int column = 0; column < kWhatColumn; ++column) {
        wanted += std::max(findings_->header()->sectionSizeHint(column), findings_->columnWidth(column));
    }
    const QFontMetrics metrics = findings_->fontMetrics();
    int what = findings_->header()->sectionSizeHint(kWhatColumn);
    for (int i = 0; i < findings_->topLevelItemCount(); ++i) {
        what = std::max(what, metrics.horizontalAdvance(findings_->topLevelItem(i)->text(kWhatColumn)) +
                                  metrics.averageCharWidth() * 2);
    }
    wanted += std::min(what, metrics.averageCharWidth() * 80);
    wanted += layout()->contentsMargins().left() + layout()->contentsMargins().right();
    int width = std::max(this->width(), wanted);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    }
    resize(std::max(width, minimumWidth()), height());
}

bool TFormCheckSeason::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findings_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad arrives with the keypad modifier, so that one is masked out;
        // with Ctrl, Shift or Alt held the key goes on to the normal handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            FindingActivated(findings_->currentItem());
            // The key is consumed even when the list is empty, since otherwise it would reach the
            // dialog and press its default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormCheckSeason::showEvent(QShowEvent* event) {
    // A window of its own, not one kept above the main window: choosing a finding brings the
    // main window, and the slot's page, in front of it.
    if (QWindow* window = windowHandle()) {
        // Done when the window is shown because a widget may have no native window handle before
        // that.
        window->setTransientParent(nullptr);
    }
    QDialog::showEvent(event);
}

void TFormCheckSeason::FindingActivated(QTreeWidgetItem* item) {
    // The Enter path passes the current item, which is null in an empty list.
    if (item == nullptr) {
        return;
    }
    const int slot = item->data(kSeverityColumn, kSlotRole).toInt();
    // Slots count from 1, so the 0 of a row about the season, or of a row without the stored
    // number, emits nothing.
    if (slot >= 1 && slot <= model::kSlotCount) {
        emit SlotChosen(slot);
    }
}

} // namespace circuiteer::ui
