#include "ui/FormMain.h"
#include "model/Version.h"

#include "app/GameOperations.h"
#include "app/ImageExport.h"
#include "app/MainOperations.h"
#include "model/TrackSetFiles.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "ui/FormAbout.h"
#include "ui/FormHelp.h"
#include "ui/FormCCPitStrategy.h"
#include "ui/FormCCSetup.h"
#include "ui/FormJamCheck.h"
#include "ui/FormRecords.h"
#include "ui/FormTrackSelection.h"
#include "app/TrackSelection.h"
#include "ui/FormYear.h"
#include "ui/Guard.h"
#include "ui/Editors.h"
#include "ui/Latin1.h"
#include "ui/Pictures.h"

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
#include <QVBoxLayout>

namespace circuiteer::ui {

namespace {

constexpr int kClientWidth = 422;
constexpr int kClientHeight = 334;

QString Name(const char* prefix, int n) { return QLatin1String(prefix) + QString::number(n); }

// GameDir and chosen paths are host file names; on screen they read in the system's encoding.
QString ShownPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string HostPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QLabel* MakeLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// A small "..." button beside an edit, named for screen readers by what it chooses.
QPushButton* MakeDotsButton(const QString& name, const QString& chooses) {
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(name);
    button->setToolTip(chooses);
    button->setAccessibleName(chooses);
    button->setMinimumWidth(28);
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    return button;
}

} // namespace

template <typename Handler> bool TFormMain::Guard(Handler&& handler) {
    return Guarded(messages_, std::forward<Handler>(handler));
}

TFormMain::TFormMain(app::AppState& state, model::Messages& messages, model::FileChooser& chooser,
                     QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowCloseButtonHint),
      state_(state), messages_(messages), chooser_(chooser) {
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(QStringLiteral("Circuiteer %1").arg(QLatin1String(model::kProgramVersion)));

    BuildMenu();
    BuildToolBar();

    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    for (int n = 1; n <= model::kSlotCount; ++n) {
        pages_->addTab(BuildSlotTab(n), QString::number(n));
    }
    pages_->insertTab(0, BuildGeneralTab(), QStringLiteral("General Settings"));
    // Every caption visible at once: the tabs wrap into rows above the pages, as the game's
    // players know them, instead of hiding behind scroll arrows.
    pages_->tabBar()->hide();
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 0);
    column->setSpacing(0);
    column->addWidget(BuildTabRows());
    column->addWidget(pages_, 1);
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    hintPanel_ = new QLabel(bar);
    hintPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    hintPanel_->setMinimumWidth(300);
    gamePanel_ = new QLabel(bar);
    gamePanel_->setObjectName(QStringLiteral("StatusPanel1"));
    gamePanel_->setMinimumWidth(50);
    bar->addWidget(hintPanel_, 1);
    bar->addPermanentWidget(gamePanel_);
    setStatusBar(bar);

    // The client area below the menu is 422 x 334 at first; the window can grow, and its
    // layouts stretch with it.
    resize(std::max(kClientWidth, sizeHint().width()),
           std::max(kClientHeight + menuBar()->sizeHint().height(), sizeHint().height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // The window sees every key press first, for the Enter key rule.
    qApp->installEventFilter(this);

    FormCreate();
}

TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    if (pictureTool_ != nullptr) {
        // Only when the window goes without closing (the program is being torn down): let the
        // tool finish its work on the archive rather than kill it.
        pictureTool_->disconnect(this);
        pictureTool_->waitForFinished(-1);
    }
}

QAction* TFormMain::AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                                const QString& hint, const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(hint);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
    }
    menu->addAction(action);
    return action;
}

