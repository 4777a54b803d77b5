/*
 * Shows one track's qualifying and race records and stores each change straight into the
 * application state's table, with written_ as the copy to compare with and go back to. A changed
 * text goes through its slot to a Store method, which hands it to the records rules and, for a
 * time or date, marks the edit when they refuse it. The other way round, ShowTrack fills the edits
 * from the table while showing_ is set, so that the signals this raises store nothing. Code that
 * replaces the records calls ShowTrack afterwards, and reading or writing the game's file also
 * renews written_.
 */
#include "ui/FormRecords.h"

#include "app/RecordsOperations.h"
#include "gamestate/StateFile.h"
#include "io/GamePath.h"
#include "ui/DialogPlaces.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace circuiteer::ui {

namespace {

using gamestate::RecordKind;

// The masks of the records' time and date: one optional minute digit, two optional second
// digits, three optional millisecond digits; day and month with an optional first digit, a
// two-digit year. The blank is "_" on screen and a space in the text the rules read.
const QString kTimeMask = QStringLiteral("0:00.000;_");
const QString kDateMask = QStringLiteral("09-09-99;_");
// Must be the character after the semicolon in both masks, because MaskedText and SetMaskedText
// translate between it and the space.
constexpr QChar kBlank = QLatin1Char('_');

const QString kLongTimeTip = QStringLiteral("A lap of ten minutes or more: shown in full and kept "
                                            "as read. Reset all, Import or Load replace it.");

// Why an edit's text is refused, for its tooltip: the reason, and that the record keeps its value.
QString RefusedTip(const std::string& reason, const char* keeps) {
    // The result is not empty even when the rules give no reason, and MarkRefused needs that: it
    // takes an empty text as the order to clear the mark.
    return QString::fromStdString(reason) + QStringLiteral(": the record keeps its ") + QLatin1String(keeps) +
           QStringLiteral(", and Export and Save refuse while the edit shows this.");
}

// Sets a masked edit's text; a space is an unfilled position.
void SetMaskedText(QLineEdit* edit, QString text) {
    // The mask takes its own blank for an unfilled position but not a space, so a space left in
    // would not hold its place. An edit without a mask gets the text unchanged.
    if (!edit->inputMask().isEmpty()) {
        text.replace(QLatin1Char(' '), kBlank);
    }
    edit->setText(text);
}

// Room for `sample` inside a line edit's frame and margins, with space for the cursor.
int EditWidthFor(const QLineEdit* edit, const QString& sample) {
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins margins = edit->textMargins();
    return edit->fontMetrics().horizontalAdvance(sample) + 2 * frame + margins.left() +
           margins.right() + 10;
}

// The widest printable character of the edit's font, `count` times.
QString WidestText(const QLineEdit* edit, int count) {
    // W is the starting guess; the printable ASCII characters are tried against it, so the result
    // also holds for a font in which W is not the widest.
    QChar widest = QLatin1Char('W');
    for (ushort c = 0x20; c < 0x7F; ++c) {
        if (edit->fontMetrics().horizontalAdvance(QChar(c)) >
            edit->fontMetrics().horizontalAdvance(widest)) {
            widest = QChar(c);
        }
    }
    return QString(count, widest);
}

} // namespace

// Reads displayText because text() leaves out the blanks of a mask, and with them the position of
// each digit: a time shown as 1:2_.___ keeps its four unfilled places as spaces here, while text()
// would give just "1:2.". An edit whose mask ShowTime has dropped is returned as it is.
QString MaskedText(const QLineEdit* edit) {
    if (edit->inputMask().isEmpty()) {
        return edit->text();
    }
    QString text = edit->displayText();
    text.replace(kBlank, QLatin1Char(' '));
    return text;
}

