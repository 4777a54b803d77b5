/*
 * Edits the pit plan of one slot at a time in sixteen text boxes backed by a cache with an entry
 * per slot. Showing the dialog reads the track files into the cache and fills the boxes from slot
 * 1; from then on a plan counts as changed when the boxes differ from the cache entry. Writing
 * goes from the boxes through ExportProblem into the cache and then to the file, and a refused
 * write puts the cache back. shownSlot_ names the slot the boxes belong to, which differs from the
 * combo box's choice while a switch is being decided. Each edit also refreshes the sum line and
 * the Export button.
 */
#include "ui/FormCCPitStrategy.h"

#include "ui/DialogPlaces.h"
#include "ui/Editors.h"
#include "ui/Guard.h"
#include "ui/UpDown.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace circuiteer::ui {

namespace {

// The boxes in the order of the plan's fields, with their spinners.
struct TBox {
    const char* Edit;
    const char* UpDown;
};
// A row's position is the index into PitFields, edits_ and upDowns_, so rows cannot be reordered
// alone. The spinner names do not follow the positions: box 7 goes with UpDown11, box 9 with
// UpDown8.
constexpr std::array<TBox, trackfile::kPitFieldCount> kBoxes = {{
    {"EditLaps", "UpDown1"},         {"Edit1Stop", "UpDown2"},        {"EditStop1Start", "UpDown3"},
    {"EditStop1Within", "UpDown4"},  {"Edit2Stop", "UpDown5"},        {"EditStop2Start1", "UpDown6"},
    {"EditStop2Within1", "UpDown7"}, {"EditStop2Start2", "UpDown11"}, {"EditStop2Within2", "UpDown12"},
    {"Edit3Stop", "UpDown8"},        {"EditStop3Start1", "UpDown9"},  {"EditStop3Within1", "UpDown10"},
    {"EditStop3Start2", "UpDown13"}, {"EditStop3Within2", "UpDown14"}, {"EditStop3Start3", "UpDown15"},
    {"EditStop3Within3", "UpDown16"},
}};
// Positions in kBoxes of the three percentage boxes. The start and within pairs of a group follow
// its percentage directly: 2-3 after one stop, 5-8 after two stops, 10-15 after three stops.
constexpr std::size_t kOnePercent = 1;
constexpr std::size_t kTwoPercent = 4;
constexpr std::size_t kThreePercent = 9;
constexpr int kByteMaximum = 255;

} // namespace

