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
    connect(AddMenuItem(file, "ExportSeasonPack1", QStringLiteral("E&xport Season Pack..."),
                        QStringLiteral("Pack the saved TrackSet, its own tracks and JAM files into one file for "
                                       "other players")),
            &QAction::triggered, this, &TFormMain::ExportSeasonPack1Click);
    connect(AddMenuItem(file, "InstallSeasonPack1", QStringLiteral("&Install Season Pack..."),
                        QStringLiteral("Check a season pack and add its season to your seasons")),
            &QAction::triggered, this, &TFormMain::InstallSeasonPack1Click);
    file->addSeparator();
    BuildRecentSetsMenu(file);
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
    connect(AddMenuItem(gp2, "CheckSeason1", QStringLiteral("Check Season..."),
                        QStringLiteral("What the game would make of this season, before anything is written")),
            &QAction::triggered, this, &TFormMain::CheckSeason1Click);
    connect(AddMenuItem(gp2, "Seasons1", QStringLiteral("&Seasons..."),
                        QStringLiteral("The seasons you installed: switch the game to one, or back to the original")),
            &QAction::triggered, this, &TFormMain::Seasons1Click);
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
    gp2->addSeparator();
    connect(AddMenuItem(gp2, "SeasonFingerprint1", QStringLiteral("Season &Fingerprint..."),
                        QStringLiteral("The code that tells two players they run the same season")),
            &QAction::triggered, this, [this] {
                if (formFingerprint_ == nullptr) {
                    formFingerprint_ = new TFormFingerprint(state_, messages_, this);
                }
                formFingerprint_->Open();
            });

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
    // The seasons window, with a tool tip as well: its picture is the style's, not one of
    // the program's own the player learnt.
    QToolButton* seasons = button("ToolButtonSeasons", ToolPicture::Export, QStringLiteral("Seasons: switch the game "
                                                                                          "to an installed season"));
    seasons->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    seasons->setToolTip(QStringLiteral("Seasons"));
    seasons->setAccessibleName(QStringLiteral("Seasons"));
    connect(seasons, &QToolButton::clicked, this, &TFormMain::Seasons1Click);
    bar->addSeparator();
    connect(button("ToolButtonExit", ToolPicture::Exit, QStringLiteral("Exit Circuiteer")),
            &QToolButton::clicked, this, &TFormMain::Exit1Click);
    addToolBar(Qt::TopToolBarArea, bar);
}

} // namespace circuiteer::ui