// Builds the widgets, then connects them, then fills the chooser. The starting texts of the masked
// edits are set before the connections exist and so reach no slot. The game's records are read
// when the dialog is shown, not here.
TFormRecords::TFormRecords(app::AppState& state, model::Messages& messages,
                           model::FileChooser& chooser, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), messages_(messages), chooser_(chooser) {
    setObjectName(QStringLiteral("TFormRecords"));
    setWindowTitle(QStringLiteral("Track Records Editor"));

    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("ComboBox1"));
    combo_->setEditable(false); // only the circuits listed
    combo_->setAccessibleName(QStringLiteral("Track"));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo_->setMinimumContentsLength(25); // a circuit name holds 25 characters

    const auto nameEdit = [this](const char* name, int length, const char* accessibleName) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(QLatin1String(accessibleName));
        MakeLatin1Edit(e, QString(), length); // named by its accessible name when it refuses
        e->setMinimumWidth(EditWidthFor(e, WidestText(e, length)));
        return e;
    };
    const auto maskEdit = [this](const char* name, const QString& mask, const QString& text,
                                 const QString& widest, const char* accessibleName) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(QLatin1String(accessibleName));
        e->setInputMask(mask);
        SetMaskedText(e, text);
        e->setFixedWidth(EditWidthFor(e, widest));
        return e;
    };
    // The widest texts: a time of 279 minutes (the largest the file holds), a date of eights.
    const QString widestTime = QStringLiteral("888:88.888");
    const QString widestDate = QStringLiteral("88-88-88");
    qDriver_ =
        nameEdit("EditQDriver", static_cast<int>(gamestate::kDriverLength), "Qualifying driver");
    qTeam_ = nameEdit("EditQTeam", static_cast<int>(gamestate::kTeamLength), "Qualifying team");
    qTime_ = maskEdit("MaskEditQTime", kTimeMask, QStringLiteral(" :  .   "), widestTime,
                      "Qualifying time");
    qDate_ = maskEdit("MaskEditQDate", kDateMask, QStringLiteral("  -  -  "), widestDate,
                      "Qualifying date");
    rDriver_ = nameEdit("EditRDriver", static_cast<int>(gamestate::kDriverLength), "Race driver");
    rTeam_ = nameEdit("EditRTeam", static_cast<int>(gamestate::kTeamLength), "Race team");
    rTime_ =
        maskEdit("MaskEditRTime", kTimeMask, QStringLiteral(" :  .   "), widestTime, "Race time");
    rDate_ =
        maskEdit("MaskEditRDate", kDateMask, QStringLiteral("  -  -  "), widestDate, "Race date");
    // The two reset edits are connected to no slot: their texts count when "Reset all to" is
    // pressed.
    resetTime_ = maskEdit("MaskEditResetTime", kTimeMask, QStringLiteral("3:00.000"), widestTime,
                          "Reset time");
    resetDate_ = maskEdit("MaskEditResetDate", kDateMask, QStringLiteral("01-01-99"), widestDate,
                          "Reset date");

    const auto button = [this](const char* name, const char* caption) {
        QPushButton* b = NamedButton(this, name, caption);
        // Buttons in a dialog start as auto-default; this is off so that moving the focus does not
        // make Import or Reset the button that Enter presses.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* reset = button("ButtonReset", "Reset all to");
    QPushButton* import = button("Button1", "Import");
    QPushButton* exportButton = button("Button2", "Export");
    QPushButton* load = button("Button3", "Load");
    QPushButton* save = button("Button4", "Save");
    QPushButton* ok = button("ButtonOK", "OK");
    QPushButton* cancel = button("ButtonCancel", "Cancel");

    const auto label = [this](const char* text, QWidget* buddy = nullptr) {
        auto* l = new QLabel(QLatin1String(text), this);
        if (buddy != nullptr) {
            l->setBuddy(buddy);
        }
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("Track", combo_), 0, 0);
    grid->addWidget(combo_, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(label("Driver"), 1, 1);
    grid->addWidget(label("Team"), 1, 2);
    grid->addWidget(label("Time"), 1, 3);
    grid->addWidget(label("Date"), 1, 4);
    grid->addWidget(label("Qual", qDriver_), 2, 0);
    grid->addWidget(qDriver_, 2, 1);
    grid->addWidget(qTeam_, 2, 2);
    grid->addWidget(qTime_, 2, 3);
    grid->addWidget(qDate_, 2, 4);
    grid->addWidget(label("Race", rDriver_), 3, 0);
    grid->addWidget(rDriver_, 3, 1);
    grid->addWidget(rTeam_, 3, 2);
    grid->addWidget(rTime_, 3, 3);
    grid->addWidget(rDate_, 3, 4);
    grid->addWidget(reset, 4, 2, Qt::AlignRight);
    grid->addWidget(resetTime_, 4, 3);
    grid->addWidget(resetDate_, 4, 4);
    grid->setRowMinimumHeight(4, reset->sizeHint().height());

    QDialogButtonBox* buttons = ButtonBox(this, {{import, QDialogButtonBox::ActionRole},
                                                 {exportButton, QDialogButtonBox::ActionRole},
                                                 {load, QDialogButtonBox::ActionRole},
                                                 {save, QDialogButtonBox::ActionRole},
                                                 {ok, QDialogButtonBox::AcceptRole},
                                                 {cancel, QDialogButtonBox::RejectRole}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(buttons);

    connect(combo_, &QComboBox::currentIndexChanged, this, &TFormRecords::ComboBox1Change);
    // textChanged fires for texts set by code as well as typed ones, so the slots connected here
    // depend on showing_ to tell the player's changes from ShowTrack's.
    connect(qDriver_, &QLineEdit::textChanged, this, &TFormRecords::EditQDriverChange);
    connect(rDriver_, &QLineEdit::textChanged, this, &TFormRecords::EditRDriverChange);
    connect(qTeam_, &QLineEdit::textChanged, this, &TFormRecords::EditQTeamChange);
    connect(rTeam_, &QLineEdit::textChanged, this, &TFormRecords::EditRTeamChange);
    connect(qTime_, &QLineEdit::textChanged, this, &TFormRecords::MaskEditQTimeChange);
    connect(rTime_, &QLineEdit::textChanged, this, &TFormRecords::MaskEditRTimeChange);
    connect(qDate_, &QLineEdit::textChanged, this, &TFormRecords::MaskEditQDateChange);
    connect(rDate_, &QLineEdit::textChanged, this, &TFormRecords::MaskEditRDateChange);
    connect(import, &QPushButton::clicked, this, &TFormRecords::ButtonImportClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormRecords::ButtonExportClick);
    connect(reset, &QPushButton::clicked, this, &TFormRecords::ButtonResetClick);
    connect(load, &QPushButton::clicked, this, &TFormRecords::Load1Click);
    connect(save, &QPushButton::clicked, this, &TFormRecords::Save1Click);
    connect(ok, &QPushButton::clicked, this, &TFormRecords::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormRecords::reject);

    // Tab goes as the eye reads: the chooser, each row from left to right, then the buttons.
    const QList<QWidget*> order = QList<QWidget*>{combo_, qDriver_, qTeam_, qTime_,     qDate_,
                                                  rDriver_, rTeam_,  rTime_, rDate_,     reset,
                                                  resetTime_, resetDate_} +
                                  ButtonsInOrder(buttons);
    for (qsizetype n = 1; n < order.size(); ++n) {
        setTabOrder(order[n - 1], order[n]);
    }
    RoundTabOrder(order.first(), order.last());

    FillTracks();
    // Taken after FillTracks, because the chooser's width follows the circuit names it holds.
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    RememberPlace(this);
}

// Names the file for messages, so a path that cannot be resolved is not passed on as a failure:
// the bare file name takes its place.
std::string TFormRecords::StateFile() const {
    try {
        return ShownFile(io::ResolveGamePath(state_.GameDir(), gamestate::StateFile::kName));
    } catch (const std::exception&) {
        return gamestate::StateFile::kName;
    }
}

// Compares the whole tables, so a change to a track no longer on show still counts.
bool TFormRecords::Changed() const { return !(state_.Records == written_); }

bool TFormRecords::WriteRecords() {
    // Stays false when the write is refused or an exception ends the guarded code before the
    // assignment. written_ moves forward on success alone, so after a failure Changed still
    // reports the records as unwritten.
    bool wrote = false;
    Guarded(messages_, [this, &wrote] {
        wrote = ReportWrite(
            messages_, [this](model::Messages& m) { return app::ExportRecords(state_, m); },
            "Records written to " + StateFile());
    });
    if (wrote) {
        written_ = state_.Records;
    }
    return wrote;
}

void TFormRecords::ButtonOKClick() {
    // Without changes the write is skipped and the dialog closes; with changes it closes only once
    // they are written.
    if (!Changed() || WriteRecords()) {
        accept();
    }
}

// QDialog sends Escape and the close box here too, so they ask about unwritten records just as
// Cancel does. The base reject runs when the helper lets the dialog go.
void TFormRecords::reject() {
    if (LeaveAskingAboutUnwritten(*this, messages_, Changed(), StateFile(), [this] { return WriteRecords(); },
                                  [this] {
                                      // The edits have stored straight into the shared state, so
                                      // dropping the changes means putting the last written table
                                      // back and showing it in place of the dropped texts.
                                      state_.Records = written_;
                                      ShowTrack();
                                  })) {
        QDialog::reject();
    }
}

void TFormRecords::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // the window system showing it again (after a minimise) is no new opening
    }
    // FormShow: the tracks, the game's records (a failed read keeps the table), the first track.
    Guarded(messages_, [this] {
        FillTracks();
        app::ReadGameRecords(state_, messages_);
        ShowTrack();
    });
    // Taken outside the guarded read, so the comparison starts afresh even when the read failed:
    // the table kept then counts as unchanged until the player edits it.
    written_ = state_.Records;
}

// Clearing and filling the chooser changes its index and calls ComboBox1Change in between;
// showing_ keeps that from showing a half-filled list, and the one ShowTrack at the end does the
// showing. The old value of showing_ is put back rather than false, so a call made during another
// showing step does not end that step.
void TFormRecords::FillTracks() {
    const bool wasShowing = showing_;
    showing_ = true;
    combo_->clear();
    for (int n = 1; n <= model::kSlotCount; ++n) {
        combo_->addItem(ToQ(state_.Set.Slot(n).Circuit.Str()));
    }
    combo_->setCurrentIndex(0);
    showing_ = wasShowing;
    ShowTrack();
}

// An empty chooser has index -1 and gives 0; the first entry gives 1.
int TFormRecords::ChosenSlot() const {
    return combo_->currentIndex() + 1;
}

// Points into the live table, so what a Store method writes through it changes the state at once.
// Null means no slot is chosen or the slot lies beyond the table, and the callers then store
// nothing or show empty edits.
gamestate::TRecordEntry* TFormRecords::ChosenEntry(RecordKind kind) {
    const int slot = ChosenSlot();
    return slot >= 1 && slot <= gamestate::kRecordSlots ? &state_.Records.Entry(slot, kind)
                                                        : nullptr;
}

// The mask is settled before the text, because SetMaskedText looks at the mask, and a time such as
// 12:34.567 does not fit its single minute digit. Changing the mask can raise textChanged by
// itself, so the caller must have showing_ set. A read-only edit also tells StoreTime to leave the
// record alone.
void TFormRecords::ShowTime(QLineEdit* edit, const gamestate::TRecordEntry* entry) {
    const bool fits = entry == nullptr || gamestate::TimeFitsTheEdit(*entry);
    if (fits && edit->inputMask().isEmpty()) {
        edit->setInputMask(kTimeMask);
    } else if (!fits) {
        edit->setInputMask(QString());
    }
    edit->setReadOnly(!fits);
    // Comes before the tooltip is set, since MarkRefused overwrites it and would wipe the one for
    // a long time.
    MarkRefused(edit, QString());
    edit->setToolTip(fits ? QString() : kLongTimeTip);
    // A refused text stays on show, marked, until the player changes it.
    const bool refused = entry != nullptr && !entry->RefusedTime.empty();
    SetMaskedText(edit, entry == nullptr ? QStringLiteral(" :  .   ")
                                         : QString::fromStdString(refused ? entry->RefusedTime
                                                                          : gamestate::ShownTime(*entry)));
    if (refused) {
        MarkRefused(edit, RefusedTip(gamestate::TimeTextProblem(entry->RefusedTime).value_or(""), "time"));
    }
}

void TFormRecords::ShowDate(QLineEdit* edit, const gamestate::TRecordEntry* entry) {
    MarkRefused(edit, QString());
    const bool refused = entry != nullptr && !entry->RefusedDate.empty();
    SetMaskedText(edit, entry == nullptr
                            ? QStringLiteral("  -  -  ")
                            : QString::fromStdString(refused ? entry->RefusedDate
                                                             : gamestate::DayToText(entry->Date)));
    // Marked again after the text is set, with the reason worked out anew from the refused text,
    // because the mark was cleared above.
    if (refused) {
        MarkRefused(edit, RefusedTip(gamestate::DateTextProblem(entry->RefusedDate).value_or(""), "date"));
    }
}

// The dynamic property remembers whether the edit is marked; unset, it reads as false. The palette
// is replaced when that changes, but the reason is set on each call, because one refused text can
// follow another with a different reason.
void TFormRecords::MarkRefused(QLineEdit* edit, const QString& why) {
    const bool refused = !why.isEmpty();
    if (refused != edit->property("refused").toBool()) {
        edit->setProperty("refused", refused);
        QPalette palette; // the inherited colours
        if (refused) {
            palette.setColor(QPalette::Text, Qt::red);
        }
        edit->setPalette(palette);
    }
    edit->setToolTip(why);
    edit->setAccessibleDescription(why);
}

// Each text changed here runs the matching slot, which returns before storing because showing_ is
// set. Both entries come from the same slot number, so they are null together and the test of qual
// alone settles all eight edits.
void TFormRecords::ShowTrack() {
    const bool wasShowing = showing_;
    showing_ = true;
    const gamestate::TRecordEntry* qual = ChosenEntry(RecordKind::Qual);
    const gamestate::TRecordEntry* race = ChosenEntry(RecordKind::Race);
    const auto name = [](const gamestate::TRecordEntry* entry, bool driver) {
        if (entry == nullptr) {
            return QString();
        }
        return ToQ(driver ? gamestate::ShownDriver(*entry) : gamestate::ShownTeam(*entry));
    };
    qDriver_->setText(name(qual, true));
    qTeam_->setText(name(qual, false));
    ShowTime(qTime_, qual);
    ShowDate(qDate_, qual);
    rDriver_->setText(name(race, true));
    rTeam_->setText(name(race, false));
    ShowTime(rTime_, race);
    ShowDate(rDate_, race);
    for (QLineEdit* edit : {qDriver_, qTeam_, qTime_, qDate_, rDriver_, rTeam_, rTime_, rDate_}) {
        edit->setEnabled(qual != nullptr);
    }
    showing_ = wasShowing;
}

void TFormRecords::ComboBox1Change() {
    if (!showing_) {
        ShowTrack();
    }
}

void TFormRecords::StoreDriver(RecordKind kind, const QString& text) {
    // While the dialog sets the edits itself the entry is taken as null, which skips the store
    // just as an unchosen track does.
    if (gamestate::TRecordEntry* entry = showing_ ? nullptr : ChosenEntry(kind)) {
        gamestate::StoreDriver(*entry, FromQ(text));
    }
}

void TFormRecords::StoreTeam(RecordKind kind, const QString& text) {
    if (gamestate::TRecordEntry* entry = showing_ ? nullptr : ChosenEntry(kind)) {
        gamestate::StoreTeam(*entry, FromQ(text));
    }
}

// Runs on each change of the text, so a half-typed time is judged too, and the mark goes with the
// first text the rules accept. With 1:23.4__ on show they get 1:23.4 followed by two spaces.
void TFormRecords::StoreTime(RecordKind kind, QLineEdit* edit) {
    if (gamestate::TRecordEntry* entry =
            showing_ || edit->isReadOnly() ? nullptr : ChosenEntry(kind)) {
        const std::string text = FromQ(MaskedText(edit));
        MarkRefused(edit, gamestate::StoreTime(*entry, text)
                              ? QString()
                              : RefusedTip(gamestate::TimeTextProblem(text).value_or(""), "time"));
    }
}

void TFormRecords::StoreDate(RecordKind kind, QLineEdit* edit) {
    if (gamestate::TRecordEntry* entry = showing_ ? nullptr : ChosenEntry(kind)) {
        const std::string text = FromQ(MaskedText(edit));
        MarkRefused(edit, gamestate::StoreDate(*entry, text)
                              ? QString()
                              : RefusedTip(gamestate::DateTextProblem(text).value_or(""), "date"));
    }
}

void TFormRecords::EditQDriverChange(const QString& text) {
    StoreDriver(RecordKind::Qual, text);
}
void TFormRecords::EditRDriverChange(const QString& text) {
    StoreDriver(RecordKind::Race, text);
}
void TFormRecords::EditQTeamChange(const QString& text) {
    StoreTeam(RecordKind::Qual, text);
}
void TFormRecords::EditRTeamChange(const QString& text) {
    StoreTeam(RecordKind::Race, text);
}
void TFormRecords::MaskEditQTimeChange() {
    StoreTime(RecordKind::Qual, qTime_);
}
void TFormRecords::MaskEditRTimeChange() {
    StoreTime(RecordKind::Race, rTime_);
}
void TFormRecords::MaskEditQDateChange() {
    StoreDate(RecordKind::Qual, qDate_);
}
void TFormRecords::MaskEditRDateChange() {
    StoreDate(RecordKind::Race, rDate_);
}

void TFormRecords::ButtonImportClick() {
    Guarded(messages_, [this] {
        // Takes up the circuit names as they are now and goes back to the first track. Its
        // ShowTrack runs before the import, so another is needed after it.
        FillTracks();
        if (app::ImportRecords(state_, messages_)) {
            // After a successful import the table matches the game's file, so there is nothing
            // unwritten.
            written_ = state_.Records;
        }
        ShowTrack();
    });
}

void TFormRecords::ButtonExportClick() {
    WriteRecords();
}

// Replaces the table but leaves written_ alone, because the game's file still holds the old
// records: OK then writes the new ones and Cancel asks about them.
void TFormRecords::ButtonResetClick() {
    Guarded(messages_, [this] {
        if (app::ResetAllRecords(state_, messages_, FromQ(MaskedText(resetTime_)),
                                 FromQ(MaskedText(resetDate_)))) {
            ShowTrack();
        }
    });
}

void TFormRecords::Load1Click() {
    Guarded(messages_, [this] {
        // As with the reset, written_ stays, since the loaded records are not yet in the game's
        // file.
        if (app::LoadRecordsFile(state_, messages_, chooser_)) {
            ShowTrack();
        }
    });
}

void TFormRecords::Save1Click() {
    Guarded(messages_, [this] {
        // Checked first, so a table that cannot be saved stops here before the file chooser is
        // passed on. A records file is not the game's file, so written_ stays and OK may still
        // have something to write.
        if (app::RecordsCanBeSaved(state_, messages_)) {
            app::SaveRecordsFile(state_, messages_, chooser_);
        }
    });
}

} // namespace circuiteer::ui
