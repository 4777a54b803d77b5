/*
 * Builds the season year dialog and moves the year between GP2.EXE, the box and
 * state_.SeasonYearText. exec() reads the year first and hands it to showEvent() through
 * readBeforeShow_, so a failed read keeps the dialog closed. written_ is the box text as of the
 * last successful read or write, and Changed() compares the box with it. OK and reject() use that
 * answer to decide whether a year has to be written or asked about.
 */
#include "ui/FormYear.h"
#include "ui/Editors.h"

#include "app/Config.h"
#include "app/YearOperations.h"
#include "gp2exe/Recognition.h"
#include "io/GamePath.h"
#include "ui/DialogPlaces.h"
#include "gp2exe/SeasonYear.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"
#include "ui/UpDown.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace circuiteer::ui {

// edit1_, upDown1_ and ok_ have no initial values; the body must assign them before anything here
// uses them.
TFormYear::TFormYear(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormYear"));
    setWindowTitle(QStringLiteral("Set opposition level year"));

    const auto button = [this](const char* name, const char* caption) { return NamedButton(this, name, caption); };
    QPushButton* import = button("ButtonImport", "Import");
    QPushButton* exportButton = button("ButtonExport", "Export");
    ok_ = button("ButtonOK", "OK");
    QPushButton* cancel = button("Button1", "Cancel");
    ok_->setDefault(true); // Enter closes as OK unless another button has the focus

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);

    auto* label = new QLabel(QStringLiteral("Opposition  level year"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setTextFormat(Qt::PlainText); // both blanks after "Opposition" stay

    // Shows the four characters GP2.EXE holds, whatever they are; takes typed digits within the
    // range, and Up and Down in the box step the spinner.
    TSpinnerOptions yearOptions;
    yearOptions.Minimum = gp2exe::kFirstSeasonYear;
    yearOptions.Maximum = gp2exe::kLastSeasonYear;
    // Only a starting value: showEvent() replaces it with the kept text and then with the year
    // read.
    yearOptions.Position = 1999;
    yearOptions.Text = QStringLiteral("1999");
    yearOptions.Widest = {QStringLiteral("0000"), QStringLiteral("WWWW")};
    const TSpinner year = MakeSpinner(this, "Edit1", "UpDown1", yearOptions);
    edit1_ = year.Edit;
    upDown1_ = year.UpDown;
    edit1_->setAccessibleName(QStringLiteral("Opposition level year"));
    label->setBuddy(edit1_);
    upDown1_->setToolTip(QStringLiteral("Up and Down keys in the year box step the year"));

    connect(import, &QPushButton::clicked, this, &TFormYear::ButtonImportClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormYear::ButtonExportClick);
    connect(ok_, &QPushButton::clicked, this, &TFormYear::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormYear::reject);
    // Connected after the box got its first text: the kept text stays empty until the box
    // changes.
    connect(edit1_, &QLineEdit::textChanged, this, &TFormYear::Edit1Change);

    auto* left = new QVBoxLayout;
    left->addWidget(import);
    left->addWidget(exportButton);
    left->addStretch(1);

    QHBoxLayout* yearRow = year.Row;
    yearRow->addStretch(1);
    QDialogButtonBox* closing = ButtonBox(this, {{ok_, QDialogButtonBox::AcceptRole}, {cancel, QDialogButtonBox::RejectRole}});
    auto* right = new QVBoxLayout;
    right->addWidget(label);
    right->addLayout(yearRow);
    right->addStretch(1);
    right->addWidget(closing);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(bevel);
    layout->addLayout(right, 1);

    // Tab goes as the eye reads: the two buttons on the left, the year, then OK and Cancel.
    const QList<QWidget*> order = QList<QWidget*>{import, exportButton, edit1_} + ButtonsInOrder(closing);
    // setTabOrder() puts its second widget right after its first, so the pairs have to run from
    // front to back: Import to Export, Export to the year box, and so on.
    for (qsizetype n = 1; n < order.size(); ++n) {
        setTabOrder(order[n - 1], order[n]);
    }
    RoundTabOrder(order.first(), order.last());

    // The size is fixed once the layout is filled and before the centring, which needs the final
    // rect(). For a 300 x 120 dialog on a 1920 x 1040 area at the origin, (959, 519) less (149,
    // 59) puts the top left corner at (810, 460).
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    RememberPlace(this);
}

// reject() calls this outside Guarded(), so a path that cannot be resolved is caught here and the
// bare file name stands in for it.
std::string TFormYear::Gp2ExeFile() const {
    try {
        return ShownFile(io::ResolveGamePath(state_.GameDir(), gp2exe::kGp2ExeName));
    } catch (const std::exception&) {
        return gp2exe::kGp2ExeName;
    }
}

int TFormYear::exec() {
    if (state_.GameDir().empty()) {
        messages_.Error(app::kNoGameDirMessage);
        // QDialog::exec() is not reached on this path, so without this result() could still hold
        // the outcome of an earlier opening.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // Stays empty both when the import returns nothing and when it throws inside Guarded().
    std::optional<std::string> year;
    Guarded(messages_, [this, &year] { year = app::ImportSeasonYear(state_.GameDir(), messages_); });
    if (!year) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected; // the read said why; there is no year to show
    }
    // showEvent() runs inside QDialog::exec() and picks this up, which saves a second read of
    // GP2.EXE.
    readBeforeShow_ = year;
    return QDialog::exec();
}

void TFormYear::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // the window system showing it again (after a minimise) is no new opening
    }
    // FormShow: the kept text first, then the year GP2.EXE holds now.
    edit1_->setText(ToQ(state_.SeasonYearText));
    // A year left by exec() is used once and cleared; an opening without one reads GP2.EXE itself.
    if (readBeforeShow_) {
        edit1_->setText(ToQ(*readBeforeShow_));
        written_ = edit1_->text();
        readBeforeShow_.reset();
    } else {
        // The baseline is set before the read, so if the read fails the kept text counts as
        // unchanged and closing asks nothing.
        written_ = edit1_->text();
        ButtonImportClick();
    }
    ok_->setFocus(Qt::OtherFocusReason);
}

