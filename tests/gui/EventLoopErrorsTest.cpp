// Nothing leaves the event loop: an error that a handler lets through to Qt's event dispatch
// (a slot run by a posted call, a timer, an event of another thread's loop) is caught by the
// application object and shown in the standard error box; the handler stops, the program and
// its event loop go on.
#include "GuiHarness.h"

#include "io/Errors.h"
#include "ui/Application.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// A handler that throws what it is given, after doing its part of the work.
class Thrower : public QObject {
    Q_OBJECT
public:
    explicit Thrower(std::function<void()> raise) : raise_(std::move(raise)) {}
    int started = 0;

public slots:
    void Handle() {
        ++started;
        raise_();
    }

private:
    std::function<void()> raise_;
};

using Raise = std::function<void()>;

} // namespace

Q_DECLARE_METATYPE(Raise)

class EventLoopErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void anErrorReachingTheDispatchIsShownAndTheLoopGoesOn_data() {
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<QString>("shown");
        const struct {
            const char* what;
            Raise raise;
            const char* shown;
        } errors[] = {
            {"a conversion error", [] { throw io::ConversionError("abc"); }, "'abc' is not a valid integer value"},
            {"an I/O error", [] { throw io::IoError("Disk full"); }, "Disk full"},
            {"another exception", [] { throw std::out_of_range("slot 17 does not exist"); }, "slot 17 does not exist"},
            {"anything else", [] { throw 42; }, "Unexpected error; the operation stopped."},
        };
        for (const char* delivery : {"posted call", "timer"}) {
            for (const auto& e : errors) {
                QTest::addRow("%s, %s", e.what, delivery)
                    << QString::fromLatin1(delivery) << e.raise << QString::fromLatin1(e.shown);
            }
        }
    }

    void anErrorReachingTheDispatchIsShownAndTheLoopGoesOn() {
        QFETCH(QString, delivery);
        QFETCH(Raise, raise);
        QFETCH(QString, shown);
        MainWindowFixture f;
        Thrower thrower(raise);
        QTimer timer;
        if (delivery == QLatin1String("posted call")) {
            QMetaObject::invokeMethod(&thrower, &Thrower::Handle, Qt::QueuedConnection);
        } else {
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &thrower, &Thrower::Handle);
            timer.start(1);
        }
        bool later = false;
        QTimer::singleShot(20, &thrower, [&later] { later = true; });
        QTRY_VERIFY(later); // the loop went on after the error
        QCOMPARE(thrower.started, 1);
        QCOMPARE(f.Messages().Errors(), std::vector<std::string>{shown.toStdString()});
        QCOMPARE(f.Messages().log.size(), std::size_t{1});
    }

    // An event of another thread's loop: the box is shown by the program's thread.
    void anErrorInAnotherThreadsLoopIsShownByTheProgramsThread() {
        MainWindowFixture f;
        QThread worker;
        worker.start();
        Thrower thrower([] { throw io::IoError("File access denied: /games/gp2/f1gstate.sav"); });
        thrower.moveToThread(&worker);
        QMetaObject::invokeMethod(&thrower, &Thrower::Handle, Qt::QueuedConnection);
        QTRY_COMPARE(f.Messages().Errors(),
                     std::vector<std::string>{"File access denied: /games/gp2/f1gstate.sav"});
        worker.quit();
        QVERIFY(worker.wait(5000));
        QCOMPARE(thrower.started, 1);
    }

    // Without a port of the program's, the caught error is the standard error box: titled
    // "Circuiteer", critical, the error's text.
    void theStandardErrorBoxShowsTheText() {
        ui::Application* application = ui::Application::Instance();
        QVERIFY(application != nullptr);
        application->SetMessages(nullptr);
        Thrower thrower([] { throw io::ConversionError("6x"); });
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->done(QMessageBox::Ok);
            }
        });
        answer.start(10);
        QMetaObject::invokeMethod(&thrower, &Thrower::Handle, Qt::QueuedConnection);
        QTRY_VERIFY(!text.isEmpty());
        answer.stop();
        QCOMPARE(title, QStringLiteral("Circuiteer"));
        QCOMPARE(text, QStringLiteral("'6x' is not a valid integer value"));
        QCOMPARE(icon, QMessageBox::Critical);
    }
};

CIRCUITEER_GUI_TEST_MAIN(EventLoopErrorsTest)
#include "EventLoopErrorsTest.moc"
