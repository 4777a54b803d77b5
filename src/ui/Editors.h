#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QValidator>

#include <utility>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace circuiteer::ui {

// A dialog's push button and group box, named for lookups and tests, with their captions.
QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption);
QGroupBox* NamedGroup(QWidget* parent, const char* name, const char* caption);

// A validator that keeps why it refused the last input it saw, for the edit's feedback to
// tell (see TEditFeedback).
class RefusingValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Why the last input was refused, once; empty when it was taken.
    QString TakeRefusal() const;

protected:
    State Refuse(const QString& why) const;
    State Pass(State state) const;

private:
    mutable QString refusal_;
};

// Digits only, from `minimum` to `maximum`: a number edit takes exactly what its field can
// store, so nothing typed wraps into another value (app::ReadTypedNumber). An empty edit is
// allowed while typing, and so are the first digits of a number in the range (the "19" of
// 1996).
class NumberValidator : public RefusingValidator {
public:
    NumberValidator(qint64 maximum, QObject* parent) : NumberValidator(0, maximum, parent) {}
    NumberValidator(qint64 minimum, qint64 maximum, QObject* parent)
        : RefusingValidator(parent), minimum_(minimum), maximum_(maximum) {}
    State validate(QString& input, int& pos) const override;
    qint64 Minimum() const { return minimum_; }
    qint64 Maximum() const { return maximum_; }

private:
    qint64 minimum_;
    qint64 maximum_;
};

// A name the game shows, by the rule of app::PlainLetter: a character with no plain letter is
// refused; an accented letter is taken, and FoldTypedName turns it into its plain letter
// (é e, ñ n, ü u, ß s, Ł L ...) as it is typed. A name set by the program (from a TrackSet
// file, say) is shown as it is stored.
class GameNameValidator : public RefusingValidator {
public:
    using RefusingValidator::RefusingValidator;
    State validate(QString& input, int& pos) const override;
};

// The plain-letter form of a typed name (see GameNameValidator).
QString FoldTypedName(const QString& text);

// Single-byte text: Latin-1 only (so nothing is stored as "?"). `stores` says where the text
// goes, for the refusal: "€ cannot be stored (the game's texts are Latin-1)".
class Latin1Validator : public RefusingValidator {
public:
    explicit Latin1Validator(QObject* parent, QString stores = QStringLiteral("the game's texts are Latin-1"))
        : RefusingValidator(parent), stores_(std::move(stores)) {}
    State validate(QString& input, int& pos) const override;

private:
    QString stores_;
};

// ---- what an edit takes, told to the player ------------------------------------------------

// Tells the player `message` about `field`: a status tip sent to the field (the main window
// shows it in its status bar) and a tooltip beside the field (which is all a dialog shows).
void TellAtField(QWidget* field, const QString& message);

// The feedback of one number or text edit, a child of the edit. The edit's tooltip gives what
// it takes ("Laps: 0 to 255", "Circuit: up to 25 characters"); whatever the edit refuses -- a
// keystroke, a paste, a number out of range, a character it cannot store, a character beyond
// a full edit -- is told at once with the reason, so the edit never changes or stays as it is
// without a word. A name's accented letter folded to its plain letter is told once per visit
// of the edit ("é is stored as e").
class TEditFeedback : public QObject {
    Q_OBJECT
public:
    // The feedback attached to `edit`, or null.
    static TEditFeedback* Of(const QLineEdit* edit);

    // The field's name: the one given, else the edit's accessible name, else its label's text
    // (found when the edit is first shown, so a label given a buddy later is found too).
    QString Label() const;
    // What the edit takes: "Laps: 0 to 255", "Length: 0 to 19970 m", "Circuit: up to 25
    // characters".
    QString Takes() const;

    // Tells `message` at the edit (TellAtField).
    void Tell(const QString& message) const;
    // A folded character, told once per visit of the edit.
    void TellFolded(QChar from, QChar to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TEditFeedback* AttachNumberFeedback(QLineEdit*, const QString&, qint64, qint64, const QString&);
    friend TEditFeedback* AttachTextFeedback(QLineEdit*, const QString&);
    TEditFeedback(QLineEdit* edit, QString label);
    void Rejected();
    void Edited();
    bool ShownTextRefused() const; // the rules refuse the text the edit shows
    void SetToolTip();

    QLineEdit* edit_;
    QString label_;
    bool number_ = false;
    qint64 minimum_ = 0;
    qint64 maximum_ = 0;
    QString unit_;
    QSet<QChar> foldedTold_; // in this visit of the edit
    bool toldThisChange_ = false;
};

// Feedback for a number edit taking `minimum` to `maximum` (its validator or read-only box
// decides what it takes; this tells it). `label` may be empty: see TEditFeedback::Label.
TEditFeedback* AttachNumberFeedback(QLineEdit* edit, const QString& label, qint64 minimum, qint64 maximum,
                                    const QString& unit = {});
// Feedback for a text edit whose maxLength and validator decide what it takes.
TEditFeedback* AttachTextFeedback(QLineEdit* edit, const QString& label);

// The number edit of a field from `minimum` to `maximum`: its validator and its feedback.
void MakeNumberEdit(QLineEdit* edit, const QString& label, qint64 minimum, qint64 maximum, const QString& unit = {});
// The name edit of a game name of `length` characters: a GameNameValidator, the fold of what
// is typed, and its feedback.
void MakeGameNameEdit(QLineEdit* edit, const QString& label, int length);
// A Latin-1 text edit of `length` characters and its feedback; `stores` as Latin1Validator.
void MakeLatin1Edit(QLineEdit* edit, const QString& label, int length,
                    const QString& stores = QStringLiteral("the game's texts are Latin-1"));

// The plain letter a character folds to (app::PlainLetter), or a null QChar when it has none.
// Printable ASCII stays as it is.
QChar PlainLetter(QChar c);

} // namespace circuiteer::ui
