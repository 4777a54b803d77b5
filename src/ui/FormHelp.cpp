/*
 * Edits the program's game settings in place: settings_ refers to the record in the application
 * state, and the control slots write to it as the player works. ShowGameSettings carries the
 * record the other way, into the controls, and may adjust it to what they can hold. Two copies
 * taken on showing frame the rest: opened_ is what reject() puts back, and written_ is what it
 * compares with to learn whether anything is still unwritten. Import and a successful export renew
 * written_ but not opened_.
 */
#include "ui/FormHelp.h"
#include "ui/Editors.h"

#include "app/GameOperations.h"
#include "gamestate/StateFile.h"
#include "gp2exe/Recognition.h"
#include "io/GamePath.h"
#include "ui/DialogPlaces.h"
#include "gamestate/GameSettingsFile.h"

#include "io/Errors.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"
#include "ui/Pictures.h"
#include "ui/UpDown.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace circuiteer::ui {

namespace {

// Levels and aids count from 1 throughout the dialog, so these tables, like AidFlags, are read at
// number - 1.
const char* const kLevels[] = {"Rookie", "Amateur", "Semi-Pro", "Pro", "Ace"};

// The game's driver aids, in the order of the mask bits (the game toggles them with F1 ... F7).
const char* const kAidNames[] = {"Auto brakes",    "Auto gears", "Self-correcting spins",
                                 "Indestructible", "Ideal line", "Steering help",
                                 "Traction control"};

// The note beside the settings, line by line.
const char* const kMemoLines[] = {"Long Quick ", "Race is ", "experimental. ", "",
                                  "Too high ", "values will ", "result in ", "races that are ",
                                  "finished the first ", "time the s/f line ", "is crossed"};

// Typing is limited to two digits; the up-down control may still set 100. An empty box is
// let through while the player retypes (and reported by the change rule).
class TwoDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // This judges typing only: QLineEdit::setText does not consult the validator, which is how a
    // stored value of three digits can still be shown.
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) {
            return Intermediate;
        }
        if (input.size() > 2) {
            return Invalid;
        }
        for (const QChar c : input) {
            // Compared with '0' and '9' directly, because QChar::isDigit would also let through
            // the digits of other scripts.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

// A frame in the highlight colour along the inside of the widget's edge.
void PaintFocusFrame(QWidget* widget) {
    QPainter p(widget);
    p.setPen(QPen(widget->palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // The 2 wide pen is centred on the line it draws, so the rectangle is moved in by 1 to keep
    // the whole stroke inside. In a 20 x 20 AidImage the frame covers the outer 2 pixels and
    // leaves the 16 x 16 in the middle free.
    p.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
}

// A scroll bar that Tab reaches and that shows when it has the focus.
class FocusScrollBar : public QScrollBar {
public:
    FocusScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The bar is painted first, so that the frame lies on top of it.
        QScrollBar::paintEvent(event);
        if (hasFocus()) {
            PaintFocusFrame(this);
        }
    }
};

// The name is also the key: the constructor gives it to the picture, ShowAid finds the picture by
// it and ImageClick recognises the sender by it. Level 2, aid 3 is "Image2_3".
QString ImageName(int level, int aid) {
    return QStringLiteral("Image%1_%2").arg(level).arg(aid);
}

} // namespace

AidImage::AidImage(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    // The 16 x 16 picture with room around it for the focus frame.
    setFixedSize(20, 20);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void AidImage::ShowImage(int index, const QIcon& icon) {
    // The index is only remembered for ImageIndex(); the caller must pass the icon that belongs to
    // it.
    imageIndex_ = index;
    setPixmap(icon.pixmap(QSize(16, 16), devicePixelRatioF()));
}

void AidImage::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the press does not travel on to the parent. The button is not looked at, so
    // a right click toggles as well.
    event->accept();
    emit clicked();
}

void AidImage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // A held Space toggles once: its repeats are accepted too, but emit nothing.
        if (!event->isAutoRepeat()) {
            emit clicked();
        }
        return;
    }
    QLabel::keyPressEvent(event); // Escape, Tab and the rest go on to the dialog
}

void AidImage::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        PaintFocusFrame(this);
    }
}

