// The track images as a player meets them: the "..." buttons choose a slot's picture files,
// and the thirty-two export buttons hand one to the picture tool beside the program. A
// stand-in tool (a shell script named like the real one) records what it was given.
#include "GuiHarness.h"

#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GameFolder.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;
namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() { return fs::path(QCoreApplication::applicationDirPath().toStdString()); }
fs::path ToolBesideProgram() { return ProgramFolder() / "Gp2hipic.exe"; }

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// A stand-in for the picture tool: writes its arguments one per line (after their count) to
// `record`, waits while `hold` exists, changes the archive it was given, and ends with the
// code in `code` (0 when there is none).
void InstallStandIn(const fs::path& where, const fs::path& record, const fs::path& hold, const fs::path& code) {
    WriteText(where, "#!/bin/sh\n"
                     "printf '%s\\n' \"$#\" \"$@\" > '" + record.string() + "'\n"
                     "pwd >> '" + record.string() + "'\n"
                     "while [ -e '" + hold.string() + "' ]; do sleep 0.05; done\n"
                     "[ -f \"$3\" ] && printf 'x' >> \"$3\"\n"
                     "[ -f '" + code.string() + "' ] && exit $(cat '" + code.string() + "')\n"
                     "exit 0\n");
    fs::permissions(where, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::vector<std::string> Errors(MainWindowFixture& f) { return f.Messages().Errors(); }

// An environment variable set for one step of a test, and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        qputenv(name_, value);
    }
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, before_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A main window over a sandbox game with a picture archive, the stand-in tool beside the
// program (removed again at the end), and a picture file whose path holds blanks.
struct PictureGame {
    MainWindowFixture f;
    fs::path archive;
    fs::path record;
    fs::path hold;
    fs::path code;
    fs::path picture;

    explicit PictureGame(bool withTool = true) {
        archive = f.Game().Path() / "bitmaps" / "f1pcsvga.bin";
        fs::create_directories(archive.parent_path());
        WriteText(archive, "archive as the game shipped it");
        record = f.Scratch() / "arguments.txt";
        hold = f.Scratch() / "hold";
        code = f.Scratch() / "code";
        fs::create_directories(f.Scratch() / "my pictures");
        picture = f.Scratch() / "my pictures" / "big track 16.bmp";
        WriteText(picture, "BM");
        fs::remove(ToolBesideProgram());
        if (withTool) {
            InstallStandIn(ToolBesideProgram(), record, hold, code);
        }
    }
    ~PictureGame() { fs::remove(ToolBesideProgram()); }

    void Press(const QString& button) { f.Find<QToolButton>(button)->click(); }
    bool WaitForTheTool() {
        return QTest::qWaitFor([this] { return !f.Window().PictureToolRunning(); }, 10000);
    }
    // The arguments the tool received, and the folder it ran in, as it recorded them.
    std::vector<std::string> Received() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(record));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

} // namespace

class PictureToolTest : public QObject {
    Q_OBJECT

private slots:
    void browseTakesTheChosenPictureAndCancelKeepsIt() {
        MainWindowFixture f;
        f.Chooser().answers = {std::string("/pictures/big 3.bmp")};
        f.Find<QPushButton>("BigImageButton3")->click();
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Select Big bitmap"));
        QCOMPARE(f.Chooser().requests.back().Filter, std::string("Bitmaps|*.bmp|Gif Images|*.gif"));
        QCOMPARE(f.Find<QLineEdit>("BigImage3")->text(), QString("/pictures/big 3.bmp"));
        QCOMPARE(f.State().Set.Slot(3).BigImage.Str(), std::string("/pictures/big 3.bmp"));

        f.Chooser().answers = {std::nullopt};
        f.Find<QPushButton>("BigImageButton3")->click();
        QCOMPARE(f.State().Set.Slot(3).BigImage.Str(), std::string("/pictures/big 3.bmp"));

        f.Chooser().answers = {std::string("/pictures/framed.gif")};
        f.Find<QPushButton>("FramedImageButton16")->click();
        QCOMPARE(f.Chooser().requests.back().Title, std::string("Select Framed bitmap"));
        QCOMPARE(f.State().Set.Slot(16).FramedImage.Str(), std::string("/pictures/framed.gif"));
        QCOMPARE(f.State().Set.Slot(16).BigImage.Str(), std::string());

        // A name longer than the slot holds is refused, not cut into another path.
        f.Chooser().answers = {"/" + std::string(300, 'p') + ".bmp"};
        f.Find<QPushButton>("FramedImageButton16")->click();
        QCOMPARE(f.State().Set.Slot(16).FramedImage.Str(), std::string("/pictures/framed.gif"));
        QVERIFY(Contains(Errors(f).back(), "slot 16 holds at most 255"));
    }

