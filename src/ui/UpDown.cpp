/*
 * Steps the number in a line edit from two arrow buttons or from the Up and Down keys, and builds
 * such pairs ready for a layout. Clicks and keys both end in Step, which trusts the edit's text
 * first and position_ only when that text is no number. Typing does not update position_, so
 * Position() gives the last number set or stepped to, not the one being typed.
 */
#include "ui/UpDown.h"

#include "ui/Editors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace circuiteer::ui {

TUpDown::TUpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), position_(minimum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The two arrows together are as tall as the edit beside them.
    const int arrowHeight = std::max(11, buddy_->sizeHint().height() / 2);
    // Captures are by value because each button's handler outlives this constructor.
    const auto arrow = [this, layout, arrowHeight](Qt::ArrowType type, int delta, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(type);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus); // the edit has the focus; Up and Down there step
        b->setFixedSize(16, arrowHeight);
        connect(b, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(b);
    };
    arrow(Qt::UpArrow, +1, "Up");
    arrow(Qt::DownArrow, -1, "Down");
    setFixedWidth(16);
    // Key presses go to the edit, which has the focus; the filter lets this widget see them first.
    buddy_->installEventFilter(this);
    // Feedback already on the edit is kept. MakeSpinner therefore sets up the edit before it makes
    // the TUpDown, or the box would get this plain range without label or unit.
    if (TEditFeedback::Of(buddy_) == nullptr) {
        AttachNumberFeedback(buddy_, QString(), minimum_, maximum_);
    }
}

void TUpDown::SetPosition(int position) {
    // Does not touch the edit's text; Step writes that itself. clamp requires minimum_ not to
    // exceed maximum_.
    position_ = std::clamp(position, minimum_, maximum_);
}

void TUpDown::Step(int delta) {
    bool ok = false;
    const int shown = buddy_->text().trimmed().toInt(&ok);
    // With a range of 0 to 100, "100" stepped up stays 100, and a typed "250" goes to 100 in
    // either direction. An empty edit with position_ at 7 steps down to 6.
    SetPosition((ok ? shown : position_) + delta);
    buddy_->setText(QString::number(position_));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    // While this control is disabled the keys pass through to the edit unchanged.
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? +1 : -1);
            // The key ends here, so the edit does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TSpinner MakeSpinner(QWidget* parent, const char* editName, const char* upDownName, const TSpinnerOptions& options) {
    TSpinner spinner;
    spinner.Edit = new QLineEdit(options.Text, parent);
    spinner.Edit->setObjectName(QLatin1String(editName));
    spinner.Edit->setAlignment(Qt::AlignRight);
    if (options.ReadOnly) {
        spinner.Edit->setReadOnly(true);
        spinner.Edit->setFocusPolicy(Qt::StrongFocus); // reached by Tab, stepped by Up and Down
        AttachNumberFeedback(spinner.Edit, options.Label, options.Minimum, options.Maximum, options.Unit);
    } else {
        // Typing may go beyond the arrows: with Maximum 100 and FieldMaximum 255 the box takes
        // 200, but the arrows stop at 100.
        MakeNumberEdit(spinner.Edit, options.Label, options.Minimum, options.FieldMaximum.value_or(options.Maximum),
                       options.Unit);
    }
    // The text, the frame, the margins the edit keeps inside it and one character to spare.
    const QFontMetrics metrics = spinner.Edit->fontMetrics();
    int text = 0;
    for (const QString& widest : options.Widest) {
        text = std::max(text, metrics.horizontalAdvance(widest));
    }
    const int frame = spinner.Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, spinner.Edit);
    const QMargins margins = spinner.Edit->textMargins();
    // For example, with digits 8 pixels wide, "000", a frame of 1 and no margins: 24 + 2 + 0 + 4 +
    // 8 = 38. The width is fixed from the font of this moment.
    spinner.Edit->setFixedWidth(text + 2 * frame + margins.left() + margins.right() + 4 +
                                metrics.horizontalAdvance(QLatin1Char('0')));

    spinner.UpDown = new TUpDown(spinner.Edit, options.Minimum, options.Maximum, parent);
    spinner.UpDown->setObjectName(QLatin1String(upDownName));
    // Leaves Text as it is, so the caller should pass a Text and Position that agree; the first
    // step starts from Text if that is a number.
    spinner.UpDown->SetPosition(options.Position);

    // The row has no parent yet; the layout the caller adds it to takes it over.
    spinner.Row = new QHBoxLayout;
    spinner.Row->setSpacing(0);
    spinner.Row->addWidget(spinner.Edit);
    spinner.Row->addWidget(spinner.UpDown, 0, Qt::AlignVCenter);
    return spinner;
}

} // namespace circuiteer::ui
