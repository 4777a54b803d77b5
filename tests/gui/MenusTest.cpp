// The main window's menus and toolbar as a player reaches them: mnemonics, the platform's
// standard keys, "..." on what opens a window or asks first, toolbar tips, the handbook and
// the About dialog.
#include "GuiHarness.h"

#include "model/Version.h"
#include "ui/FormAbout.h"
#include "ui/FormHandbook.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <map>
#include <set>

using namespace circuiteer;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::gui::MainWindowFixture;

// Lets a standard key travel through a test table column, which stores its values in a QVariant.
Q_DECLARE_METATYPE(QKeySequence::StandardKey)

namespace {

// The letter after the single "&" of a menu text, or nothing; `count` says how many single
// "&" the text holds ("&&" is a written "&").
QChar Mnemonic(const QString& text, int& count) {
    // "Save &As" gives "a" with a count of 1. With several markers the last letter is returned, so
    // callers look at the count before they rely on the letter.
    QChar letter;
    count = 0;
    // Stops one short of the end because a marker needs a letter after it. size() is signed, so an
    // empty text skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            continue;
        }
        if (text[i + 1] == QLatin1Char('&')) {
            // Steps over the second "&" of a pair. Without this it would be read as a marker for
            // the character after it.
            ++i;
            continue;
        }
        ++count;
        // Lower case makes "&S" and "&s" count as the same mnemonic, as they are on the keyboard.
        letter = text[i + 1].toLower();
    }
    return letter;
}

// A menu text as a window title spells it: no mnemonic marker, no closing "...".
QString Plain(QString text) {
    // "Save &As..." comes out as "Save As". The order matters: markers go first, since a pair
    // already reduced to one "&" would look like a marker and be removed.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (text.endsWith(QStringLiteral("..."))) {
        text.chop(3);
    }
    return text;
}

// The menu's file-name rows (a recent set each) are named by their files, not by us.
bool NamedByAFile(const QAction* action) {
    // Static, so the pattern is compiled once and not again for each action. It matches object
    // names such as RecentSet1.
    static const QRegularExpression recent(QStringLiteral("^RecentSet\\d+$"));
    return recent.match(action->objectName()).hasMatch();
}

// Checks one menu level and then calls itself for the submenus. A failed check returns from the
// current level only, though the running test is still recorded as failed.
void CheckMnemonics(const QString& where, const QList<QAction*>& actions) {
    // Local to one call, so a letter has to be unique within its own menu but may be used again in
    // a submenu or a neighbouring menu.
    std::map<QChar, QString> taken;
    for (const QAction* action : actions) {
        if (action->isSeparator() || NamedByAFile(action)) {
            continue;
        }
        int count = 0;
        const QChar letter = Mnemonic(action->text(), count);
        const QString name = where + QStringLiteral(" / ") + action->text();
        QVERIFY2(count == 1, qPrintable(name + QStringLiteral(": wants exactly one mnemonic")));
        // When the letter is already there, emplace leaves the map alone and returns the existing
        // entry, which supplies the other item's text for the failure message.
        const auto [at, inserted] = taken.emplace(letter, action->text());
        QVERIFY2(inserted, qPrintable(name + QStringLiteral(": its mnemonic is also ") + at->second + "'s"));
        if (action->menu() != nullptr) {
            CheckMnemonics(name, action->menu()->actions());
        }
    }
}

// Shortcuts and focus work only in the active window, so tests that press keys on the main window
// call this first.
void ShowActive(MainWindowFixture& f) {
    f.Window().show();
    QVERIFY(QTest::qWaitForWindowActive(&f.Window()));
}

// The windows shown now, the main window left out.
std::set<QWidget*> ShownWindows(const MainWindowFixture& f, const QWidget* main) {
    std::set<QWidget*> shown;
    // topLevelWidgets also lists windows that are hidden, such as dialogs built earlier, hence the
    // test for visibility.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != main) {
            shown.insert(w);
        }
    }
    (void)f;
    return shown;
}

} // namespace