    void theToolGetsExactlyFourArgumentsAndTheArchiveIsBackedUpFirst() {
        PictureGame g;
        g.f.State().Set.Slot(16).FramedImage.Assign(g.picture.string());
        g.Press("FramedExportButton16");
        QVERIFY(g.f.Window().PictureToolRunning());
        QVERIFY(g.WaitForTheTool());
        const std::vector<std::string> expected = {
            "4", "-q", "#32", fs::canonical(g.archive).string(), g.picture.string(), ProgramFolder().string()};
        QCOMPARE(g.Received(), expected);
        QVERIFY2(Errors(g.f).empty(), Errors(g.f).empty() ? "" : Errors(g.f).front().c_str());
        // The archive as it was before the tool's first run is kept, and never replaced.
        const fs::path backup = g.f.Game().Path() / "CIRCBACK" / "bitmaps" / "f1pcsvga.bin";
        QCOMPARE(ReadText(backup), std::string("archive as the game shipped it"));
        QCOMPARE(ReadText(g.archive), std::string("archive as the game shipped itx"));

        // The next export passes its own four arguments and nothing of the first.
        const fs::path other = g.f.Scratch() / "one.bmp";
        WriteText(other, "BM");
        g.f.State().Set.Slot(1).BigImage.Assign(other.string());
        g.Press("BigExportButton1");
        QVERIFY(g.WaitForTheTool());
        QCOMPARE(g.Received(), (std::vector<std::string>{"4", "-q", "#1", fs::canonical(g.archive).string(),
                                                         other.string(), ProgramFolder().string()}));
        QCOMPARE(ReadText(backup), std::string("archive as the game shipped it"));
    }

    void theToolIsOnlyEverTakenFromTheProgramsFolder() {
        PictureGame g(false);
        // A tool of that name on the PATH is never run.
        const fs::path elsewhere = g.f.Scratch() / "bin";
        fs::create_directories(elsewhere);
        InstallStandIn(elsewhere / "Gp2hipic.exe", g.record, g.hold, g.code);
        g.f.State().Set.Slot(2).BigImage.Assign(g.picture.string());
        {
            const ScopedVariable path("PATH", QByteArray::fromStdString(elsewhere.string()) + ":" + qgetenv("PATH"));
            g.Press("BigExportButton2");
        }
        QVERIFY(!g.f.Window().PictureToolRunning());
        QVERIFY(!fs::exists(g.record));
        QCOMPARE(Errors(g.f).size(), std::size_t(1));
        QVERIFY(Contains(Errors(g.f)[0], "File was not found: " + ToolBesideProgram().string()));
        QVERIFY(Contains(Errors(g.f)[0], "the big image of slot 2 was not exported"));
    }

    void aToolInTheDataFolderRunsThereWhenNoneIsBesideTheProgram() {
        // An installed program's folder is not the player's: the tool may lie in the data folder.
        PictureGame g(false);
        const fs::path data = g.f.Scratch() / "data folder";
        fs::create_directories(data);
        InstallStandIn(data / "Gp2hipic.exe", g.record, g.hold, g.code);
        g.f.State().Set.Slot(4).BigImage.Assign(g.picture.string());
        {
            const ScopedVariable folder("CIRCUITEER_DATA_DIR", QByteArray::fromStdString(data.string()));
            g.Press("BigExportButton4");
            QVERIFY(g.WaitForTheTool());
        }
        QVERIFY2(Errors(g.f).empty(), Errors(g.f).empty() ? "" : Errors(g.f).front().c_str());
        const std::vector<std::string> received = g.Received();
        QCOMPARE(received.size(), std::size_t(6));
        QCOMPARE(received[2], std::string("#4"));
        QCOMPARE(received.back(), data.string()); // it runs in its own folder
    }

    void aToolThatCannotStartIsReportedNamingIt() {
        PictureGame g(false);
        // What a Windows program looks like where nothing is set up to run one.
        WriteText(ToolBesideProgram(), "MZ\x90");
        fs::permissions(ToolBesideProgram(), fs::perms::owner_all);
        g.f.State().Set.Slot(6).BigImage.Assign(g.picture.string());
        g.Press("BigExportButton6");
        QVERIFY(g.WaitForTheTool());
        QCOMPARE(Errors(g.f).size(), std::size_t(1));
        const std::string error = Errors(g.f)[0];
        QVERIFY2(Contains(error, "The picture tool " + ToolBesideProgram().string() + " could not be started"), error.c_str());
        QVERIFY2(Contains(error, "The big image of slot 6 was not exported."), error.c_str());
        QVERIFY2(Contains(error, "It is a Windows program"), error.c_str());
        // The game is free again.
        (void)io::GameFolder(g.f.Game().GameDir()).Lock(std::chrono::milliseconds(0));
    }