TFormCCPitStrategy::TFormCCPitStrategy(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormCCPitStrategy"));
    setWindowTitle(QStringLiteral("CC Pitstop Strategy Editor for 100% Race"));

    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QLatin1String(caption), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // Each box takes the digits of a byte, what its field stores; its spinner runs 0-100.
    TSpinnerOptions options;
    options.FieldMaximum = kByteMaximum;
    std::array<QHBoxLayout*, trackfile::kPitFieldCount> spinnerRows{};
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const TSpinner spinner = MakeSpinner(this, kBoxes[i].Edit, kBoxes[i].UpDown, options);
        edits_[i] = spinner.Edit;
        upDowns_[i] = spinner.UpDown;
        spinnerRows[i] = spinner.Row;
    }
    auto boxWithSpinner = [&spinnerRows](std::size_t i) { return spinnerRows[i]; };

    auto* top = new QHBoxLayout;
    QLabel* label1 = label("Label1", "Laps");
    label1->setBuddy(edits_[0]);
    top->addWidget(label1);
    top->addLayout(boxWithSpinner(0));
    top->addStretch();
    QLabel* label23 = label("Label23", "Track : ");
    top->addWidget(label23);
    comboBox2_ = new QComboBox(this);
    comboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    // Room for the longest circuit name a slot holds, whatever the slots hold at the opening.
    comboBox2_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox2_->setMinimumContentsLength(static_cast<int>(decltype(model::TTrackSlot::Circuit)::kCapacity));
    top->addWidget(comboBox2_);
    label23->setBuddy(comboBox2_);

    // A group: its percent row, then rows of (start label, start box, within label, within
    // box, "Laps" label) for the boxes from `first`.
    struct TRowLabels {
        const char* Start;
        const char* Within;
        const char* Laps;
    };
    // Builds one group box. The boxes are taken in pairs from the one after the percentage: for
    // two stops, percent is 4, so the first row gets boxes 5 and 6 and the second 7 and 8. The
    // number of rows passed in must therefore match the pairs in kBoxes.
    auto group = [&](const char* name, const char* caption, const char* percentLabel, const char* percentText,
                     std::size_t percent, std::initializer_list<TRowLabels> rows) {
        QGroupBox* g = NamedGroup(this, name, caption);
        auto* grid = new QGridLayout(g);
        QLabel* p = label(percentLabel, percentText);
        // label() creates its labels under the dialog; this one moves into the group so that it
        // belongs to the same parent as the grid it is laid out in.
        p->setParent(g);
        p->setBuddy(edits_[percent]);
        grid->addWidget(p, 0, 0);
        grid->addLayout(boxWithSpinner(percent), 0, 1);
        int r = 1;
        std::size_t box = percent + 1;
        for (const TRowLabels& row : rows) {
            QLabel* start = label(row.Start, "Start pitting at lap");
            QLabel* within = label(row.Within, "Pit within");
            QLabel* laps = label(row.Laps, "Laps");
            start->setBuddy(edits_[box]);
            within->setBuddy(edits_[box + 1]);
            grid->addWidget(start, r, 0);
            grid->addLayout(boxWithSpinner(box), r, 1);
            grid->addWidget(within, r, 2);
            grid->addLayout(boxWithSpinner(box + 1), r, 3);
            grid->addWidget(laps, r, 4);
            box += 2;
            ++r;
        }
        grid->setColumnStretch(5, 1); // room to spare goes right of the rows
        return g;
    };
    QGroupBox* one = group("GroupBox3", " One stop ", "Label2", "% doing 1 stop", kOnePercent,
                           {{"Label5", "Label6", "Label7"}});
    QGroupBox* two = group("GroupBox2", " Two Stops ", "Label3", "% doing 2 stops", kTwoPercent,
                           {{"Label8", "Label9", "Label10"}, {"Label14", "Label15", "Label16"}});
    QGroupBox* three = group("GroupBox1", " Three Stops ", "Label4", "% doing 3 stops", kThreePercent,
                             {{"Label11", "Label12", "Label13"},
                              {"Label17", "Label18", "Label19"},
                              {"Label20", "Label21", "Label22"}});

    // No button is the default: Enter in a box neither rereads the file (Import), nor writes
    // it (Export), nor closes the dialog over what was typed. A focused button takes Space.
    auto button = [this](const char* name, const char* caption) {
        QPushButton* b = NamedButton(this, name, caption);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* import = button("ButtonImport", "Import");
    buttonExport_ = button("ButtonExport", "Export");
    QPushButton* cancel = button("Button1", "Cancel");
    QPushButton* ok = button("ButtonOK", "OK");
    QDialogButtonBox* buttons = ButtonBox(this, {{import, QDialogButtonBox::ActionRole},
                                                 {buttonExport_, QDialogButtonBox::ActionRole},
                                                 {ok, QDialogButtonBox::AcceptRole},
                                                 {cancel, QDialogButtonBox::RejectRole}});

    labelSum_ = new QLabel(this);
    labelSum_->setObjectName(QStringLiteral("LabelSum"));
    labelSum_->setTextFormat(Qt::PlainText);
    labelSum_->setWordWrap(true);
    // Room for two lines of the longest reason, so the window never grows or shrinks with it.
    labelSum_->setMinimumHeight(2 * labelSum_->fontMetrics().lineSpacing());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(one);
    layout->addWidget(two);
    layout->addWidget(three);
    layout->addWidget(labelSum_);
    layout->addWidget(buttons);

    // activated comes from the user's choice alone. Filling the list or setting the index from
    // code does not raise it, so neither starts a slot switch.
    connect(comboBox2_, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(import, &QPushButton::clicked, this, &TFormCCPitStrategy::ButtonImportClick);
    connect(buttonExport_, &QPushButton::clicked, this, &TFormCCPitStrategy::ButtonExportClick);
    connect(ok, &QPushButton::clicked, this, &TFormCCPitStrategy::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormCCPitStrategy::reject);
    // textChanged is raised by setText too, so filling the boxes from the cache refreshes the sum
    // line as typing does.
    for (QLineEdit* edit : edits_) {
        connect(edit, &QLineEdit::textChanged, this, &TFormCCPitStrategy::Edit1StopChange);
    }

    // Tab goes as the eye reads: the laps and the track, each group's boxes row by row, then
    // the buttons from left to right.
    QList<QWidget*> order = {edits_[0], comboBox2_};
    for (std::size_t i = 1; i < edits_.size(); ++i) {
        order << edits_[i];
    }
    order << ButtonsInOrder(buttons);
    // setTabOrder links two widgets at a time, so the chain is built pair by pair from first to
    // last.
    for (qsizetype n = 1; n < order.size(); ++n) {
        setTabOrder(order[n - 1], order[n]);
    }
    RoundTabOrder(order.first(), order.last());

    // Comes after the whole layout is in place, since the size hint is taken from it, and before
    // the centring, which uses the resulting rect().
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    RememberPlace(this);
}

std::string TFormCCPitStrategy::TrackFileOf(int slot) const {
    return ShownFile(app::PitTrackFile(state_, slot));
}

// Compares text, not numbers: an emptied box counts as a change, and so does "07" where the cache
// holds 7. Slots count from 1, cache entries from 0.
bool TFormCCPitStrategy::Changed(int slot) const {
    const auto fields = trackfile::PitFields(caches_.Cache[static_cast<std::size_t>(slot - 1)]);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (edits_[i]->text() != QString::number(fields[i])) {
            return true;
        }
    }
    return false;
}

