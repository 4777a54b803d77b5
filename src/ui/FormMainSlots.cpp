// The main window's tabs: the rows of tab captions, the "General Settings" page and the
// sixteen slot pages, and what each slot edit stores when it is left or changed.

#include "ui/FormMain.h"
#include "model/Version.h"

#include "app/GameOperations.h"
#include "app/ImageExport.h"
#include "app/MainOperations.h"
#include "model/TrackSetFiles.h"
#include "gp2exe/Recognition.h"
#include "gp2exe/Gp2Data.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "ui/FormAbout.h"
#include "ui/FormHelp.h"
#include "ui/FormCCPitStrategy.h"
#include "ui/FormCCSetup.h"
#include "ui/FormJamCheck.h"
#include "ui/FormRecords.h"
#include "ui/FormTrackSelection.h"
#include "app/SlotEdits.h"
#include "trackfile/TrackCopy.h"
#include "app/TrackSelection.h"
#include "ui/FormYear.h"
#include "ui/Guard.h"
#include "ui/Editors.h"
#include "ui/Latin1.h"
#include "ui/Pictures.h"
#include "ui/TrackMapView.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <tuple>

#include "ui/FormMainParts.h"

namespace circuiteer::ui {

using namespace mainwindow;

QWidget* TFormMain::BuildTabRows() {
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("TabRows"));
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(2);
    auto* group = new QButtonGroup(rows);
    group->setExclusive(true);
    // "General Settings" and slots 1-8 on the first row, slots 9-16 on the second.
    QHBoxLayout* row = nullptr;
    for (int index = 0; index < pages_->count(); ++index) {
        if (index == 0 || index == 9) {
            row = new QHBoxLayout;
            row->setSpacing(2);
            layout->addLayout(row);
        }
        auto* tab = new QToolButton(rows);
        const QWidget* page = pages_->widget(index);
        tab->setObjectName(page->objectName() + QStringLiteral("Tab"));
        tab->setText(pages_->tabText(index));
        tab->setCheckable(true);
        tab->setFocusPolicy(Qt::StrongFocus);
        tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tab->setMinimumWidth(index == 0 ? 0 : tab->fontMetrics().horizontalAdvance(QStringLiteral("16")) + 18);
        tab->setAccessibleName(index == 0 ? pages_->tabText(index) : QStringLiteral("Slot ") + pages_->tabText(index));
        group->addButton(tab, index);
        row->addWidget(tab);
    }
    for (QHBoxLayout* r : rows->findChildren<QHBoxLayout*>()) {
        r->addStretch(1);
    }
    connect(group, &QButtonGroup::idClicked, this, &TFormMain::ShowPage);
    connect(pages_, &QTabWidget::currentChanged, group, [group](int index) {
        if (QAbstractButton* tab = group->button(index)) {
            tab->setChecked(true);
        }
    });
    group->button(0)->setChecked(true);
    return rows;
}

namespace {
// Slot n's map: its track file as the game would find it, or why there is none.
void ShowSlotMap(TrackMapView& map, const app::AppState& state, int n) {
    QString problem;
    const QString path = SlotTrackFile(state.GameDir(), state.Set.Slot(n).TrackFile.Str(), &problem);
    if (path.isEmpty()) {
        map.ShowProblem(problem);
    } else {
        map.SetFile(path);
    }
}
} // namespace

QWidget* TFormMain::BuildGeneralTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet17"));

    auto* setGroup = new QGroupBox(QStringLiteral(" Trackset "), page);
    setGroup->setObjectName(QStringLiteral("GroupBoxTrackset"));
    auto* setGrid = new QGridLayout(setGroup);
    // The fields stop growing at their width; the room beyond them stays empty, at the right.
    setGrid->setColumnStretch(1, 3);
    setGrid->setColumnStretch(2, 1);
    const auto header = [&](int row, const char* name, const QString& caption, void (TFormMain::*handler)()) {
        QLineEdit* edit = MakeEdit(setGroup, QLatin1String(name));
        MakeLatin1Edit(edit, QString(), static_cast<int>(app::kHeaderChars),
                       QStringLiteral("a TrackSet file's texts are Latin-1"));
        setGrid->addWidget(MakeLabel(caption, edit), row, 0);
        setGrid->addWidget(edit, row, 1);
        connect(edit, &QLineEdit::textChanged, this, handler);
    };
    header(0, "EditName", QStringLiteral("Name"), &TFormMain::EditNameChange);
    header(1, "EditDescription", QStringLiteral("Description"), &TFormMain::EditDescriptionChange);
    header(2, "EditCreator", QStringLiteral("Creator : "), &TFormMain::EditCreatorChange);

    auto* dirGroup = new QGroupBox(QStringLiteral(" Game Directory Location "), page);
    dirGroup->setObjectName(QStringLiteral("GroupBoxGameDir"));
    auto* dirGrid = new QGridLayout(dirGroup);
    QLineEdit* exe = MakeEdit(dirGroup, QStringLiteral("EditGP2EXE"));
