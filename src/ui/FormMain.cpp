#include "ui/FormMain.h"
#include "model/Version.h"

#include "app/GameOperations.h"
#include "app/ImageExport.h"
#include "app/MainOperations.h"
#include "io/GameFolder.h"
#include "app/SeasonOperations.h"
#include "season/Fingerprint.h"
#include "season/Library.h"
#include "season/Pack.h"
#include "library/TrackLibrary.h"
#include "model/TrackSetFiles.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "ui/FormAbout.h"
#include "ui/FormHelp.h"
#include "ui/FormCCPitStrategy.h"
#include "ui/FormCCSetup.h"
#include "ui/FormCheckSeason.h"
#include "ui/FormSeasons.h"
#include "ui/FormJamCheck.h"
#include "ui/FormRecords.h"
#include "ui/FormTrackLibrary.h"
#include "ui/FormTrackSelection.h"
#include "app/TrackSelection.h"
#include "ui/FormYear.h"
#include "ui/Guard.h"
#include "ui/Editors.h"
#include "ui/Latin1.h"
#include "ui/Pictures.h"
#include "ui/SeasonTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QProcess>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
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
#include <QTimer>
#include <QTableWidget>
#include <QScrollArea>
#include <QWindow>
#include <QScrollBar>
#include <QHeaderView>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "ui/FormMainParts.h"

namespace circuiteer::ui {

using namespace mainwindow;


namespace {

// The status bar's message panel: a message longer than a line wraps, and the panel asks for
// the height its lines need at the width it has (the status bar grows for it).
class TStatusText : public QLabel {
public:
    using QLabel::QLabel;
    void Fit() {
        // Back to one line's height once the long message has gone.
        const int needed = text().isEmpty() ? 0 : std::max(0, heightForWidth(width()));
        if (needed != minimumHeight()) {
            setMinimumHeight(needed);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Fit();
    }
};

} // namespace

TFormMain::TFormMain(app::AppState& state, model::Messages& messages, model::FileChooser& chooser,
                     QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowCloseButtonHint),
      state_(state), messages_(messages), chooser_(chooser) {
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(QStringLiteral("Circuiteer %1").arg(QLatin1String(model::kProgramVersion)));

    BuildMenu();
    BuildEditMenu();
    BuildToolBar();

    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // A slot page's controls are built when the page is first shown (see SlotPage); the first
    // is built now, for the room the pages want.
    for (int n = 1; n <= model::kSlotCount; ++n) {
        auto* page = new QWidget;
        page->setObjectName(Name("TabSheet", n));
        pages_->addTab(page, QString::number(n));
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
    // On a screen smaller than the pages want (a large font, a scale of 2 on a small screen),
    // the window still fits: the pages scroll inside it instead.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ClientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    setCentralWidget(scroll);
    BuildSeasonTable(pages_->widget(0));
    MarkDocumentFields();
    SlotPage(1);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    hintPanel_ = new TStatusText(bar);
    hintPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    // A long hint or message never widens the window: the panel takes the room there is, and
    // what does not fit on one line goes on the next (the status bar grows for it).
    hintPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hintPanel_->setWordWrap(true);
    hintPanel_->setMinimumWidth(120);
    gamePanel_ = new QLabel(bar);
    gamePanel_->setObjectName(QStringLiteral("StatusPanel1"));
    gamePanel_->setMinimumWidth(50);
    sourcePanel_ = new QLabel(bar);
    sourcePanel_->setObjectName(QStringLiteral("SeasonSource"));
    bar->addWidget(hintPanel_, 1);
    bar->addPermanentWidget(sourcePanel_);
    bar->addPermanentWidget(gamePanel_);
    setStatusBar(bar);

    // The client area below the menu is 422 x 334 at first; the window can grow, and its
    // layouts stretch with it. The first showing fits it to the season table and the screen.
    const QSize wanted = sizeHint() - scroll->sizeHint() + central->sizeHint();
    resize(std::max(kClientWidth, wanted.width()), std::max(kClientHeight + menuBar()->sizeHint().height(), wanted.height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    BuildPageKeys();
    // Track archives, folders and track files dropped on the window go into the track library.
    setAcceptDrops(true);

    // The window sees every key press first, for the Enter key rule.
    qApp->installEventFilter(this);

    FormCreate();
}

TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    undo_->disconnect(this); // the stack says it is clean once more as it goes
    if (pictureTool_ != nullptr) {
        // Only when the window goes without closing (the program is being torn down): let the
        // tool finish its work on the archive rather than kill it.
        pictureTool_->disconnect(this);
        pictureTool_->waitForFinished(-1);
    }
}

void TFormMain::BuildPageKeys() {
    // The page control itself takes no focus: its own tab bar is hidden, and Tab would stop
    // there for good. From a caption, Tab goes on into the page shown (the hidden pages'
    // controls are skipped).
    pages_->setFocusPolicy(Qt::NoFocus);
    pages_->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the one
    // before, wherever the keyboard is in the window; the keyboard stays on the page's caption.
    const auto step = [this](int by) {
        const int count = pages_->count();
        const int index = (pages_->currentIndex() + by + count) % count;
        ShowPage(index);
        if (auto* tab = findChild<QToolButton*>(pages_->widget(index)->objectName() + QStringLiteral("Tab"))) {
            tab->setFocus(Qt::TabFocusReason);
        }
    };
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, [step] { step(1); });
    }
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                    QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, [step] { step(-1); });
    }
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
    source_ = QStringLiteral("Built-in defaults (New)");
    pages_->setCurrentIndex(0);
    ShowGameKind();
    if (!state_.GameDir().empty()) {
        // The window opens on the season installed in the game; reading it writes nothing.
        ImportAtStart();
    }
    undo_->clear();
    MarkSaved();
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
        FitMinimumToScreen();
        if (windowHandle() != nullptr) {
            connect(windowHandle(), &QWindow::screenChanged, this, &TFormMain::FitMinimumToScreen, Qt::UniqueConnection);
        }
        // Once the layouts have placed the table.
        QTimer::singleShot(0, this, [this] {
            if (!seasonTableFitted_ && screen() != nullptr) {
                seasonTableFitted_ = true;
                FitToSeasonTable(screen()->availableGeometry());
            }
        });
    }
}

