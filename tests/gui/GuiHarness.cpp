/*
 * Drives the program's main window for tests: file dialogs are answered from a queue, messages are
 * collected, and text is typed key by key. The fixture sets the paths and writes an optional
 * config.ini first, then builds the window on the state, messages and chooser it owns. The window
 * is declared last, so it is destroyed before the objects it was given.
 */
#include "GuiHarness.h"

#include "app/Config.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <cstdlib>

namespace circuiteer::gui {

// The request is stored before the queue is looked at, so a cancelled dialog leaves its request
// too. A queued nullopt cancels just one dialog and keeps the later answers in line.
std::optional<std::string> RecordingFileChooser::Next(const model::TFileDialogRequest& request) {
    requests.push_back(request);
    if (answers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> RecordingFileChooser::ChooseOpen(const model::TFileDialogRequest& request) {
    return Next(request);
}

std::optional<std::string> RecordingFileChooser::ChooseSave(const model::TFileDialogRequest& request) {
    return Next(request);
}

MainWindowFixture::CaughtMessages::CaughtMessages(model::Messages& messages) {
    if (ui::Application* application = ui::Application::Instance()) {
        before = application->SetMessages(&messages);
    }
}

MainWindowFixture::CaughtMessages::~CaughtMessages() {
    // Runs while the recorder still exists, since caught_ is declared after messages_ and so
    // destroyed before it.
    if (ui::Application* application = ui::Application::Instance()) {
        application->SetMessages(before);
    }
}

MainWindowFixture::MainWindowFixture(bool pointAtGame, std::vector<std::size_t> firstChoices, Dialogs dialogs) {
    state_.ConfigPath = configDir_ / "config.ini";
    state_.SandboxDir = scratch_ / "sandbox";
    messages_.choices = std::move(firstChoices);
    if (pointAtGame) {
        app::WriteConfig(state_.ConfigPath, app::TConfigValues{game_.GameDir(), 0, 0, 0}, {});
    }
    window_ = std::make_unique<ui::TFormMain>(state_, messages_, chooser_);
    if (dialogs == Dialogs::AllBuilt) {
        window_->CreateDialogs();
    }
}

MainWindowFixture::~MainWindowFixture() = default;

void MainWindowFixture::Type(const QString& editName, const QString& text) {
    auto* edit = Find<QLineEdit>(editName);
    // With the old text selected, the first key replaces it; an empty text sends no key and leaves
    // the edit as it was.
    edit->selectAll();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // Keys beyond ASCII arrive as a text without a key code, as an input method sends them.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
}

} // namespace circuiteer::gui
