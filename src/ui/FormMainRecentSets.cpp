// The main window's File -> "Recent Sets": the TrackSets saved or loaded last, newest first,
// kept across runs in the player's configuration folder.

#include "ui/FormMain.h"
#include "ui/DialogPlaces.h"

#include "ui/FormMainParts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace circuiteer::ui {

using namespace mainwindow;

namespace {

constexpr int kRecentSetsKept = 8;
const QString kRecentSetsKey = QStringLiteral("RecentSets");

// The list lives in Circuiteer.conf (ui::PlacesFile), never in config.ini, whose lines are fixed.
QString RecentSetsFile() { return PlacesFile(); }

// Read afresh each time, so a list another running Circuiteer changed is seen.
QStringList ReadRecentSets() {
    const QSettings settings(RecentSetsFile(), QSettings::IniFormat);
    QStringList files = settings.value(kRecentSetsKey).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kRecentSetsKept);
}

void WriteRecentSets(const QStringList& files) {
    QSettings settings(RecentSetsFile(), QSettings::IniFormat);
    if (files.isEmpty()) {
        settings.remove(kRecentSetsKey);
    } else {
        settings.setValue(kRecentSetsKey, files.mid(0, kRecentSetsKept));
    }
    settings.sync();
}

// One file, one entry: the same set reached by another spelling of its path is not listed twice.
QString ListedPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    return ShownPath(absolute.lexically_normal().string());
}

} // namespace

void TFormMain::BuildRecentSetsMenu(QMenu* file) {
    recentSets_ = file->addMenu(QStringLiteral("Recent Sets"));
    recentSets_->setObjectName(QStringLiteral("RecentSets1"));
    recentSets_->menuAction()->setStatusTip(QStringLiteral("Load one of the TrackSets saved or loaded last"));
    // A fixed row of items, filled from the list whenever it may have changed.
    for (int i = 1; i <= kRecentSetsKept; ++i) {
        auto* item = new QAction(this);
        item->setObjectName(Name("RecentSet", i));
        connect(item, &QAction::triggered, this, [this, item] { OpenRecentSet(item->data().toString()); });
        recentSets_->addAction(item);
    }
    recentSets_->addSeparator();
    connect(AddMenuItem(recentSets_, "ClearRecentSets1", QStringLiteral("Clear List"),
                        QStringLiteral("Forget the TrackSets listed here; the files stay")),
            &QAction::triggered, this, [this] {
                WriteRecentSets({});
                RefreshRecentSets();
            });
    connect(file, &QMenu::aboutToShow, this, &TFormMain::RefreshRecentSets);
    RefreshRecentSets();
}

void TFormMain::RefreshRecentSets() {
    if (recentSets_ == nullptr) {
        return;
    }
    const QStringList files = ReadRecentSets();
    for (int i = 1; i <= kRecentSetsKept; ++i) {
        auto* item = findChild<QAction*>(Name("RecentSet", i));
        const bool used = i <= files.size();
        const QString path = used ? files[i - 1] : QString();
        const QFileInfo info(path);
        item->setText(used ? QString(info.fileName()).replace(QLatin1Char('&'), QStringLiteral("&&")) : QString());
        item->setStatusTip(used ? QDir::toNativeSeparators(info.absolutePath()) : QString());
        item->setData(path);
        item->setVisible(used);
        item->setEnabled(used);
    }
    recentSets_->menuAction()->setEnabled(!files.isEmpty());
}

void TFormMain::RememberSet(const std::string& path) {
    const QString listed = ListedPath(path);
    QStringList files = ReadRecentSets();
    files.removeAll(listed);
    files.prepend(listed);
    WriteRecentSets(files);
    RefreshRecentSets();
}

void TFormMain::OpenRecentSet(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const std::string file = HostPath(path);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        QStringList files = ReadRecentSets();
        files.removeAll(path);
        WriteRecentSets(files);
        RefreshRecentSets();
        messages_.Error("The TrackSet " + file + " is gone: it was moved or deleted. It leaves the Recent Sets list.");
        return;
    }
    if (!MaySetAside("loading " + std::filesystem::path(file).filename().string())) {
        return;
    }
    LoadTrackSetFile(file);
}

} // namespace circuiteer::ui
