/*
 * Helpers that dialogs share for their place on screen, their buttons and their writes. Places and
 * the Tab round work through event filters that are children of the widgets they watch, so one
 * call at setup is enough and nothing has to be removed later. Writes go through a message port
 * that wraps the caller's and delays information boxes until the outcome is known. The closing
 * question turns a button's index into an Unwritten value, which then decides whether the dialog
 * is accepted, closed as cancelled or left open.
 */
#include "ui/DialogPlaces.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

namespace circuiteer::ui {

namespace {

// The object name is the whole identity of a kept place: it must be set before the dialog is first
// shown, and dialogs of the same name share one place.
QString PlaceKey(const QDialog* dialog) {
    return QStringLiteral("DialogPlaces/") + dialog->objectName();
}

QList<QRect> AvailableScreens() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens << screen->availableGeometry();
    }
    return screens;
}

// Puts the place back at the first showing that is not the window system's own, and keeps it at
// every hiding.
class PlaceKeeper : public QObject {
public:
    explicit PlaceKeeper(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Spontaneous events come from the window system, as when the window is minimised or
        // brought back; they neither restore nor save.
        if (watched == dialog_ && !event->spontaneous()) {
            if (event->type() == QEvent::Show && !restored_) {
                restored_ = true;
                Restore();
            } else if (event->type() == QEvent::Hide) {
                Save();
            }
        }
        // The dialog still gets the event: the filter only looks on.
        return false;
    }

private:
    void Restore() {
        const QSettings settings(PlacesFile(), QSettings::IniFormat);
        const QRect kept = settings.value(PlaceKey(dialog_)).toRect();
        // Nothing kept yet, or an unreadable value, gives an invalid rectangle; the dialog then
        // stays where it would open anyway.
        if (!kept.isValid()) {
            return;
        }
        const bool fixed = dialog_->minimumSize() == dialog_->maximumSize();
        // Never smaller than the dialog makes itself for what it shows: a place kept larger is
        // taken, one kept smaller gives way to the content.
        QRect place(kept.topLeft(), fixed ? dialog_->size() : kept.size().expandedTo(dialog_->size()));
        const QList<QRect> screens = AvailableScreens();
        if (!screens.isEmpty()) {
            place = PlaceOnScreens(place, screens);
        }
        if (!fixed) {
            dialog_->resize(place.size());
        }
        dialog_->move(place.topLeft());
    }

    void Save() {
        QSettings settings(PlacesFile(), QSettings::IniFormat);
        // pos() includes the window frame and size() does not, which is just what move() and
        // resize() take, so a place does not drift from one showing to the next.
        settings.setValue(PlaceKey(dialog_), QRect(dialog_->pos(), dialog_->size()));
        settings.sync();
    }

    QDialog* dialog_;
    bool restored_ = false;
};

} // namespace

void RememberPlace(QDialog* dialog) {
    dialog->installEventFilter(new PlaceKeeper(dialog));
}

QString PlacesFile() {
    QString dir = qEnvironmentVariable("CIRCUITEER_CONFIG_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Circuiteer");
    }
    return QDir(dir).filePath(QStringLiteral("Circuiteer.conf"));
}

QRect PlaceOnScreens(const QRect& place, const QList<QRect>& screens) {
    if (screens.isEmpty()) {
        return place;
    }
    // The first screen stands unless another area is greater than zero, so a place that lies on a
    // screen since unplugged lands here. On equal overlap the earlier screen wins.
    QRect screen = screens.front();
    qint64 best = 0;
    for (const QRect& candidate : screens) {
        const QRect shared = candidate.intersected(place);
        // Widened before multiplying, so the area cannot overflow an int.
        const qint64 area = shared.isValid() ? qint64(shared.width()) * shared.height() : 0;
        if (area > best) {
            best = area;
            screen = candidate;
        }
    }
    // The size is cut first; after that a move to the right or bottom edge cannot push the
    // opposite edge off the screen. With a screen 1920 wide from 0, a place at x 1800 and 400 wide
    // has its right edge at 2199; moved to 1919, it starts at x 1520.
    QRect fitted(place.topLeft(), place.size().boundedTo(screen.size()));
    if (fitted.right() > screen.right()) {
        fitted.moveRight(screen.right());
    }
    if (fitted.bottom() > screen.bottom()) {
        fitted.moveBottom(screen.bottom());
    }
    if (fitted.left() < screen.left()) {
        fitted.moveLeft(screen.left());
    }
    if (fitted.top() < screen.top()) {
        fitted.moveTop(screen.top());
    }
    return fitted;
}

QDialogButtonBox* ButtonBox(QWidget* parent,
                            std::initializer_list<std::pair<QPushButton*, QDialogButtonBox::ButtonRole>> buttons) {
    auto* box = new QDialogButtonBox(parent);
    box->setObjectName(QStringLiteral("ButtonBox"));
    for (const auto& [button, role] : buttons) {
        box->addButton(button, role);
    }
    return box;
}

