// The main window's Start Game: the game runs in DOSBox, started with QProcess (an argument
// list, no shell) and awaited in the background, the game folder held until it has ended.

#include "ui/FormMainPlay.h"

#include "app/Play.h"
#include "io/Errors.h"
#include "ui/Application.h"
#include "ui/FormMain.h"
#include "ui/FormMainParts.h"
#include "ui/Latin1.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QToolButton>

#include <ctime>
#include <memory>
#include <optional>

namespace circuiteer::ui::mainwindow {

namespace {

// One run of the game, a child of the main window: the process, the held game folder, and the
// window's Start Game turned off meanwhile.
class TGameRun : public QObject {
public:
    TGameRun(TFormMain& window, model::Messages& messages, app::TPlayRun run)
        : QObject(&window), window_(window), messages_(messages), run_(std::make_unique<app::TPlayRun>(std::move(run))) {
        setObjectName(QStringLiteral("GameRun"));
        window_.installEventFilter(this);
    }

    ~TGameRun() override {
        // Circuiteer closes while the game goes on (the player said so): the game is not killed
        // with the window, only no longer waited for, and its folder is free again.
        if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
            process_->disconnect(this);
            process_->setParent(nullptr);
        }
    }

    void Start() {
        process_ = new QProcess(this);
        process_->setProgram(ShownPath(run_->Plan.Emulator.string()));
        QStringList arguments;
        for (const std::string& argument : run_->Plan.Arguments) {
            arguments << ShownPath(argument);
        }
        process_->setArguments(arguments);
        process_->setStandardInputFile(QProcess::nullDevice());
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            Ended(status == QProcess::NormalExit ? std::optional<int>(exitCode) : std::nullopt);
        });
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) {
                return;
            }
            const std::string text = app::PlayNotStartedText(run_->Plan, process_->errorString().toStdString());
            Finish();
            messages_.Error(text);
        });
        SetStartGameEnabled(false);
        // In a panel of its own, which no hint of a control the mouse passes over replaces;
        // said there once, not in the hints as well.
        const QString running = QStringLiteral("The game is running in %1...").arg(ShownPath(run_->Plan.Name));
        panel_ = new QLabel(running, window_.statusBar());
        panel_->setObjectName(QStringLiteral("GameRunningPanel"));
        panel_->setMinimumWidth(panel_->sizeHint().width());
        window_.statusBar()->insertPermanentWidget(1, panel_);
        window_.DisplayHint(QString());
        process_->start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Close && run_ && !leaveRunning_) {
            if (!messages_.Confirm("The game is still running in " + run_->Plan.Name +
                                   ". Close Circuiteer anyway?" + model::kLineBreak +
                                   "The game goes on, but nothing then keeps Circuiteer from changing the game "
                                   "folder " + run_->Plan.GameDir + " under it.")) {
                event->ignore();
                return true;
            }
            leaveRunning_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void SetStartGameEnabled(bool on) {
        if (auto* action = window_.findChild<QAction*>(QStringLiteral("StartGame1"))) {
            action->setEnabled(on);
        }
        if (auto* button = window_.findChild<QToolButton*>(QStringLiteral("ToolButtonStartGame"))) {
            button->setEnabled(on);
        }
    }

    // The game folder is free again, Start Game back on; this run goes.
    void Finish() {
        run_.reset();
        SetStartGameEnabled(true);
        delete panel_;
        panel_ = nullptr;
        window_.removeEventFilter(this);
        process_->deleteLater();
        process_ = nullptr;
        deleteLater();
    }

    void Ended(std::optional<int> exitCode) {
        const std::string ended = app::PlayEndText(*run_, exitCode);
        Finish();
        // The window shows what the game now holds; a season with unsaved changes is the
        // player's, kept until they import.
        if (!window_.SeasonModified()) {
            window_.ToolButtonImportClick();
            window_.DisplayHint(ShownPath(ended));
        } else {
            window_.DisplayHint(ShownPath(ended + " Your unsaved changes are kept: Import All shows the season the "
                                                  "game holds."));
        }
    }

    TFormMain& window_;
    model::Messages& messages_;
    std::unique_ptr<app::TPlayRun> run_;
    QProcess* process_ = nullptr;
    QLabel* panel_ = nullptr;
    bool leaveRunning_ = false;
};

} // namespace

void StartGame(TFormMain& window, model::Messages& messages) {
    if (window.findChild<QObject*>(QStringLiteral("GameRun"), Qt::FindDirectChildrenOnly) != nullptr) {
        messages.Error("The game is already running; start it again when it has ended.");
        return;
    }
    window.Guard([&] {
        const app::AppState& state = window.State();
        if (!app::HasGameDir(state.GameDir(), messages)) {
            return;
        }
        const std::string searchPath = qEnvironmentVariable("PATH").toStdString();
        app::TPlayPlan plan = app::PlanPlay(state.GameDir(), state.Config.Emulator, PlayerDataFolder(), searchPath);
        auto* run = new TGameRun(window, messages, app::PrepareRun(std::move(plan), std::time(nullptr)));
        run->Start();
    });
}

} // namespace circuiteer::ui::mainwindow