// Returns true just when the write was reported as done. The result starts as false, so a problem
// in the boxes, a failed store or an error that ends the guarded block all leave it false, and
// callers then keep the dialog or the slot as it is.
bool TFormCCPitStrategy::WriteSlot(int slot) {
    bool wrote = false;
    Guarded(messages_, [this, slot, &wrote] {
        const std::string file = TrackFileOf(slot);
        // Checked here as well as for the Export button, because OK, Cancel and a slot switch also
        // write through this method, and the button keeps its last state while a percentage box
        // holds no number.
        const QString problem = ExportProblem();
        if (!problem.isEmpty()) {
            messages_.Error("The pit strategy of slot " + std::to_string(slot) + " is not written to " + file +
                            ": " + problem.toStdString());
            return;
        }
        // StorePitStrategy changes the cache before the file is written, so the former state is
        // copied first. Without it, a refused write would make Changed() report no difference and
        // the edits could be lost without a question.
        const app::TPitStrategyCaches before = caches_;
        if (!StorePitStrategy(slot)) {
            return;
        }
        wrote = ReportWrite(
            messages_, [&](model::Messages& m) { return app::WritePitStrategy(state_, caches_, slot, m); },
            "Pit strategy written to " + file);
        if (!wrote) {
            caches_ = before; // the cache keeps what the file holds; the boxes keep the edits
        }
    });
    return wrote;
}

void TFormCCPitStrategy::ButtonOKClick() {
    // An unchanged plan closes without touching the file; a changed one closes once WriteSlot
    // succeeds.
    if (!Changed(shownSlot_) || WriteSlot(shownSlot_)) {
        accept();
    }
}

// Overrides the dialog's own reject, so Escape and the close box take the same path as Cancel. The
// two callbacks let the shared question either write the boxes or refill them from the cache; the
// dialog closes when it returns true.
void TFormCCPitStrategy::reject() {
    if (LeaveAskingAboutUnwritten(*this, messages_, Changed(shownSlot_), TrackFileOf(shownSlot_),
                                  [this] { return WriteSlot(shownSlot_); }, [this] { ShowPitStrategy(shownSlot_); })) {
        QDialog::reject();
    }
}

// Checks in two stages: first that each box is a number from 0 to 255, then the plan as a whole.
// The order matters because the plan takes bytes, and an unchecked 256 would narrow to 0 and be
// judged as another plan. Where several problems exist, the first one is returned. The cache is
// not touched, so this can run at each keystroke.
QString TFormCCPitStrategy::ExportProblem() const {
    std::array<int, trackfile::kPitFieldCount> values{};
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        bool ok = false;
        values[i] = edits_[i]->text().toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > kByteMaximum) {
            return QStringLiteral("'%1' is no number from 0 to %2").arg(edits_[i]->text()).arg(kByteMaximum);
        }
    }
    std::array<std::uint8_t, trackfile::kPitFieldCount> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i] = static_cast<std::uint8_t>(values[i]);
    }
    trackfile::TPitStrategy plan;
    trackfile::SetPitFields(plan, fields);
    const std::vector<std::string> problems = trackfile::PitPlanProblems(plan);
    return problems.empty() ? QString() : QString::fromStdString(problems.front());
}

void TFormCCPitStrategy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Rereading then would replace the user's edits.
    if (event->spontaneous()) {
        return;
    }
    Guarded(messages_, [this] {
        comboBox2_->clear();
        for (int slot = 1; slot <= model::kSlotCount; ++slot) {
            comboBox2_->addItem(QString::fromLatin1(state_.Set.Slot(slot).Circuit.Str()));
        }
        // The combo box and the boxes must agree, so index 0 here goes with ShowPitStrategy(1)
        // below.
        comboBox2_->setCurrentIndex(0);
        for (int slot = 1; slot <= model::kSlotCount; ++slot) {
            app::ReadPitStrategy(state_, caches_, slot, messages_);
        }
        ShowPitStrategy(1);
    });
    // Called once directly, because textChanged is not raised for a box whose text stays the same;
    // on a reopening with equal values the line would otherwise not be refreshed.
    Edit1StopChange();
}