    void whatIsMissingIsRefusedBeforeTheToolStarts_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("says");
        QTest::addRow("no picture chosen") << "" << true << "No picture file is chosen for the big image of slot 5";
        QTest::addRow("picture not there") << "/nowhere/big5.bmp" << true
                                           << "The picture file /nowhere/big5.bmp of the big image of slot 5 was not found";
        QTest::addRow("no archive in the game") << "picture" << false << "f1pcsvga.bin (the game's picture archive)";
    }

    void whatIsMissingIsRefusedBeforeTheToolStarts() {
        QFETCH(QString, picture);
        QFETCH(bool, archive);
        QFETCH(QString, says);
        PictureGame g;
        g.f.State().Set.Slot(5).BigImage.Assign(picture == "picture" ? g.picture.string() : picture.toStdString());
        if (!archive) {
            fs::remove(g.archive);
        }
        g.Press("BigExportButton5");
        QVERIFY(!g.f.Window().PictureToolRunning());
        QVERIFY(!fs::exists(g.record));
        QVERIFY(!fs::exists(g.f.Game().Path() / "CIRCBACK" / "bitmaps"));
        QCOMPARE(Errors(g.f).size(), std::size_t(1));
        QVERIFY2(Contains(Errors(g.f)[0], says.toStdString()), Errors(g.f)[0].c_str());
    }

    void oneToolAtATimeWithTheGameLockedUntilItEnds() {
        PictureGame g;
        WriteText(g.hold, "");
        g.f.State().Set.Slot(4).BigImage.Assign(g.picture.string());
        g.f.State().Set.Slot(4).FramedImage.Assign(g.picture.string());
        g.Press("BigExportButton4");
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(g.record); }, 10000));
        QVERIFY(g.f.Window().PictureToolRunning());

        // The window stays responsive; a second export is refused, naming what runs.
        g.Press("FramedExportButton4");
        QCOMPARE(Errors(g.f).size(), std::size_t(1));
        QVERIFY(Contains(Errors(g.f)[0], "still exporting the big image of slot 4"));
        // Every other change of the game is refused at once while the tool works on it.
        const io::GameFolder game(g.f.Game().GameDir());
        try {
            (void)game.Lock(std::chrono::milliseconds(0));
            QFAIL("the game was not locked while the tool ran");
        } catch (const io::IoError& e) {
            QVERIFY(Contains(e.what(), "the picture tool is exporting the big image of slot 4"));
        }
        // Closing the window while the tool runs is put off.
        QVERIFY(!g.f.Window().close());
        QVERIFY(Contains(g.f.Messages().log.back().text, "Close Circuiteer again when it has finished"));

        fs::remove(g.hold);
        QVERIFY(g.WaitForTheTool());
        (void)game.Lock(std::chrono::milliseconds(0)); // free again
        QCOMPARE(Errors(g.f).size(), std::size_t(1));
    }

    void aFailingToolIsReportedInItsOwnWords_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::addRow("picture not defined") << 4 << "Picture 20 not defined";
        QTest::addRow("unreadable picture") << 9 << "Error while reading picture data from <";
        QTest::addRow("code without a text") << 14 << "it ended with exit code 14.";
    }

    void aFailingToolIsReportedInItsOwnWords() {
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        PictureGame g;
        WriteText(g.code, std::to_string(exitCode));
        g.f.State().Set.Slot(4).FramedImage.Assign(g.picture.string());
        g.Press("FramedExportButton4");
        QVERIFY(g.WaitForTheTool());
        QCOMPARE(Errors(g.f).size(), std::size_t(1));
        const std::string error = Errors(g.f)[0];
        QVERIFY2(Contains(error, "did not export the framed image of slot 4 (picture #20"), error.c_str());
        QVERIFY2(Contains(error, says.toStdString()), error.c_str());
    }

    void theImageControlsAreReachableByKeyboard() {
        MainWindowFixture f;
        for (const char* prefix : {"BigImageButton", "FramedImageButton", "BigExportButton", "FramedExportButton"}) {
            auto* button = f.Find<QAbstractButton>(QString::fromLatin1(prefix) + "7");
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, prefix);
            QVERIFY2(!button->accessibleName().isEmpty(), prefix);
        }
        QCOMPARE(f.Find<QToolButton>("FramedExportButton7")->toolTip(),
                 QString("Export the framed image into the game (picture #23)"));
    }
};

CIRCUITEER_GUI_TEST_MAIN(PictureToolTest)
#include "PictureToolTest.moc"