// Builds the controls with start values, connects them, and then draws the aid grid from the
// settings. The other controls get their stored values only in showEvent.
TFormHelp::TFormHelp(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint |
                          Qt::WindowCloseButtonHint),
      state_(state), settings_(state.GameSettings), messages_(messages) {
    setObjectName(QStringLiteral("TFormHelp"));
    setWindowTitle(QStringLiteral("Game Settings"));
    for (int aid = 1; aid <= model::kAids; ++aid) {
        // Aid 1 takes places 1 and 2, aid 7 places 13 and 14; ShowAid computes the same places
        // when it picks a picture.
        imageList_[static_cast<std::size_t>(2 * aid - 1)] = AidIcon(aid, true);
        imageList_[static_cast<std::size_t>(2 * aid)] = AidIcon(aid, false);
    }

    // Driver aids: one row per level, one column per aid.
    auto* aids = new QGroupBox(QStringLiteral(" Driver Aids "), this);
    aids->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(aids);
    grid->setHorizontalSpacing(6);
    for (int level = 1; level <= model::kAidLevels; ++level) {
        auto* label = new QLabel(QLatin1String(kLevels[level - 1]), aids);
        label->setObjectName(QStringLiteral("Label%1").arg(level));
        grid->addWidget(label, level - 1, 0);
        for (int aid = 1; aid <= model::kAids; ++aid) {
            auto* image = new AidImage(ImageName(level, aid), aids);
            image->setToolTip(QLatin1String(kAidNames[aid - 1]));
            image->setAccessibleName(QLatin1String(kAidNames[aid - 1]));
            connect(image, &AidImage::clicked, this, &TFormHelp::ImageClick);
            // Column 0 holds the level's label, so the aid's number is its column as it stands.
            grid->addWidget(image, level - 1, aid);
        }
    }
    grid->setColumnStretch(0, 1);

    auto* misc = new QGroupBox(QStringLiteral(" Miscellaneous "), this);
    misc->setObjectName(QStringLiteral("GroupBox2"));
    auto* form = new QGridLayout(misc);
    // The range, page step and start value of a bar come from here. CheckBox1Click and
    // RestoreOpened later change the range of the quick race bar, so code that needs its limits
    // must ask the bar and not the constant.
    const auto bar = [misc](const char* name, model::TSettingRange range, int step) {
        auto* b = new FocusScrollBar(Qt::Horizontal, misc);
        b->setObjectName(QLatin1String(name));
        b->setRange(range.Low, range.High);
        b->setPageStep(step);
        b->setValue(range.Low);
        b->setMinimumWidth(150);
        return b;
    };
    const auto valueLabel = [misc](const char* name, const char* text) {
        auto* l = new QLabel(QLatin1String(text), misc);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for the widest value a stored byte can show.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("255%")) + 4);
        return l;
    };
    scrollQrl_ = bar("ScrollBarQRL", model::kQuickRaceLengthRange, 5);
    labelQrl_ = valueLabel("LabelQRL", "0%");
    longQr_ = new QCheckBox(QStringLiteral("Experimental long QR (max 255%)"), misc);
    longQr_->setObjectName(QStringLiteral("CheckBox1"));
    scrollMt_ = bar("ScrollBarMT", model::kMultiplayerTurnsRange, 2);
    labelMt_ = valueLabel("LabelMT", "0");
    auto* captionQrl = new QLabel(QStringLiteral("Quick Race Length"), misc);
    captionQrl->setBuddy(scrollQrl_);
    scrollQrl_->setAccessibleName(captionQrl->text());
    form->addWidget(captionQrl, 0, 0);
    form->addWidget(scrollQrl_, 0, 1, 1, 4);
    form->addWidget(labelQrl_, 0, 5);
    form->addWidget(longQr_, 1, 1, 1, 5);
    auto* captionMt = new QLabel(QStringLiteral("Multiplayer Turns"), misc);
    captionMt->setBuddy(scrollMt_);
    scrollMt_->setAccessibleName(captionMt->text());
    form->addWidget(captionMt, 2, 0);
    form->addWidget(scrollMt_, 2, 1, 1, 4);
    form->addWidget(labelMt_, 2, 5);

    const auto fuelEdit = [this, misc](const char* name, const char* accessibleName) {
        auto* e = new QLineEdit(QStringLiteral("0"), misc);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(QLatin1String(accessibleName));
        // The validator is a child of its edit and is deleted with it.
        e->setValidator(new TwoDigitsValidator(e));
        e->setAlignment(Qt::AlignRight);
        // Three digits (the up-down control reaches 100) inside the frame and text margins.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
        e->installEventFilter(this); // Up and Down step the up-down control
        return e;
    };
    fuelPrac_ = fuelEdit("EditFuelPrac", "Initial fuel load, practice");
    fuelQual_ = fuelEdit("EditFuelQual", "Initial fuel load, qualifying");
    upPrac_ = new TUpDown(fuelPrac_, model::kFuelRange.Low, model::kFuelRange.High, misc);
    upPrac_->setObjectName(QStringLiteral("UpDown1"));
    upQual_ = new TUpDown(fuelQual_, model::kFuelRange.Low, model::kFuelRange.High, misc);
    upQual_->setObjectName(QStringLiteral("UpDown2"));
    auto* captionPrac = new QLabel(QStringLiteral("Prac."), misc);
    captionPrac->setBuddy(fuelPrac_);
    auto* captionQual = new QLabel(QStringLiteral("Qual."), misc);
    captionQual->setBuddy(fuelQual_);
    auto* fuelRow = new QHBoxLayout;
    fuelRow->addWidget(captionPrac);
    fuelRow->addWidget(fuelPrac_);
    fuelRow->addWidget(upPrac_);
    fuelRow->addSpacing(12);
    fuelRow->addWidget(captionQual);
    fuelRow->addWidget(fuelQual_);
    fuelRow->addWidget(upQual_);
    fuelRow->addStretch(1);
    form->addWidget(new QLabel(QStringLiteral("Initial Fuel Load"), misc), 3, 0);
    form->addLayout(fuelRow, 3, 1, 1, 5);

    trackRecords_ = new QCheckBox(QStringLiteral("Always save track records"), misc);
    trackRecords_->setObjectName(QStringLiteral("CheckBoxTrackRecords"));
    fuelLoad_ = new QCheckBox(QStringLiteral("Show CCs fuel load"), misc);
    fuelLoad_->setObjectName(QStringLiteral("CheckBoxFuelLoad"));
    form->addWidget(trackRecords_, 4, 0, 1, 6);
    form->addWidget(fuelLoad_, 5, 0, 1, 6);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    QStringList memoLines;
    int memoWidth = 0;
    for (const char* line : kMemoLines) {
        memoLines << QLatin1String(line);
        // The widest line is measured while the text is gathered, because the fixed width below is
        // derived from it.
        memoWidth = std::max(memoWidth, memo->fontMetrics().horizontalAdvance(QLatin1String(line)));
    }
    memo->setPlainText(memoLines.join(QLatin1Char('\n')));
    memo->setReadOnly(true);
    memo->setEnabled(false);
    memo->setFrameShape(QFrame::NoFrame);
    // Every line whole, none wrapped: the widest line and the lines' height, within the
    // document's margins (and a little slack for the cursor's width).
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The margin counts twice, for both sides: with a document margin of 4 this is 8 + 4 = 12.
    const int memoMargin = static_cast<int>(std::ceil(2 * memo->document()->documentMargin())) + 4;
    memo->setFixedWidth(memoWidth + memoMargin);
    memo->setMinimumHeight(static_cast<int>(memoLines.size()) * memo->fontMetrics().lineSpacing() +
                           memoMargin);
    // Together with the transparent style below, this lets the dialog's background show through
    // the note.
    memo->viewport()->setAutoFillBackground(false);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));

    const auto button = [this](const char* name, const char* caption) {
        QPushButton* b = NamedButton(this, name, caption);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in another
        // control could then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* import = button("ButtonImport", "Import");
    QPushButton* exportButton = button("ButtonExport", "Export");
    QPushButton* defaults = button("ButtonDefaults", "GP2 Defaults");
    QPushButton* ok = button("ButtonOK", "OK");
    QPushButton* cancel = button("ButtonCancel", "Cancel");
    // Every change is already stored: OK keeps it, Cancel puts back what the dialog opened with.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TFormHelp::reject);
    connect(import, &QPushButton::clicked, this, &TFormHelp::ButtonImportClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormHelp::ButtonExportClick);
    connect(defaults, &QPushButton::clicked, this, &TFormHelp::ButtonDefaultsClick);

    // Connected only now, after the bars and boxes have their ranges and start values; earlier,
    // those start values would have run the slots and overwritten the stored settings.
    connect(scrollQrl_, &QScrollBar::valueChanged, this, &TFormHelp::ScrollBarQRLChange);
    connect(scrollMt_, &QScrollBar::valueChanged, this, &TFormHelp::ScrollBarMTChange);
    connect(longQr_, &QCheckBox::toggled, this, &TFormHelp::CheckBox1Click);
    connect(fuelLoad_, &QCheckBox::toggled, this, &TFormHelp::CheckBoxFuelLoadClick);
    connect(trackRecords_, &QCheckBox::toggled, this, &TFormHelp::CheckBoxTrackRecordsClick);
    connect(fuelPrac_, &QLineEdit::textChanged, this, &TFormHelp::EditFuelPracChange);
    connect(fuelQual_, &QLineEdit::textChanged, this, &TFormHelp::EditFuelQualChange);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(aids);
    left->addWidget(misc);
    top->addLayout(left, 1);
    top->addWidget(memo);
    QDialogButtonBox* buttons = ButtonBox(this, {{import, QDialogButtonBox::ActionRole},
                                                 {exportButton, QDialogButtonBox::ActionRole},
                                                 {defaults, QDialogButtonBox::ActionRole},
                                                 {ok, QDialogButtonBox::AcceptRole},
                                                 {cancel, QDialogButtonBox::RejectRole}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // Tab goes as the eye reads: the aid grid row by row, then the settings below it, then
    // the buttons from left to right.
    QList<QWidget*> order;
    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            // The pictures are looked up by name, so the grid must be complete before this loop
            // runs.
            order << findChild<AidImage*>(ImageName(level, aid));
        }
    }
    order << scrollQrl_ << longQr_ << scrollMt_ << fuelPrac_ << fuelQual_ << trackRecords_
          << fuelLoad_ << ButtonsInOrder(buttons);
    // Kept as a member because showEvent applies the order again and focusNextPrevChild needs its
    // two ends.
    tabOrder_ = order;
    ApplyTabOrder();

    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            ShowAid(level, aid);
        }
    }
    // The size is frozen once everything is in the layout. It must also come before the centring,
    // which uses rect().
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    RememberPlace(this);
}

