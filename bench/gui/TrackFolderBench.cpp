// circuiteer-trackfolder-bench: how responsive the track selection dialog stays on a large
// folder of track files.
//
//   circuiteer-trackfolder-bench [--details] [--make N] [--timeout-ms T] [--blocks MS] DIR
//
// Makes the dialog (no game folder configured), shows it on DIR (in the details view with
// --details, else in the list view) and runs the event loop with a 1 ms timer whose longest gap
// between two ticks is the longest the loop was kept from running. It waits until the folder
// has listed and every row in view shows its preview, then scrolls to the end of the list and
// waits until the rows in view there are filled too. Prints one line of JSON:
//
//   {"files":N,"max_block_ms":X,"listed_ms":Y,"visible_filled_ms":Z,"end_filled_ms":W}
//
// listed_ms and visible_filled_ms count from the showing, end_filled_ms from the scroll; a
// time not reached before T (default 60000 ms) is null, and the exit status is 1. In the list
// view the rows show no preview, so "filled" means listed there.
//
// --blocks MS also says on standard error each time the loop was kept from running for longer
// than MS, and when.
//
// --make N first fills DIR (made when missing; it must hold no *.dat file yet) with N track
// files of about 50 KB, each with its own info block.
//
// Runs without a display: QT_QPA_PLATFORM defaults to offscreen. The dialog's remembered
// place goes to a temporary folder unless CIRCUITEER_CONFIG_DIR is set.
#include "app/AppState.h"
#include "io/CheckWords.h"
#include "model/Messages.h"
#include "sandbox/Sandbox.h"
#include "trackfile/InfoBlock.h"
#include "ui/FormTrackSelection.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QListView>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

using namespace circuiteer;