QList<QWidget*> ButtonsInOrder(const QDialogButtonBox* box) {
    QList<QWidget*> buttons;
    // Read from the layout, since that holds the platform's order and not the order of adding.
    // Spacers have no widget and fail the cast; a box without a layout gives an empty list.
    if (const QLayout* layout = box->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget* widget = layout->itemAt(i)->widget(); qobject_cast<QPushButton*>(widget) != nullptr) {
                buttons << widget;
            }
        }
    }
    return buttons;
}

namespace {

class TabRound : public QObject {
public:
    // Owned by `from`, the widget it filters. `to` is a plain pointer and must live as long as
    // `from` can receive keys.
    TabRound(QWidget* from, QWidget* to, int key) : QObject(from), to_(to), key_(key) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* press = static_cast<QKeyEvent*>(event);
            // Shift+Tab can arrive as Backtab or as Tab with Shift held, so both count.
            const bool backtab = press->key() == Qt::Key_Backtab ||
                                 (press->key() == Qt::Key_Tab && (press->modifiers() & Qt::ShiftModifier));
            // Other modifiers leave the key alone, so Ctrl+Tab keeps its usual meaning; the keypad
            // flag is ignored.
            const bool tab = press->key() == Qt::Key_Tab && !(press->modifiers() & ~Qt::KeypadModifier);
            if ((key_ == Qt::Key_Tab && tab) || (key_ == Qt::Key_Backtab && backtab)) {
                to_->setFocus(key_ == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                // Swallowed, or Qt would move the focus once more from its own tab order.
                return true;
            }
        }
        return false;
    }

private:
    QWidget* to_;
    int key_;
};

} // namespace

void RoundTabOrder(QWidget* first, QWidget* last) {
    last->installEventFilter(new TabRound(last, first, Qt::Key_Tab));
    first->installEventFilter(new TabRound(first, last, Qt::Key_Backtab));
}

std::string ShownFile(const std::filesystem::path& file) {
    // Works on the text alone, without looking at the disk: "sets/./old/../new.dat" becomes
    // "sets/new.dat".
    return file.lexically_normal().string();
}

namespace {

// Passes everything on at once except information boxes, which wait for the write's outcome.
class HeldInformation : public model::Messages {
public:
    explicit HeldInformation(model::Messages& to) : to_(to) {}
    void Error(const std::string& text) override { to_.Error(text); }
    void Information(const std::string& text) override { held.push_back(text); }
    bool Confirm(const std::string& text) override { return to_.Confirm(text); }
    // Questions cannot wait like information, because the write needs the answer to go on.
    std::size_t Choose(const std::string& text, const std::vector<std::string>& buttons) override {
        return to_.Choose(text, buttons);
    }
    std::vector<std::string> held;

private:
    model::Messages& to_;
};

} // namespace

bool ReportWrite(model::Messages& messages, const std::function<bool(model::Messages&)>& write,
                 const std::string& report) {
    HeldInformation held(messages);
    bool wrote = false;
    try {
        wrote = write(held);
    } catch (...) {
        // A write that throws has no report to stand in for the held texts, so they are shown
        // before the exception travels on to the caller.
        for (const std::string& text : held.held) {
            messages.Information(text);
        }
        throw;
    }
    if (wrote) {
        messages.Information(report);
    } else {
        for (const std::string& text : held.held) {
            messages.Information(text);
        }
    }
    return wrote;
}

std::string UnwrittenQuestion(const std::string& file) {
    return "Write the changes to " + file + "?";
}

Unwritten AskAboutUnwritten(model::Messages& messages, const std::string& file) {
    // The cases follow the order of the captions in this list. Any index besides the first two
    // means Stay, so an unexpected answer loses no changes.
    switch (messages.Choose(UnwrittenQuestion(file), {"Write", "Discard", "Cancel"})) {
    case 0:
        return Unwritten::Write;
    case 1:
        return Unwritten::Discard;
    default:
        return Unwritten::Stay;
    }
}

bool LeaveAskingAboutUnwritten(QDialog& dialog, model::Messages& messages, bool changed, const std::string& file,
                               const std::function<bool()>& write, const std::function<void()>& discard) {
    if (!changed) {
        return true;
    }
    switch (AskAboutUnwritten(messages, file)) {
    case Unwritten::Write:
        // accept() already closes the dialog, hence false below: a true would have the caller
        // close it a second time, as cancelled. After a refused write the same false keeps it
        // open.
        if (write()) {
            dialog.accept(); // written, so kept
        }
        return false;
    case Unwritten::Discard:
        discard();
        return true;
    case Unwritten::Stay:
        return false;
    }
    return false;
}

} // namespace circuiteer::ui
