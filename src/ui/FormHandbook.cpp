/*
 * Shows a Markdown text held in the program's resources in a non-modal window. The text is read on
 * first need, by Open or ShowSection, and each read also indexes the headings by link name. A
 * clicked link comes to FollowLink, which sends a bare fragment through that index to ShowSection
 * and a web address to the desktop's browser. An empty index is the sign that nothing has been
 * loaded yet.
 */
#include "ui/FormHandbook.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace circuiteer::ui {

namespace {

// Where the build puts the handbook and the pictures it shows.
constexpr const char* kHandbookFolder = ":/handbook";
constexpr const char* kHandbookFile = ":/handbook/handbook.md";

} // namespace

TFormHandbook::TFormHandbook(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormHandbook"));
    setWindowTitle(QStringLiteral("Circuiteer Handbook"));
    // Read beside the main window, which stays usable meanwhile.
    setModal(false);

    auto* column = new QVBoxLayout(this);
    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("HandbookText"));
    // With its own link opening off, the browser only emits anchorClicked and FollowLink decides;
    // otherwise it would try to load the target itself.
    text_->setOpenLinks(false);
    text_->setSearchPaths({QLatin1String(kHandbookFolder)});
    connect(text_, &QTextBrowser::anchorClicked, this, &TFormHandbook::FollowLink);
    column->addWidget(text_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("HandbookButtons"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(buttons);

    const QFontMetrics metrics = fontMetrics();
    resize(metrics.averageCharWidth() * 100, metrics.height() * 42);
}

void TFormHandbook::Open() {
    if (sections_.isEmpty()) {
        Load();
    }
    show();
    raise();
    activateWindow();
    text_->setFocus();
}

void TFormHandbook::Load() {
    QFile file{QString::fromLatin1(kHandbookFile)};
    QString markdown;
    if (file.open(QIODevice::ReadOnly)) {
        markdown = QString::fromUtf8(file.readAll());
    } else {
        // The fallback text starts with a heading too, so sections_ is not empty afterwards and
        // the file is not tried again at each opening.
        markdown = QStringLiteral("# Circuiteer Handbook\n\nThe handbook is missing from this build of Circuiteer.");
    }
    text_->setMarkdown(markdown);
    sections_.clear();
    for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0) {
            // Two headings with the same link name share one entry, and the later one replaces the
            // earlier.
            sections_.insert(AnchorOf(block.text()), block.position());
        }
    }
}

QString TFormHandbook::AnchorOf(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
            anchor += c;
        } else if (c.isSpace()) {
            // Each space gives its own hyphen, and runs are not merged: "Undo / Redo" becomes
            // "undo--redo".
            anchor += QLatin1Char('-');
        }
    }
    return anchor;
}

bool TFormHandbook::ShowSection(const QString& anchor) {
    if (sections_.isEmpty()) {
        Load();
    }
    const auto found = sections_.constFind(anchor);
    if (found == sections_.constEnd()) {
        return false;
    }
    QTextDocument* document = text_->document();
    const QTextBlock block = document->findBlock(*found);
    QTextCursor cursor(block);
    text_->setTextCursor(cursor);
    // The heading at the top of the view, not merely somewhere in it.
    const QRectF box = document->documentLayout()->blockBoundingRect(block);
    // Done after setTextCursor, which scrolls just far enough to make the cursor visible. Near the
    // end of the text the bar stops at its maximum, and the heading then stands lower in the view.
    text_->verticalScrollBar()->setValue(static_cast<int>(box.top()));
    return true;
}

void TFormHandbook::FollowLink(const QUrl& link) {
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        ShowSection(link.fragment());
    } else if (link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http")) {
        QDesktopServices::openUrl(link);
    }
}

} // namespace circuiteer::ui
