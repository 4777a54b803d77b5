#pragma once

#include <QValidator>

class QGroupBox;
class QPushButton;
class QWidget;

namespace circuiteer::ui {

// A dialog's push button and group box, named for lookups and tests, with their captions.
QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption);
QGroupBox* NamedGroup(QWidget* parent, const char* name, const char* caption);

// Digits only, at most `maximum`: a number edit takes exactly what its field can store, so
// nothing typed wraps into another value (app::ReadTypedNumber). An empty edit is allowed
// while typing.
class NumberValidator : public QValidator {
public:
    NumberValidator(qint64 maximum, QObject* parent) : QValidator(parent), maximum_(maximum) {}
    State validate(QString& input, int& pos) const override;
    qint64 Maximum() const { return maximum_; }

private:
    qint64 maximum_;
};

// A name the game shows, by the rule of app::PlainLetter: a character with no plain letter is
// refused; an accented letter is taken, and FoldTypedName turns it into its plain letter
// (é e, ñ n, ü u, ß s, Ł L ...) as it is typed. A name set by the program (from a TrackSet
// file, say) is shown as it is stored.
class GameNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The plain-letter form of a typed name (see GameNameValidator).
QString FoldTypedName(const QString& text);

// Single-byte text of the program's own files: Latin-1 only (so nothing is stored as "?").
class Latin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The plain letter a character folds to (app::PlainLetter), or a null QChar when it has none.
// Printable ASCII stays as it is.
QChar PlainLetter(QChar c);

} // namespace circuiteer::ui