#ifdef Q_OS_WIN
    exe->setText(QStringLiteral("C:\\GP2\\"));
#endif
    // A path typed and confirmed (Enter, or leaving the box) is taken as Browse takes one.
    connect(exe, &QLineEdit::editingFinished, this, &TFormMain::EditGP2EXEExit);
    // Slots' track files are found in the game folder: another game, other maps.
    connect(exe, &QLineEdit::textChanged, this, [this] {
        for (int n = 1; n <= model::kSlotCount; ++n) {
            if (auto* map = findChild<TrackMapView*>(Name("TrackMap", n))) {
                ShowSlotMap(*map, state_, n);
            }
        }
    });
    auto* browse = new QPushButton(QStringLiteral("&Browse ..."), dirGroup);
    browse->setObjectName(QStringLiteral("ButtonBrowse"));
    connect(browse, &QPushButton::clicked, this, &TFormMain::ButtonBrowseClick);
    dirGrid->addWidget(MakeLabel(QStringLiteral("Locate GP2.EXE:"), exe), 0, 0, 1, 2);
    dirGrid->addWidget(exe, 1, 0);
    dirGrid->addWidget(browse, 1, 1);
    auto* note = new QLabel(QStringLiteral("Enter the full path of GP2.EXE in your GP2 directory."));
    // An example as paths look on this system (a DOSBox folder elsewhere than Windows).
#ifdef Q_OS_WIN
    auto* example = new QLabel(QStringLiteral("Example: C:\\GP2\\GP2.EXE"));
#else
    auto* example = new QLabel(QStringLiteral("Example: %1/dosgames/GP2/GP2.EXE").arg(QDir::homePath()));
    example->setTextFormat(Qt::PlainText);
#endif
    example->setEnabled(false);
    dirGrid->addWidget(note, 2, 0, 1, 2);
    dirGrid->addWidget(example, 3, 0, 1, 2);

    // The two groups side by side, below the season table, so that the table has the height
    // for its sixteen rows; one above the other where the screen is too narrow for that.
    auto* layout = new QVBoxLayout(page);
    auto* groups = new QBoxLayout(QBoxLayout::LeftToRight);
    groups->setObjectName(QStringLiteral("GeneralGroups"));
    groups->addWidget(setGroup, 1);
    groups->addWidget(dirGroup, 1);
    layout->addLayout(groups);
    layout->addStretch(1);
    return page;
}

