/*
 * Edits the car setup of one slot at a time: twelve read-only boxes driven by spinners, and a tyre
 * compound list. Showing the dialog reads the slots' track files into a cache and displays slot 1.
 * The boxes are turned back into a setup by ShownSetup, and comparing that with the cache entry
 * tells whether there is something to write. OK, Cancel and a slot switch share that comparison
 * and WriteSlot, while Export writes without comparing. shownSlot_ names the slot the boxes belong
 * to and must be settled before another slot is shown.
 */
#include "ui/FormCCSetup.h"
#include "ui/DialogPlaces.h"
#include "ui/Editors.h"

#include "trackfile/CcSetup.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"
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

// The values index kBoxes, edits_ and upDowns_, and their order also splits the boxes into groups:
// 0-1 wings, 2-7 gears, 8-11 physics. Gears 2 to 5 have no name of their own; third gear, for
// example, is Gear1 + 2 = 4.
enum Box { Front, Rear, Gear1, Gear6 = Gear1 + 5, Acceleration, TrackGrip, AirResistance, BrakeBalance };

struct TBoxInfo {
    const char* Label;
    const char* Caption;
    const char* Edit;
    const char* UpDown;
};

// Rows stand in the order of Box, which is also the order on screen and for Tab. The numbers in
// the object names follow another order, so they cannot be used as positions.
constexpr std::array<TBoxInfo, 12> kBoxes = {{
    {"Label1", "Front Wing", "EditFrontWing", "UpDown1"},
    {"Label2", "Rear Wing", "EditRearWing", "UpDown2"},
    {"Label8", "1st Gear", "EditGear1", "UpDown7"},
    {"Label9", "2nd Gear", "EditGear2", "UpDown8"},
    {"Label10", "3rd Gear", "EditGear3", "UpDown9"},
    {"Label11", "4th Gear", "EditGear4", "UpDown10"},
    {"Label12", "5th Gear", "EditGear5", "UpDown11"},
    {"Label13", "6th Gear", "EditGear6", "UpDown12"},
    {"Label3", "Acceleration", "EditAcceleration", "UpDown3"},
    {"Label5", "Track Grip", "EditTrackGrip", "UpDown4"},
    {"Label4", "Air Resistance", "EditAirResistance", "UpDown5"},
    {"Label6", "Brake balance", "EditBrakeBalance", "UpDown6"},
}};

// Returns a reference, so the same mapping serves for reading a setup into the boxes and for
// storing the boxes into a setup. The gears are the default case: box 4 gives Gears[2]. A new
// value in Box needs its own case, or it would be used as a gear index.
std::uint8_t& Field(trackfile::TCcSetup& setup, int box) {
    switch (box) {
    case Front: return setup.FrontWing;
    case Rear: return setup.RearWing;
    case Acceleration: return setup.Acceleration;
    case TrackGrip: return setup.TrackGrip;
    case AirResistance: return setup.AirResistance;
    case BrakeBalance: return setup.BrakeBalance;
    default: return setup.Gears[static_cast<std::size_t>(box - Gear1)];
    }
}

} // namespace

