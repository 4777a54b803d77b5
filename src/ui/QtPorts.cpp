/*
 * Puts the program's questions to the player through modal Qt boxes and file dialogs, and hands
 * back plain values: a bool, a button index, or paths as std::string. Text from the program goes
 * through ToQ, in the boxes by way of ShownText, while captions and paths have conversions of
 * their own. The four choosers share lastFolder_, which moves only when a dialog is accepted, so a
 * cancelled one leaves the next starting where it would have. Whichever way a box or dialog ends,
 * the cached folder listings are dropped before the caller goes on.
 */
#include "ui/QtPorts.h"

#include "io/GamePath.h"
#include "ui/Latin1.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace circuiteer::ui {

namespace {

// While a box or a file dialog waits, the player may change files: the folder listings of the
// operation that asked are forgotten when it returns.
struct ForgetListingsOnReturn {
    ForgetListingsOnReturn() = default;
    // Runs on each way out of the scope, an early return or an exception included. The guard needs
    // a name where it is used: an unnamed temporary would be destroyed at once, before the dialog
    // even opens. Declared first, it goes last, after the box itself is gone.
    ~ForgetListingsOnReturn() { io::TFolderListings::ForgetAll(); }
    ForgetListingsOnReturn(const ForgetListingsOnReturn&) = delete;
    ForgetListingsOnReturn& operator=(const ForgetListingsOnReturn&) = delete;
};

} // namespace

QString QtMessages::ShownText(const std::string& text) {
    QString shown = ToQ(text);
    // Only the pair LF CR is replaced; a lone LF already breaks the line and stays.
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return shown;
}

void QtMessages::Error(const std::string& text) {
    const ForgetListingsOnReturn forget;
    QMessageBox::critical(parent_, QStringLiteral("Circuiteer"), ShownText(text));
}

void QtMessages::Information(const std::string& text) {
    const ForgetListingsOnReturn forget;
    QMessageBox::information(parent_, QStringLiteral("Circuiteer"), ShownText(text));
}

void QtMessages::Report(const std::string& text, const std::vector<std::string>& written) {
    const ForgetListingsOnReturn forget;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Circuiteer"), ShownText(text), QMessageBox::Ok, parent_);
    if (!written.empty()) {
        QStringList lines;
        for (const std::string& line : written) {
            // A line names host paths (UTF-8) beside game names (one byte a character).
            const QString utf8 = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
            // Bytes that are not valid UTF-8 decode to the replacement character, so its presence
            // means the line holds one-byte game text and is converted that way instead. The test
            // is made for each line, so one such line does not change how the others read.
            lines.push_back(utf8.contains(QChar::ReplacementCharacter) ? ShownText(line) : utf8);
        }
        // A few lines are shown at once; more behind Show Details..., which lists them all.
        constexpr qsizetype kShown = 4;
        // Four lines or fewer are shown whole. With more, the fourth place goes to the summary: 5
        // lines give 3 and "and 2 more", 10 give 3 and "and 7 more". The summary therefore never
        // stands for a single line that would have fitted in its place.
        QStringList shown = lines.mid(0, lines.size() > kShown ? kShown - 1 : kShown);
        if (lines.size() > kShown) {
            shown.push_back(QStringLiteral("and %1 more (Show Details...)").arg(lines.size() - shown.size()));
        }
        box.setInformativeText(QStringLiteral("Written:\n") + shown.join(QLatin1Char('\n')));
        // The detailed text is what makes Qt add the Show Details... button, so with nothing
        // written the box has neither the list nor the button.
        box.setDetailedText(lines.join(QLatin1Char('\n')));
    }
    box.exec();
}