void TFormMain::BuildSlotTab(QWidget* page, int n) {
    auto* trackGroup = new QGroupBox(QStringLiteral(" Track ") + QString::number(n) + QLatin1Char(' '), page);
    trackGroup->setObjectName(Name("GroupBoxTrack", n));
    auto* grid = new QGridLayout(trackGroup);
    grid->setVerticalSpacing(4);
    const auto edit = [&](const char* prefix, void (TFormMain::*handler)()) {
        QLineEdit* e = MakeEdit(trackGroup, Name(prefix, n));
        connect(e, &QLineEdit::textChanged, this, handler);
        return e;
    };
    QLineEdit* circuit = edit("CircuitEdit", &TFormMain::CircuitEditExit);
    QLineEdit* country = edit("CountryEdit", &TFormMain::CountryEditExit);
    QLineEdit* adjective = edit("AdjEdit", &TFormMain::AdjExitClick);
    QLineEdit* laps = edit("LapsEdit", &TFormMain::LapsEditExit);
    QLineEdit* length = edit("LengthEdit", &TFormMain::LengthExitClick);
    QLineEdit* tyre = edit("TyreEdit", &TFormMain::TyreEdit1Change);
    QLineEdit* file = edit("FileEdit", &TFormMain::FileEditExit);
    // A name typed here is stored as typed (it may be a file still to come); once the typing is
    // done, a file the game would not load is said at once, not only by the check.
    connect(file, &QLineEdit::editingFinished, this, [this, n] { TellTrackFileProblem(n); });
    // Names hold the characters the game can show; numbers take what their field stores. The
    // rules are those of app/SlotEdits, which the command line's edit goes by too. Each edit
    // tells what it takes and why it refuses what it refuses.
    const std::pair<QLineEdit*, const char*> names[] = {
        {circuit, "Circuit"}, {country, "Country"}, {adjective, "Adjective"}};
    for (const auto& [name, label] : names) {
        MakeGameNameEdit(name, QLatin1String(label), static_cast<int>(app::kSlotNameChars));
    }
    MakeLatin1Edit(file, QStringLiteral("Associated file"), static_cast<int>(app::kSlotPathChars));
    const std::tuple<QLineEdit*, app::SlotField, const char*, const char*> numbers[] = {
        {laps, app::SlotField::Laps, "Laps", ""},
        {length, app::SlotField::LengthMeters, "Length", "m"},
        {tyre, app::SlotField::TyreWear, "Tyre wear", ""}};
    for (const auto& [number, field, label, unit] : numbers) {
        MakeNumberEdit(number, QLatin1String(label), 0, app::SlotNumberMaximum(field), QLatin1String(unit));
        number->setAlignment(Qt::AlignRight);
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("888888")) + 12);
        number->setMaximumWidth(number->minimumWidth() + 16);
    }

    grid->addWidget(MakeLabel(QStringLiteral("&Circuit"), circuit), 0, 0);
    grid->addWidget(circuit, 0, 1, 1, 5);
    grid->addWidget(MakeLabel(QStringLiteral("Co&untry"), country), 1, 0);
    grid->addWidget(country, 1, 1, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("&Adjective"), adjective), 1, 3);
    grid->addWidget(adjective, 1, 4, 1, 2);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(6);
    numberRow->addWidget(laps);
    numberRow->addSpacing(12);
    numberRow->addWidget(MakeLabel(QStringLiteral("Le&ngth"), length));
    numberRow->addWidget(length);
    numberRow->addWidget(new QLabel(QStringLiteral("m")));
    numberRow->addSpacing(12);
    numberRow->addWidget(MakeLabel(QStringLiteral("T&yre wear"), tyre));
    numberRow->addWidget(tyre);
    numberRow->addStretch(1);
    grid->addWidget(MakeLabel(QStringLiteral("&Laps"), laps), 2, 0);
    grid->addLayout(numberRow, 2, 1, 1, 5);
    grid->addWidget(MakeLabel(QStringLiteral("A&ssociated file:"), file), 3, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    QPushButton* trackButton = MakeDotsButton(Name("TrackButton", n), QStringLiteral("Choose the track file"));
    connect(trackButton, &QPushButton::clicked, this, &TFormMain::TrackButton1Click);
    fileRow->addWidget(trackButton);
    auto* jam = new QPushButton(QStringLiteral("&JAM check"));
    jam->setObjectName(Name("ButtonJamCheck", n));
    connect(jam, &QPushButton::clicked, this, &TFormMain::ButtonJamCheck1Click);
    fileRow->addWidget(jam);
    grid->addLayout(fileRow, 3, 1, 1, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    auto* imageGroup = new QGroupBox(QStringLiteral(" Track Images "), page);
    imageGroup->setObjectName(Name("GroupBoxImages", n));
    auto* images = new QGridLayout(imageGroup);
    images->setVerticalSpacing(4);
    const auto imageRow = [&](int row, bool framed) {
        const QString kind = framed ? QStringLiteral("framed") : QStringLiteral("big");
        auto* box = new QCheckBox(framed ? QStringLiteral("Fra&med Trackimage") : QStringLiteral("&Big Trackimage"),
                                  imageGroup);
        box->setObjectName(Name(framed ? "FramedCheckBox" : "BigCheckBox", n));
        QLineEdit* e = MakeEdit(imageGroup, Name(framed ? "FramedImage" : "BigImage", n));
        e->setAccessibleName(QStringLiteral("Picture file of the %1 image").arg(kind));
        MakeLatin1Edit(e, QString(), static_cast<int>(app::kSlotPathChars),
                       QStringLiteral("a TrackSet file's texts are Latin-1"));
        connect(e, &QLineEdit::textChanged, this,
                framed ? &TFormMain::FramedImageChange : &TFormMain::BigImageChange);
        QPushButton* browse = MakeDotsButton(Name(framed ? "FramedImageButton" : "BigImageButton", n),
                                             QStringLiteral("Choose the picture file of the %1 image").arg(kind));
        connect(browse, &QPushButton::clicked, this,
                framed ? &TFormMain::FramedImageButtonClick : &TFormMain::BigImageButtonClick);
        auto* exportButton = new QToolButton(imageGroup);
        exportButton->setObjectName(Name(framed ? "FramedExportButton" : "BigExportButton", n));
        exportButton->setIcon(ToolIcon(ToolPicture::ImageExport));
        exportButton->setFocusPolicy(Qt::StrongFocus);
        const QString tip = QStringLiteral("Export the %1 image into the game (picture #%2)")
                                .arg(kind)
                                .arg(framed ? n + 16 : n);
        exportButton->setToolTip(tip);
        exportButton->setAccessibleName(tip);
        connect(exportButton, &QToolButton::clicked, this, &TFormMain::BigExportButtonClick);
        images->addWidget(box, row, 0);
        images->addWidget(e, row, 1);
        images->addWidget(browse, row, 2);
        images->addWidget(exportButton, row, 3);
    };
    imageRow(0, false);
    imageRow(1, true);
    images->setColumnStretch(1, 1);

    // The map of the slot's track file, in the room the page has below the images. It follows
    // the file's name (track button, Undo, Import All, Load all set it) and the game folder.
    auto* mapGroup = new QGroupBox(QStringLiteral(" Track Map "), page);
    mapGroup->setObjectName(Name("GroupBoxMap", n));
    auto* mapLayout = new QVBoxLayout(mapGroup);
    auto* map = new TrackMapView(mapGroup);
    map->setObjectName(Name("TrackMap", n));
    map->setAccessibleName(QStringLiteral("Map of the track of slot %1").arg(n));
    mapLayout->addWidget(map);
    connect(file, &QLineEdit::textChanged, map, [this, map, n] { ShowSlotMap(*map, state_, n); });

    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    layout->addWidget(trackGroup);
    layout->addWidget(imageGroup);
    layout->addWidget(mapGroup, 1);

    // The texts the page would have been given had it been built at the start; the slot holds
    // already what their change handlers store.
    TSlotShown& shown = slotShown_.at(static_cast<std::size_t>(n - 1));
    shown.Built = true;
    for (std::size_t kind = 0; kind < kSlotEditCount; ++kind) {
        QLineEdit* e = SlotEdit(kSlotEdits[kind].Prefix, n);
        const QSignalBlocker quiet(e);
        e->setText(shown.Texts.at(kind));
    }
    MarkSlotFields(n);
    for (const bool framed : {false, true}) {
        auto* box = findChild<QCheckBox*>(Name(framed ? "FramedCheckBox" : "BigCheckBox", n));
        const QSignalBlocker quiet(box);
        box->setChecked(shown.Boxes.at(framed ? 1 : 0));
        ShowPicturePreview(n, framed);
    }
    ShowSlotMap(*map, state_, n);

    // Made after the window, the controls stand at the end of its keyboard order: they go
    // after their page's place, so Tab goes through the pages as they are numbered.
    const Qt::FocusPolicy policy = page->focusPolicy();
    page->setFocusPolicy(Qt::TabFocus); // for setTabOrder, which passes over what takes no focus
    QWidget* before = page;
    QList<QWidget*> own;
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus) {
            own << w;
        }
    }
    for (QWidget* w : own) {
        setTabOrder(before, w);
        before = w;
    }
    page->setFocusPolicy(policy);
    // Built while shown (a page made current by a route that did not ask first): the layout
    // would show them only after the next turn of the event loop.
    if (page->isVisible()) {
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->show();
        }
    }
}

