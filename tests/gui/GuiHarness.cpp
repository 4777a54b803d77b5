#include "GuiHarness.h"

#include "model/Config.h"

#include <QTest>
#include <cstdlib>

namespace circuiteer::gui {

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

MainWindowFixture::MainWindowFixture(bool pointAtGame) {
    state_.ConfigPath = configDir_ / "config.ini";
    if (pointAtGame) {
        model::WriteConfig(state_.ConfigPath, model::TConfigValues{game_.GameDir(), 0, 0, 0}, {});
    }
    window_ = std::make_unique<ui::TFormMain>(state_, messages_, chooser_);
    window_->CreateDialogs();
}

MainWindowFixture::~MainWindowFixture() = default;

void MainWindowFixture::Type(const QString& editName, const QString& text) {
    auto* edit = Find<QLineEdit>(editName);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace circuiteer::gui