std::string TFormHelp::WrittenFiles() const {
    // Finding the real paths can throw, for instance inside a message about a failed write. The
    // bare file names then stand in, so the caller always gets a text.
    try {
        return ShownFile(io::ResolveGamePath(state_.GameDir(), gp2exe::kGp2ExeName)) + " and " +
               ShownFile(io::ResolveGamePath(state_.GameDir(), gamestate::StateFile::kName));
    } catch (const std::exception&) {
        return std::string(gp2exe::kGp2ExeName) + " and " + gamestate::StateFile::kName;
    }
}

bool TFormHelp::WriteSettings() {
    // Stays false unless ReportWrite returns true, so an export that breaks off with an exception
    // does not count as written.
    bool wrote = false;
    Guarded(messages_, [this, &wrote] {
        wrote = ReportWrite(
            messages_,
            [this](model::Messages& m) {
                // ShowGameSettings goes along as a callback, and it can itself change settings_ to
                // fit the controls.
                return app::ExportGameSettings(state_.GameDir(), settings_, m, [this] { ShowGameSettings(); });
            },
            "Game settings written to " + WrittenFiles());
    });
    if (wrote) {
        // Copied after the export and not before, so that it includes what the callback may have
        // changed; reject() then finds no difference and has nothing to ask about.
        written_ = settings_;
    }
    return wrote;
}