QWidget* TFormMain::SlotPage(int n) {
    QWidget* page = pages_->widget(n); // page 0 is "General Settings"
    if (n >= 1 && n <= model::kSlotCount && !slotShown_.at(static_cast<std::size_t>(n - 1)).Built) {
        BuildSlotTab(page, n);
    }
    return page;
}

void TFormMain::BuildSlotPages() {
    for (int n = 1; n <= model::kSlotCount; ++n) {
        SlotPage(n);
    }
}

void TFormMain::ShowPage(int index) {
    if (index >= 1) {
        SlotPage(index);
    }
    pages_->setCurrentIndex(index);
}

namespace {
// How an undo step names the field it changed ("Laps of slot 3").
QString FieldCaption(const char* prefix) {
    // Keyed by the same prefixes as the edits' object names. The text is compared, not the
    // pointer, and a prefix missing from the table is returned as its own caption.
    static const std::pair<const char*, const char*> captions[] = {
        {"CircuitEdit", "Circuit"}, {"CountryEdit", "Country"}, {"AdjEdit", "Adjective"},
        {"LapsEdit", "Laps"},       {"LengthEdit", "Length"},   {"TyreEdit", "Tyre wear"},
        {"FileEdit", "Track file"}, {"BigImage", "Big image"},  {"FramedImage", "Framed image"}};
    for (const auto& [name, caption] : captions) {
        if (qstrcmp(name, prefix) == 0) {
            return QLatin1String(caption);
        }
    }
    return QLatin1String(prefix);
}
} // namespace