void TFormMain::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->menuAction()->setStatusTip(QStringLiteral("File"));
    connect(AddMenuItem(file, "New1", QStringLiteral("New"), QStringLiteral("New Trackset"),
                        QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, &TFormMain::ToolButtonNewClick);
    connect(AddMenuItem(file, "Open1", QStringLiteral("&Load"), QStringLiteral("Load Trackset"),
                        QKeySequence(Qt::CTRL | Qt::Key_L)),
            &QAction::triggered, this, &TFormMain::Open1Click);
    connect(AddMenuItem(file, "Save1", QStringLiteral("&Save As .."), QStringLiteral("Save Trackset As .."),
                        QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &TFormMain::Save1Click);
    file->addSeparator();
    connect(AddMenuItem(file, "Exit1", QStringLiteral("Exit"), QStringLiteral("Exit Circuiteer")),
            &QAction::triggered, this, &TFormMain::Exit1Click);

    QMenu* gp2 = bar->addMenu(QStringLiteral("&GP2"));
    gp2->setObjectName(QStringLiteral("GP21"));
    gp2->menuAction()->setStatusTip(QStringLiteral("Export Carset"));
    connect(AddMenuItem(gp2, "Export2", QStringLiteral("Export All")), &QAction::triggered, this,
            &TFormMain::ToolButtonExportClick);
    connect(AddMenuItem(gp2, "Import1", QStringLiteral("Import All")), &QAction::triggered, this,
            &TFormMain::ToolButtonImportClick);
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "ExportNames1", QStringLiteral("Export Data")), &QAction::triggered,
            this, &TFormMain::ExportNames1Click);
    connect(AddMenuItem(gp2, "ImportNames1", QStringLiteral("Import Data")), &QAction::triggered,
            this, &TFormMain::ImportNames1Click);
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "ExportTracks1", QStringLiteral("Export Tracks")), &QAction::triggered,
            this, &TFormMain::ExportTracks1Click);
    connect(AddMenuItem(gp2, "ImportTracks1", QStringLiteral("Import Tracks")), &QAction::triggered,
            this, &TFormMain::ImportTracks1Click);
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "RestoreOriginal1", QStringLiteral("Restore Original Game Files"),
                        QStringLiteral("Put back the game files Circuiteer changed")),
            &QAction::triggered, this, &TFormMain::RestoreOriginal1Click);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    options->menuAction()->setStatusTip(QStringLiteral("Options"));
    connect(AddMenuItem(options, "EditRecords", QStringLiteral("Edit records")), &QAction::triggered, this,
            &TFormMain::EditRecordsClick);
    connect(AddMenuItem(options, "Setseasonyear1", QStringLiteral("Set season year")), &QAction::triggered,
            this, &TFormMain::Setseasonyear1Click);
    options->addSeparator();
    connect(AddMenuItem(options, "GameSettings", QStringLiteral("Game Settings")),
            &QAction::triggered, this, &TFormMain::GameSettingsClick);

    QMenu* track = bar->addMenu(QStringLiteral("&Track"));
    track->setObjectName(QStringLiteral("Track1"));
    connect(AddMenuItem(track, "PitStrategy1", QStringLiteral("CC Pit Strategy")), &QAction::triggered,
            this, &TFormMain::PitStrategy1Click);
    connect(AddMenuItem(track, "CarSetup1", QStringLiteral("CC Car Setup")), &QAction::triggered, this,
            &TFormMain::CarSetup1Click);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->menuAction()->setStatusTip(QStringLiteral("Help"));
    connect(AddMenuItem(help, "About1", QStringLiteral("About"), QStringLiteral("About")),
            &QAction::triggered, this, &TFormMain::About1Click);
}

void TFormMain::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(18, 18));
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    const auto button = [bar](const char* name, ToolPicture picture, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setIcon(ToolIcon(picture));
        b->setStatusTip(hint);
        b->setToolTip(QString()); // hints go to the status bar only
        b->setAutoRaise(true);
        b->setFixedWidth(26);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    connect(button("ToolButtonNew", ToolPicture::New, QStringLiteral("New Trackset")),
            &QToolButton::clicked, this, &TFormMain::ToolButtonNewClick);
    connect(button("ToolButtonOpen", ToolPicture::Open, QStringLiteral("Open Trackset")),
            &QToolButton::clicked, this, &TFormMain::Open1Click);
    connect(button("ToolButtonSave", ToolPicture::Save, QStringLiteral("Save Trackset")),
            &QToolButton::clicked, this, &TFormMain::Save1Click);
    bar->addSeparator();
    connect(button("ToolButtonImport", ToolPicture::Import, QStringLiteral("Import all from GP2")),
            &QToolButton::clicked, this, &TFormMain::ToolButtonImportClick);
    bar->addSeparator();
    connect(button("ToolButtonExport", ToolPicture::Export, QStringLiteral("Export all to GP2")),
            &QToolButton::clicked, this, &TFormMain::ToolButtonExportClick);
    bar->addSeparator();
    connect(button("ToolButtonExit", ToolPicture::Exit, QStringLiteral("Exit Circuiteer")),
            &QToolButton::clicked, this, &TFormMain::Exit1Click);
    addToolBar(Qt::TopToolBarArea, bar);
}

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
    connect(group, &QButtonGroup::idClicked, pages_, &QTabWidget::setCurrentIndex);
    connect(pages_, &QTabWidget::currentChanged, group, [group](int index) {
        if (QAbstractButton* tab = group->button(index)) {
            tab->setChecked(true);
        }
    });
    group->button(0)->setChecked(true);
    return rows;
}