// With nothing selected the index is -1, which is raised to 0 and gives slot 1; index 15 gives
// slot 16.
int TFormCCPitStrategy::ChosenSlot() const { return std::max(0, comboBox2_->currentIndex()) + 1; }

// Replaces what the boxes hold without asking, so callers settle unwritten edits first where they
// matter. Each setText that alters a box runs Edit1StopChange, and the last of them sees the
// complete plan.
void TFormCCPitStrategy::ShowPitStrategy(int slot) {
    shownSlot_ = slot;
    const auto fields = trackfile::PitFields(caches_.Cache[static_cast<std::size_t>(slot - 1)]);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        edits_[i]->setText(QString::number(fields[i]));
    }
}

bool TFormCCPitStrategy::StorePitStrategy(int slot) {
    std::array<std::uint8_t, trackfile::kPitFieldCount> values{};
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        bool ok = false;
        const int value = edits_[i]->text().toInt(&ok);
        if (!ok || value < 0 || value > kByteMaximum) {
            messages_.Error("'" + edits_[i]->text().toStdString() + "' is not a valid integer value");
            return false;
        }
        values[i] = static_cast<std::uint8_t>(value);
    }
    // Reached after all boxes have passed, so a bad one cannot leave the entry half old and half
    // new.
    trackfile::SetPitFields(caches_.Cache[static_cast<std::size_t>(slot - 1)], values);
    return true;
}

// The combo box already shows the new slot here while the boxes still hold the old one, so the
// question and the write both use shownSlot_. Choosing the same slot again returns early and keeps
// the edits.
void TFormCCPitStrategy::ComboBox2Change() {
    if (ChosenSlot() == shownSlot_) {
        return;
    }
    if (Changed(shownSlot_)) {
        const Unwritten answer = AskAboutUnwritten(messages_, TrackFileOf(shownSlot_));
        if (answer == Unwritten::Stay || (answer == Unwritten::Write && !WriteSlot(shownSlot_))) {
            comboBox2_->setCurrentIndex(shownSlot_ - 1); // the edits stay on show
            return;
        }
    }
    Guarded(messages_, [this] { ShowPitStrategy(ChosenSlot()); });
}

void TFormCCPitStrategy::ButtonImportClick() {
    Guarded(messages_, [this] {
        const int slot = ChosenSlot();
        // Rereads the file over the cache entry and then refills the boxes, so edits to this slot
        // are dropped without a question.
        app::ReadPitStrategy(state_, caches_, slot, messages_);
        ShowPitStrategy(slot);
    });
}

// The export reads the track file's info block again to write it back: a value there that is
// no number stops the export in the error box, and nothing is written.
void TFormCCPitStrategy::ButtonExportClick() {
    Guarded(messages_, [this] {
        WriteSlot(ChosenSlot());
    });
}

// Sums the three percentage boxes and refreshes the line and the Export button. With 30, 50 and 20
// the line reads "Stops add up to 100 %"; with 30, 50 and 15 it reads 95 and adds that they must
// reach 100.
void TFormCCPitStrategy::Edit1StopChange() {
    Guarded(messages_, [this] {
        long long sum = 0;
        bool numbers = true;
        for (const std::size_t i : {kOnePercent, kTwoPercent, kThreePercent}) {
            bool ok = false;
            const long long value = edits_[i]->text().toLongLong(&ok);
            numbers = numbers && ok;
            // An unreadable box adds 0, but it also clears the numbers flag, so the partial sum is
            // not shown.
            sum += ok ? value : 0;
        }
        const QString problem = ExportProblem();
        if (numbers) {
            // A box being retyped leaves Export as it was; a whole sum decides.
            buttonExport_->setEnabled(problem.isEmpty());
        }
        QString text = numbers ? QStringLiteral("Stops add up to %1 %").arg(sum) : QString();
        // A wrong sum is named by itself. Other problems follow on a second line when the sum is
        // right, or stand alone when a percentage is no number.
        if (numbers && sum != 100) {
            text += QStringLiteral(": they must add up to 100 %");
        } else if (!problem.isEmpty()) {
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Export is off: ") + problem;
        }
        labelSum_->setText(text);
        labelSum_->setAccessibleName(text);
    });
}

} // namespace circuiteer::ui
