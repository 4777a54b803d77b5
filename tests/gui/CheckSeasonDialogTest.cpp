// The "Check Season" window as a player meets it: GP2 -> "Check Season..." lists what the game
// would make of the season, worst first; a slot's finding leads to that slot's page; without a
// game folder it says how to choose one. Export All asks about the check's warnings in a box of
// two buttons that does not go on by Enter alone.
#include "GuiHarness.h"

#include "io/GamePath.h"
#include "ui/FormCheckSeason.h"
#include "ui/QtPorts.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

// The season the game has, as Import All takes it.
void ImportAll(MainWindowFixture& f) {
    f.Find<QAction>(QStringLiteral("Import1"))->trigger();
    QCOMPARE(f.Messages().Errors().size(), std::size_t{0});
}

ui::TFormCheckSeason& OpenCheck(MainWindowFixture& f) {
    f.Find<QAction>(QStringLiteral("CheckSeason1"))->trigger();
    auto* form = f.Window().findChild<ui::TFormCheckSeason*>(QStringLiteral("TFormCheckSeason"));
    if (form == nullptr) {
        throw std::runtime_error("Check Season... made no window");
    }
    return *form;
}

QTreeWidget* Findings(ui::TFormCheckSeason& form) {
    return form.findChild<QTreeWidget*>(QStringLiteral("ListFindings"));
}

QString Summary(ui::TFormCheckSeason& form) {
    return form.findChild<QLabel*>(QStringLiteral("LabelSummary"))->text();
}

// Each row as "Severity | Slot | File | What is wrong".
QStringList Rows(ui::TFormCheckSeason& form) {
    QStringList rows;
    QTreeWidget* list = Findings(form);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column) {
            cells << item->text(column);
        }
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

int CurrentPage(MainWindowFixture& f) { return f.Find<QTabWidget>(QStringLiteral("PageControl1"))->currentIndex(); }

// A missing track in slot 3 (error), a JAM of slot 10 removed (warning), no track named in
// slot 12 (note), set through the window's own edits.
void BreakSeason(MainWindowFixture& f) {
    f.Find<QLineEdit>(QStringLiteral("FileEdit3"))->setText(QStringLiteral("circuits\\nothere.dat"));
    f.Find<QLineEdit>(QStringLiteral("FileEdit12"))->setText(QString());
    std::filesystem::remove(io::ResolveGamePath(f.Game().GameDir(), "gamejams\\huntrk1.jam"));
}

} // namespace

class CheckSeasonDialogTest : public QObject {
    Q_OBJECT

private slots:
    void aCleanSeasonShowsNothingFound() {
        MainWindowFixture f;
        // Made when first opened, not with the other dialogs at start.
        QVERIFY(f.Window().findChild<ui::TFormCheckSeason*>() == nullptr);
        ImportAll(f);
        ui::TFormCheckSeason& form = OpenCheck(f);
        QVERIFY(form.isVisible());
        QVERIFY(!form.isModal());
        QCOMPARE(form.windowTitle(), QStringLiteral("Check Season"));
        QCOMPARE(Summary(form), QStringLiteral("Nothing found: the game can run this season."));
        QCOMPARE(Findings(form)->topLevelItemCount(), 0);
        QVERIFY(f.Messages().log.empty());
        form.hide();
    }

    void findingsAreListedWorstFirstAndCheckAgainSeesTheMend() {
        MainWindowFixture f;
        ImportAll(f);
        BreakSeason(f);
        ui::TFormCheckSeason& form = OpenCheck(f);
        QCOMPARE(Summary(form), QStringLiteral("1 error, 1 warning, 1 note: the game would not run this season as shown."));
        const QStringList rows = Rows(form);
        QCOMPARE(rows.size(), qsizetype{3});
        QCOMPARE(rows[0], QStringLiteral("Error | Slot 3 | circuits\\nothere.dat | circuits\\nothere.dat not found."));
        QVERIFY2(rows[1].startsWith(QStringLiteral("Warning | Slot 10 | ")), qPrintable(rows[1]));
        QVERIFY2(rows[1].contains(QStringLiteral("gamejams\\huntrk1.jam, which the game folder lacks.")), qPrintable(rows[1]));
        QCOMPARE(rows[2], QStringLiteral("Note | Slot 12 | circuits\\f1ct12.dat | no track file is named; the game "
                                         "keeps its own, circuits\\f1ct12.dat."));
        // The severities carry the standard message box pictures.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!Findings(form)->topLevelItem(i)->icon(0).isNull());
        }

