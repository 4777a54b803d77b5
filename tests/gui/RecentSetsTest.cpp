// File -> "Recent Sets": the TrackSets saved or loaded last, newest first, kept across runs in
// the player's configuration folder (here a folder of the test's own, through
// CIRCUITEER_CONFIG_DIR); choosing one loads it as Load does; a set that is gone is named and
// leaves the list.
#include "GuiHarness.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

void SaveAs(MainWindowFixture& f, const std::filesystem::path& file) {
    f.Chooser().answers.push_back(file.string());
    f.Find<QAction>(QStringLiteral("Save1"))->trigger();
}

void Load(MainWindowFixture& f, const std::filesystem::path& file) {
    f.Chooser().answers.push_back(file.string());
    f.Find<QAction>(QStringLiteral("Open1"))->trigger();
}

// The items the submenu shows, top first, as "name (folder)".
QStringList Listed(MainWindowFixture& f) {
    QStringList listed;
    for (const QAction* item : f.Find<QMenu>(QStringLiteral("RecentSets1"))->actions()) {
        if (item->isVisible() && !item->isSeparator()) {
            const bool set = item->objectName().startsWith(QStringLiteral("RecentSet"));
            listed << (set ? item->text() + QStringLiteral(" (") + item->statusTip() + ')' : item->text());
        }
    }
    return listed;
}

QString Folder(const std::filesystem::path& dir) { return QString::fromStdString(dir.string()); }

bool SubmenuEnabled(MainWindowFixture& f) {
    return f.Find<QMenu>(QStringLiteral("RecentSets1"))->menuAction()->isEnabled();
}

void SetCircuit(MainWindowFixture& f, const QString& name) {
    f.Find<QLineEdit>(QStringLiteral("CircuitEdit1"))->setText(name);
}

} // namespace

class RecentSetsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config_;

