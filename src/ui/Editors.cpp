#include "ui/Editors.h"

#include <QGroupBox>
#include <QPushButton>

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
    if (input.isEmpty()) {
        return Intermediate;
    }
    if (input.size() > 10) {
        return Invalid;
    }
    for (const QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return Invalid;
        }
    }
    return input.toLongLong() <= maximum_ ? Acceptable : Invalid;
}

QChar PlainLetter(QChar c) {
    if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) {
        return c;
    }
    // Letters without a decomposition of their own.
    switch (c.unicode()) {
    case 0x00DF: return QLatin1Char('s'); // ß, as the game's own fold of its sharp s
    case 0x0141: return QLatin1Char('L'); // Ł
    case 0x0142: return QLatin1Char('l'); // ł
    case 0x00D8: return QLatin1Char('O'); // Ø
    case 0x00F8: return QLatin1Char('o'); // ø
    case 0x0110: return QLatin1Char('D'); // Đ
    case 0x0111: return QLatin1Char('d'); // đ
    case 0x0131: return QLatin1Char('i'); // ı
    default: break;
    }
    // An accented letter decomposes into its plain letter and combining marks.
    const QString parts = QString(c).normalized(QString::NormalizationForm_D);
    QChar plain;
    for (const QChar part : parts) {
        if (part.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        if (!plain.isNull() || part.unicode() > 0x7E || !part.isLetter()) {
            return QChar();
        }
        plain = part;
    }
    return plain;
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