        // The slot mended in the main window; the window open, "Check Again" sees it.
        f.Find<QLineEdit>(QStringLiteral("FileEdit3"))->setText(QStringLiteral("circuits\\f1ct03.dat"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButtonCheckAgain")), Qt::LeftButton);
        QCOMPARE(Summary(form), QStringLiteral("1 warning, 1 note: the game can run this season, but look at the "
                                               "warning before exporting."));
        QCOMPARE(Rows(form).size(), qsizetype{2});
        QVERIFY(Rows(form)[0].startsWith(QStringLiteral("Warning | Slot 10")));
        form.hide();
    }

    void aSlotsFindingLeadsToItsPage() {
        MainWindowFixture f;
        ImportAll(f);
        BreakSeason(f);
        fixtures::Poke(f.Game() / "f1gstate.sav", 100, {0x42}); // a finding of the season, no slot
        f.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Window()));
        ui::TFormCheckSeason& form = OpenCheck(f);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTreeWidget* list = Findings(form);
        QCOMPARE(Rows(form).size(), qsizetype{4});
        QCOMPARE(CurrentPage(f), 0);

        // A double-click on the error's row shows slot 3 and brings the main window forward.
        // On the row's severity, which is in view whatever the window's width.
        const QPoint row(list->columnWidth(0) / 2, list->visualItemRect(list->topLevelItem(0)).center().y());
        // A double-click as the system delivers it: the first click, then the second.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QCOMPARE(CurrentPage(f), 3);
        QVERIFY(QTest::qWaitForWindowActive(&f.Window()));

        // Enter on a row does the same, and leaves the check window open.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        list->setFocus();
        const int note = Rows(form).indexOf(Rows(form).filter(QStringLiteral("Slot 12")).value(0));
        list->setCurrentItem(list->topLevelItem(note));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(CurrentPage(f), 12);
        QVERIFY(form.isVisible());
        QCOMPARE(list->currentItem(), list->topLevelItem(note)); // Enter pressed no button as well
        // The main window can come in front: the check window is not kept above it.
        QVERIFY(form.windowHandle()->transientParent() == nullptr);