void TFormMain::StoreSlotEdit(std::size_t kind, int n, const QString& typed, bool acceptable) {
    const TSlotEditKind& edit = kSlotEdits[kind];
    const QString what = QStringLiteral("%1 of slot %2").arg(FieldCaption(edit.Prefix)).arg(n);
    if (edit.Number) {
        // Deleting the digits to type new ones stores nothing; nor does a text set by a program
        // that the edit would not take from the keyboard.
        if (!acceptable) {
            return;
        }
        const qint64 value = typed.toLongLong();
        const TWindowSeason before = Season();
        Guard([&] { app::StoreSlotNumber(state_.Set.Slot(n), edit.Field, value); });
        FieldEdited(what, FieldKey(Name(edit.Prefix, n)), before);
        return;
    }
    const std::string text = FromQ(typed);
    const TWindowSeason before = Season();
    const std::size_t neededBefore = gp2exe::NamesNeeded(state_.Set);
    Guard([&] { app::StoreSlotText(state_.Set.Slot(n), edit.Field, text); });
    FieldEdited(what, FieldKey(Name(edit.Prefix, n)), before);
    const std::string_view field(edit.Prefix);
    if (quiet_ == 0 && (field == "CircuitEdit" || field == "CountryEdit" || field == "AdjEdit")) {
        TellNamesOverflow(n, edit.Prefix, neededBefore);
    }
}

void TFormMain::SlotEditChanged(const char* prefix) {
    const int n = SlotOfSender(sender(), QLatin1String(prefix));
    if (n == 0) {
        return;
    }
    for (std::size_t kind = 0; kind < kSlotEditCount; ++kind) {
        if (qstrcmp(kSlotEdits[kind].Prefix, prefix) == 0) {
            QLineEdit* edit = SlotEdit(prefix, n);
            StoreSlotEdit(kind, n, edit->text(), edit->hasAcceptableInput());
            return;
        }
    }
}

void TFormMain::ShowSlotText(std::size_t kind, int n, const QString& text) {
    static_assert(kSlotEditCount == std::tuple_size_v<decltype(TSlotShown::Texts)>);
    TSlotShown& shown = slotShown_.at(static_cast<std::size_t>(n - 1));
    const TSlotEditKind& edit = kSlotEdits[kind];
    if (shown.Built) {
        SlotEdit(edit.Prefix, n)->setText(text);
        return;
    }
    // What the edit would do: hold the text cut to its length and, when that differs from what
    // it held, store it into the slot.
    const QString held = text.left(edit.MaxLength);
    QString& before = shown.Texts.at(kind);
    if (held == before) {
        return;
    }
    before = held;
    // A number edit's input is acceptable as its validator (from 0) takes it whole.
    const bool acceptable = !edit.Number || app::ReadTypedNumber(FromQ(held), app::SlotNumberMaximum(edit.Field)).State ==
                                                app::TypedNumberState::Taken;
    StoreSlotEdit(kind, n, held, acceptable);
}