private slots:
    // Each test starts from an empty list in a configuration folder of its own.
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid());
        qputenv("CIRCUITEER_CONFIG_DIR", QFile::encodeName(config_->path()));
    }

    void cleanup() { config_.reset(); }

    void savedAndLoadedSetsAreListedNewestFirstAndKeptAcrossRuns() {
        std::filesystem::path folder;
        {
            MainWindowFixture f;
            const std::filesystem::path dir = f.Scratch().Path();
            folder = dir;
            QVERIFY2(!SubmenuEnabled(f), "an empty list is no submenu to open");
            SaveAs(f, dir / "first.set");
            SaveAs(f, dir / "second.set");
            QCOMPARE(Listed(f), (QStringList{"second.set (" + Folder(dir) + ")", "first.set (" + Folder(dir) + ")",
                                             "&Clear List"}));
            QVERIFY(SubmenuEnabled(f));
            // Loaded again, a set moves to the top and is not listed twice.
            Load(f, dir / "first.set");
            QCOMPARE(Listed(f).mid(0, 2), (QStringList{"first.set (" + Folder(dir) + ")",
                                                       "second.set (" + Folder(dir) + ")"}));
            QCOMPARE(Listed(f).size(), qsizetype{3});
        }

        // The next run lists them too; config.ini has no part in it.
        MainWindowFixture next;
        QCOMPARE(Listed(next).mid(0, 2), (QStringList{"first.set (" + Folder(folder) + ")",
                                                      "second.set (" + Folder(folder) + ")"}));
        QVERIFY(QDir(config_->path()).exists(QStringLiteral("Circuiteer.conf")));
        QVERIFY(!std::filesystem::exists(std::filesystem::path(config_->path().toStdString()) / "config.ini"));
        QCOMPARE(next.Messages().Errors().size(), std::size_t{0});
    }

    void theEightLastAreKept() {
        MainWindowFixture f;
        for (int n = 1; n <= 9; ++n) {
            SaveAs(f, f.Scratch() / ("set" + std::to_string(n) + ".set"));
        }
        QStringList names;
        for (const QString& item : Listed(f)) {
            names << item.section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(names, (QStringList{"set9.set", "set8.set", "set7.set", "set6.set", "set5.set", "set4.set",
                                     "set3.set", "set2.set", "&Clear"}));
    }

    void choosingOneLoadsItAsLoadDoes() {
        MainWindowFixture f;
        SetCircuit(f, QStringLiteral("Alpha"));
        SaveAs(f, f.Scratch() / "alpha.set");
        f.Find<QAction>(QStringLiteral("New1"))->trigger();
        QCOMPARE(f.Find<QAction>(QStringLiteral("Export2"))->isEnabled(), false);
        SetCircuit(f, QStringLiteral("Beta"));

        f.Messages().choices = {1}; // Discard "Beta"
        f.Find<QAction>(QStringLiteral("RecentSet1"))->trigger();
        QCOMPARE(f.Find<QLineEdit>(QStringLiteral("CircuitEdit1"))->text(), QStringLiteral("Alpha"));
        QCOMPARE(f.State().Set.Slot(1).Circuit.Str(), std::string("Alpha"));
        QVERIFY(f.Find<QAction>(QStringLiteral("Export2"))->isEnabled()); // as after Load
        QCOMPARE(f.Messages().Errors().size(), std::size_t{0});
    }

    // A set that no longer loads is refused as Load refuses it, changes nothing and is not
    // listed; one that is gone is named and leaves the list.
    void aSetThatFailsIsNotTakenAndAGoneOneLeavesTheList() {
        MainWindowFixture f;
        SaveAs(f, f.Scratch() / "kept.set");
        SaveAs(f, f.Scratch() / "gone.set");
        SaveAs(f, f.Scratch() / "short.set");
        SetCircuit(f, QStringLiteral("Unsaved"));
        // "Discard" each time a set is to be loaded: the loads fail, so "Unsaved" stays.
        f.Messages().choices = {1, 1, 1};

        std::filesystem::resize_file(f.Scratch() / "short.set", 100);
        f.Find<QAction>(QStringLiteral("RecentSet1"))->trigger();
        QCOMPARE(f.Messages().Errors().size(), std::size_t{1});
        QCOMPARE(f.State().Set.Slot(1).Circuit.Str(), std::string("Unsaved"));
        QVERIFY(Listed(f).first().startsWith(QStringLiteral("short.set")));

        std::filesystem::remove(f.Scratch() / "gone.set");
        f.Find<QAction>(QStringLiteral("RecentSet2"))->trigger();
        QCOMPARE(f.Messages().Errors().size(), std::size_t{2});
        const std::string said = f.Messages().Errors().back();
        QVERIFY2(said.find((f.Scratch() / "gone.set").string()) != std::string::npos, said.c_str());
        QCOMPARE(f.State().Set.Slot(1).Circuit.Str(), std::string("Unsaved"));
        QCOMPARE(Listed(f).size(), qsizetype{3});
        QVERIFY(Listed(f)[0].startsWith(QStringLiteral("short.set")));
        QVERIFY(Listed(f)[1].startsWith(QStringLiteral("kept.set")));

        // A failed Load of a set not yet listed does not list it.
        Load(f, f.Scratch() / "short.set");
        std::filesystem::copy_file(f.Scratch() / "short.set", f.Scratch() / "other.set");
        Load(f, f.Scratch() / "other.set");
        QVERIFY(!Listed(f).join(' ').contains(QStringLiteral("other.set")));
    }

    void clearListEmptiesItAndDisablesTheSubmenu() {
        MainWindowFixture f;
        SaveAs(f, f.Scratch() / "a.set");
        f.Find<QAction>(QStringLiteral("ClearRecentSets1"))->trigger();
        QCOMPARE(Listed(f), QStringList{"&Clear List"});
        QVERIFY(!SubmenuEnabled(f));
        QVERIFY(std::filesystem::exists(f.Scratch() / "a.set")); // only the list forgets
        MainWindowFixture next;
        QVERIFY(!SubmenuEnabled(next));
    }
};

CIRCUITEER_GUI_TEST_MAIN(RecentSetsTest)
#include "RecentSetsTest.moc"
