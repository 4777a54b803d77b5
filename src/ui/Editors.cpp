#include "ui/Editors.h"

#include "app/SlotEdits.h"

#include <QGroupBox>
#include <QPushButton>

#include <optional>

namespace circuiteer::ui {

QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QGroupBox* NamedGroup(QWidget* parent, const char* name, const char* caption) {
    auto* group = new QGroupBox(QLatin1String(caption), parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

QValidator::State NumberValidator::validate(QString& input, int&) const {
    switch (app::ReadTypedNumber(input.toStdString(), maximum_).State) {
    case app::TypedNumberState::Empty: return Intermediate;
    case app::TypedNumberState::Taken: return Acceptable;
    default: return Invalid;
    }
}

QChar PlainLetter(QChar c) {
    const std::optional<char> plain = app::PlainLetter(c.unicode());
    return plain ? QChar(QLatin1Char(*plain)) : QChar();
}

QValidator::State GameNameValidator::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if (PlainLetter(c).isNull()) {
            return Invalid;
        }
    }
    return Acceptable;
}

QString FoldTypedName(const QString& text) {
    QString folded = text;
    for (QChar& c : folded) {
        const QChar plain = PlainLetter(c);
        if (!plain.isNull()) {
            c = plain;
        }
    }
    return folded;
}

QValidator::State Latin1Validator::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if (c.unicode() > 0xFF) {
            return Invalid;
        }
    }
    return Acceptable;
}

} // namespace circuiteer::ui