void TFormMain::StoreSlotBox(int n, bool framed, bool checked) {
    const TWindowSeason before = Season();
    model::TTrackSlot& slot = state_.Set.Slot(n);
    (framed ? slot.FramedImageChecked : slot.BigImageChecked) = checked ? 1 : 0;
    FieldEdited(QStringLiteral("%1 image of slot %2").arg(framed ? QStringLiteral("Framed") : QStringLiteral("Big")).arg(n),
                0, before);
}

void TFormMain::ShowSlotBox(int n, bool framed, bool checked) {
    TSlotShown& shown = slotShown_.at(static_cast<std::size_t>(n - 1));
    if (shown.Built) {
        findChild<QCheckBox*>(Name(framed ? "FramedCheckBox" : "BigCheckBox", n))->setChecked(checked);
        return;
    }
    bool& before = shown.Boxes.at(framed ? 1 : 0);
    if (before != checked) {
        before = checked;
        StoreSlotBox(n, framed, checked);
    }
}

bool TFormMain::SlotBoxChecked(int n, bool framed) const {
    const TSlotShown& shown = slotShown_.at(static_cast<std::size_t>(n - 1));
    if (shown.Built) {
        return findChild<QCheckBox*>(Name(framed ? "FramedCheckBox" : "BigCheckBox", n))->isChecked();
    }
    return shown.Boxes.at(framed ? 1 : 0);
}

// Refills a number box left empty with the value its slot still holds, since clearing it stored
// nothing. With 70 laps stored, clearing the box and leaving it shows 70 again. A box with text in
// it is left alone.
void TFormMain::NumberEditLeft(QLineEdit* edit) {
    if (edit == nullptr || !edit->text().isEmpty()) {
        return;
    }
    // The edit is known only by its pointer, so it is compared with the three number edits of each
    // slot. An edit that is none of these matches nothing and stays empty.
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& slot = state_.Set.Slot(n);
        if (edit == SlotEdit("LapsEdit", n)) {
            edit->setText(QString::number(slot.Laps));
        } else if (edit == SlotEdit("LengthEdit", n)) {
            // The box works in metres, so the stored length is converted first; laps and tyre wear
            // are shown as they are stored.
            edit->setText(QString::number(model::LengthToMeters(slot.Length)));
        } else if (edit == SlotEdit("TyreEdit", n)) {
            edit->setText(QString::number(slot.TyreWear));
        }
    }
}

// What each edit stores is app::StoreSlotText / StoreSlotNumber; the edits take only what
// their rules allow, so the numbers never wrap.
void TFormMain::CircuitEditExit() { SlotEditChanged("CircuitEdit"); }

void TFormMain::CountryEditExit() { SlotEditChanged("CountryEdit"); }

void TFormMain::AdjExitClick() { SlotEditChanged("AdjEdit"); }

void TFormMain::LapsEditExit() { SlotEditChanged("LapsEdit"); }

void TFormMain::LengthExitClick() { SlotEditChanged("LengthEdit"); }

void TFormMain::TyreEdit1Change() { SlotEditChanged("TyreEdit"); }

// Reads the name from the slot, not from the edit, because textChanged has already stored it by
// the time editingFinished arrives. With no track file, or no game folder to look in, there is
// nothing to check.
void TFormMain::TellTrackFileProblem(int n) {
    const std::string trackFile = state_.Set.Slot(n).TrackFile.Str();
    if (trackFile.empty() || state_.GameDir().empty()) {
        return;
    }
    const trackfile::TTrackSource source = trackfile::ReadTrackSource(state_.GameDir(), n, trackFile);
    // An empty Problem means the file could be used. Otherwise only a hint is shown: the name
    // stays stored, and the user can go on typing.
    if (!source.Problem.empty()) {
        DisplayHint(QString::fromLocal8Bit(source.Problem.c_str()) +
                    QStringLiteral(" The season check and Export All refuse it."));
    }
}

void TFormMain::FileEditExit() { SlotEditChanged("FileEdit"); }

void TFormMain::BigImageChange() { SlotEditChanged("BigImage"); }

void TFormMain::FramedImageChange() { SlotEditChanged("FramedImage"); }

} // namespace circuiteer::ui
