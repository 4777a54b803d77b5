// The desktop program: start-up in the game's own order, then the event loop.
#include "app/AppState.h"
#include "app/Config.h"
#include "ui/Application.h"
#include "ui/FormAbout.h"
#include "ui/FormMain.h"
#include "ui/Pictures.h"
#include "ui/QtPorts.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

int main(int argc, char** argv) {
    using namespace circuiteer;
    // Whatever a handler lets through to the event dispatch is shown in the error box there.
    ui::Application application(argc, argv);
    // No application display name: Qt would append it to every window title.
    QApplication::setApplicationName(QStringLiteral("Circuiteer"));
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setWindowIcon(ui::AppIcon());

    app::AppState state;
    state.ConfigPath = app::ConfigFilePath(QCoreApplication::applicationDirPath().toStdString());
    // "Try a sandbox game" makes its game in the player's data folder
    // (~/.local/share/Circuiteer/sandbox).
    state.SandboxDir = std::filesystem::path(
                           QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString()) /
                       "sandbox";
    ui::QtMessages messages;
    ui::QtFileChooser chooser;
    application.SetMessages(&messages);

    // The main window's creation handler runs now, so its messages come before the splash.
    ui::TFormMain main(state, messages, chooser);
    messages.SetParent(&main);
    chooser.SetParent(&main);

    ui::TFormAbout about(&main);
    main.SetAboutForm(&about);
    about.show();
    // The dialogs are built when first opened, so the splash and the window come up sooner.

    // The splash stays for 1500 ms. It is painted, but the player's input waits.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(10);
    }
    about.close();

    main.show();
    const int exitCode = QApplication::exec();
    application.SetMessages(nullptr); // the program's port goes before the application does
    return exitCode;
}