// Compares text only: a year stepped from 1998 to 1999 and back is no change.
bool TFormYear::Changed() const { return edit1_->text() != written_; }

bool TFormYear::WriteYear() {
    bool wrote = false;
    Guarded(messages_, [this, &wrote] {
        const std::string year = FromQ(edit1_->text());
        wrote = ReportWrite(
            messages_, [&](model::Messages& m) { return app::ExportSeasonYear(state_.GameDir(), year, m); },
            "Season year " + year + " written to " + Gp2ExeFile());
    });
    // The baseline moves only after a successful write. After a refused one Changed() stays as it
    // was, and so does the year in the box.
    if (wrote) {
        written_ = edit1_->text();
    }
    return wrote;
}

void TFormYear::ButtonOKClick() {
    if (!Changed() || WriteYear()) {
        accept();
    }
}

// The last callback puts written_ back in the box, and the change signal carries it on into
// state_.SeasonYearText.
void TFormYear::reject() {
    if (LeaveAskingAboutUnwritten(*this, messages_, Changed(), Gp2ExeFile(), [this] { return WriteYear(); },
                                  [this] { edit1_->setText(written_); })) {
        QDialog::reject();
    }
}

// Replaces a stepped year without asking. When the read fails, the box and written_ both keep what
// they had.
void TFormYear::ButtonImportClick() {
    Guarded(messages_, [this] {
        if (const auto year = app::ImportSeasonYear(state_.GameDir(), messages_)) {
            edit1_->setText(ToQ(*year)); // each byte one character, digit or not
            written_ = edit1_->text();
        }
    });
}

// Writes even when the year is unchanged, and leaves the dialog open whatever the outcome.
void TFormYear::ButtonExportClick() { WriteYear(); }

// textChanged also fires for setText(), so years read from GP2.EXE reach the state as well as
// stepped ones.
void TFormYear::Edit1Change(const QString& text) { state_.SeasonYearText = FromQ(text); }

} // namespace circuiteer::ui
