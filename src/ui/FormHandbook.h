#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QTextBrowser;
class QUrl;

namespace circuiteer::ui {

// Help -> "Circuiteer Handbook": the handbook shipped with the program (docs/handbook.md,
// compiled in), in a window of its own that stays open beside the main window. Links inside
// the handbook ("#undo") go to the heading they name, as they do where the same file is read
// on the project's page; links out of it open in the player's browser.
class TFormHandbook : public QDialog {
    Q_OBJECT
public:
    explicit TFormHandbook(QWidget* parent = nullptr);

    // Shows the window (building its text the first time) and brings it to the front.
    void Open();

    // Moves the view to the heading whose link name is `anchor` ("undo" for "## Undo");
    // false when the handbook has no such heading.
    bool ShowSection(const QString& anchor);

    // The link name of a heading, as the project's page makes it: lower case, spaces to
    // hyphens, other punctuation left out ("Export All: what is checked" -> "export-all-what-is-checked").
    static QString AnchorOf(const QString& heading);

private:
    void Load();
    void FollowLink(const QUrl& link);

    QTextBrowser* text_ = nullptr;
    // Heading link name -> the position of its block in the document.
    QHash<QString, int> sections_;
};

} // namespace circuiteer::ui
