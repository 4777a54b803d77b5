#pragma once

// What the rooms of the main window (FormMain*.cpp) share: object names, host paths and the
// small widgets every tab is built from.

#include "app/SlotEdits.h"
#include "ui/FormMain.h"
#include "ui/Guard.h"
#include "ui/QtPorts.h"

#include <QHash>
#include <QLabel>
#include <QLatin1String>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <iterator>
#include <string>

namespace circuiteer::ui::mainwindow {

inline constexpr int kClientWidth = 422;
inline constexpr int kClientHeight = 334;

inline QString Name(const char* prefix, int n) { return QLatin1String(prefix) + QString::number(n); }

// One field of the season, for Undo: its steps merge while typed into one after another.
inline int FieldKey(const QString& objectName) { return static_cast<int>(qHash(objectName) & 0x3fffffff) + 1; }

inline QLineEdit* MakeEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

inline QLabel* MakeLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    // Never narrower than its whole caption (a caption whose mnemonic letter has a descender
    // was measured a letter short).
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 2);
    return label;
}

// The nine edits of a slot page, in the order the window gives them their texts: the field each
// stores into, whether it takes a number, and the most characters it holds (a text given to it
// is cut there, as QLineEdit cuts it).
struct TSlotEditKind {
    const char* Prefix;
    app::SlotField Field;
    bool Number;
    int MaxLength;
};
inline constexpr int kNumberEditLength = 32767; // QLineEdit's own
inline constexpr TSlotEditKind kSlotEdits[] = {
    {"CountryEdit", app::SlotField::Country, false, static_cast<int>(app::kSlotNameChars)},
    {"AdjEdit", app::SlotField::Adjective, false, static_cast<int>(app::kSlotNameChars)},
    {"CircuitEdit", app::SlotField::Circuit, false, static_cast<int>(app::kSlotNameChars)},
    {"LapsEdit", app::SlotField::Laps, true, kNumberEditLength},
    {"FileEdit", app::SlotField::TrackFile, false, static_cast<int>(app::kSlotPathChars)},
    {"LengthEdit", app::SlotField::LengthMeters, true, kNumberEditLength},
    {"TyreEdit", app::SlotField::TyreWear, true, kNumberEditLength},
    {"BigImage", app::SlotField::BigImage, false, static_cast<int>(app::kSlotPathChars)},
    {"FramedImage", app::SlotField::FramedImage, false, static_cast<int>(app::kSlotPathChars)},
};
inline constexpr std::size_t kSlotEditCount = std::size(kSlotEdits);

// A small "..." button beside an edit, named for screen readers by what it chooses.
inline QPushButton* MakeDotsButton(const QString& name, const QString& chooses) {
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(name);
    button->setToolTip(chooses);
    button->setAccessibleName(chooses);
    button->setMinimumWidth(28);
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    return button;
}

} // namespace circuiteer::ui::mainwindow

namespace circuiteer::ui {

template <typename Handler> bool TFormMain::Guard(Handler&& handler) {
    return Guarded(messages_, std::forward<Handler>(handler));
}

template <typename Action> bool TFormMain::Step(const QString& text, bool whole, Action&& action) {
    const TWindowSeason before = Season();
    bool ran = false;
    {
        struct Quiet {
            int& depth;
            explicit Quiet(int& d) : depth(d) { ++depth; }
            ~Quiet() { --depth; }
        } quiet(quiet_);
        ran = Guard(std::forward<Action>(action));
        RefreshControls();
    }
    RecordStep(text, before, 0, whole);
    return ran;
}

} // namespace circuiteer::ui