QWidget* TFormMain::BuildGeneralTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet17"));

    auto* setGroup = new QGroupBox(QStringLiteral(" Trackset "), page);
    setGroup->setObjectName(QStringLiteral("GroupBoxTrackset"));
    auto* setGrid = new QGridLayout(setGroup);
    const auto header = [&](int row, const char* name, const QString& caption, void (TFormMain::*handler)()) {
        QLineEdit* edit = MakeEdit(setGroup, QLatin1String(name));
        edit->setMaxLength(64);
        edit->setValidator(new TLatin1Validator(edit));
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
    exe->setText(QStringLiteral("C:\\GP2\\"));
    // A path typed and confirmed (Enter, or leaving the box) is taken as Browse takes one.
    connect(exe, &QLineEdit::editingFinished, this, &TFormMain::EditGP2EXEExit);
    auto* browse = new QPushButton(QStringLiteral("&Browse ..."), dirGroup);
    browse->setObjectName(QStringLiteral("ButtonBrowse"));
    connect(browse, &QPushButton::clicked, this, &TFormMain::ButtonBrowseClick);
    dirGrid->addWidget(MakeLabel(QStringLiteral("Locate GP2.EXE:"), exe), 0, 0, 1, 2);
    dirGrid->addWidget(exe, 1, 0);
    dirGrid->addWidget(browse, 1, 1);
    auto* note = new QLabel(QStringLiteral("Enter the full path of GP2.EXE in your GP2 directory."));
    auto* example = new QLabel(QStringLiteral("Example: C:\\GP2\\GP2.EXE"));
    example->setEnabled(false);
    dirGrid->addWidget(note, 2, 0, 1, 2);
    dirGrid->addWidget(example, 3, 0, 1, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(setGroup);
    layout->addWidget(dirGroup);
    layout->addStretch(1);
    return page;
}

QWidget* TFormMain::BuildSlotTab(int n) {
    auto* page = new QWidget;
    page->setObjectName(Name("TabSheet", n));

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
    // Names hold 25 characters the game can show; numbers take what their field stores.
    for (QLineEdit* name : {circuit, country, adjective}) {
        name->setMaxLength(25);
        name->setValidator(new TGameNameValidator(name));
        connect(name, &QLineEdit::textEdited, name, [name](const QString& text) {
            const QString folded = FoldTypedName(text);
            if (folded != text) {
                const int cursor = name->cursorPosition();
                name->setText(folded);
                name->setCursorPosition(cursor);
            }
        });
    }
    file->setMaxLength(255);
    const std::pair<QLineEdit*, qint64> numbers[] = {{laps, 255}, {length, kMaxLengthMeters}, {tyre, 65535}};
    for (const auto& [number, maximum] : numbers) {
        number->setValidator(new TNumberValidator(maximum, number));
        number->setAlignment(Qt::AlignRight);
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("888888")) + 12);
        number->setMaximumWidth(number->minimumWidth() + 16);
    }
    length->setToolTip(QStringLiteral("Lap length in metres"));

    grid->addWidget(MakeLabel(QStringLiteral("Circuit"), circuit), 0, 0);
    grid->addWidget(circuit, 0, 1, 1, 5);
    grid->addWidget(MakeLabel(QStringLiteral("Country"), country), 1, 0);
    grid->addWidget(country, 1, 1, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("Adjective"), adjective), 1, 3);
    grid->addWidget(adjective, 1, 4, 1, 2);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(6);
    numberRow->addWidget(laps);
    numberRow->addSpacing(12);
    numberRow->addWidget(MakeLabel(QStringLiteral("Length"), length));
    numberRow->addWidget(length);
    numberRow->addWidget(new QLabel(QStringLiteral("m")));
    numberRow->addSpacing(12);
    numberRow->addWidget(MakeLabel(QStringLiteral("Tyre wear"), tyre));
    numberRow->addWidget(tyre);
    numberRow->addStretch(1);
    grid->addWidget(MakeLabel(QStringLiteral("Laps"), laps), 2, 0);
    grid->addLayout(numberRow, 2, 1, 1, 5);
    grid->addWidget(MakeLabel(QStringLiteral("Associated file:"), file), 3, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    QPushButton* trackButton = MakeDotsButton(Name("TrackButton", n), QStringLiteral("Choose the track file"));
    connect(trackButton, &QPushButton::clicked, this, &TFormMain::TrackButton1Click);
    fileRow->addWidget(trackButton);
    auto* jam = new QPushButton(QStringLiteral("JAM check"));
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
        auto* box = new QCheckBox(framed ? QStringLiteral("Framed Trackimage") : QStringLiteral("Big Trackimage"),
                                  imageGroup);
        box->setObjectName(Name(framed ? "FramedCheckBox" : "BigCheckBox", n));
        QLineEdit* e = MakeEdit(imageGroup, Name(framed ? "FramedImage" : "BigImage", n));
        e->setMaxLength(255);
        e->setAccessibleName(QStringLiteral("Picture file of the %1 image").arg(kind));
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

    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    layout->addWidget(trackGroup);
    layout->addWidget(imageGroup);
    layout->addStretch(1);
    return page;
}