// Reaches menu items by object name and watches their triggered signal, the file requests and the
// message log. Windows opened by an item are closed again inside the test, so they do not stay
// open into the next one.
class MenusTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuItemHasAMnemonicOfItsOwn() {
        MainWindowFixture f;
        QMenuBar* bar = f.Window().menuBar();
        // The menu bar is treated as the topmost level, so its own titles need distinct mnemonics
        // too.
        CheckMnemonics(QStringLiteral("menu bar"), bar->actions());
        // Every menu of the bar filled: a menu that lost its items would pass the check above.
        for (const QAction* menu : bar->actions()) {
            QVERIFY2(menu->menu() != nullptr && !menu->menu()->actions().isEmpty(), qPrintable(menu->text()));
        }
    }

    void standardKeysTriggerTheirItems_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence::StandardKey>("key");
        // What every platform's players expect even where the platform's conventions name no key.
        QTest::addColumn<QKeySequence>("expected");
        QTest::addRow("New") << "New1" << QKeySequence::New << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::addRow("Load") << "Open1" << QKeySequence::Open << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::addRow("Save") << "SaveSet1" << QKeySequence::Save << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::addRow("Save As") << "Save1" << QKeySequence::SaveAs
                                 << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QTest::addRow("Exit") << "Exit1" << QKeySequence::Quit << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::addRow("Handbook") << "Handbook1" << QKeySequence::HelpContents << QKeySequence(Qt::Key_F1);
    }

    // Checks the list of shortcuts first and then presses the key, since a shortcut can be listed
    // and still not fire when two items claim it.
    void standardKeysTriggerTheirItems() {
        QFETCH(QString, action);
        QFETCH(QKeySequence::StandardKey, key);
        QFETCH(QKeySequence, expected);
        MainWindowFixture f;
        auto* item = f.Find<QAction>(action);
        const QList<QKeySequence> shortcuts = item->shortcuts();
        // The list depends on the platform and can be empty. The fixed key checked after the loop
        // then carries the test.
        for (const QKeySequence& platform : QKeySequence::keyBindings(key)) {
            QVERIFY2(shortcuts.contains(platform), qPrintable(platform.toString()));
        }
        QVERIFY2(shortcuts.contains(expected), qPrintable(item->shortcut().toString()));

        ShowActive(f);
        QSignalSpy triggered(item, &QAction::triggered);
        QTest::keySequence(&f.Window(), expected);
        // Qt does not trigger an action whose key is ambiguous, so a count of one also means that
        // no other active item competes for it.
        QCOMPARE(triggered.count(), 1);
        // Some of the items open a window, the handbook for example, which would otherwise outlast
        // the check.
        for (QWidget* w : ShownWindows(f, &f.Window())) {
            w->close();
        }
    }

    void noTwoItemsShareAKey() {
        MainWindowFixture f;
        std::map<QString, QString> owner;
        // Searches all levels below the window, so actions that sit in no menu are compared too.
        // Actions without a shortcut add nothing to the map.
        for (const QAction* action : f.Window().findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                const auto [at, inserted] = owner.emplace(key.toString(), action->objectName());
                QVERIFY2(inserted, qPrintable(key.toString() + QStringLiteral(": ") + at->second +
                                              QStringLiteral(" and ") + action->objectName()));
            }
        }
    }

    // An item that opens a window says the window's title, with "..." when the window is one
    // the player works in before anything happens.
    void windowOpenersNameTheirWindow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dots");
        QTest::addRow("records") << "EditRecords" << true;
        QTest::addRow("season year") << "Setseasonyear1" << true;
        QTest::addRow("game settings") << "GameSettings" << true;
        QTest::addRow("pit strategy") << "PitStrategy1" << true;
        QTest::addRow("car setup") << "CarSetup1" << true;
        QTest::addRow("check season") << "CheckSeason1" << true;
        QTest::addRow("seasons") << "Seasons1" << true;
        QTest::addRow("fingerprint") << "SeasonFingerprint1" << true;
        QTest::addRow("handbook") << "Handbook1" << false;
        QTest::addRow("about") << "About1" << false;
    }

    // Handles both kinds of window in one run. A modal one blocks the trigger call and is caught
    // by the timer, while the others are found afterwards by comparing the shown windows with
    // those from before.
    void windowOpenersNameTheirWindow() {
        QFETCH(QString, action);
        QFETCH(bool, dots);
        MainWindowFixture f;
        f.Find<QAction>("Import1")->trigger(); // the season of the game, with its track files
        auto* item = f.Find<QAction>(action);
        QCOMPARE(item->text().endsWith(QStringLiteral("...")), dots);

        // Windows already open at this point are remembered, so their titles are not mistaken for
        // that of the new one.
        const std::set<QWidget*> before = ShownWindows(f, &f.Window());
        QString modalTitle;
        // Repeats, unlike a single shot, so a second dialog opened after the first is dismissed as
        // well and cannot leave the test hanging.
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, &watch, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // Only the first dialog's title counts as the window the item opened. Later ones
                // are just rejected.
                if (modalTitle.isEmpty()) {
                    modalTitle = dialog->windowTitle();
                }
                dialog->reject();
            }
        });
        watch.start();
        item->trigger();
        // Gives a window that does not block time to appear, and the timer a few more rounds to
        // catch a late dialog.
        QTest::qWait(20);
        watch.stop();
        QString title = modalTitle;
        for (QWidget* w : ShownWindows(f, &f.Window())) {
            // Used only when no modal dialog was seen, as title is already filled otherwise.
            if (before.count(w) == 0 && title.isEmpty()) {
                title = w->windowTitle();
            }
            w->close();
        }
        QVERIFY2(!title.isEmpty(), "no window opened");
        QCOMPARE(Plain(item->text()), title);
        for (const std::string& error : f.Messages().Errors()) {
            QFAIL(error.c_str());
        }
    }

    // Items that ask for a file or a yes before they act end in "...".
    void itemsThatAskFirstEndInDots_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("exportFirst"); // a changed season exported first, so Restore has work
        QTest::addRow("load") << "Open1" << false;
        QTest::addRow("save as") << "Save1" << false;
        QTest::addRow("install season pack") << "InstallSeasonPack1" << false;
        QTest::addRow("restore") << "RestoreOriginal1" << true;
    }

    // Accepts either form of asking: a new request to the file chooser, or a yes/no confirmation
    // as the first message.
    void itemsThatAskFirstEndInDots() {
        QFETCH(QString, action);
        QFETCH(bool, exportFirst);
        MainWindowFixture f;
        f.Find<QAction>("Import1")->trigger();
        if (exportFirst) {
            // A lap count that differs from the imported one gives the export something to write,
            // and so Restore something to put back.
            f.State().Set.Slot(1).Laps = 41;
            f.Find<QAction>("Export2")->trigger();
            QVERIFY(f.Messages().Errors().empty());
        }
        // The import and export above may already have used the chooser, so the number is noted
        // here and only an increase counts.
        const std::size_t requests = f.Chooser().requests.size();
        // Cleared so that the first entry of the log belongs to the item under test and not to the
        // import or export before it.
        f.Messages().log.clear();
        // Turns the confirmation down, so the test sees the question without the item going
        // through with its work.
        f.Messages().answer = false;
        auto* item = f.Find<QAction>(action);
        QVERIFY(item->text().endsWith(QStringLiteral("...")));
        item->trigger();
        const bool askedForFile = f.Chooser().requests.size() > requests;
        const bool askedYes = !f.Messages().log.empty() &&
                              f.Messages().log.front().kind == RecordingMessages::Kind::Confirmation;
        // Collects the messages for the failure text, to show what the item said in place of a
        // question.
        std::string said;
        for (const std::string& text : f.Messages().Texts()) {
            said += text + "\n";
        }
        QVERIFY2(askedForFile || askedYes, said.c_str());
    }

    // A tip is the item's text without marker and dots, followed by its shortcut in brackets if it
    // has one: "New (Ctrl+N)", but plain "Import All".
    void toolbarButtonsSayWhatTheirItemsSay_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tip");
        QTest::addRow("new") << "ToolButtonNew" << "New1" << "New (Ctrl+N)";
        QTest::addRow("load") << "ToolButtonOpen" << "Open1" << "Load (Ctrl+O)";
        QTest::addRow("save") << "ToolButtonSave" << "SaveSet1" << "Save (Ctrl+S)";
        QTest::addRow("import") << "ToolButtonImport" << "Import1" << "Import All";
        QTest::addRow("export") << "ToolButtonExport" << "Export2" << "Export All";
        QTest::addRow("seasons") << "ToolButtonSeasons" << "Seasons1" << "Seasons";
        QTest::addRow("exit") << "ToolButtonExit" << "Exit1" << "Exit (Ctrl+Q)";
    }

    void toolbarButtonsSayWhatTheirItemsSay() {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QString, tip);
        MainWindowFixture f;
        // A disabled button ignores clicks, so the actions that depend on a track set are enabled
        // before the click is checked.
        f.Window().SetTrackSetActions(true);
        auto* b = f.Find<QToolButton>(button);
        auto* item = f.Find<QAction>(action);
        QCOMPARE(b->toolTip(), tip);
        QVERIFY(tip.startsWith(Plain(item->text())));
        // The accessible name leaves out the shortcut and is what a screen reader speaks for a
        // button that shows a picture.
        QCOMPARE(b->accessibleName(), Plain(item->text()));
        QVERIFY(!b->statusTip().isEmpty());
        // The button is the item: a click runs what the menu runs.
        QSignalSpy triggered(item, &QAction::triggered);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        for (QWidget* w : ShownWindows(f, &f.Window())) {
            w->close();
        }
    }

    // Measures the layout itself, so the window needs a fixed size and must be shown first.
    // Positions are only final once the layout has run.
    void exitStandsApartFromTheWritingButtons() {
        MainWindowFixture f;
        f.Window().resize(800, 500);
        ShowActive(f);
        auto* exit = f.Find<QToolButton>("ToolButtonExit");
        auto* toolbar = qobject_cast<QWidget*>(exit->parent());
        QVERIFY(toolbar != nullptr);
        // Takes the right edge of the button furthest to the right, so the check does not depend
        // on the order of the six. The gap to Exit must be more than four times Exit's width, for
        // instance over 120 pixels for a 30-pixel button.
        int rightmostOther = 0;
        for (const char* name : {"ToolButtonNew", "ToolButtonOpen", "ToolButtonSave", "ToolButtonImport",
                                 "ToolButtonExport", "ToolButtonSeasons"}) {
            rightmostOther = std::max(rightmostOther, f.Find<QToolButton>(name)->geometry().right());
        }
        // At the toolbar's far end, with the width of several buttons between it and the rest.
        QVERIFY2(exit->geometry().left() - rightmostOther > 4 * exit->width(),
                 qPrintable(QString::number(exit->geometry().left() - rightmostOther)));
        // Less than one button's width may remain between Exit and the toolbar's right edge.
        QVERIFY(toolbar->width() - exit->geometry().right() < exit->width());
    }

    void theSandboxGameOpensAtAnyTime_data() {
        QTest::addColumn<bool>("gameConfigured");
        QTest::addRow("first start, no game") << false;
        QTest::addRow("a game in use") << true;
    }

    // Opening the sandbox must lead to the same state from both starts: its folder as the game
    // folder, the status text and the imported names.
    void theSandboxGameOpensAtAnyTime() {
        QFETCH(bool, gameConfigured);
        MainWindowFixture f(gameConfigured);
        auto* item = f.Find<QAction>("OpenSandbox1");
        QVERIFY(item->isEnabled());
        item->trigger();
        QCOMPARE(f.State().GameDir(), f.State().SandboxDir.string() + "/");
        QCOMPARE(f.Find<QLabel>("StatusPanel1")->text(), QString("Sandbox game"));
        QCOMPARE(f.Find<QLineEdit>("CircuitEdit1")->text(), QString("Interlagos"));
        // Looks at errors only, because a start without a game puts its own choice box into the
        // log.
        QVERIFY(f.Messages().Errors().empty());
    }

    void f1OpensTheHandbook() {
        MainWindowFixture f;
        ShowActive(f);
        QTest::keyClick(&f.Window(), Qt::Key_F1);
        // The handbook is looked up as a child of the main window, which is also how the count
        // further down can show that no second one was built.
        auto* handbook = f.Window().findChild<ui::TFormHandbook*>();
        QVERIFY(handbook != nullptr);
        QVERIFY(handbook->isVisible());
        QCOMPARE(handbook->windowTitle(), QString("Circuiteer Handbook"));
        const QString text = handbook->findChild<QTextBrowser*>("HandbookText")->toPlainText();
        for (const char* words : {"Export All", "Undo", "Restore Original Game Files", "circuiteer-cli"}) {
            QVERIFY2(text.contains(QLatin1String(words)), words);
        }
        // Asked for again, the same window comes to the front.
        handbook->hide();
        f.Find<QAction>("Handbook1")->trigger();
        QCOMPARE(f.Window().findChildren<ui::TFormHandbook*>().size(), qsizetype{1});
        QVERIFY(handbook->isVisible());
        handbook->close();
    }

    // Collects the links of the whole document first and follows them afterwards, since following
    // one moves the cursor and scrolls the text.
    void everyHandbookLinkLeadsToItsHeading() {
        ui::TFormHandbook handbook;
        handbook.Open();
        auto* browser = handbook.findChild<QTextBrowser*>("HandbookText");
        QStringList internal;
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
            // A block is made up of fragments with one format each, and a link's target is part of
            // that format. Fragments outside a link have an empty target.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (href.startsWith(QLatin1Char('#'))) {
                    // The "#" is cut off because ShowSection takes the bare anchor, the same form
                    // AnchorOf makes from a heading's text.
                    internal << href.mid(1);
                } else if (!href.isEmpty()) {
                    QVERIFY2(href.startsWith(QStringLiteral("https://")), qPrintable(href));
                }
            }
        }
        // Without a link the loop below would have nothing to check and the test would pass empty.
        QVERIFY(!internal.isEmpty());
        for (const QString& anchor : internal) {
            QVERIFY2(handbook.ShowSection(anchor), qPrintable(anchor));
            const QTextBlock at = browser->textCursor().block();
            // Landing somewhere is not enough: the cursor must stand in a heading, and that
            // heading's own text must give back the anchor that was followed.
            QVERIFY(at.blockFormat().headingLevel() > 0);
            QCOMPARE(ui::TFormHandbook::AnchorOf(at.text()), anchor);
        }
        // An unknown anchor has to be reported as false, otherwise the check inside the loop would
        // prove nothing.
        QVERIFY(!handbook.ShowSection(QStringLiteral("no-such-heading")));
        handbook.close();
    }

    void aHandbookLinkIsFollowedFromTheKeyboard() {
        // Opened from the main window, whose keys (Enter moves on) must not reach into it.
        MainWindowFixture f;
        ShowActive(f);
        QTest::keyClick(&f.Window(), Qt::Key_F1);
        auto* handbook = f.Window().findChild<ui::TFormHandbook*>();
        QVERIFY(handbook != nullptr);
        // The handbook is a window of its own and must be the active one before it can take Tab
        // and Return.
        QVERIFY(QTest::qWaitForWindowActive(handbook));
        auto* browser = handbook->findChild<QTextBrowser*>("HandbookText");
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        // Tab reaches the first link (the contents at the top), Enter follows it.
        QTest::keyClick(browser, Qt::Key_Tab);
        // The browser marks the link it reaches with the keyboard by its cursor, seen either as a
        // link format at the cursor or as a selection.
        QVERIFY(browser->textCursor().charFormat().isAnchor() || browser->textCursor().hasSelection());
        QTest::keyClick(browser, Qt::Key_Return);
        // The view started at 0, so a larger value shows that Return followed the link and did not
        // just move the focus on.
        QVERIFY(browser->verticalScrollBar()->value() > 0);
        QVERIFY(browser->textCursor().block().blockFormat().headingLevel() > 0);
        handbook->close();
    }

    void everyHandbookPictureIsCompiledIn() {
        ui::TFormHandbook handbook;
        handbook.Open();
        auto* browser = handbook.findChild<QTextBrowser*>("HandbookText");
        QStringList pictures;
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    pictures << it.fragment().charFormat().toImageFormat().name();
                }
            }
        }
        QVERIFY(!pictures.isEmpty());
        for (const QString& name : pictures) {
            // Asks the browser for the picture the same way it does when drawing. The result is
            // either a finished image or its raw bytes, so both forms are handled.
            const QVariant data = browser->loadResource(QTextDocument::ImageResource, QUrl(name));
            QImage image;
            if (data.typeId() == QMetaType::QImage) {
                image = data.value<QImage>();
            } else {
                image.loadFromData(data.toByteArray());
            }
            // An image is null when its data was not found or could not be decoded, so a misspelt
            // name in the handbook fails here.
            QVERIFY2(!image.isNull(), qPrintable(name));
        }
        handbook.close();
    }

    void aboutNamesVersionLicenceQtAndAddress() {
        MainWindowFixture f;
        ShowActive(f);
        f.Find<QAction>("About1")->trigger();
        auto* about = f.Window().findChild<ui::TFormAboutCircuiteer*>();
        QVERIFY(about != nullptr);
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QString("About Circuiteer"));
        const QString text = about->Text();
        // qVersion() gives the version of the Qt library in use at run time, which can differ from
        // the one the program was built with.
        for (const QString& words : {QString(QLatin1String(model::kProgramVersion)), QStringLiteral("GPL-3.0-or-later"),
                                     QStringLiteral("Qt ") + QLatin1String(qVersion()),
                                     QStringLiteral("https://github.com/circuiteer/circuiteer")}) {
            QVERIFY2(text.contains(words), qPrintable(words));
        }
        // The address is a link that opens the player's browser.
        auto* label = about->findChild<QLabel*>("AboutText");
        // With this set, the label hands a clicked link to the desktop. Otherwise it would only
        // emit a signal.
        QVERIFY(label->openExternalLinks());
        QVERIFY(label->text().contains(QStringLiteral("href=\"https://github.com/circuiteer/circuiteer\"")));
        QVERIFY(about->findChild<QWidget*>("AboutPicture") != nullptr);
        // Escape closes it; asked for again, it is the same dialog.
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(!about->isVisible());
        f.Find<QAction>("About1")->trigger();
        // The closed dialog is kept and shown again, so the main window still has exactly one
        // after the second request.
        QCOMPARE(f.Window().findChildren<ui::TFormAboutCircuiteer*>().size(), qsizetype{1});
        about->close();
    }
};

CIRCUITEER_GUI_TEST_MAIN(MenusTest)
#include "MenusTest.moc"
