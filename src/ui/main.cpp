// The desktop program: start-up in the game's own order, then the event loop.
#include "app/AppState.h"
#include "app/Config.h"
#include "ui/Application.h"
#include "ui/FormAbout.h"
#include "ui/FormMain.h"
#include "ui/Pictures.h"
#include "ui/QtPorts.h"
#include "model/Version.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kHelp =
    "Usage: circuiteer [OPTION]...\n"
    "Decides what runs in each of the sixteen race slots of Grand Prix 2 (1996) and writes that\n"
    "choice into the installed game, checked first and written whole or not at all.\n"
    "circuiteer-cli does the same from scripts. The handbook is in the program: Help >\n"
    "Circuiteer Handbook (F1).\n"
    "\n"
    "Options:\n"
    "  -h, --help         print this help and exit\n"
    "  -v, --version      print the version and exit\n"
    "  -platform NAME     the Qt platform to show the window on (xcb, wayland, offscreen)\n"
    "  -style NAME        the Qt widget style (Fusion, Windows)\n"
    "  -reverse           lay the window out from right to left\n"
    "\n"
    "Environment:\n"
    "  CIRCUITEER_CONFIG_DIR  the folder of config.ini and Circuiteer.conf (by default\n"
    "                         ~/.config/Circuiteer; a copy started from a folder it may write\n"
    "                         to, such as its build folder, keeps config.ini beside itself)\n"
    "  CIRCUITEER_DATA_DIR    the folder of the season library, the sandbox game and a picture\n"
    "                         tool Gp2hipic.exe (by default ~/.local/share/Circuiteer)\n"
    "  QT_SCALE_FACTOR        draws the window larger (2: twice the size)\n";

// --help and --version answer on the terminal before anything needs a display: the manual
// page is made from them.
std::optional<int> AnswerOnTheTerminal(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            std::cout << "circuiteer " << circuiteer::model::kProgramVersion << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    using namespace circuiteer;
    if (const std::optional<int> answered = AnswerOnTheTerminal(argc, argv)) {
        return *answered;
    }
    // Whatever a handler lets through to the event dispatch is shown in the error box there.
    ui::Application application(argc, argv);
    // No application display name: Qt would append it to every window title.
    QApplication::setApplicationName(QStringLiteral("Circuiteer"));
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setWindowIcon(ui::AppIcon());

    app::AppState state;
    // Installed, the settings go to the player's configuration folder (~/.config/Circuiteer).
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    state.ConfigPath = app::ConfigFilePath(ui::HostPath(QCoreApplication::applicationDirPath()),
                                           ui::HostPath(configFolder));
    // "Try a sandbox game" makes its game in the player's data folder
    // (~/.local/share/Circuiteer/sandbox).
    state.SandboxDir = ui::PlayerDataFolder() / "sandbox";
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
