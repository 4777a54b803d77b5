#include "ui/Editors.h"

#include "app/SlotEdits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolTip>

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

QString RefusingValidator::TakeRefusal() const { return std::exchange(refusal_, QString()); }

QValidator::State RefusingValidator::Refuse(const QString& why) const {
    refusal_ = why;
    return Invalid;
}

QValidator::State RefusingValidator::Pass(State state) const {
    refusal_.clear();
    return state;
}

namespace {

// The most digits a typed number has (app::ReadTypedNumber).
constexpr int kMostDigits = 10;

// The character at `i` as the player typed it: both halves of a character beyond U+FFFF.
QString CharacterAt(const QString& text, qsizetype i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        return text.mid(i, 2);
    }
    return QString(text[i]);
}

QString CannotStore(const QString& character, const QString& reason) {
    return QStringLiteral("%1 cannot be stored (%2)").arg(character, reason);
}

// A label's text as a field's name: no mnemonic, no closing colon, single blanks.
QString FieldName(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':'))) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

} // namespace

QValidator::State NumberValidator::validate(QString& input, int&) const {
    const app::TTypedNumber typed = app::ReadTypedNumber(input.toStdString(), maximum_);
    switch (typed.State) {
    case app::TypedNumberState::Empty: return Pass(Intermediate);
    case app::TypedNumberState::Taken: break;
    default: return Refuse(QString()); // the edit's feedback tells the range
    }
    if (typed.Value >= minimum_) {
        return Pass(Acceptable);
    }
    // Below the range: taken while more digits can still bring it into the range.
    qint64 low = typed.Value;
    qint64 span = 1;
    for (qsizetype digits = input.size(); digits < kMostDigits && low <= maximum_; ++digits) {
        low *= 10;
        span *= 10;
        if (low <= maximum_ && low + span - 1 >= minimum_) {
            return Pass(Intermediate);
        }
    }
    return Refuse(QString());
}

QChar PlainLetter(QChar c) {
    const std::optional<char> plain = app::PlainLetter(c.unicode());
    return plain ? QChar(QLatin1Char(*plain)) : QChar();
}

QValidator::State GameNameValidator::validate(QString& input, int&) const {
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (PlainLetter(input[i]).isNull()) {
            return Refuse(CannotStore(CharacterAt(input, i), input[i].unicode() > 0xFF
                                                                 ? QStringLiteral("the game's texts are Latin-1")
                                                                 : QStringLiteral("the game's names take letters, "
                                                                                  "digits and plain signs")));
        }
    }
    return Pass(Acceptable);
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
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input[i].unicode() > 0xFF) {
            return Refuse(CannotStore(CharacterAt(input, i), stores_));
        }
    }
    return Pass(Acceptable);
}

// ---- what an edit takes, told to the player ------------------------------------------------

void TellAtField(QWidget* field, const QString& message) {
    // A status tip travels up the parents to the window; the main window shows it.
    QStatusTipEvent tip(message);
    QCoreApplication::sendEvent(field, &tip);
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), message, field);
}

TEditFeedback::TEditFeedback(QLineEdit* edit, QString label)
    : QObject(edit), edit_(edit), label_(std::move(label)) {
    setObjectName(QStringLiteral("EditFeedback"));
    connect(edit_, &QLineEdit::inputRejected, this, &TEditFeedback::Rejected);
    connect(edit_, &QLineEdit::textEdited, this, &TEditFeedback::Edited);
    edit_->installEventFilter(this);
}

TEditFeedback* TEditFeedback::Of(const QLineEdit* edit) {
    return edit->findChild<TEditFeedback*>(QString(), Qt::FindDirectChildrenOnly);
}

QString TEditFeedback::Label() const {
    if (!label_.isEmpty()) {
        return label_;
    }
    if (!edit_->accessibleName().isEmpty()) {
        return FieldName(edit_->accessibleName());
    }
    for (const QLabel* label : edit_->window()->findChildren<QLabel*>()) {
        if (label->buddy() == edit_ && !FieldName(label->text()).isEmpty()) {
            return FieldName(label->text());
        }
    }
    return FieldName(edit_->objectName());
}

QString TEditFeedback::Takes() const {
    if (number_) {
        QString range = QStringLiteral("%1: %2 to %3").arg(Label()).arg(minimum_).arg(maximum_);
        if (!unit_.isEmpty()) {
            range += QLatin1Char(' ') + unit_;
        }
        return range;
    }
    return QStringLiteral("%1: up to %2 characters").arg(Label()).arg(edit_->maxLength());
}

void TEditFeedback::Tell(const QString& message) const { TellAtField(edit_, message); }

void TEditFeedback::TellFolded(QChar from, QChar to) {
    if (!foldedTold_.contains(from)) {
        foldedTold_.insert(from);
        Tell(QStringLiteral("%1 is stored as %2").arg(from).arg(to));
    }
}