namespace {

constexpr const char* kUsage =
    "usage: circuiteer-trackfolder-bench [--details] [--make N] [--timeout-ms T] [--blocks MS] DIR\n"
    "  Shows the track selection dialog on DIR and prints one line of JSON: the number of\n"
    "  files, the longest block of the event loop (ms), the time until the folder listed and\n"
    "  until the rows in view showed their previews, and the time from a scroll to the end\n"
    "  until the rows there were filled. --details uses the details view; --make N first\n"
    "  writes N track files into DIR; --blocks MS lists every block longer than MS on stderr.\n";

class StderrMessages : public model::Messages {
public:
    void Error(const std::string& text) override { std::cerr << "error: " << text << "\n"; }
    void Information(const std::string& text) override { std::cerr << "information: " << text << "\n"; }
    bool Confirm(const std::string& text) override {
        std::cerr << "question (answered no): " << text << "\n";
        return false;
    }
};

int UsageError(const std::string& what) {
    std::cerr << "circuiteer-trackfolder-bench: " << what << "\n" << kUsage;
    return 2;
}

std::optional<long> Count(const std::string& text, long low) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value >= low) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// N track files of the sandbox's making, each with an info block of its own, named
// track00001.dat ... (every tenth in capitals, as old folders hold them).
void MakeTrackFiles(const QString& dir, long count) {
    QDir().mkpath(dir);
    if (!QDir(dir).entryList({QStringLiteral("*.dat")}, QDir::Files).isEmpty()) {
        throw std::runtime_error("--make wants a folder without track files: " + dir.toStdString());
    }
    std::vector<io::Bytes> tracks;
    for (int slot = 1; slot <= 16; ++slot) {
        tracks.push_back(sandbox::BuildTrackFile(slot));
    }
    for (long n = 1; n <= count; ++n) {
        io::Bytes content = tracks[static_cast<std::size_t>(n % 16)];
        trackfile::TGp2Info info;
        info.Name = "Bench Circuit " + std::to_string(n);
        info.Country = "Country " + std::to_string(n % 40);
        info.Author = "Track maker " + std::to_string(n % 7);
        info.Year = "1996";
        info.Event = "Grand Prix " + std::to_string(n);
        info.Desc = "A made-up circuit for timing the track selection dialog.";
        info.Laps = std::to_string(40 + n % 40);
        info.Slot = std::to_string(1 + n % 16);
        info.Tyre = std::to_string(100 + n % 50);
        info.LengthMeters = std::to_string(3000 + n % 3000);
        const std::vector<std::string> problems = trackfile::PlanTrackInfo(content, info);
        if (!problems.empty()) {
            throw std::runtime_error("info block: " + problems.front());
        }
        io::SetCheckWords(content);
        char name[32];
        std::snprintf(name, sizeof name, n % 10 == 0 ? "TRACK%05ld.DAT" : "track%05ld.dat", n);
        std::ofstream out(QDir(dir).filePath(QString::fromLatin1(name)).toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        if (!out) {
            throw std::runtime_error(std::string("cannot write ") + name + " in " + dir.toStdString());
        }
    }
}

QString Json(std::optional<double> ms) {
    return ms ? QString::number(*ms, 'f', 1) : QStringLiteral("null");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bool details = false;
    long make = -1;
    long timeoutMs = 60000;
    long reportBlocks = -1;
    std::string folder;
    for (int at = 1; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--details") {
            details = true;
        } else if (arg == "--make" || arg == "--timeout-ms" || arg == "--blocks") {
            if (at + 1 >= argc) {
                return UsageError(arg + " needs a value");
            }
            const std::optional<long> value = Count(argv[++at], arg == "--timeout-ms" ? 1 : 0);
            if (!value) {
                return UsageError(arg + " takes a whole number, not '" + argv[at] + "'");
            }
            (arg == "--make" ? make : arg == "--blocks" ? reportBlocks : timeoutMs) = *value;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return UsageError("one folder only");
        }
    }
    if (folder.empty()) {
        return UsageError("no folder given");
    }

    QApplication application(argc, argv);
    QTemporaryDir configDir;
    if (qEnvironmentVariableIsEmpty("CIRCUITEER_CONFIG_DIR")) {
        qputenv("CIRCUITEER_CONFIG_DIR", configDir.path().toLocal8Bit());
    }
    const QString dir = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(folder.c_str())).absoluteFilePath());
    try {
        if (make >= 0) {
            MakeTrackFiles(dir, make);
        }
    } catch (const std::exception& e) {
        std::cerr << "circuiteer-trackfolder-bench: " << e.what() << "\n";
        return 1;
    }
    if (!QFileInfo(dir).isDir()) {
        std::cerr << "circuiteer-trackfolder-bench: no folder " << dir.toStdString() << "\n";
        return 1;
    }
    const long files = QDir(dir).entryList({QStringLiteral("*.dat")}, QDir::Files).size();

    app::AppState state; // no game folder
    StderrMessages messages;
    ui::TFormTrackSelection dialog(state, messages);
    ui::TrackFileModel& model = dialog.Model();
    auto* view = details ? static_cast<QAbstractItemView*>(dialog.findChild<QTreeView*>(QStringLiteral("FileDetailsView")))
                         : static_cast<QAbstractItemView*>(dialog.findChild<QListView*>(QStringLiteral("FileListViewDlg1")));
    if (details) {
        dialog.findChild<QToolButton*>(QStringLiteral("BitBtn3"))->click();
    }

    bool loaded = false;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &dialog, [&](const QString& path) {
        if (QDir::cleanPath(path) == dir) {
            loaded = true;
        }
    });

    // Whether every row in view is there and, in the details view, shows its preview.
    const auto rowsInViewFilled = [&] {
        const QModelIndex root = view->rootIndex();
        const int rows = model.rowCount(root);
        if (rows == 0) {
            return files == 0;
        }
        const QRect area = view->viewport()->rect();
        const QModelIndex top = view->indexAt(QPoint(area.left() + 1, area.top() + 1));
        QModelIndex bottom = view->indexAt(QPoint(area.left() + 1, area.bottom() - 1));
        const int first = top.isValid() ? top.row() : 0;
        const int last = bottom.isValid() ? bottom.row() : rows - 1;
        if (!details) {
            return true;
        }
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model.index(row, 0, root);
            if (!model.isDir(index) && !model.PreviewArrived(index)) {
                return false;
            }
        }
        return true;
    };

    QElapsedTimer clock;
    std::optional<double> shownAt;
    std::optional<double> listed;
    std::optional<double> visibleFilled;
    std::optional<double> scrolledAt;
    std::optional<double> endFilled;
    double lastTick = -1;
    double maxBlock = 0;
    bool timedOut = false;

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (lastTick >= 0) {
            maxBlock = std::max(maxBlock, now - lastTick);
            if (reportBlocks >= 0 && now - lastTick > static_cast<double>(reportBlocks)) {
                std::fprintf(stderr, "blocked %.1f ms, until %.1f ms after the showing%s\n", now - lastTick,
                             now - shownAt.value_or(now), scrolledAt ? " (after the scroll)" : "");
            }
        }
        lastTick = now;
        if (!shownAt) {
            return;
        }
        if (!listed && loaded && model.rowCount(view->rootIndex()) >= files) {
            listed = now - *shownAt;
        }
        if (listed && !visibleFilled && rowsInViewFilled()) {
            visibleFilled = now - *shownAt;
            // Now to the end of the list, as a player dragging the scroll bar down.
            scrolledAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
            return;
        }
        if (scrolledAt && !endFilled && now > *scrolledAt && rowsInViewFilled()) {
            endFilled = now - *scrolledAt;
            QCoreApplication::quit();
            return;
        }
        if (now - *shownAt > static_cast<double>(timeoutMs)) {
            timedOut = true;
            QCoreApplication::quit();
        }
    });

    clock.start();
    tick.start();
    QTimer::singleShot(0, &dialog, [&] {
        shownAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        dialog.SetDirectory(dir);
        dialog.show();
    });
    QApplication::exec();
    tick.stop();
    dialog.hide();

    std::printf("{\"files\":%ld,\"max_block_ms\":%.1f,\"listed_ms\":%s,\"visible_filled_ms\":%s,\"end_filled_ms\":%s}\n",
                files, maxBlock, qPrintable(Json(listed)), qPrintable(Json(visibleFilled)), qPrintable(Json(endFilled)));
    if (timedOut) {
        std::cerr << "circuiteer-trackfolder-bench: timed out after " << timeoutMs << " ms\n";
        return 1;
    }
    return 0;
}
