#include "ui/FormJamCheck.h"

#include "io/GamePath.h"
#include "trackfile/JamCheck.h"
#include "ui/DialogPlaces.h"
#include "ui/Guard.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>

namespace circuiteer::ui {

namespace {

// A line mixes game text (JAM names, one byte per character) with the game folder (a host
// path, UTF-8): a line that is well-formed UTF-8 is shown as such, any other byte by byte.
QString LineText(const std::string& line) {
    const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

TFormJamCheck::TFormJamCheck(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      state_(state), messages_(messages) {
    setObjectName(QStringLiteral("TFormJamCheck"));
    setWindowTitle(QStringLiteral("JAM - Check"));
    setModal(false);

    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    // The keyboard moves through the lines (and scrolls) as the mouse does; Tab leaves the box.
    memo1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo1_->setTabChangesFocus(true);
    memo1_->setFocusPolicy(Qt::StrongFocus);
    memo1_->setLineWrapMode(QPlainTextEdit::NoWrap); // a long name scrolls, never breaks
    memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setAccessibleName(QStringLiteral("JAM check result"));

    button1_ = new QPushButton(QStringLiteral("Close"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setDefault(true);
    connect(button1_, &QPushButton::clicked, this, &TFormJamCheck::Button1Click);

    QDialogButtonBox* closing = ButtonBox(this, {{button1_, QDialogButtonBox::RejectRole}});
    closing->setCenterButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(memo1_, 1);
    layout->addWidget(closing);
    setTabOrder(memo1_, button1_);

    resize(std::max(314, sizeHint().width()), std::max(246, sizeHint().height()));
    RememberPlace(this);
}

void TFormJamCheck::ShowLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) {
        texts << LineText(line);
    }
    memo1_->setPlainText(texts.join(QLatin1Char('\n'))); // each check replaces the last one's lines
    memo1_->moveCursor(QTextCursor::Start);

    // Wide enough for the longest line where the screen allows; beyond that the box scrolls.
    const QFontMetrics metrics = memo1_->fontMetrics();
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const int chrome = width() - memo1_->viewport()->width() + 2 * static_cast<int>(memo1_->document()->documentMargin()) +
                       metrics.averageCharWidth();
    int wanted = std::max(width(), widest + chrome);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        wanted = std::min(wanted, available.width() * 9 / 10);
        resize(std::max(width(), wanted), height());
        if (!placed_) {
            move(available.center() - rect().center()); // later checks keep the player's place
        }
    } else {
        resize(std::max(width(), wanted), height());
    }
}

void TFormJamCheck::CheckSlot(int n) {
    if (n < 1 || n > model::kSlotCount) {
        return;
    }
    Guarded(messages_, [this, n] {
        const std::string trackFile = state_.Set.Slot(n).TrackFile.Str();
        if (trackFile.empty()) {
            messages_.Error("Slot " + std::to_string(n) + " names no track file, so there is no JAM list to check.");
            return;
        }
        const trackfile::TJamCheckResult result =
            trackfile::RunJamCheck(state_.GameDir(), io::ResolveTrackFilePath(state_.GameDir(), trackFile));
        ShowLines(result.Lines);
        placed_ = true;
        show();
        raise();
        activateWindow();
        button1_->setFocus(Qt::OtherFocusReason);
    });
}

void TFormJamCheck::Button1Click() { close(); }

} // namespace circuiteer::ui
