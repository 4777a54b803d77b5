#pragma once

#include "model/Messages.h"
#include "ui/QtPorts.h"

#include <QApplication>
#include <filesystem>

namespace circuiteer::ui {

// The desktop program's application object. Every handler guards itself (ui/Guard.h); what
// still gets through to Qt's event dispatch is caught here, for every event delivered, and
// shown as the guard shows it: the error's text in the standard error box. The handler stops
// there and the program goes on; nothing ends it.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // Where a caught error is shown: the standard error box ("Circuiteer") until the program
    // gives its own message port (or a test its recording one); nullptr goes back to the box.
    // The port must outlive its use here. Returns the port used until now (nullptr: the box).
    model::Messages* SetMessages(model::Messages* messages);

    // The running Application, or nullptr when the application object is of another kind.
    static Application* Instance();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QtMessages standard_;
    model::Messages* messages_ = &standard_;
};

// The player's data folder: CIRCUITEER_DATA_DIR when that is set, otherwise the per-user data
// folder (~/.local/share/Circuiteer). The season library, the sandbox game and a picture tool
// the player cannot put beside an installed program live there.
std::filesystem::path PlayerDataFolder();

} // namespace circuiteer::ui