void TEditFeedback::Rejected() {
    QString why;
    if (const auto* validator = dynamic_cast<const RefusingValidator*>(edit_->validator())) {
        why = validator->TakeRefusal();
    }
    // The edit also reports a text the program sets that its rules would refuse (a year of
    // other bytes than digits read from the game); that text is shown, not refused, so there is
    // nothing to tell. (It is reported before the edit takes back what was refused, so a
    // refused keystroke or paste is the one with a step to take back.)
    if (!edit_->isUndoAvailable() && ShownTextRefused()) {
        return;
    }
    if (number_) {
        why = Takes(); // a letter, a sign or a number out of range: the range says what it takes
    } else if (why.isEmpty()) {
        why = edit_->text().size() >= edit_->maxLength()
                  ? QStringLiteral("%1 is full: %2 characters").arg(Label()).arg(edit_->maxLength())
                  : Takes();
    }
    Tell(why);
    toldThisChange_ = true; // a change the edit still takes is not told twice
}

bool TEditFeedback::ShownTextRefused() const {
    const QValidator* validator = edit_->validator();
    if (validator == nullptr) {
        return false;
    }
    QString kept = edit_->text();
    int pos = 0;
    const QValidator::State state = validator->validate(kept, pos);
    if (const auto* refusing = dynamic_cast<const RefusingValidator*>(validator)) {
        refusing->TakeRefusal(); // what it says about the shown text is no refusal of the player's
    }
    return state == QValidator::Invalid;
}

void TEditFeedback::Edited() {
    // Typing into a text the program set that the rules refuse (a year of other bytes than
    // digits): the edit takes the keys, so the player is told that the text is none it takes.
    if (!std::exchange(toldThisChange_, false) && ShownTextRefused()) {
        Tell(Takes());
    }
}

void TEditFeedback::SetToolTip() {
    if (edit_->toolTip().isEmpty()) {
        edit_->setToolTip(Takes());
    }
}

bool TEditFeedback::eventFilter(QObject* watched, QEvent* event) {
    // An edit being destroyed still gets its focus-out, when it is a plain widget already.
    if (watched == edit_ && qobject_cast<QLineEdit*>(watched) != nullptr) {
        switch (event->type()) {
        case QEvent::Show: SetToolTip(); break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
                break; // a menu or another window: the player comes back to the edit
            }
            foldedTold_.clear();
            // Left with the first digits of a number that is not yet in the range ("19" of a
            // year from 1900): said, not changed.
            if (number_ && !edit_->isReadOnly() && !edit_->text().isEmpty() && edit_->validator() != nullptr) {
                QString text = edit_->text();
                int pos = 0;
                if (edit_->validator()->validate(text, pos) != QValidator::Acceptable) {
                    Tell(Takes());
                }
            }
            break;
        }
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

TEditFeedback* AttachNumberFeedback(QLineEdit* edit, const QString& label, qint64 minimum, qint64 maximum,
                                    const QString& unit) {
    TEditFeedback* feedback = TEditFeedback::Of(edit);
    if (feedback == nullptr) {
        feedback = new TEditFeedback(edit, label);
    }
    feedback->label_ = label;
    feedback->number_ = true;
    feedback->minimum_ = minimum;
    feedback->maximum_ = maximum;
    feedback->unit_ = unit;
    if (!label.isEmpty() || !edit->accessibleName().isEmpty()) {
        edit->setToolTip(feedback->Takes());
    }
    return feedback;
}

TEditFeedback* AttachTextFeedback(QLineEdit* edit, const QString& label) {
    TEditFeedback* feedback = TEditFeedback::Of(edit);
    if (feedback == nullptr) {
        feedback = new TEditFeedback(edit, label);
    }
    feedback->label_ = label;
    feedback->number_ = false;
    if (!label.isEmpty() || !edit->accessibleName().isEmpty()) {
        edit->setToolTip(feedback->Takes());
    }
    return feedback;
}

void MakeNumberEdit(QLineEdit* edit, const QString& label, qint64 minimum, qint64 maximum, const QString& unit) {
    edit->setValidator(new NumberValidator(minimum, maximum, edit));
    AttachNumberFeedback(edit, label, minimum, maximum, unit);
}

void MakeGameNameEdit(QLineEdit* edit, const QString& label, int length) {
    edit->setMaxLength(length);
    edit->setValidator(new GameNameValidator(edit));
    TEditFeedback* feedback = AttachTextFeedback(edit, label);
    // An accented letter typed becomes its plain letter at once, and the player is told.
    QObject::connect(edit, &QLineEdit::textEdited, feedback, [edit, feedback](const QString& text) {
        const QString folded = FoldTypedName(text);
        if (folded == text) {
            return;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != folded[i]) {
                feedback->TellFolded(text[i], folded[i]);
            }
        }
        const int cursor = edit->cursorPosition();
        edit->setText(folded);
        edit->setCursorPosition(cursor);
    });
}

void MakeLatin1Edit(QLineEdit* edit, const QString& label, int length, const QString& stores) {
    edit->setMaxLength(length);
    edit->setValidator(new Latin1Validator(edit, stores));
    AttachTextFeedback(edit, label);
}

} // namespace circuiteer::ui
