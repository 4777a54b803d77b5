// The main window's track images: choosing a picture and handing it to the game's picture
// tool, one run at a time, awaited in the background.

#include "ui/FormMain.h"
#include "model/Version.h"

#include "app/GameOperations.h"
#include "app/ImageExport.h"
#include "app/MainOperations.h"
#include "model/TrackSetFiles.h"
#include "gp2exe/Recognition.h"
#include "io/Errors.h"
#include "sandbox/Sandbox.h"
#include "ui/Application.h"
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

#include "ui/FormMainParts.h"

namespace circuiteer::ui {

using namespace mainwindow;

// Turns clicks on a slot page's picture buttons into a chosen file name or a run of the picture
// tool. A handler gets its slot from the sending button's object name, where 0 means no match.
// Choosing sets the text of the slot's edit, and that edit's change handler stores the name.
// Exporting fills pictureExport_ and pictureTool_ together and returns while the tool runs; both
// are emptied again by the end of the process or by its failure to start.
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

// A cancelled dialog or a name that is too long returns before Step, so neither leaves an undo
// step or changes the slot.
void TFormMain::ChooseImage(int n, bool framed) {
    model::TFileDialogRequest request;
    request.Filter = "Bitmaps|*.bmp|Gif Images|*.gif";
    request.Title = framed ? "Select Framed bitmap" : "Select Big bitmap";
    const std::optional<std::string> chosen = chooser_.ChooseOpen(request);
    if (!chosen) {
        return;
    }
    // The slot keeps the name in a string of fixed capacity: 255 characters are taken, 256 are
    // refused with a message rather than cut to a path that names another file.
    constexpr std::size_t kCapacity = model::ShortString<255>::kCapacity;
    if (chosen->size() > kCapacity) {
        messages_.Error("The picture file " + *chosen + " was not taken: its name has " +
                        std::to_string(chosen->size()) + " characters, and slot " + std::to_string(n) +
                        " holds at most " + std::to_string(kCapacity) + ".");
        return;
    }
    // One step: the picture's name and the ticked box that has the picture exported with the set.
    Step(QStringLiteral("%1 image of slot %2").arg(framed ? QStringLiteral("Framed") : QStringLiteral("Big")).arg(n),
         false, [&] {
             // Setting the text fires textChanged, and its handler writes the name into the slot.
             // Step holds quiet_ above zero meanwhile.
             SlotEdit(framed ? "FramedImage" : "BigImage", n)->setText(ShownPath(*chosen));
             model::TTrackSlot& slot = state_.Set.Slot(n);
             (framed ? slot.FramedImageChecked : slot.BigImageChecked) = 1;
         });
}

// The export buttons of both kinds are connected here. The name is tried as a big one first; 0
// sends it on to the framed prefix.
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
    // The message reads pictureExport_->What, so pictureExport_ must stay filled for as long as a
    // run counts as running.
    if (PictureToolRunning()) {
        messages_.Error("The picture tool is still exporting " + pictureExport_->What +
                        ". Export the " + (framed ? "framed" : "big") + " image of slot " +
                        std::to_string(n) + " when it has finished.");
        return;
    }
    Guard([&] {
        std::optional<app::TPictureExport> run =
            app::PreparePictureExport(state_, n, framed, {ProgramFolder(), PlayerDataFolder()}, messages_);
        if (!run) {
            return;
        }
        // The run moves into the window because the process outlives this function, and the end
        // handlers still need it for their report.
        pictureExport_ = std::make_unique<app::TPictureExport>(std::move(*run));
        auto* process = new QProcess(this);
        process->setProgram(ShownPath(pictureExport_->Tool.string()));
        QStringList arguments;
        for (const std::string& argument : pictureExport_->Arguments) {
            arguments << ShownPath(argument);
        }
        process->setArguments(arguments);
        process->setWorkingDirectory(ShownPath(pictureExport_->WorkingDir.string()));
        // A tool that reads its input gets end of file at once instead of waiting for keys; its
        // output goes to this program's own streams, so no code has to drain it.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            PictureToolEnded(exitCode, status == QProcess::NormalExit);
        });
        // A crash also raises errorOccurred but is followed by finished, which deals with it. A
        // failed start brings no finished, so this handler does the whole clean-up.
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || pictureTool_ != process) {
                return;
            }
            const std::unique_ptr<app::TPictureExport> run = std::move(pictureExport_);
            pictureTool_ = nullptr;
            process->deleteLater();
            app::ReportPictureToolNotStarted(*run, process->errorString().toStdString(), messages_);
        });
        // Set before start(), which may report a failed start before it returns: the handler
        // compares this pointer, and it empties pictureExport_, which the hint below still reads.
        pictureTool_ = process;
        DisplayHint(QStringLiteral("Exporting %1 with the picture tool...").arg(ShownPath(pictureExport_->What)));
        process->start();
    });
}

void TFormMain::PictureToolEnded(int exitCode, bool normalExit) {
    if (pictureTool_ == nullptr) {
        return;
    }
    // The process is still emitting its signal here, so it is deleted later, from the event loop,
    // and not at once.
    pictureTool_->deleteLater();
    pictureTool_ = nullptr;
    // The game's lock goes with the run, once the tool has ended.
    const std::unique_ptr<app::TPictureExport> run = std::move(pictureExport_);
    // A crash has no meaningful exit code and is passed as nullopt; a normal end with code 0 is
    // passed as 0.
    const std::string done =
        app::ReportPictureToolEnd(*run, normalExit ? std::optional<int>(exitCode) : std::nullopt, messages_);
    DisplayHint(ShownPath(done));
}

} // namespace circuiteer::ui