void TFormHelp::ApplyTabOrder() {
    // Links each control to the one before it, hence the start at 1; a list of none or one needs
    // no link.
    for (qsizetype n = 1; n < tabOrder_.size(); ++n) {
        setTabOrder(tabOrder_[n - 1], tabOrder_[n]);
    }
}

bool TFormHelp::focusNextPrevChild(bool next) {
    // Round again from the last button to the first control and back: the button box would
    // otherwise keep Tab among its own buttons.
    QWidget* focused = focusWidget();
    // The emptiness test must come first, since last() and first() need at least one element.
    if (!tabOrder_.isEmpty() && next && focused == tabOrder_.last()) {
        tabOrder_.first()->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!tabOrder_.isEmpty() && !next && focused == tabOrder_.first()) {
        tabOrder_.last()->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QDialog::focusNextPrevChild(next);
}

void TFormHelp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ApplyTabOrder(); // the button box lays its buttons out again when shown
    if (event->spontaneous()) {
        return; // the window system showing it again (after a minimise) is no new opening
    }
    // Taken before ShowGameSettings, which may move a setting to the nearest value a bar can hold.
    // Cancel thus returns to the record as it was stored, not as it was first shown. The range is
    // saved with it because the long race box changes it.
    opened_ = Opened{settings_, longQr_->isChecked(), scrollQrl_->minimum(), scrollQrl_->maximum()};
    Guarded(messages_, [this] { ShowGameSettings(); }); // FormShow
    written_ = settings_; // what showing moved is no change of the player's
}