bool QtMessages::Confirm(const std::string& text) {
    const ForgetListingsOnReturn forget;
    // Only Yes gives true; No and closing the box both count as a refusal.
    return QMessageBox::question(parent_, QStringLiteral("Circuiteer"), ShownText(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::size_t QtMessages::Choose(const std::string& text, const std::vector<std::string>& buttons) {
    const ForgetListingsOnReturn forget;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Circuiteer"), ShownText(text),
                    QMessageBox::NoButton, parent_);
    // The box owns the buttons. These pointers keep their order, so that the one clicked can be
    // turned back into an index into the caller's list, and they are good only while the box
    // lives.
    std::vector<QAbstractButton*> made;
    // One role for all keeps the buttons in the order given (the plain OK last).
    for (const std::string& caption : buttons) {
        made.push_back(box.addButton(QString::fromStdString(caption), QMessageBox::ActionRole));
    }
    // Escape answers with the last button, the box's plain answer. Enter takes the first,
    // unless the last is "Cancel": a box that asks before going on ("Export anyway") goes on
    // only when that button itself is pressed.
    if (!made.empty()) {
        // The caption itself is compared, so it has to be exactly "Cancel" and come last. With
        // {"Export anyway", "Cancel"} both Enter and Escape give 1; with {"Open folder", "OK"}
        // Enter gives 0 and Escape 1.
        const bool cancellable = buttons.back() == "Cancel";
        box.setDefaultButton(qobject_cast<QPushButton*>(cancellable ? made.back() : made.front()));
        box.setEscapeButton(made.back());
    }
    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i]) {
            return i;
        }
    }
    // Reached when no button of the list was clicked; the answer is then the last one, as for
    // Escape. With an empty list Qt supplies an OK button of its own and the result is 0, which is
    // no valid index into the list.
    return made.empty() ? 0 : made.size() - 1;
}

QString QtFileChooser::QtFilter(const std::string& filter) {
    const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts go in pairs, a description and then its patterns; a last description without patterns
    // is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString any;
            for (const QChar c : pattern) {
                // Letters become a class of both cases, while digits, dots and wildcards pass
                // unchanged: "*.exe;*.d1" turns into "*.[Ee][Xx][Ee] *.[Dd]1". Qt separates
                // patterns by spaces, hence the join below.
                if (c.isLetter()) {
                    any += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
                } else {
                    any += c;
                }
            }
            patterns << any;
        }
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> QtFileChooser::ChooseOpen(const model::TFileDialogRequest& request) {
    const ForgetListingsOnReturn forget;
    QFileDialog dialog(parent_, ToQ(request.Title), lastFolder_, QtFilter(request.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter reads "GP2.EXE"; its patterns match any case behind the scenes.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // A suggested name only preselects the file; the player may still pick another.
    if (!request.InitialName.empty()) {
        dialog.selectFile(QString::fromStdString(request.InitialName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().first();
    lastFolder_ = QFileInfo(chosen).absolutePath();
    return chosen.toStdString();
}

std::vector<std::string> QtFileChooser::ChooseOpenMany(const model::TFileDialogRequest& request) {
    const ForgetListingsOnReturn forget;
    // Downloads are looked for where browsers put them, until another folder was used.
    QString start = lastFolder_;
    // lastFolder_ itself stays empty here, so if this dialog is cancelled the other choosers do
    // not start in the downloads folder.
    if (start.isEmpty()) {
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) {
            start = downloads;
        }
    }
    QFileDialog dialog(parent_, ToQ(request.Title), start, QtFilter(request.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles()) {
        // Paths go back in the encoding the system uses for file names, so that they can be opened
        // as they are.
        chosen.push_back(QFile::encodeName(file).toStdString());
        lastFolder_ = QFileInfo(file).absolutePath();
    }
    return chosen;
}

std::optional<std::string> QtFileChooser::ChooseFolder(const model::TFileDialogRequest& request) {
    const ForgetListingsOnReturn forget;
    QFileDialog dialog(parent_, ToQ(request.Title), lastFolder_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().first();
    // For a folder this is its parent: choosing /games/GP2 remembers /games, and the next dialog
    // starts there with GP2 in the list.
    lastFolder_ = QFileInfo(chosen).absolutePath();
    return QFile::encodeName(chosen).toStdString();
}

std::optional<std::string> QtFileChooser::ChooseSave(const model::TFileDialogRequest& request) {
    const ForgetListingsOnReturn forget;
    QFileDialog dialog(parent_, ToQ(request.Title), lastFolder_, QtFilter(request.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QString suffix = ToQ(request.DefaultExt);
    // The extension may come with or without its dot: ".dat" and "dat" both end as "dat". The
    // dialog adds it when the typed name has none.
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(ToQ(request.InitialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // By default Qt's save dialog asks before it accepts the name of an existing file, so a path
    // returned from here may name one the player agreed to replace.
    const QString chosen = dialog.selectedFiles().first();
    lastFolder_ = QFileInfo(chosen).absolutePath();
    return chosen.toStdString();
}

} // namespace circuiteer::ui