TFormCCSetup::TFormCCSetup(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormCCSetup"));
    setWindowTitle(QStringLiteral("Computer Controlled Car - Setup"));

    auto* label14 = new QLabel(QStringLiteral("Track : "), this);
    label14->setObjectName(QStringLiteral("Label14"));
    comboBox2_ = new QComboBox(this);
    comboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    // Room for the longest circuit name a slot holds, whatever the slots hold at the opening.
    comboBox2_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox2_->setMinimumContentsLength(static_cast<int>(decltype(model::TTrackSlot::Circuit)::kCapacity));
    label14->setBuddy(comboBox2_);

    const auto group = [this](const char* name, const char* caption) { return NamedGroup(this, name, caption); };
    QGroupBox* wings = group("GroupBox1", " Wings ");
    QGroupBox* gears = group("GroupBox2", " Gears ");
    QGroupBox* physics = group("GroupBox3", " Physics ");
    QGroupBox* tyres = group("GroupBox6", " Tyres ");
    auto* wingsGrid = new QGridLayout(wings);
    auto* gearsGrid = new QGridLayout(gears);
    auto* physicsGrid = new QGridLayout(physics);

    // Every box is read-only: its spinner (the arrows, or Up and Down in the box) changes it.
    TSpinnerOptions options;
    options.ReadOnly = true;
    QList<QWidget*> order = {comboBox2_};
    for (int box = 0; box < static_cast<int>(kBoxes.size()); ++box) {
        const TBoxInfo& info = kBoxes[static_cast<std::size_t>(box)];
        // The next three choices must split at the same limits. Track grip, box 9, lies past Gear6
        // and so goes to the physics group, in row 9 - 8 = 1.
        QGroupBox* owner = box <= Rear ? wings : box <= Gear6 ? gears : physics;
        QGridLayout* grid = box <= Rear ? wingsGrid : box <= Gear6 ? gearsGrid : physicsGrid;
        const int row = box <= Rear ? box : box <= Gear6 ? box - Gear1 : box - Acceleration;
        auto* label = new QLabel(QLatin1String(info.Caption), owner);
        label->setObjectName(QLatin1String(info.Label));
        const TSpinner spinner = MakeSpinner(owner, info.Edit, info.UpDown, options);
        label->setBuddy(spinner.Edit);
        grid->addWidget(label, row, 0);
        grid->addLayout(spinner.Row, row, 1);
        grid->setColumnStretch(0, 1);
        edits_[static_cast<std::size_t>(box)] = spinner.Edit;
        upDowns_[static_cast<std::size_t>(box)] = spinner.UpDown;
        order << spinner.Edit;
    }

    auto* label7 = new QLabel(QStringLiteral("Compound"), tyres);
    label7->setObjectName(QStringLiteral("Label7"));
    comboBox1_ = new QComboBox(tyres);
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    for (const std::string_view name : trackfile::kCompoundNames) {
        comboBox1_->addItem(ToQ(name));
    }
    // No compound is selected until ShowCcSetup sets one from the cache; adding the first item
    // would otherwise have selected it.
    comboBox1_->setCurrentIndex(-1);
    label7->setBuddy(comboBox1_);
    auto* tyresRow = new QHBoxLayout(tyres);
    tyresRow->addWidget(label7);
    tyresRow->addWidget(comboBox1_, 1);
    order << comboBox1_;

    const auto button = [this](const char* name, const char* caption) { return NamedButton(this, name, caption); };
    QPushButton* import = button("ButtonImport", "Import");
    QPushButton* exportButton = button("ButtonExport", "Export");
    ok_ = button("ButtonOK", "OK");
    // Enter presses OK, which writes a changed setup and closes the dialog.
    ok_->setDefault(true);
    QPushButton* cancel = button("ButtonCancel", "Cancel");


    // activated is raised by the user's choice and not by setCurrentIndex, so putting the index
    // back in ComboBox2Change does not call it again.
    connect(comboBox2_, &QComboBox::activated, this, &TFormCCSetup::ComboBox2Change);
    connect(import, &QPushButton::clicked, this, &TFormCCSetup::ButtonImportClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormCCSetup::ButtonExportClick);
    connect(ok_, &QPushButton::clicked, this, &TFormCCSetup::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormCCSetup::reject);

    // The groups in two columns, each read top to bottom: wings and gears on the left,
    // physics and tyres on the right; Tab goes the same way.
    auto* trackRow = new QHBoxLayout;
    trackRow->addWidget(label14);
    trackRow->addWidget(comboBox2_, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(wings);
    left->addWidget(gears);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(physics);
    right->addWidget(tyres);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    QDialogButtonBox* buttons = ButtonBox(this, {{import, QDialogButtonBox::ActionRole},
                                                 {exportButton, QDialogButtonBox::ActionRole},
                                                 {ok_, QDialogButtonBox::AcceptRole},
                                                 {cancel, QDialogButtonBox::RejectRole}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(trackRow);
    sizeNote_ = new QLabel(this);
    sizeNote_->setObjectName(QStringLiteral("LabelSizeNote"));
    sizeNote_->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the size hint taken below leaves the note
    // out.
    sizeNote_->hide();
    layout->addWidget(sizeNote_);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
    order << ButtonsInOrder(buttons);

    for (qsizetype n = 1; n < order.size(); ++n) {
        setTabOrder(order[n - 1], order[n]);
    }
    RoundTabOrder(order.first(), order.last());

    // Wider is allowed (long circuit names), never smaller than everything needs.
    resize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    RememberPlace(this);
}

// For an entry that was read, names the file the setup came from, even if the slot has since been
// given another one. Otherwise the slot's present file is looked up, and if there is none, a
// phrase such as "the track file of slot 3" takes its place in the messages.
std::string TFormCCSetup::TrackFileOf(int slot) const {
    const app::TCcSetupEntry& entry = cache_.Entry(slot);
    if (entry.Read) {
        return ShownFile(entry.File);
    }
    const auto file = app::CcSetupTrackFile(state_, slot);
    return file ? ShownFile(*file) : "the track file of slot " + std::to_string(slot);
}

// An entry that was not read has nothing to compare with and counts as unchanged, so closing or
// switching raises no question about it. ShownSetup starts from the same entry, so a difference
// can come just from the boxes or the compound.
bool TFormCCSetup::Changed(int slot) const {
    return cache_.Entry(slot).Read && !(ShownSetup(slot) == cache_.Entry(slot).Setup);
}

// The boxes are collected into a setup of their own and handed to the write together with the
// cache, so nothing here alters the entry beforehand. The result stays false if an error ends the
// guarded block.
bool TFormCCSetup::WriteSlot(int slot) {
    bool wrote = false;
    Guarded(messages_, [this, slot, &wrote] {
        const trackfile::TCcSetup setup = ShownSetup(slot);
        wrote = ReportWrite(
            messages_, [&](model::Messages& m) { return app::WriteCcSetup(state_, cache_, slot, setup, m); },
            "Car setup written to " + TrackFileOf(slot));
    });
    return wrote;
}

void TFormCCSetup::ButtonOKClick() {
    if (!Changed(shownSlot_) || WriteSlot(shownSlot_)) {
        accept();
    }
}

// Cancel, Escape and the close box meet here. The callbacks offer the two ways out of unwritten
// edits, writing them or refilling the boxes from the cache, and the dialog closes when the helper
// returns true.
void TFormCCSetup::reject() {
    if (LeaveAskingAboutUnwritten(*this, messages_, Changed(shownSlot_), TrackFileOf(shownSlot_),
                                  [this] { return WriteSlot(shownSlot_); }, [this] { ShowCcSetup(shownSlot_); })) {
        QDialog::reject();
    }
}

void TFormCCSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show that comes from the window system, such as restoring a minimised window, must not
    // reread the files over the user's edits.
    if (event->spontaneous()) {
        return;
    }
    FormShow();
    ok_->setFocus(Qt::OtherFocusReason);
}

void TFormCCSetup::FormShow() {
    comboBox2_->clear();
    for (int slot = 1; slot <= model::kSlotCount; ++slot) {
        comboBox2_->addItem(ToQ(state_.Set.Slot(slot).Circuit.Str()));
    }
    comboBox2_->setCurrentIndex(0);
    // The guard covers the reading alone. If an error stops it partway, slot 1 is still shown from
    // what the cache holds, so the boxes agree with the combo box.
    Guarded(messages_, [this] {
        for (int slot = 1; slot <= model::kSlotCount; ++slot) {
            app::ReadCcSetup(state_, cache_, slot, messages_);
        }
    });
    ShowCcSetup(1);
}

// No selection gives index -1, which is raised to 0 and so means slot 1.
int TFormCCSetup::ChosenSlot() const { return std::max(0, comboBox2_->currentIndex()) + 1; }

// Fills the boxes, the compound and the size note from the cache, replacing any edits. shownSlot_
// changes together with them, since Changed() compares the boxes with that slot's entry.
void TFormCCSetup::ShowCcSetup(int slot) {
    shownSlot_ = slot;
    // A copy, because Field takes a setup it may change while the cache entry is just read here.
    trackfile::TCcSetup setup = cache_.Entry(slot).Setup;
    for (int box = 0; box < static_cast<int>(edits_.size()); ++box) {
        edits_[static_cast<std::size_t>(box)]->setText(QString::number(Field(setup, box)));
    }
    comboBox1_->setCurrentIndex(trackfile::CompoundPosition(setup.Compound));
    const app::TCcSetupEntry& entry = cache_.Entry(slot);
    // The size counts just for an entry that was read. A file of exactly the limit is still
    // accepted; one byte more brings up the note.
    const bool tooLarge = entry.Read && entry.Size > trackfile::kMaxPatchedTrackFileSize;
    sizeNote_->setText(tooLarge ? QStringLiteral("%1 is %2 bytes long: the game does not load a track file over "
                                                 "%3 bytes, and Export leaves it as it is.")
                                      .arg(QString::fromStdString(entry.File.string()))
                                      .arg(entry.Size)
                                      .arg(trackfile::kMaxPatchedTrackFileSize)
                                : QString());
    // isVisibleTo tells whether the note would show with the dialog, so it gives the right answer
    // even while the dialog itself is hidden. The window is resized just when the note appears or
    // goes, not at each change of slot.
    if (sizeNote_->isVisibleTo(this) != tooLarge) {
        sizeNote_->setVisible(tooLarge);
        // The note takes its own room: the window grows for it and gives the room back after.
        layout()->activate();
        // Keeps the width the user chose and sets the height to what the contents now need.
        resize(width(), sizeHint().height());
    }
}

// Builds the setup from the cache entry overlaid with the boxes, leaving the cache as it is. Text
// that is no number gives 0, and larger values wrap: 300 becomes 44.
trackfile::TCcSetup TFormCCSetup::ShownSetup(int slot) const {
    trackfile::TCcSetup setup = cache_.Entry(slot).Setup;
    for (int box = 0; box < static_cast<int>(edits_.size()); ++box) {
        // The box's text as an integer, stored as its low 8 bits.
        Field(setup, box) = static_cast<std::uint8_t>(edits_[static_cast<std::size_t>(box)]->text().toInt() & 0xFF);
    }
    // The position is -1 when no compound is selected, so the byte held so far is passed along
    // with it.
    setup.Compound = trackfile::CompoundByte(comboBox1_->currentIndex(), setup.Compound);
    return setup;
}

// The index counts from 0 and slots from 1: index 4 is slot 5. The boxes still belong to
// shownSlot_ here, so that slot is compared, named and written before the new one is shown.
void TFormCCSetup::ComboBox2Change(int index) {
    if (index + 1 == shownSlot_) {
        return;
    }
    if (Changed(shownSlot_)) {
        const Unwritten answer = AskAboutUnwritten(messages_, TrackFileOf(shownSlot_));
        if (answer == Unwritten::Stay || (answer == Unwritten::Write && !WriteSlot(shownSlot_))) {
            comboBox2_->setCurrentIndex(shownSlot_ - 1); // the edits stay on show
            return;
        }
    }
    ShowCcSetup(index + 1);
}

void TFormCCSetup::ButtonImportClick() {
    Guarded(messages_, [this] {
        const int slot = ChosenSlot();
        // Rereads the slot's file without asking about edits. The boxes are refilled from the
        // cache whatever the result, but the message that the setup was read appears on success
        // alone.
        const bool read = app::ReadCcSetup(state_, cache_, slot, messages_);
        ShowCcSetup(slot);
        if (read) {
            messages_.Information(app::kCcSetupRead);
        }
    });
}

void TFormCCSetup::ButtonExportClick() {
    Guarded(messages_, [this] {
        // Writes even when nothing was changed, unlike OK. The combo box and shownSlot_ agree by
        // now, since ComboBox2Change either switches the slot or puts the index back.
        WriteSlot(ChosenSlot());
    });
}

} // namespace circuiteer::ui
