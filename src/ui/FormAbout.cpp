/*
 * Builds two windows around the same picture, which PaintSplash draws: a frameless splash that
 * closes on a click, and an About dialog with rich text and a Close button. The splash leaves the
 * picture to a child widget and paints just the border around it. The About dialog composes its
 * HTML once, in the constructor, and keeps it in a label, from which Text() later derives the
 * plain text.
 */
#include "ui/FormAbout.h"
#include "model/Version.h"

#include "ui/Pictures.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtGlobal>

namespace circuiteer::ui {

SplashImage::SplashImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
}

void SplashImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintSplash(p, QRectF(rect()));
}

// Reacts to the press, not the release. Accepting the event ends it here, so it does not travel on
// to the parent dialog.
void SplashImage::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit clicked();
}

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFormAbout"));
    setWindowTitle(QStringLiteral("Circuiteer %1").arg(QLatin1String(model::kProgramVersion)));
    // The extra two pixels each way are the border: 299 x 200 outside, with the picture inset to
    // (1, 1).
    setFixedSize(297 + 2, 198 + 2);
    auto* image = new SplashImage(this);
    image->setGeometry(1, 1, 297, 198);
    connect(image, &SplashImage::clicked, this, &QDialog::close); // Image1Click
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TFormAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(QColor(0x11, 0x11, 0x11), 1));
    p.setBrush(Qt::NoBrush);
    // Half-pixel insets put the one-pixel pen on pixel centres: at 299 x 200 the outline runs from
    // 0.5 to 298.5 across and from 0.5 to 199.5 down, so it fills the edge pixels without
    // blurring.
    p.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

namespace {

// The splash picture at its own size, inside the About dialog; clicks do nothing here.
class AboutPicture : public QWidget {
public:
    explicit AboutPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("AboutPicture"));
        setFixedSize(297, 198);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintSplash(p, QRectF(rect()));
    }
};

// The four texts go into one arg() call, which replaces all places in a single pass, so a percent
// sign inside a text is not taken for a place. %4 stands twice: as the link's target and as its
// caption.
QString AboutHtml() {
    const QString address = QLatin1String(model::kProjectAddress);
    return QStringLiteral("<p><b>Circuiteer %1</b></p>"
                          "<p>Decides what runs in each of the sixteen race slots of Grand Prix&nbsp;2 "
                          "and writes that choice into the installed game, never leaving a game file "
                          "half-written.</p>"
                          "<p>Licence: GNU General Public License, version&nbsp;3 or later (%2). "
                          "Circuiteer comes with no warranty.</p>"
                          "<p>Using Qt %3.</p>"
                          "<p><a href=\"%4\">%4</a></p>")
        .arg(QLatin1String(model::kProgramVersion), QLatin1String(model::kLicence),
             QString::fromLatin1(qVersion()), address.toHtmlEscaped());
}

} // namespace

TFormAboutCircuiteer::TFormAboutCircuiteer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormAboutCircuiteer"));
    setWindowTitle(QStringLiteral("About Circuiteer"));

    auto* column = new QVBoxLayout(this);
    column->addWidget(new AboutPicture(this), 0, Qt::AlignHCenter);

    text_ = new QLabel(AboutHtml(), this);
    text_->setObjectName(QStringLiteral("AboutText"));
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setOpenExternalLinks(true);
    // The link takes the keyboard too (Tab to it, Enter opens it), and the text can be copied.
    text_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    text_->setFocusPolicy(Qt::StrongFocus);
    text_->setFixedWidth(297);
    column->addWidget(text_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("AboutButtons"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Ties the dialog's size to the layout's size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
}

void TFormAboutCircuiteer::Open() {
    open();
    raise();
    activateWindow();
    // Finds the button box by the object name the constructor gave it; renaming it there breaks
    // this lookup.
    findChild<QDialogButtonBox*>(QStringLiteral("AboutButtons"))->button(QDialogButtonBox::Close)->setFocus();
}

QString TFormAboutCircuiteer::Text() const {
    QTextDocument document;
    document.setHtml(text_->text());
    return document.toPlainText();
}

} // namespace circuiteer::ui
