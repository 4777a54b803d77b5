// The main window's menus and toolbar: every item, its caption, hint and shortcut.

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
#include "ui/FormHandbook.h"
#include "ui/FormMainCalendar.h"
#include "ui/FormMainPlay.h"
#include "ui/FormHelp.h"
#include "ui/FormCCPitStrategy.h"
#include "ui/FormCCSetup.h"
#include "ui/FormFingerprint.h"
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
#include <QSizePolicy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/FormMainParts.h"

namespace circuiteer::ui {

using namespace mainwindow;

namespace {

// The platform's keys for a standard command; `fallback` where its conventions give the
// command none (Windows' give Quit and Save As no key), so the key a player of another system
// expects still works.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback) {
    // The order matters to callers: setShortcuts makes the first key the primary one, and that is
    // the key ToolTipOfAction prints. The other bindings work but are not shown.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty()) {
        // The fallback joins only an empty list, so it never competes with a key the platform
        // defines. Where Quit has no binding, for example, the result is the single entry Ctrl+Q.
        keys.append(fallback);
    }
    return keys;
}

// Turns "&Load..." with Ctrl+O into "Load (Ctrl+O)". The action is dereferenced straight away, so
// it must not be null; BuildToolBar passes what it finds by object name.
QString ToolTipOfAction(const QAction* action) {
    // The menu text as a tool button made from the action shows it: the mnemonic's "&" and a
    // closing "..." left out, the first shortcut after it in the platform's own spelling.
    QString text;
    const QString caption = action->text();
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // In menu text a doubled ampersand stands for one real ampersand, so "A && B" gives "A
            // & B". The extra step over the second character keeps it from being read as a
            // mnemonic mark of its own. A single ampersand, even as the last character, adds
            // nothing.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                text += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        text += caption[i];
    }
    // Tested on the text with its mnemonic marks already gone, and only at the end, so
    // "Seas&ons..." becomes "Seasons". It matches three separate full stops, not the single
    // ellipsis character, so captions must be written with full stops.
    if (text.endsWith(QStringLiteral("..."))) {
        text.chop(3);
    }
    const QKeySequence shortcut = action->shortcut();
    // An item without a shortcut gets no brackets. BuildToolBar cuts the text at this same " (" to
    // get the spoken name, so the separator has to stay the same in both places.
    if (!shortcut.isEmpty()) {
        text += QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')');
    }
    return text;
}

} // namespace

// The window, not the menu, owns the action, because QMenu::addAction(QAction*) only lists it. Its
// object name is the handle by which BuildToolBar finds it later, so a renamed item must be
// renamed there too. The action is returned so that the caller can connect it or give it further
// keys.
QAction* TFormMain::AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                                const QString& hint, const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(hint);
    // Items that take their keys from StandardKeys pass no shortcut here and call setShortcuts on
    // the returned action, which replaces the whole list.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
    }
    menu->addAction(action);
    return action;
}

