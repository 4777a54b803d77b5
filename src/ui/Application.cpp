/*
 * Runs event delivery inside Guarded, so that what a handler lets through ends as a text on the
 * current message port. On the application's own thread the port is used directly; on another
 * thread the texts are collected first and queued to the application object, whose event loop then
 * shows them. The player's data folder is also resolved here.
 */
#include "ui/Application.h"

#include "ui/Guard.h"

#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <string>
#include <vector>

namespace circuiteer::ui {

namespace {

// Keeps the texts of a guard that ran away from the program's thread, where no box can show.
class KeptErrors : public model::Messages {
public:
    void Error(const std::string& text) override { texts.push_back(text); }
    void Information(const std::string& text) override { texts.push_back(text); }
    bool Confirm(const std::string& text) override {
        texts.push_back(text);
        return false;
    }
    std::vector<std::string> texts;
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

model::Messages* Application::SetMessages(model::Messages* messages) {
    // The standard box is reported as nullptr, so a caller can hand the result back to SetMessages
    // to restore it.
    model::Messages* const before = messages_ == &standard_ ? nullptr : messages_;
    messages_ = messages != nullptr ? messages : &standard_;
    return before;
}

Application* Application::Instance() { return dynamic_cast<Application*>(QCoreApplication::instance()); }

bool Application::notify(QObject* receiver, QEvent* event) {
    // Stays false when the handler throws, so the event counts as not handled.
    bool handled = false;
    const auto deliver = [&] { handled = QApplication::notify(receiver, event); };
    if (QThread::currentThread() == thread()) {
        Guarded(*messages_, deliver);
        return handled;
    }
    // An event of another thread's loop: the box is shown by the program's thread.
    KeptErrors kept;
    if (!Guarded(kept, deliver)) {
        for (const std::string& text : kept.texts) {
            // The text is captured by copy because `kept` is gone when the queued call runs;
            // messages_ is read only then, so a port set meanwhile gets the text.
            QMetaObject::invokeMethod(this, [this, text] { messages_->Error(text); }, Qt::QueuedConnection);
        }
    }
    return handled;
}

std::filesystem::path PlayerDataFolder() {
    QString folder = qEnvironmentVariable("CIRCUITEER_DATA_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    return HostPath(folder);
}

} // namespace circuiteer::ui
