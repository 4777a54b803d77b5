#pragma once

#include "app/AppState.h"
#include "model/FileChooser.h"
#include "fixtures/Fixtures.h"
#include "ui/Application.h"
#include "ui/FormMain.h"

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>

namespace circuiteer::gui {

// Answers file dialogs from a queue (an empty queue cancels) and keeps every request.
class RecordingFileChooser : public model::FileChooser {
public:
    std::optional<std::string> ChooseOpen(const model::TFileDialogRequest& request) override;
    std::optional<std::string> ChooseSave(const model::TFileDialogRequest& request) override;

    std::deque<std::optional<std::string>> answers;
    std::vector<model::TFileDialogRequest> requests;

private:
    std::optional<std::string> Next(const model::TFileDialogRequest& request);
};

// The main window built against a sandbox game folder, with its own config.ini folder and
// recording ports. With `pointAtGame` false the program starts as on a first run: no
// config.ini at all.
class MainWindowFixture {
public:
    // Whether the window's seven dialogs are all built up front, so a test reaches each one
    // through the window's accessors, or left to be built when first opened, as the program
    // leaves them.
    enum class Dialogs { AllBuilt, AsTheProgram };

    // `firstChoices` answer the boxes of buttons the start shows (the first-start box).
    explicit MainWindowFixture(bool pointAtGame = true, std::vector<std::size_t> firstChoices = {},
                               Dialogs dialogs = Dialogs::AllBuilt);
    ~MainWindowFixture();

    ui::TFormMain& Window() { return *window_; }
    app::AppState& State() { return state_; }
    fixtures::RecordingMessages& Messages() { return messages_; }
    RecordingFileChooser& Chooser() { return chooser_; }
    const fixtures::SandboxGame& Game() const { return game_; }
    std::filesystem::path ConfigFile() const { return configDir_ / "config.ini"; }
    const fixtures::TempDir& Scratch() const { return scratch_; }

    // A control by object name; fails the test when there is none. A slot page's control is
    // found whether or not the page has been shown yet: its page (the slot its name ends in)
    // is built first, the others are left as they are.
    template <typename T> T* Find(const QString& name) {
        T* found = window_->findChild<T*>(name);
        if (found == nullptr) {
            qsizetype digits = name.size();
            while (digits > 0 && name.at(digits - 1).isDigit()) {
                --digits;
            }
            const int slot = name.mid(digits).toInt();
            if (slot >= 1 && slot <= 16) {
                window_->SlotPage(slot);
                found = window_->findChild<T*>(name);
            }
        }
        if (found == nullptr) {
            throw std::runtime_error("no control named " + name.toStdString());
        }
        return found;
    }

    // Types `text` into an edit as a player would: select everything, then key by key.
    void Type(const QString& editName, const QString& text);

private:
    // While the fixture lives, what the application object catches is recorded with the rest.
    struct CaughtMessages {
        explicit CaughtMessages(model::Messages& messages);
        ~CaughtMessages();
        CaughtMessages(const CaughtMessages&) = delete;
        CaughtMessages& operator=(const CaughtMessages&) = delete;
        model::Messages* before = nullptr;
    };

    fixtures::SandboxGame game_;
    fixtures::TempDir configDir_;
    fixtures::TempDir scratch_;
    app::AppState state_;
    fixtures::RecordingMessages messages_;
    RecordingFileChooser chooser_;
    CaughtMessages caught_{messages_};
    std::unique_ptr<ui::TFormMain> window_;
};

} // namespace circuiteer::gui

// The main() of a GUI test: QTEST_MAIN with the program's own application object, so errors
// that reach the event dispatch are caught (and recorded by a MainWindowFixture) as in the
// program, instead of ending the test run.
#define CIRCUITEER_GUI_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char* argv[]) {                                                             \
        ::circuiteer::ui::Application application(argc, argv);                                     \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