// Every item carries a mnemonic of its own within its menu; "..." ends the items that open a
// window or a file dialog, or ask before they act; an item that opens a window says what the
// window's title says. The Edit menu (undo and redo) goes in before the GP2 menu.
void TFormMain::BuildMenu() {
    // This has to run before BuildToolBar, which looks up these actions by name and reads their
    // captions and shortcuts. Whatever is set on an item after that is not copied to its button.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->menuAction()->setStatusTip(QStringLiteral("File"));
    // The variable is reused for each item that needs more than a connection, so its keys, role
    // and connection must all be set before the next assignment. Items that need only a connection
    // pass the new action straight to connect.
    QAction* item = AddMenuItem(file, "New1", QStringLiteral("&New"), QStringLiteral("New Trackset"));
    item->setShortcuts(StandardKeys(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)));
    connect(item, &QAction::triggered, this, &TFormMain::ToolButtonNewClick);
    item = AddMenuItem(file, "Open1", QStringLiteral("&Load..."), QStringLiteral("Load Trackset"));
    item->setShortcuts(StandardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    connect(item, &QAction::triggered, this, &TFormMain::Open1Click);
    item = AddMenuItem(file, "SaveSet1", QStringLiteral("&Save"),
                       QStringLiteral("Save Trackset into the file it was last saved to or loaded from"));
    item->setShortcuts(StandardKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    connect(item, &QAction::triggered, this, &TFormMain::SaveClick);
    item = AddMenuItem(file, "Save1", QStringLiteral("Save &As..."), QStringLiteral("Save Trackset As .."));
    item->setShortcuts(StandardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    connect(item, &QAction::triggered, this, &TFormMain::Save1Click);
    file->addSeparator();
    connect(AddMenuItem(file, "ExportSeasonPack1", QStringLiteral("&Export Season Pack..."),
                        QStringLiteral("Pack the saved TrackSet, its own tracks and JAM files into one file for "
                                       "other players")),
            &QAction::triggered, this, &TFormMain::ExportSeasonPack1Click);
    connect(AddMenuItem(file, "InstallSeasonPack1", QStringLiteral("&Install Season Pack..."),
                        QStringLiteral("Check a season pack and add its season to your seasons")),
            &QAction::triggered, this, &TFormMain::InstallSeasonPack1Click);
    // The work is done by a free function, so a lambda hands it the window and its message port.
    // Giving the window as context object ends the connection when the window is destroyed.
    connect(AddMenuItem(file, "ExportCalendar1", QStringLiteral("Export Season &Calendar..."),
                        QStringLiteral("Write the season's calendar for a league: one web page with every race's map, "
                                       "laps and distance, and the season's fingerprint")),
            &QAction::triggered, this, [this] { ExportSeasonCalendar(*this, messages_); });
    file->addSeparator();
    // The recent sets menu has to exist before the next statement, which uses recentSets_ without
    // a check. The order of calls also fixes its place between the two separators.
    BuildRecentSetsMenu(file);
    recentSets_->setTitle(QStringLiteral("&Recent Sets"));
    // The clear item is looked up by name and may be absent, in which case its caption is simply
    // left alone.
    if (auto* clear = findChild<QAction*>(QStringLiteral("ClearRecentSets1"))) {
        clear->setText(QStringLiteral("&Clear List"));
    }
    file->addSeparator();
    item = AddMenuItem(file, "Exit1", QStringLiteral("E&xit"), QStringLiteral("Exit Circuiteer"));
    item->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // On macOS this role lets Qt move the item to the application menu, where players of that
    // system look for it. Elsewhere it stays here at the end of the File menu.
    item->setMenuRole(QAction::QuitRole);
    connect(item, &QAction::triggered, this, &TFormMain::Exit1Click);

    // This menu has used the mnemonics E, I, C, O, G, D, A, T, K, R, F and S, which is why some
    // sit in the middle of a word, as in "Trac&ks". A new item needs another letter, since a
    // shared one makes the key press only move between the items.
    QMenu* gp2 = bar->addMenu(QStringLiteral("&GP2"));
    gp2->setObjectName(QStringLiteral("GP21"));
    gp2->menuAction()->setStatusTip(QStringLiteral("Write the season into the game, read it from there, or put the game's own files back"));
    // The toolbar finds this item as "Export2" and the next as "Import1". Both names are part of
    // the link between menu and toolbar, not just labels.
    connect(AddMenuItem(gp2, "Export2", QStringLiteral("&Export All"),
                        QStringLiteral("Check the season, then write it into the game")),
            &QAction::triggered, this, &TFormMain::ToolButtonExportClick);
    connect(AddMenuItem(gp2, "Import1", QStringLiteral("&Import All"),
                        QStringLiteral("Read the season installed in the game")),
            &QAction::triggered, this, &TFormMain::ToolButtonImportClick);
    connect(AddMenuItem(gp2, "CheckSeason1", QStringLiteral("&Check Season..."),
                        QStringLiteral("What the game would make of this season, before anything is written")),
            &QAction::triggered, this, &TFormMain::CheckSeason1Click);
    connect(AddMenuItem(gp2, "Seasons1", QStringLiteral("Seas&ons..."),
                        QStringLiteral("The seasons you installed: switch the game to one, or back to the original")),
            &QAction::triggered, this, &TFormMain::Seasons1Click);
    gp2->addSeparator();
    // F5 is no standard command's key here, so it is passed directly instead of through
    // StandardKeys. The toolbar button picks it up as "Start Game (F5)".
    connect(AddMenuItem(gp2, "StartGame1", QStringLiteral("Start &Game"),
                        QStringLiteral("Start the game in DOSBox; Circuiteer changes nothing in the game until it has ended"),
                        QKeySequence(Qt::Key_F5)),
            &QAction::triggered, this, [this] { StartGame(*this, messages_); });
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "ExportNames1", QStringLiteral("Export &Data")), &QAction::triggered,
            this, &TFormMain::ExportNames1Click);
    connect(AddMenuItem(gp2, "ImportNames1", QStringLiteral("Import D&ata")), &QAction::triggered,
            this, &TFormMain::ImportNames1Click);
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "ExportTracks1", QStringLiteral("Export &Tracks")), &QAction::triggered,
            this, &TFormMain::ExportTracks1Click);
    connect(AddMenuItem(gp2, "ImportTracks1", QStringLiteral("Import Trac&ks")), &QAction::triggered,
            this, &TFormMain::ImportTracks1Click);
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "RestoreOriginal1", QStringLiteral("&Restore Original Game Files..."),
                        QStringLiteral("Put back the game files Circuiteer changed")),
            &QAction::triggered, this, &TFormMain::RestoreOriginal1Click);
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "SeasonFingerprint1", QStringLiteral("Season &Fingerprint..."),
                        QStringLiteral("The code that tells two players they run the same season")),
            &QAction::triggered, this, [this] {
                // Created on the first request and kept in the member, so later requests call Open
                // on the same object. It is handed the window's state and message port at
                // creation.
                if (formFingerprint_ == nullptr) {
                    formFingerprint_ = new TFormFingerprint(state_, messages_, this);
                }
                formFingerprint_->Open();
            });
    gp2->addSeparator();
    // Open whatever game is in use: the made-up game is there to try things on.
    connect(AddMenuItem(gp2, "OpenSandbox1", QStringLiteral("Open &Sandbox Game"),
                        QStringLiteral("Work on the made-up sandbox game, which changes no real game")),
            &QAction::triggered, this, &TFormMain::OpenSandboxGame);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    options->menuAction()->setStatusTip(QStringLiteral("Options"));
    connect(AddMenuItem(options, "EditRecords", QStringLiteral("Track &Records Editor..."),
                        QStringLiteral("The lap records the game keeps in f1gstate.sav")),
            &QAction::triggered, this, &TFormMain::EditRecordsClick);
    connect(AddMenuItem(options, "Setseasonyear1", QStringLiteral("Set opposition level &year..."),
                        QStringLiteral("The season year the game's opposition is taken from")),
            &QAction::triggered, this, &TFormMain::Setseasonyear1Click);
    options->addSeparator();
    connect(AddMenuItem(options, "GameSettings", QStringLiteral("&Game Settings..."),
                        QStringLiteral("Driver aids, race length, fuel loads and the game's switches")),
            &QAction::triggered, this, &TFormMain::GameSettingsClick);

    QMenu* track = bar->addMenu(QStringLiteral("&Track"));
    track->setObjectName(QStringLiteral("Track1"));
    connect(AddMenuItem(track, "AddTracks1", QStringLiteral("&Add Tracks..."),
                        QStringLiteral("Add the tracks of a downloaded archive (zip, 7z, rar), a folder or a track file "
                                       "to your track library, with their JAM files; or drop them on the window")),
            &QAction::triggered, this, &TFormMain::AddTracks1Click);
    connect(AddMenuItem(track, "AddTrackFolder1", QStringLiteral("Add Track &Folder..."),
                        QStringLiteral("Add the tracks of a download you unpacked into a folder")),
            &QAction::triggered, this, &TFormMain::AddTrackFolder1Click);
    connect(AddMenuItem(track, "TrackLibrary1", QStringLiteral("Track &Library..."),
                        QStringLiteral("The tracks you added: search them, read their readme, use one in a slot"),
                        QKeySequence(Qt::CTRL | Qt::Key_L)),
            &QAction::triggered, this, &TFormMain::TrackLibrary1Click);
    track->addSeparator();
    connect(AddMenuItem(track, "PitStrategy1", QStringLiteral("CC &Pitstop Strategy Editor for 100% Race..."),
                        QStringLiteral("When the computer cars stop in a full-length race, in a track file")),
            &QAction::triggered, this, &TFormMain::PitStrategy1Click);
    connect(AddMenuItem(track, "CarSetup1", QStringLiteral("&Computer Controlled Car - Setup..."),
                        QStringLiteral("The computer cars' setup in a track file")),
            &QAction::triggered, this, &TFormMain::CarSetup1Click);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->menuAction()->setStatusTip(QStringLiteral("Help"));
    item = AddMenuItem(help, "Handbook1", QStringLiteral("Circuiteer &Handbook"),
                       QStringLiteral("How to use Circuiteer, from the first start to a season in the game"));
    item->setShortcuts(StandardKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    connect(item, &QAction::triggered, this, [this] {
        // Made the first time it is asked for, then kept with its place in the text.
        auto* handbook = findChild<TFormHandbook*>(QString(), Qt::FindDirectChildrenOnly);
        if (handbook == nullptr) {
            handbook = new TFormHandbook(this);
        }
        handbook->Open();
    });
    help->addSeparator();
    item = AddMenuItem(help, "About1", QStringLiteral("&About Circuiteer"),
                       QStringLiteral("Circuiteer's version, licence and home page"));
    // As with Exit, macOS shows an item with this role in the application menu instead of under
    // Help.
    item->setMenuRole(QAction::AboutRole);
    connect(item, &QAction::triggered, this, [this] {
        // The same find-or-create pattern as the handbook; the type asked for keeps the two
        // windows apart, although both are searched for without a name.
        auto* about = findChild<TFormAboutCircuiteer*>(QString(), Qt::FindDirectChildrenOnly);
        if (about == nullptr) {
            about = new TFormAboutCircuiteer(this);
        }
        about->Open();
    });
}