        // A finding about the season as a whole has no page to show.
        const int season = Rows(form).indexOf(Rows(form).filter(QStringLiteral("| Season |")).value(0));
        QVERIFY(season >= 0);
        list->setCurrentItem(list->topLevelItem(season));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(CurrentPage(f), 12);
        form.hide();
        f.Window().hide();
    }

    void withoutAGameFolderItSaysHowToChooseOne() {
        MainWindowFixture f(false, {2});
        f.Messages().log.clear();
        ui::TFormCheckSeason& form = OpenCheck(f);
        QCOMPARE(Summary(form), QStringLiteral("GP2.EXE not found!\nUse the Browse button on the \"General Settings\" "
                                               "tab to set the directory"));
        QCOMPARE(Findings(form)->topLevelItemCount(), 0);
        QVERIFY(f.Messages().log.empty());
        form.hide();
    }

    void theKeyboardReachesEverythingAndCloses() {
        MainWindowFixture f;
        ImportAll(f);
        BreakSeason(f);
        ui::TFormCheckSeason& form = OpenCheck(f);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget* list = Findings(form);
        auto* again = form.findChild<QPushButton*>(QStringLiteral("ButtonCheckAgain"));
        auto* close = form.findChild<QPushButton*>(QStringLiteral("ButtonClose"));
        list->setFocus();
        for (QWidget* next : std::initializer_list<QWidget*>{again, close, list}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form.isVisible());

        OpenCheck(f);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Return);
        QVERIFY(!form.isVisible());
    }

    // Run with QT_SCALE_FACTOR=2 as well: the columns and the window follow the font. Every
    // column but "What is wrong" shows its text on one line; that one wraps, its rows as high as
    // the wrapped text, and Check Again keeps the window's size.
    void everyFindingReadsInFull() {
        MainWindowFixture f;
        ImportAll(f);
        BreakSeason(f);
        f.Find<QLineEdit>(QStringLiteral("FileEdit5"))
            ->setText(QStringLiteral("circuits\\a folder with a rather long name\\and a long track file name.dat"));
        ui::TFormCheckSeason& form = OpenCheck(f);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTreeWidget* list = Findings(form);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const auto readsInFull = [&](bool inView) {
            QApplication::processEvents();
            const QFontMetrics metrics(list->font());
            const int what = list->columnCount() - 1;
            constexpr int kFile = 2; // the file's column and "What is wrong" wrap
            if (inView) {
                QCOMPARE(list->header()->sectionViewportPosition(what) + list->columnWidth(what),
                         list->viewport()->width()); // the whole column in view: nothing past the edge
            }
            // How high `text` is wrapped as the list wraps it (at words, in a word where it must).
            const auto wrappedHeight = [&](const QString& text, int width) {
                QTextLayout layout(text, list->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                int lines = 0;
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    ++lines;
                }
                layout.endLayout();
                return lines * metrics.height();
            };
            // The room a cell's text has, as the style's item views leave it.
            const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = list->topLevelItem(i);
                for (int column = 0; column < kFile; ++column) {
                    const int icon = item->icon(column).isNull() ? 0 : list->iconSize().width();
                    QVERIFY2(list->columnWidth(column) >= metrics.horizontalAdvance(item->text(column)) + icon,
                             qPrintable(item->text(column)));
                }
                for (int column = kFile; column <= what; ++column) {
                    const QRect cell = list->visualRect(list->model()->index(i, column));
                    const int text = wrappedHeight(item->text(column), cell.width() - margins);
                    QVERIFY2(cell.height() >= text,
                             qPrintable(QStringLiteral("%1 < %2: ").arg(cell.height()).arg(text) + item->text(column)));
                }
            }
        };
        // In view at the size it opens, unless the screen is too small for that (a small screen
        // at a scale of 2): then the list scrolls.
        const bool roomy = form.width() < screen.width() * 9 / 10;
        readsInFull(roomy);
        QVERIFY(form.width() <= screen.width());
        QVERIFY(form.width() >= form.minimumWidth());
        auto* summary = form.findChild<QLabel*>(QStringLiteral("LabelSummary"));
        QVERIFY(summary->height() >= summary->heightForWidth(summary->width()));

        const QSize opened = form.size();
        f.Find<QLineEdit>(QStringLiteral("FileEdit6"))
            ->setText(QStringLiteral("circuits\\another folder of a long name\\with a track file of a long name too.dat"));
        form.findChild<QPushButton*>(QStringLiteral("ButtonCheckAgain"))->click();
        QCOMPARE(form.size(), opened);
        readsInFull(roomy);
        // Narrower by the player: the findings wrap on more lines, still whole.
        form.resize(opened.width() * 5 / 6, form.height());
        readsInFull(false);
        form.hide();
    }

    // Export All with a warning of the check asks once, with exactly these two buttons; Cancel
    // writes nothing.
    void exportAllAsksAboutWarningsWithTwoButtons() {
        MainWindowFixture f;
        ImportAll(f);
        f.Find<QLineEdit>(QStringLiteral("LapsEdit11"))->setText(QStringLiteral("0"));
        const auto before = fixtures::DigestSnapshot(f.Game().Path());
        f.Messages().choices = {1};
        f.Find<QAction>(QStringLiteral("Export2"))->trigger();
        QCOMPARE(f.Messages().choiceButtons.size(), std::size_t{1});
        QCOMPARE(f.Messages().choiceButtons[0], (std::vector<std::string>{"Export anyway", "Cancel"}));
        QVERIFY(f.Messages().log.back().text.find("Slot 11: the race has 0 laps.") != std::string::npos);
        QVERIFY(fixtures::DigestSnapshot(f.Game().Path()) == before);
    }

    // The window's box of buttons: Escape gives the last button; Enter the first, except where
    // the last is Cancel, which then is what Enter gives.
    void theBoxOfButtonsAnswersEnterAndEscape_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        const QStringList exportBox = {"Export anyway", "Cancel"};
        const QStringList startBox = {"Browse...", "Try a sandbox game", "OK"};
        QTest::addRow("export, Enter") << exportBox << int(Qt::Key_Return) << 1;
        QTest::addRow("export, Escape") << exportBox << int(Qt::Key_Escape) << 1;
        QTest::addRow("first start, Enter") << startBox << int(Qt::Key_Return) << 0;
        QTest::addRow("first start, Escape") << startBox << int(Qt::Key_Escape) << 2;
    }

    void theBoxOfButtonsAnswersEnterAndEscape() {
        QFETCH(QStringList, buttons);
        QFETCH(int, key);
        QFETCH(int, answer);
        std::vector<std::string> captions;
        for (const QString& b : buttons) {
            captions.push_back(b.toStdString());
        }
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                shown << b->text();
            }
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        ui::QtMessages messages;
        const std::size_t chosen = messages.Choose("The season check found what the game may not take well:", captions);
        QCOMPARE(static_cast<int>(chosen), answer);
        shown.sort();
        QStringList expected = buttons;
        expected.sort();
        QCOMPARE(shown, expected); // exactly the buttons asked for, no more
    }
};

CIRCUITEER_GUI_TEST_MAIN(CheckSeasonDialogTest)
#include "CheckSeasonDialogTest.moc"