QSize TFormMain::NaturalMinimumSize() const {
    const auto* scroll = static_cast<const QScrollArea*>(centralWidget());
    return minimumSizeHint() - scroll->minimumSizeHint() + scroll->widget()->minimumSizeHint();
}

void TFormMain::FitMinimumToScreen() {
    // The least size shows every control whole, where the screen has the room for it; on a
    // smaller screen the window goes down to the screen's size and its pages scroll.
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    const QSize room = screen->availableGeometry().size() - QSize(kFrameRoom.width(), kFrameRoom.height());
    ArrangeFor(room);
    setMinimumSize(NaturalMinimumSize().boundedTo(room));
}

void TFormMain::ArrangeFor(const QSize& room) {
    auto* groups = findChild<QBoxLayout*>(QStringLiteral("GeneralGroups"));
    if (groups == nullptr) {
        return;
    }
    const QBoxLayout::Direction before = groups->direction();
    groups->setDirection(QBoxLayout::LeftToRight);
    if (NaturalMinimumSize().width() > room.width()) {
        groups->setDirection(QBoxLayout::TopToBottom);
    }
    if (groups->direction() != before) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // placed anew before anyone measures
    }
}

void TFormMain::FitToSeasonTable(const QRect& available) {
    // The first showing opens wide enough for every column of the season table and high
    // enough for its sixteen rows, where the screen has the room; the player's own size is kept
    // after that. Inside `available`, with room for the frame the window manager puts around it.
    auto* table = findChild<QTableWidget*>(QStringLiteral("SeasonTable"));
    if (table == nullptr) {
        return;
    }
    const QSize room = available.size() - QSize(kFrameRoom.width(), kFrameRoom.height());
    ArrangeFor(room);
    setMinimumSize(NaturalMinimumSize().boundedTo(room));
    // Measured once every layout has placed its widgets at the window's size.
    if (width() < minimumWidth() || height() < minimumHeight()) {
        resize(size().expandedTo(minimumSize()));
    }
    const QSize start = size();
    // The layouts first bring every widget to the size it wants and only then give the table
    // the room left, so a few rounds may be needed; each places every widget before measuring.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (layout() != nullptr) {
            layout()->activate();
        }
        int columns = 0;
        for (int c = 0; c < table->columnCount(); ++c) {
            columns += std::max(table->horizontalHeader()->sectionSizeHint(c),
                                static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c));
        }
        const int wide = columns + table->verticalHeader()->width() + table->verticalScrollBar()->sizeHint().width() +
                         2 * table->frameWidth() - table->width();
        int rows = 0;
        for (int r = 0; r < table->rowCount(); ++r) {
            rows += table->rowHeight(r);
        }
        const int high = table->horizontalHeader()->height() + rows + 2 * table->frameWidth() - table->height();
        const QSize now = size();
        const QSize fitted = QSize(now.width() + std::max(0, wide + 4), now.height() + std::max(0, high + 2))
                                 .boundedTo(room)
                                 .expandedTo(now.boundedTo(room));
        if (fitted == now) {
            break;
        }
        resize(fitted);
    }
    // Grown about its middle, and wholly on the screen, title bar included. Before the window
    // manager has framed the window its position is that of the client area, so the frame's room
    // is kept above it then.
    const int top = available.top() + (frameGeometry() == geometry() ? kFrameRoom.height() - kFrameRoom.width() : 0);
    move(std::clamp(x() - (width() - start.width()) / 2, available.left(),
                    std::max(available.left(), available.right() - width() - kFrameRoom.width())),
         std::clamp(y() - (height() - start.height()) / 2, top,
                    std::max(top, available.bottom() - height() - kFrameRoom.height() + (top - available.top()))));
}

