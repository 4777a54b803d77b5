#pragma once

#include "model/FileChooser.h"
#include "model/Messages.h"

#include <QFile>
#include <QString>

#include <string>

class QWidget;

namespace circuiteer::ui {

// GameDir and chosen paths are host file names; on screen they read in the system's encoding.
inline QString ShownPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string HostPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Message boxes titled "Circuiteer". Composed texts break lines with LF CR; on screen that is
// one line break.
class QtMessages : public model::Messages {
public:
    explicit QtMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Error(const std::string& text) override;
    void Information(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    std::size_t Choose(const std::string& text, const std::vector<std::string>& buttons) override;
    // One box: the text, and what was written behind "Show Details...".
    void Report(const std::string& text, const std::vector<std::string>& written) override;

    static QString ShownText(const std::string& text);

private:
    QWidget* parent_;
};

// QFileDialog. The patterns of a filter match names regardless of case, as they did on the
// game's own system.
class QtFileChooser : public model::FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> ChooseOpen(const model::TFileDialogRequest& request) override;
    std::optional<std::string> ChooseSave(const model::TFileDialogRequest& request) override;
    std::vector<std::string> ChooseOpenMany(const model::TFileDialogRequest& request) override;
    std::optional<std::string> ChooseFolder(const model::TFileDialogRequest& request) override;

    // "GP2.EXE|GP2.EXE" as a Qt name filter: "GP2.EXE ([Gg][Pp]2.[Ee][Xx][Ee])".
    static QString QtFilter(const std::string& filter);

private:
    QWidget* parent_;
    QString lastFolder_;
};

} // namespace circuiteer::ui