bool TFormHelp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == fuelPrac_ || watched == fuelQual_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Each fuel box has its own up-down control. Returning true below ends the key press
            // here, so the line edit does not handle it as well.
            TUpDown* upDown = watched == fuelPrac_ ? upPrac_ : upQual_;
            upDown->Step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormHelp::reject() {
    // The values are compared, not the fact that something was touched: a bar moved from 20 to 25
    // and back to 20 leaves the records equal, and there is nothing unwritten. When the call
    // returns false the dialog stays as it is.
    if (LeaveAskingAboutUnwritten(*this, messages_, !(settings_ == written_), WrittenFiles(),
                                  [this] { return WriteSettings(); }, [] {})) {
        // Restored before the base class closes the dialog, so whoever hears of the rejection
        // already finds the old settings in the application state.
        RestoreOpened();
        QDialog::reject();
    }
}

void TFormHelp::RestoreOpened() {
    {
        // Without the blocker the box would run CheckBox1Click, which sets a range of its own; the
        // saved range is set just below instead.
        const QSignalBlocker blocker(longQr_);
        longQr_->setChecked(opened_.longQr);
    }
    scrollQrl_->setRange(opened_.qrlMinimum, opened_.qrlMaximum);
    // Must follow setRange: a narrower range can move the bar, and its valueChanged then writes
    // the new position into settings_ through ScrollBarQRLChange.
    settings_ = opened_.settings;
    Guarded(messages_, [this] { ShowGameSettings(); });
    // A bar that cannot hold a stored value moves the setting to its end when shown; the
    // record goes back exactly as it was, and the labels say so.
    settings_ = opened_.settings;
    labelQrl_->setText(QString::number(settings_.QuickRaceLength) + QLatin1Char('%'));
    labelMt_->setText(QString::number(settings_.MultiplayerTurns));
}

void TFormHelp::ShowAid(int level, int aid) {
    const bool on = settings_.AidFlags[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(aid - 1)];
    // Odd places hold the "on" pictures and even ones the "off" pictures: aid 3 gives 5 when on
    // and 6 when off.
    const int index = on ? 2 * aid - 1 : 2 * aid;
    auto* image = findChild<AidImage*>(ImageName(level, aid));
    image->ShowImage(index, imageList_[static_cast<std::size_t>(index)]);
    image->setAccessibleDescription(QLatin1String(kLevels[level - 1]) +
                                    (on ? QStringLiteral(", on") : QStringLiteral(", off")));
}

void TFormHelp::ShowGameSettings() {
    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            ShowAid(level, aid);
        }
    }
    // The settings pass through the controls by the one rule the command line's import follows
    // too (a box that changes state writes its patch in full, a bar moves to the end nearest a
    // value it cannot hold); the controls then show what it left.
    model::TSettingsControls controls{fuelLoad_->isChecked(), trackRecords_->isChecked(),
                                      {scrollQrl_->minimum(), scrollQrl_->maximum()}, scrollQrl_->value(),
                                      scrollMt_->value()};
    // Takes the state the controls are in now and may alter both arguments: settings_ becomes what
    // the controls can hold, and controls the state they are to take.
    model::PassThroughControls(settings_, controls);
    {
        // The settings are already final here, so the slots must not run again and write to them.
        // The blockers end with this scope.
        const QSignalBlocker fuel(fuelLoad_);
        const QSignalBlocker records(trackRecords_);
        const QSignalBlocker turns(scrollMt_);
        const QSignalBlocker quickRace(scrollQrl_);
        fuelLoad_->setChecked(controls.FuelLoadBox);
        trackRecords_->setChecked(controls.TrackRecordsBox);
        scrollMt_->setValue(controls.TurnsPosition);
        scrollQrl_->setValue(controls.QuickRacePosition);
    }
    // The fuel boxes are not blocked: a changed text runs StoreFuel, which reads the same number
    // back into the same field.
    fuelPrac_->setText(QString::number(settings_.FuelPrac));
    fuelQual_->setText(QString::number(settings_.FuelQual));
    // Set by hand because the blocked bars did not run the slots that normally update these
    // labels.
    labelQrl_->setText(QString::number(settings_.QuickRaceLength) + QLatin1Char('%'));
    labelMt_->setText(QString::number(settings_.MultiplayerTurns));
}