// The toolbar repeats menu items: each button says what its item says (the tool tip and the
// name a screen reader reads), does what its item does, and keeps its longer hint for the
// status bar. Exit stands apart at the far right, away from the buttons that write.
void TFormMain::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(18, 18));
    // Qt offers this action in the main window's context menu to hide the toolbar. Hiding it,
    // together with the context menu policy below, keeps the bar from being switched off by a
    // stray right click.
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Builds one button from a menu item. The action name must be the object name of an item
    // BuildMenu has already made, because the result of the search is used without a null check.
    // Only the icon and the status bar hint come from the call; the wording and the behaviour come
    // from the item.
    const auto button = [this, bar](const char* name, const QIcon& icon, const char* actionName, const QString& hint) {
        auto* action = findChild<QAction*>(QLatin1String(actionName));
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setIcon(icon);
        b->setStatusTip(hint);
        // The text is worked out once, here. A caption or shortcut changed later in the menu does
        // not reach the button unless its tool tip and accessible name are set again.
        b->setToolTip(ToolTipOfAction(action));
        // Keeps what stands before the first " (", so "Save (Ctrl+S)" is read out as "Save", and
        // "Import All", which has no shortcut, is kept whole. A caption with " (" inside it would
        // be cut there as well.
        b->setAccessibleName(ToolTipOfAction(action).section(QStringLiteral(" ("), 0, 0));
        b->setAutoRaise(true);
        b->setFixedWidth(26);
        b->setFocusPolicy(Qt::NoFocus); // as every toolbar's: the keyboard takes the menu item
        bar->addWidget(b);
        // The click goes through the action, so button, menu item and shortcut share one path and
        // the handler is connected only once. The action is not made the button's default action,
        // so icon, hint and enabled state remain the button's own.
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        return b;
    };
    button("ToolButtonNew", ToolIcon(ToolPicture::New), "New1", QStringLiteral("New Trackset"));
    button("ToolButtonOpen", ToolIcon(ToolPicture::Open), "Open1", QStringLiteral("Open Trackset"));
    button("ToolButtonSave", ToolIcon(ToolPicture::Save), "SaveSet1", QStringLiteral("Save Trackset"));
    bar->addSeparator();
    button("ToolButtonImport", ToolIcon(ToolPicture::Import), "Import1", QStringLiteral("Import all from GP2"));
    bar->addSeparator();
    button("ToolButtonExport", ToolIcon(ToolPicture::Export), "Export2", QStringLiteral("Export all to GP2"));
    // The seasons window's picture is the style's, not one of the program's own.
    button("ToolButtonSeasons", style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Seasons1",
           QStringLiteral("Seasons: switch the game to an installed season"));
    button("ToolButtonTrackLibrary", style()->standardIcon(QStyle::SP_DirOpenIcon), "TrackLibrary1",
           QStringLiteral("Track Library: the tracks you added from downloads"));
    bar->addSeparator();
    button("ToolButtonStartGame", style()->standardIcon(QStyle::SP_MediaPlay), "StartGame1",
           QStringLiteral("Start the game in DOSBox"));
    // A toolbar has no stretch of its own, so an empty widget that expands sideways takes up the
    // spare width. It must be added after the other buttons and before Exit, since everything
    // added after it is pushed to the right edge.
    auto* gap = new QWidget(bar);
    gap->setObjectName(QStringLiteral("ToolBarGap"));
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(gap);
    button("ToolButtonExit", ToolIcon(ToolPicture::Exit), "Exit1", QStringLiteral("Exit Circuiteer"));
    addToolBar(Qt::TopToolBarArea, bar);
}

} // namespace circuiteer::ui