// ---- window-wide routines --------------------------------------------------------------------

QLineEdit* TFormMain::SlotEdit(const char* prefix, int n) const {
    if (n < 1 || n > model::kSlotCount || !slotShown_.at(static_cast<std::size_t>(n - 1)).Built) {
        return nullptr;
    }
    return pages_->widget(n)->findChild<QLineEdit*>(Name(prefix, n));
}

void TFormMain::RefreshControls() {
    // What the controls are given here is the season already: no edit records a step.
    struct Quiet {
        int& depth;
        explicit Quiet(int& d) : depth(d) { ++depth; }
        ~Quiet() { --depth; }
    } quiet(quiet_);
    findChild<QLineEdit*>(QStringLiteral("EditGP2EXE"))->setText(ShownPath(state_.GameDir()));
    for (int n = 1; n <= model::kSlotCount; ++n) {
        // Each setText may run a handler that stores into the slot, so read it afresh.
        const auto slot = [this, n]() -> const model::TTrackSlot& { return state_.Set.Slot(n); };
        for (std::size_t kind = 0; kind < kSlotEditCount; ++kind) {
            ShowSlotText(kind, n, ToQ(app::ShownSlotText(slot(), kSlotEdits[kind].Field)));
        }
        ShowSlotBox(n, false, slot().BigImageChecked != 0);
        ShowSlotBox(n, true, slot().FramedImageChecked != 0);
    }
    findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(ToQ(state_.Set.Name.Str()));
    findChild<QLineEdit*>(QStringLiteral("EditCreator"))->setText(ToQ(state_.Set.Creator.Str()));
    findChild<QLineEdit*>(QStringLiteral("EditDescription"))->setText(ToQ(state_.Set.Description.Str()));
    ShowDocumentState();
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
    // The number comes from the sender's own name; one search then makes sure it is the
    // window's control of that name (every edit's change runs this, so not sixteen searches).
    const QString name = sender->objectName();
    if (!name.startsWith(prefix)) {
        return 0;
    }
    bool number = false;
    const int n = QStringView(name).mid(prefix.size()).toInt(&number);
    if (!number || n < 1 || n > model::kSlotCount || prefix + QString::number(n) != name) {
        return 0;
    }
    return findChild<QObject*>(name) == sender ? n : 0;
}

void TFormMain::DisplayHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    hintPanel_->setText(bar < 0 ? hint : hint.mid(bar + 1));
    static_cast<TStatusText*>(hintPanel_)->Fit();
}

bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        // Back from another program (a file manager, an editor of tracks) or window: the game
        // folder may hold other files now.
        RereadGameFiles();
    }
    return QMainWindow::event(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // Left empty, a number edit shows again what its slot stores. (An empty edit is no
    // acceptable input, so the edit itself reports no end of editing.)
    if (event->type() == QEvent::FocusOut) {
        SealTyping(); // typing in another field, or after leaving this one, is a step of its own
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit != nullptr && dynamic_cast<const NumberValidator*>(edit->validator()) != nullptr) {
            NumberEditLeft(edit);
        }
    }
    // Undo and Redo in a field of the season are the window's: the field's own history would
    // take back typing the window's steps already hold, and hide every step before it.
    if (event->type() == QEvent::ShortcutOverride && watched->property("circuiteerSeasonField").toBool()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return true;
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
            widget->window() == this && widget != seasonTable_) { // Enter on a row opens its slot
            focusNextChild();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- handlers --------------------------------------------------------------------------------

void TFormMain::ToolButtonNewClick() {
    if (!MaySetAside("starting a new TrackSet")) {
        return;
    }
    if (Step(QStringLiteral("New"), true, [this] {
            app::NewTrackSet(state_);
            setFile_.clear();
            source_ = QStringLiteral("Built-in defaults (New)");
            SetTrackSetActions(false);
        })) {
        MarkSaved();
    }
}

void TFormMain::ButtonBrowseClick() {
    Guard([this] {
        const model::TFileDialogRequest request{"GP2.EXE|GP2.EXE", "Locate GP2.EXE", "",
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
        app::kNoGameDirMessage + model::kLineBreak +
            "Or try Circuiteer first on a made-up sandbox game, which changes no real game.",
        {"Browse...", "Try a sandbox game", "OK"});
    if (choice == 0) {
        ButtonBrowseClick();
    } else if (choice == 1) {
        OpenSandboxGame();
    }
}

void TFormMain::OpenSandboxGame() {
    if (!MaySetAside("opening the sandbox game")) {
        return;
    }
    const bool opened = Step(QStringLiteral("Open Sandbox Game"), true, [this] {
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
        setFile_.clear();
        source_ = GameSource();
        SetTrackSetActions(true);
    });
    if (opened) {
        MarkSaved();
    }
}

void TFormMain::Save1Click() {
    std::optional<std::string> chosen;
    Guard([&] {
        const model::TFileDialogRequest request{"TrackSet Files|*.set", "Save TrackSet", ".set", ""};
        chosen = chooser_.ChooseSave(request);
    });
    if (chosen) {
        SaveTrackSetFile(*chosen);
    } else {
        RefreshControls(); // in every case, as after any save
    }
}

void TFormMain::SaveClick() {
    if (setFile_.empty()) {
        Save1Click();
    } else {
        SaveTrackSetFile(setFile_);
    }
}

bool TFormMain::SaveTrackSetFile(const std::string& path) {
    const bool saved = Guard([&] {
        // The save takes the controls over into the slots: the check boxes, the country
        // copy ("GB" for "Great Britain"), the length the metres shown stand for. Nothing is
        // written until all of it is ready, so a failed save leaves any old file whole.
        model::TrackSet set = state_.Set;
        for (int n = 1; n <= model::kSlotCount; ++n) {
            model::TTrackSlot& slot = set.Slot(n);
            slot.BigImageChecked = SlotBoxChecked(n, false) ? 1 : 0;
            slot.FramedImageChecked = SlotBoxChecked(n, true) ? 1 : 0;
        }
        model::PrepareSlotsForSave(set);
        model::SaveTrackSetFiles(path, set, state_.GameSettings, state_.HeaderReserved);
        state_.Set = set;
        setFile_ = path;
        source_ = QStringLiteral("TrackSet file ") + ShownPath(path);
    });
    if (saved) {
        RememberSet(path);
    }
    RefreshControls(); // in every case, as after any save
    if (saved) {
        MarkSaved();
    }
    return saved;
}

void TFormMain::Open1Click() {
    if (!MaySetAside("loading another TrackSet")) {
        return;
    }
    std::optional<std::string> chosen;
    Guard([&] {
        const model::TFileDialogRequest request{"TrackSet Files|*.set", "Open TrackSet", "", ""};
        chosen = chooser_.ChooseOpen(request);
    });
    if (chosen) {
        LoadTrackSetFile(*chosen);
    } else {
        RefreshControls();
    }
}

bool TFormMain::LoadTrackSetFile(const std::string& path) {
    const QString name = QFileInfo(ShownPath(path)).fileName();
    const bool loaded = Step(QStringLiteral("Load %1").arg(name), true, [&] {
        // Read whole and checked first: a load that fails changes nothing.
        model::LoadTrackSetFiles(path, state_.Set, state_.GameSettings, state_.HeaderReserved);
        setFile_ = path;
        source_ = QStringLiteral("TrackSet file ") + ShownPath(path);
        SetTrackSetActions(true);
        ShowSettingsDialogState();
    });
    if (loaded) {
        RememberSet(path);
        MarkSaved();
    }
    return loaded;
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
    if (!MaySetAside("closing Circuiteer")) {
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
    GameSettingsDialog();
    RecordsDialog();
    YearDialog();
    TrackSelectionDialog();
    JamCheckDialog();
    CCSetupDialog();
    CCPitStrategyDialog();
}

namespace {

// A dialog of the window, made the first time it is asked for.
template <typename Form, typename... Args> Form& BuiltOnce(Form*& form, QWidget* parent, Args&... args) {
    if (form == nullptr) {
        form = new Form(args..., parent);
    }
    return *form;
}

} // namespace

TFormHelp& TFormMain::GameSettingsDialog() { return BuiltOnce(formHelp_, this, state_, messages_); }

TFormRecords& TFormMain::RecordsDialog() { return BuiltOnce(formRecords_, this, state_, messages_, chooser_); }

TFormYear& TFormMain::YearDialog() { return BuiltOnce(formYear_, this, state_, messages_); }

TFormTrackSelection& TFormMain::TrackSelectionDialog() {
    const bool built = formTrackSelection_ != nullptr;
    TFormTrackSelection& dialog = BuiltOnce(formTrackSelection_, this, state_, messages_);
    if (!built) {
        dialog.SetAddTracks([this](const QStringList& paths) { return AddTracksFrom(paths); });
    }
    return dialog;
}

TFormJamCheck& TFormMain::JamCheckDialog() { return BuiltOnce(formJamCheck_, this, state_, messages_); }

TFormCCSetup& TFormMain::CCSetupDialog() { return BuiltOnce(formCCSetup_, this, state_, messages_); }

TFormCCPitStrategy& TFormMain::CCPitStrategyDialog() { return BuiltOnce(formCCPitStrategy_, this, state_, messages_); }

void TFormMain::EditRecordsClick() {
    RecordsDialog().exec();
}

void TFormMain::CarSetup1Click() {
    CCSetupDialog().exec();
}

void TFormMain::PitStrategy1Click() {
    CCPitStrategyDialog().exec();
}

void TFormMain::TrackButton1Click() {
    const int n = SlotOfSender(sender(), QStringLiteral("TrackButton"));
    if (n == 0) {
        return;
    }
    const std::string chosen = TrackSelectionDialog().Choose();
    if (chosen.empty()) {
        RefreshControls();
        return;
    }
    TakeTrack(n, chosen);
}

void TFormMain::TakeTrack(int n, const std::string& chosen) {
    const model::TTrackSlot before = state_.Set.Slot(n);
    Step(QStringLiteral("Track of slot %1").arg(n), false,
         [&] { app::TakeTrackForSlot(state_, n, chosen, messages_); });
    // Say what the track brought in place of what was typed; Undo gives that back.
    const model::TTrackSlot& after = state_.Set.Slot(n);
    QStringList taken;
    const auto changed = [&](bool differs, const char* what) {
        if (differs) {
            taken << QLatin1String(what);
        }
    };
    changed(before.TrackFile != after.TrackFile, "track file");
    changed(before.Circuit != after.Circuit, "circuit");
    changed(before.Country != after.Country, "country");
    changed(before.Adjective != after.Adjective, "adjective");
    changed(before.Laps != after.Laps, "laps");
    changed(before.Length != after.Length, "length");
    changed(before.TyreWear != after.TyreWear, "tyre wear");
    if (!taken.isEmpty()) {
        DisplayHint(QStringLiteral("Slot %1 took its %2 from %3. Undo gives back what was there.")
                        .arg(n)
                        .arg(taken.join(QStringLiteral(", ")), ShownPath(chosen)));
    }
}

void TFormMain::TrackLibrary1Click() {
    if (formTrackLibrary_ == nullptr) {
        formTrackLibrary_ = new TFormTrackLibrary(state_, messages_, this);
        connect(formTrackLibrary_, &TFormTrackLibrary::AddRequested, this, &TFormMain::AddTracksFrom);
        connect(formTrackLibrary_, &TFormTrackLibrary::TrackChosen, this,
                [this](int n, const QString& file, const QString& missing) {
                    TakeTrack(n, QFile::encodeName(file).toStdString());
                    if (!missing.isEmpty()) {
                        // What Check Season and Export All would say, said where the choice is made.
                        DisplayHint(QStringLiteral("Slot %1 races a track whose JAM files %2 are in neither its "
                                                   "library folder nor the game; the game would draw it without them.")
                                        .arg(n)
                                        .arg(missing));
                    }
                });
        // A track removed: the season table says which slots miss it now.
        connect(formTrackLibrary_, &TFormTrackLibrary::LibraryChanged, this, [this] { RereadGameFiles(); });
        connect(formTrackLibrary_, &TFormTrackLibrary::UndoRequested, this, [this] {
            findChild<QAction*>(QStringLiteral("Undo1"))->trigger();
        });
        connect(formTrackLibrary_, &TFormTrackLibrary::RedoRequested, this, [this] {
            findChild<QAction*>(QStringLiteral("Redo1"))->trigger();
        });
    }
    formTrackLibrary_->SetCurrentSlot(std::clamp(pages_->currentIndex(), 1, model::kSlotCount));
    formTrackLibrary_->Open();
}

void TFormMain::AddTracks1Click() { AddTracksFrom({}); }

void TFormMain::AddTrackFolder1Click() {
    std::optional<std::string> folder;
    Guard([&] { folder = chooser_.ChooseFolder({"", "Add Track Folder", "", ""}); });
    if (folder) {
        AddTracksFrom({QFile::decodeName(folder->c_str())});
    }
}

std::vector<std::string> TFormMain::AddTracksFrom(const QStringList& given) {
    std::vector<std::filesystem::path> paths;
    for (const QString& path : given) {
        paths.emplace_back(QFile::encodeName(path).toStdString());
    }
    if (paths.empty()) {
        const model::TFileDialogRequest request{"Track downloads (zip, 7z, rar, tar) and track files|"
                                                "*.zip;*.7z;*.rar;*.tar;*.tgz;*.tar.gz;*.dat|All files|*",
                                                "Add Tracks", "", ""};
        std::vector<std::string> chosen;
        Guard([&] { chosen = chooser_.ChooseOpenMany(request); });
        if (chosen.empty()) {
            return {};
        }
        paths.assign(chosen.begin(), chosen.end());
    }
    library::TAddResult result;
    if (!Guard([&] { result = library::AddTracks(paths, state_.GameDir(), messages_); })) {
        return {};
    }
    // What the library holds now that it did not: a track the library held already with the
    // same files, or one the player kept, is neither added nor replaced.
    int added = 0;
    int replaced = 0;
    std::string first;
    std::vector<std::string> files;
    for (const library::TAddedTrack& t : result.Tracks) {
        if (!t.Declined) {
            if (!t.Unchanged) {
                ++(t.Replaced ? replaced : added);
            }
            files.push_back(t.File.string());
            if (first.empty()) {
                first = t.Name;
            }
        }
    }
    const auto counted = [](int count, const char* one, const char* many) {
        return count == 1 ? std::string("1 track ") + one : std::to_string(count) + " tracks " + many;
    };
    std::string summary;
    if (added > 0) {
        summary = counted(added, "was added to", "were added to") + " the track library.";
    }
    if (replaced > 0) {
        summary += (summary.empty() ? "" : " ") + counted(replaced, "was replaced in", "were replaced in") +
                   " the track library.";
    }
    if (summary.empty()) {
        summary = "No track was added to the track library."; // the report says why
    }
    messages_.Information(summary + model::kLineBreak + result.Report);
    RereadGameFiles(); // a slot may name a track file that is there now
    TrackLibrary1Click();
    formTrackLibrary_->Refresh(first);
    return files;
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void TFormMain::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        // Not inside the drop: the source of the drag waits for it to end.
        QMetaObject::invokeMethod(this, [this, paths] { AddTracksFrom(paths); }, Qt::QueuedConnection);
    }
}

void TFormMain::ButtonJamCheck1Click() {
    const int n = SlotOfSender(sender(), QStringLiteral("ButtonJamCheck"));
    if (n == 0) {
        return;
    }
    JamCheckDialog().CheckSlot(n);
}

void TFormMain::Setseasonyear1Click() {
    YearDialog().exec();
}

void TFormMain::CheckSeason1Click() {
    if (formCheckSeason_ == nullptr) {
        formCheckSeason_ = new TFormCheckSeason(state_, messages_, this);
        connect(formCheckSeason_, &TFormCheckSeason::SlotChosen, this, &TFormMain::ShowSlotPage);
        // The table says what the check found of the files.
        connect(formCheckSeason_, &TFormCheckSeason::Checked, this, &TFormMain::RereadGameFiles);
    }
    formCheckSeason_->RunCheck();
    formCheckSeason_->show();
    formCheckSeason_->raise();
    formCheckSeason_->activateWindow();
}

void TFormMain::Seasons1Click() {
    if (formSeasons_ == nullptr) {
        formSeasons_ = new TFormSeasons(state_, messages_, this);
        connect(formSeasons_, &TFormSeasons::SeasonSwitched, this, &TFormMain::SeasonSwitched);
        connect(formSeasons_, &TFormSeasons::GameRestored, this, &TFormMain::GameRestored);
        formSeasons_->SetMaySetAside([this](const std::string& doing) { return MaySetAside(doing); });
        connect(formSeasons_, &TFormSeasons::InstallRequested, this, &TFormMain::InstallSeasonPack1Click);
    }
    formSeasons_->Open();
}

void TFormMain::SeasonSwitched() {
    // As after Load and Export All: the season's TrackSet is the window's now. It came from
    // the library, not from a file of the player's, so a season pack needs a Save As first.
    // The season shown before is one step back.
    const TWindowSeason before = shown_;
    setFile_.clear();
    const QString name = ToQ(state_.Set.Name.Str()).trimmed();
    source_ = name.isEmpty() ? QStringLiteral("A season from your seasons")
                             : QStringLiteral("Season %1 from your seasons").arg(name);
    SetTrackSetActions(true);
    ShowSettingsDialogState();
    RefreshControls();
    RecordStep(QStringLiteral("Switch to a season"), before, 0, true);
    MarkSaved();
}

void TFormMain::ExportSeasonPack1Click() {
    Guard([this] {
        const std::string gameDir = state_.GameDir();
        if (gameDir.empty()) {
            messages_.Error(app::kNoGameDirMessage + model::kLineBreak +
                            "A season pack needs the game: it tells which tracks and JAM files are the game's own.");
            return;
        }
        // A season the check refuses is not packed, and not saved over the set for it either.
        if (const std::optional<std::string> refusal = app::PackRefusal(state_, state_.Set)) {
            messages_.Error(*refusal);
            return;
        }
        // A pack holds the season the player sees: unsaved edits are saved first, or nothing.
        if (setFile_.empty() || SeasonModified()) {
            const std::string why = setFile_.empty() ? "this season has not been saved"
                                                     : "the window shows changes that are not saved";
            if (messages_.Choose("A season pack is made of a saved TrackSet, and " + why +
                                     ". Save it first, then export the season pack?",
                                 {"Save", "Cancel"}) != 0) {
                return;
            }
            SaveClick();
            if (setFile_.empty() || SeasonModified()) {
                return; // not saved: the save said why, or was cancelled
            }
        }
        model::TrackSet set;
        model::TGameSettings settings;
        std::uint8_t reserved = 0;
        model::LoadTrackSetFiles(setFile_, set, settings, reserved);
        // Named after the set's Name as the library will name the season (the dialog takes
        // the name as game text; a name from the set's file is the host's).
        std::string initialName = season::SeasonFolderName(set.Name.Str(), setFile_);
        if (set.Name.Str().empty()) {
            initialName = FromQ(QString::fromStdString(initialName));
        }
        const model::TFileDialogRequest request{"Season Packs|*" + std::string(season::kPackExtension),
                                                "Export Season Pack", season::kPackExtension,
                                                initialName + season::kPackExtension};
        const std::optional<std::string> out = chooser_.ChooseSave(request);
        if (!out) {
            return;
        }
        messages_.Information(app::MakeSeasonPack(state_, setFile_, *out));
    });
}

void TFormMain::InstallSeasonPack1Click() {
    const model::TFileDialogRequest request{"Season Packs|*" + std::string(season::kPackExtension),
                                            "Install Season Pack", "", ""};
    std::optional<std::string> pack;
    Guard([&] { pack = chooser_.ChooseOpen(request); });
    if (!pack) {
        return;
    }
    Guard([&] {
        try {
            const season::TPackContents contents = season::ReadPackFile(*pack);
            // Slots that take the game's own tracks are filled from the player's game.
            std::optional<season::TGameTracks> tracks;
            if (season::NeedsGame(contents) && !state_.GameDir().empty()) {
                tracks = season::ReadGameTracks(io::GameFolder(state_.GameDir()));
            }
            const season::TInstallResult result =
                season::InstallPack(contents, *pack, tracks ? &*tracks : nullptr, messages_);
            if (result.Installed) {
                std::string text = "Season \"" + result.Name + "\" " + (result.Replaced ? "replaced" : "installed") +
                                   " in " + result.Folder.string();
                if (!state_.GameDir().empty()) {
                    if (const std::optional<std::string> refusal = app::SwitchRefusal(state_, result.Folder)) {
                        text += model::kLineBreak + std::string("The game in ") + state_.GameDir() +
                                " cannot switch to it as it stands:" + model::kLineBreak + *refusal;
                    }
                }
                messages_.Information(text);
            }
        } catch (const io::IoError& e) {
            const std::string what = e.what();
            const std::string name = std::filesystem::path(*pack).filename().string();
            throw io::IoError(what.find(name) != std::string::npos
                                  ? what
                                  : "The season pack " + *pack + " was not installed: " + what);
        }
    });
    RereadGameFiles();
    if (formSeasons_ != nullptr && formSeasons_->isVisible()) {
        formSeasons_->Refresh();
    }
}

void TFormMain::ShowSlotPage(int n) {
    if (n < 1 || n > model::kSlotCount) {
        return;
    }
    ShowPage(n); // page 0 is "General Settings"
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    // The keyboard starts at the slot's tab caption, from where Tab enters its page.
    if (auto* tab = findChild<QToolButton*>(Name("TabSheet", n) + QStringLiteral("Tab"))) {
        tab->setFocus(Qt::OtherFocusReason);
    }
}

void TFormMain::ShowSettingsDialogState() {
    // The settings pass through the dialog's controls even while it is hidden: a bar moves a
    // stored value outside its range to its end, a box that changes state writes its patch
    // bytes in full. So the settings come out the same whether or not the dialog has been
    // opened yet, it is built here when it was not.
    GameSettingsDialog().ShowGameSettings();
}

void TFormMain::ToolButtonImportClick() {
    if (!MaySetAside("importing the season from the game")) {
        return;
    }
    // One step: Undo gives back the season shown before; the game is only read.
    RereadGameFiles();
    if (Step(QStringLiteral("Import All"), true, [this] {
            app::ImportAll(state_, messages_, [this] { ShowSettingsDialogState(); });
            setFile_.clear();
            source_ = GameSource();
            SetTrackSetActions(true);
        })) {
        MarkSaved();
    }
}

void TFormMain::ImportNames1Click() {
    Step(QStringLiteral("Import Data"), false, [this] { app::ImportData(state_, messages_); });
}

void TFormMain::ToolButtonExportClick() {
    app::TExportResult result;
    Guard([&] { result = app::ExportAll(state_, messages_, [this] { ShowSettingsDialogState(); }); });
    RereadGameFiles(); // whatever was written, even in part
    // A set without a file of its own is the game's season now; a set file keeps its changes
    // until it is saved.
    if (result.Written && result.NamesPatched && setFile_.empty()) {
        source_ = GameSource();
        MarkSaved();
    }
}

void TFormMain::ExportNames1Click() {
    Guard([this] { app::ExportData(state_, messages_); });
    RereadGameFiles();
}

void TFormMain::ExportTracks1Click() {
    Guard([this] { app::ExportTracks(state_, messages_); });
    RereadGameFiles();
}

void TFormMain::RestoreOriginal1Click() {
    Guard([this] {
        if (!MaySetAside("restoring the game's own files")) {
            return;
        }
        if (app::RestoreGameFiles(state_.GameDir(), messages_) > 0) {
            RereadGameFiles();
            GameRestored();
        }
    });
}

void TFormMain::GameRestored() {
    // The game holds its own files again: the window shows the season it now holds, as at
    // the start. The season shown before is one step back.
    const TWindowSeason before = shown_;
    ImportAtStart();
    setFile_.clear();
    ShowSettingsDialogState();
    RecordStep(QStringLiteral("Back to the game's season"), before, 0, true);
    MarkSaved();
}

void TFormMain::ImportTracks1Click() {
    Step(QStringLiteral("Import Tracks"), false, [this] { app::ImportTracks(state_); });
}

void TFormMain::GameSettingsClick() {
    Step(QStringLiteral("Game Settings"), false, [this] { GameSettingsDialog().exec(); });
}

void TFormMain::EditNameChange() {
    const TWindowSeason before = Season();
    state_.Set.Name.Assign(FromQ(qobject_cast<QLineEdit*>(sender())->text()));
    FieldEdited(QStringLiteral("Name"), FieldKey(QStringLiteral("EditName")), before);
}

void TFormMain::EditDescriptionChange() {
    const TWindowSeason before = Season();
    state_.Set.Description.Assign(FromQ(qobject_cast<QLineEdit*>(sender())->text()));
    FieldEdited(QStringLiteral("Description"), FieldKey(QStringLiteral("EditDescription")), before);
}

void TFormMain::EditCreatorChange() {
    const TWindowSeason before = Season();
    state_.Set.Creator.Assign(FromQ(qobject_cast<QLineEdit*>(sender())->text()));
    FieldEdited(QStringLiteral("Creator"), FieldKey(QStringLiteral("EditCreator")), before);
}

} // namespace circuiteer::ui