void TFormHelp::ImageClick() {
    // sender() is valid only while a signal is being delivered. Called directly, the slot gets a
    // null here, and the loop then changes nothing.
    auto* image = qobject_cast<AidImage*>(sender());
    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            if (image != nullptr && image->objectName() == ImageName(level, aid)) {
                // The numbers in the name count from 1 and the array from 0: a click on "Image2_3"
                // flips AidFlags[1][2].
                auto& flag = settings_.AidFlags[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(aid - 1)];
                flag = !flag;
                ShowAid(level, aid);
            }
        }
    }
}

void TFormHelp::ScrollBarQRLChange(int position) {
    // The setting is one byte, so the bar's range must stay within 0 to 255; a higher position
    // would wrap in the cast while the label showed it in full.
    settings_.QuickRaceLength = static_cast<std::uint8_t>(position);
    labelQrl_->setText(QString::number(position) + QLatin1Char('%'));
}

void TFormHelp::ScrollBarMTChange(int position) {
    settings_.MultiplayerTurns = static_cast<std::uint8_t>(position);
    labelMt_->setText(QString::number(position));
}

void TFormHelp::CheckBox1Click(bool checked) {
    // Deliberate: once the long-race box is clicked the bar starts at 8, not at the 1 it opens
    // with (the game's own dialog does the same); keep it.
    scrollQrl_->setRange(model::kLongQuickRaceLengthRange.Low,
                         checked ? model::kLongQuickRaceLengthRange.High : model::kQuickRaceLengthRange.High);
}

// ShowGameSettings blocks this signal when it sets the box, since PassThroughControls has dealt
// with settings_ by then.
void TFormHelp::CheckBoxFuelLoadClick(bool checked) { model::SetFuelLoadShown(settings_, checked); }

void TFormHelp::CheckBoxTrackRecordsClick(bool checked) { model::SetTrackRecordsAlways(settings_, checked); }

void TFormHelp::StoreFuel(std::uint8_t& fuel, const QString& text) {
    // If the text is no number, as when the box is empty during retyping, the conversion throws
    // before the assignment and the field keeps its last value. The mask keeps the low byte: 100
    // stays 100, 300 would become 44.
    Guarded(messages_, [&] { fuel = static_cast<std::uint8_t>(io::StrToInt(FromQ(text)) & 0xFF); });
}

void TFormHelp::EditFuelPracChange(const QString& text) { StoreFuel(settings_.FuelPrac, text); }

void TFormHelp::EditFuelQualChange(const QString& text) { StoreFuel(settings_.FuelQual, text); }

void TFormHelp::ButtonImportClick() {
    Guarded(messages_, [this] {
        gamestate::ImportGameSettings(state_.GameDir(), settings_);
        ShowGameSettings();
        // Set last, so that it includes what showing the settings adjusted, and left alone if the
        // import throws. opened_ is not renewed: Cancel goes back to the settings from before the
        // import.
        written_ = settings_;
    });
}

void TFormHelp::ButtonExportClick() {
    // The result is not needed here, as the dialog stays open either way; reject() uses the same
    // method and does look at it.
    WriteSettings();
}

void TFormHelp::ButtonDefaultsClick() {
    // Changes the record in memory only. written_ keeps its old value, so leaving with Cancel asks
    // about the defaults if they differ from it.
    model::SetGp2Defaults(settings_);
    ShowGameSettings();
}

} // namespace circuiteer::ui