// ---- creation and showing ------------------------------------------------------------------

void TFormMain::FormCreate() {
    // The hint route is the event() override below; the rest stops at the first error.
    Guard([this] {
        app::LoadStartupState(state_, messages_);
        RefreshControls();
        SetTrackSetActions(false);
        RefreshControls();
        SetTrackSetActions(false);
    });
    pages_->setCurrentIndex(0);
    ShowGameKind();
    if (state_.GameDir().empty()) {
        OfferGameChoices(); // one box on a first start
    }
}

void TFormMain::FormShow() {
    findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(ToQ(state_.Set.Name.Str()));
    findChild<QLineEdit*>(QStringLiteral("EditCreator"))->setText(ToQ(state_.Set.Creator.Str()));
    findChild<QLineEdit*>(QStringLiteral("EditDescription"))->setText(ToQ(state_.Set.Description.Str()));
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

// ---- window-wide routines --------------------------------------------------------------------

QLineEdit* TFormMain::SlotEdit(const char* prefix, int n) const {
    return findChild<QLineEdit*>(Name(prefix, n));
}

void TFormMain::RefreshControls() {
    findChild<QLineEdit*>(QStringLiteral("EditGP2EXE"))->setText(ShownPath(state_.GameDir()));
    for (int n = 1; n <= model::kSlotCount; ++n) {
        // Each setText may run a handler that stores into the slot, so read it afresh.
        const auto slot = [this, n]() -> const model::TTrackSlot& { return state_.Set.Slot(n); };
        SlotEdit("CountryEdit", n)->setText(ToQ(slot().Country.Str()));
        SlotEdit("AdjEdit", n)->setText(ToQ(slot().Adjective.Str()));
        SlotEdit("CircuitEdit", n)->setText(ToQ(slot().Circuit.Str()));
        SlotEdit("LapsEdit", n)->setText(QString::number(slot().Laps));
        SlotEdit("FileEdit", n)->setText(ToQ(slot().TrackFile.Str()));
        SlotEdit("LengthEdit", n)->setText(QString::number(model::LengthToMeters(slot().Length)));
        SlotEdit("TyreEdit", n)->setText(QString::number(slot().TyreWear));
        SlotEdit("BigImage", n)->setText(ToQ(slot().BigImage.Str()));
        SlotEdit("FramedImage", n)->setText(ToQ(slot().FramedImage.Str()));
        findChild<QCheckBox*>(Name("BigCheckBox", n))->setChecked(slot().BigImageChecked != 0);
        findChild<QCheckBox*>(Name("FramedCheckBox", n))->setChecked(slot().FramedImageChecked != 0);
    }
    findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(ToQ(state_.Set.Name.Str()));
    findChild<QLineEdit*>(QStringLiteral("EditCreator"))->setText(ToQ(state_.Set.Creator.Str()));
    findChild<QLineEdit*>(QStringLiteral("EditDescription"))->setText(ToQ(state_.Set.Description.Str()));
}

void TFormMain::SetTrackSetActions(bool enabled) {
    for (const char* name : {"ToolButtonExport", "ToolButtonSave"}) {
        findChild<QToolButton*>(QLatin1String(name))->setEnabled(enabled);
    }
    for (const char* name : {"ExportNames1", "Export2", "ExportTracks1", "PitStrategy1", "CarSetup1"}) {
        findChild<QAction*>(QLatin1String(name))->setEnabled(enabled);
    }
}

int TFormMain::SlotOfSender(const QObject* sender, const QString& prefix) const {
    if (sender == nullptr) {
        return 0;
    }
    for (int n = 1; n <= model::kSlotCount; ++n) {
        if (findChild<QObject*>(prefix + QString::number(n)) == sender) {
            return n;
        }
    }
    return 0;
}

void TFormMain::DisplayHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    hintPanel_->setText(bar < 0 ? hint : hint.mid(bar + 1));
}

bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // Left empty, a number edit shows again what its slot stores. (An empty edit is no
    // acceptable input, so the edit itself reports no end of editing.)
    if (event->type() == QEvent::FocusOut) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit != nullptr && dynamic_cast<const TNumberValidator*>(edit->validator()) != nullptr) {
            NumberEditLeft(edit);
        }
    }
    // Enter moves on to the next control of the tab order, as Tab would, instead of
    // reaching the control.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Return, the keypad's Enter and Shift+Return all count as Enter.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) && widget != nullptr &&
            widget->window() == this) {
            focusNextChild();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- handlers --------------------------------------------------------------------------------

void TFormMain::ToolButtonNewClick() {
    Guard([this] {
        app::NewTrackSet(state_);
        RefreshControls();
        SetTrackSetActions(false);
    });
}

void TFormMain::ButtonBrowseClick() {
    Guard([this] {
        const model::TFileDialogRequest request{"GP2.EXE|GP2.EXE", "Locate GP.EXE", "",
                                              HostPath(lastBrowsePath_)};
        const std::optional<std::string> chosen = chooser_.ChooseOpen(request);
        if (!chosen) {
            return;
        }
        lastBrowsePath_ = ShownPath(*chosen);
        UseGameChoice(*chosen);
    });
}

void TFormMain::EditGP2EXEExit() {
    auto* exe = findChild<QLineEdit*>(QStringLiteral("EditGP2EXE"));
    const std::string typed = HostPath(exe->text().trimmed());
    if (typed.empty() || typed == state_.GameDir()) {
        exe->setText(ShownPath(state_.GameDir()));
        return;
    }
    Guard([&] { UseGameChoice(typed); });
}

void TFormMain::UseGameChoice(const std::string& path) {
    auto* exe = findChild<QLineEdit*>(QStringLiteral("EditGP2EXE"));
    exe->setText(ShownPath(path));
    // The box shows the game folder again whatever happens; a refused choice keeps the old.
    const auto showGameDir = [&] {
        exe->setText(ShownPath(state_.GameDir()));
        ShowGameKind();
    };
    try {
        app::UseChosenGp2Exe(state_, path, messages_);
    } catch (...) {
        showGameDir();
        throw;
    }
    showGameDir();
}

void TFormMain::ShowGameKind() {
    const bool sandbox = !state_.SandboxDir.empty() && !state_.GameDir().empty() &&
                         std::filesystem::path(state_.GameDir()).lexically_normal() ==
                             (state_.SandboxDir / "").lexically_normal();
    gamePanel_->setText(sandbox ? QStringLiteral("Sandbox game") : QString());
    gamePanel_->setToolTip(sandbox ? QStringLiteral("A made-up game folder for trying Circuiteer: ") +
                                         ShownPath(state_.GameDir())
                                   : QString());
}

void TFormMain::OfferGameChoices() {
    const std::size_t choice = messages_.Choose(
        model::kNoGameDirMessage + model::kLineBreak +
            "Or try Circuiteer first on a made-up sandbox game, which changes no real game.",
        {"Browse...", "Try a sandbox game", "OK"});
    if (choice == 0) {
        ButtonBrowseClick();
    } else if (choice == 1) {
        Guard([this] {
            const std::filesystem::path dir = state_.SandboxDir;
            std::error_code ec;
            if (!std::filesystem::exists(dir / gp2exe::kGp2ExeName, ec)) {
                if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
                    throw io::IoError("The sandbox folder " + dir.string() +
                                      " holds other files; Circuiteer makes its sandbox game only in an empty folder.");
                }
                sandbox::CreateSandbox(dir);
            }
            UseGameChoice((dir / gp2exe::kGp2ExeName).string());
            app::ImportAll(state_, messages_, [this] { ShowSettingsDialogState(); });
            RefreshControls();
            SetTrackSetActions(true);
        });
    }
}

void TFormMain::Save1Click() {
    Guard([this] {
        const model::TFileDialogRequest request{"TrackSet Files|*.set", "Save TrackSet", ".set", ""};
        const std::optional<std::string> chosen = chooser_.ChooseSave(request);
        if (chosen) {
            // The save takes the controls over into the slots: the check boxes, the country
            // copy ("GB" for "Great Britain"), the length the metres shown stand for. Nothing is
            // written until all of it is ready, so a failed save leaves any old file whole.
            model::TrackSet set = state_.Set;
            for (int n = 1; n <= model::kSlotCount; ++n) {
                model::TTrackSlot& slot = set.Slot(n);
                slot.BigImageChecked = findChild<QCheckBox*>(Name("BigCheckBox", n))->isChecked() ? 1 : 0;
                slot.FramedImageChecked = findChild<QCheckBox*>(Name("FramedCheckBox", n))->isChecked() ? 1 : 0;
            }
            model::PrepareSlotsForSave(set);
            model::SaveTrackSetFiles(*chosen, set, state_.GameSettings, state_.HeaderReserved);
            state_.Set = set;
        }
    });
    RefreshControls(); // in every case, as after any save
}

void TFormMain::Open1Click() {
    Guard([this] {
        const model::TFileDialogRequest request{"TrackSet Files|*.set", "Open TrackSet", "", ""};
        const std::optional<std::string> chosen = chooser_.ChooseOpen(request);
        if (!chosen) {
            return;
        }
        // Read whole and checked first: a load that fails changes nothing.
        model::LoadTrackSetFiles(*chosen, state_.Set, state_.GameSettings, state_.HeaderReserved);
        SetTrackSetActions(true);
        ShowSettingsDialogState();
    });
    RefreshControls();
}

void TFormMain::Exit1Click() { close(); }

void TFormMain::closeEvent(QCloseEvent* event) {
    if (PictureToolRunning()) {
        // Stopping the tool halfway could leave the game's picture archive damaged.
        messages_.Information("The picture tool is still exporting " + pictureExport_->What + " into " +
                              pictureExport_->Archive.string() +
                              ". Close Circuiteer again when it has finished.");
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFormMain::About1Click() {
    if (about_ == nullptr) {
        about_ = new TFormAbout(this);
    }
    about_->exec();
}

void TFormMain::CreateDialogs() {
    if (formHelp_ == nullptr) {
        formHelp_ = new TFormHelp(state_, messages_, this);
    }
    if (formRecords_ == nullptr) {
        formRecords_ = new TFormRecords(state_, messages_, chooser_, this);
    }
    if (formYear_ == nullptr) {
        formYear_ = new TFormYear(state_, messages_, this);
    }
    if (formTrackSelection_ == nullptr) {
        formTrackSelection_ = new TFormTrackSelection(state_, messages_, this);
    }
    if (formJamCheck_ == nullptr) {
        formJamCheck_ = new TFormJamCheck(state_, messages_, this);
    }
    if (formCCSetup_ == nullptr) {
        formCCSetup_ = new TFormCCSetup(state_, messages_, this);
    }
    if (formCCPitStrategy_ == nullptr) {
        formCCPitStrategy_ = new TFormCCPitStrategy(state_, messages_, this);
    }
}

void TFormMain::EditRecordsClick() {
    CreateDialogs();
    formRecords_->exec();
}

void TFormMain::CarSetup1Click() {
    CreateDialogs();
    formCCSetup_->exec();
}

void TFormMain::PitStrategy1Click() {
    CreateDialogs();
    formCCPitStrategy_->exec();
}

void TFormMain::TrackButton1Click() {
    const int n = SlotOfSender(sender(), QStringLiteral("TrackButton"));
    if (n == 0) {
        return;
    }
    CreateDialogs();
    const std::string chosen = formTrackSelection_->Choose();
    if (!chosen.empty()) {
        Guard([&] { app::TakeTrackForSlot(state_, n, chosen, messages_); });
    }
    RefreshControls();
}

void TFormMain::ButtonJamCheck1Click() {
    const int n = SlotOfSender(sender(), QStringLiteral("ButtonJamCheck"));
    if (n == 0) {
        return;
    }
    CreateDialogs();
    formJamCheck_->CheckSlot(n);
}

void TFormMain::Setseasonyear1Click() {
    CreateDialogs();
    formYear_->exec();
}

void TFormMain::ShowSettingsDialogState() {
    if (formHelp_ != nullptr) {
        formHelp_->ShowGameSettings();
    }
}

void TFormMain::ToolButtonImportClick() {
    Guard([this] {
        app::ImportAll(state_, messages_, [this] { ShowSettingsDialogState(); });
        RefreshControls();
        SetTrackSetActions(true);
    });
}

void TFormMain::ImportNames1Click() {
    Guard([this] {
        app::ImportData(state_, messages_);
        RefreshControls();
    });
}

void TFormMain::ToolButtonExportClick() {
    Guard([this] { app::ExportAll(state_, messages_, [this] { ShowSettingsDialogState(); }); });
}

void TFormMain::ExportNames1Click() {
    Guard([this] { app::ExportData(state_, messages_); });
}

void TFormMain::ExportTracks1Click() {
    Guard([this] { app::ExportTracks(state_, messages_); });
}

void TFormMain::RestoreOriginal1Click() {
    Guard([this] { app::RestoreGameFiles(state_.GameDir(), messages_); });
}

void TFormMain::ImportTracks1Click() {
    Guard([this] {
        app::ImportTracks(state_);
        RefreshControls();
    });
}

void TFormMain::GameSettingsClick() {
    CreateDialogs();
    formHelp_->exec();
}

template <typename Store> void TFormMain::StoreSlotText(const char* prefix, Store store) {
    const int n = SlotOfSender(sender(), QLatin1String(prefix));
    if (n == 0) {
        return;
    }
    const std::string text = FromQ(SlotEdit(prefix, n)->text());
    Guard([&] { store(state_.Set.Slot(n), text); });
}

template <typename Store> void TFormMain::StoreSlotNumber(const char* prefix, Store store) {
    const int n = SlotOfSender(sender(), QLatin1String(prefix));
    // Deleting the digits to type new ones stores nothing; nor does a text set by a program
    // that the edit would not take from the keyboard.
    if (n == 0 || !SlotEdit(prefix, n)->hasAcceptableInput()) {
        return;
    }
    const qint64 value = SlotEdit(prefix, n)->text().toLongLong();
    Guard([&] { store(state_.Set.Slot(n), value); });
}

void TFormMain::NumberEditLeft(QLineEdit* edit) {
    if (edit == nullptr || !edit->text().isEmpty()) {
        return;
    }
    for (int n = 1; n <= model::kSlotCount; ++n) {
        const model::TTrackSlot& slot = state_.Set.Slot(n);
        if (edit == SlotEdit("LapsEdit", n)) {
            edit->setText(QString::number(slot.Laps));
        } else if (edit == SlotEdit("LengthEdit", n)) {
            edit->setText(QString::number(model::LengthToMeters(slot.Length)));
        } else if (edit == SlotEdit("TyreEdit", n)) {
            edit->setText(QString::number(slot.TyreWear));
        }
    }
}

void TFormMain::CircuitEditExit() {
    StoreSlotText("CircuitEdit", [](model::TTrackSlot& s, const std::string& t) { s.Circuit.Assign(t); });
}

void TFormMain::CountryEditExit() {
    StoreSlotText("CountryEdit", [](model::TTrackSlot& s, const std::string& t) {
        s.SetCountry(t);
        s.SetCountryCopy(s.Country.Str());
    });
}

void TFormMain::AdjExitClick() {
    StoreSlotText("AdjEdit", [](model::TTrackSlot& s, const std::string& t) { s.Adjective.Assign(t); });
}

// The edits take only digits within their field's range, so these never wrap.
void TFormMain::LapsEditExit() {
    StoreSlotNumber("LapsEdit", [](model::TTrackSlot& s, qint64 v) { s.Laps = model::Low8(v); });
}

void TFormMain::LengthExitClick() {
    StoreSlotNumber("LengthEdit", [](model::TTrackSlot& s, qint64 v) {
        s.Length = model::MetersToLength(static_cast<std::int32_t>(v));
    });
}

void TFormMain::TyreEdit1Change() {
    StoreSlotNumber("TyreEdit", [](model::TTrackSlot& s, qint64 v) { s.TyreWear = model::Low16(v); });
}

void TFormMain::FileEditExit() {
    StoreSlotText("FileEdit", [](model::TTrackSlot& s, const std::string& t) { s.TrackFile.Assign(t); });
}

void TFormMain::BigImageChange() {
    StoreSlotText("BigImage", [](model::TTrackSlot& s, const std::string& t) { s.BigImage.Assign(t); });
}

void TFormMain::FramedImageChange() {
    StoreSlotText("FramedImage", [](model::TTrackSlot& s, const std::string& t) { s.FramedImage.Assign(t); });
}

void TFormMain::BigImageButtonClick() {
    if (const int n = SlotOfSender(sender(), QStringLiteral("BigImageButton")); n != 0) {
        ChooseImage(n, false);
    }
}

void TFormMain::FramedImageButtonClick() {
    if (const int n = SlotOfSender(sender(), QStringLiteral("FramedImageButton")); n != 0) {
        ChooseImage(n, true);
    }
}

void TFormMain::ChooseImage(int n, bool framed) {
    model::TFileDialogRequest request;
    request.Filter = "Bitmaps|*.bmp|Gif Images|*.gif";
    request.Title = framed ? "Select Framed bitmap" : "Select Big bitmap";
    const std::optional<std::string> chosen = chooser_.ChooseOpen(request);
    if (!chosen) {
        return;
    }
    constexpr std::size_t kCapacity = model::ShortString<255>::kCapacity;
    if (chosen->size() > kCapacity) {
        messages_.Error("The picture file " + *chosen + " was not taken: its name has " +
                        std::to_string(chosen->size()) + " characters, and slot " + std::to_string(n) +
                        " holds at most " + std::to_string(kCapacity) + ".");
        return;
    }
    SlotEdit(framed ? "FramedImage" : "BigImage", n)->setText(ShownPath(*chosen));
}

void TFormMain::BigExportButtonClick() {
    int n = SlotOfSender(sender(), QStringLiteral("BigExportButton"));
    bool framed = false;
    if (n == 0) {
        n = SlotOfSender(sender(), QStringLiteral("FramedExportButton"));
        framed = true;
    }
    if (n != 0) {
        ExportTrackImage(n, framed);
    }
}

std::filesystem::path TFormMain::ProgramFolder() const {
    return std::filesystem::path(HostPath(QCoreApplication::applicationDirPath()));
}

void TFormMain::ExportTrackImage(int n, bool framed) {
    if (PictureToolRunning()) {
        messages_.Error("The picture tool is still exporting " + pictureExport_->What +
                        ". Export the " + (framed ? "framed" : "big") + " image of slot " +
                        std::to_string(n) + " when it has finished.");
        return;
    }
    Guard([&] {
        std::optional<app::TPictureExport> run =
            app::PreparePictureExport(state_, n, framed, ProgramFolder(), messages_);
        if (!run) {
            return;
        }
        pictureExport_ = std::make_unique<app::TPictureExport>(std::move(*run));
        auto* process = new QProcess(this);
        process->setProgram(ShownPath(pictureExport_->Tool.string()));
        QStringList arguments;
        for (const std::string& argument : pictureExport_->Arguments) {
            arguments << ShownPath(argument);
        }
        process->setArguments(arguments);
        process->setWorkingDirectory(ShownPath(pictureExport_->WorkingDir.string()));
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            PictureToolEnded(exitCode, status == QProcess::NormalExit);
        });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || pictureTool_ != process) {
                return;
            }
            const std::unique_ptr<app::TPictureExport> run = std::move(pictureExport_);
            pictureTool_ = nullptr;
            process->deleteLater();
            app::ReportPictureToolNotStarted(*run, process->errorString().toStdString(), messages_);
        });
        pictureTool_ = process;
        DisplayHint(QStringLiteral("Exporting %1 with the picture tool...").arg(ShownPath(pictureExport_->What)));
        process->start();
    });
}

void TFormMain::PictureToolEnded(int exitCode, bool normalExit) {
    if (pictureTool_ == nullptr) {
        return;
    }
    pictureTool_->deleteLater();
    pictureTool_ = nullptr;
    // The game's lock goes with the run, once the tool has ended.
    const std::unique_ptr<app::TPictureExport> run = std::move(pictureExport_);
    const std::string done =
        app::ReportPictureToolEnd(*run, normalExit ? std::optional<int>(exitCode) : std::nullopt, messages_);
    DisplayHint(ShownPath(done));
}


void TFormMain::EditNameChange() {
    state_.Set.Name.Assign(FromQ(qobject_cast<QLineEdit*>(sender())->text()));
}

void TFormMain::EditDescriptionChange() {
    state_.Set.Description.Assign(FromQ(qobject_cast<QLineEdit*>(sender())->text()));
}

void TFormMain::EditCreatorChange() {
    state_.Set.Creator.Assign(FromQ(qobject_cast<QLineEdit*>(sender())->text()));
}

} // namespace circuiteer::ui
