#include "GuiHarness.h"

#include "model/KnownTracks.h"
#include "ui/FormTrackSelection.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <functional>

using namespace circuiteer;
using circuiteer::gui::MainWindowFixture;

namespace {

QString Q(const std::filesystem::path& path) {
    return QFileInfo(QString::fromStdString(path.string())).canonicalFilePath();
}

// Acts on the dialog once it shows, then presses OK (or Cancel); never leaves it waiting.
std::string ChooseWith(ui::TFormTrackSelection& dialog, const std::function<void()>& act,
                       bool ok = true) {
    QTimer::singleShot(0, &dialog, [&dialog, act, ok] {
        act();
        dialog
            .findChild<QPushButton*>(ok ? QStringLiteral("ButtonOK")
                                        : QStringLiteral("ButtonCancel"))
            ->click();
    });
    return dialog.Choose();
}

void Click(ui::TFormTrackSelection& dialog, const QString& path) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("FileListViewDlg1"));
    list->setCurrentIndex(dialog.Model().index(path));
}

QString Text(ui::TFormTrackSelection& dialog, const char* name) {
    return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class TrackSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void okReturnsTheClickedFileAndTheDialogKeepsItsState() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        const QString circuits = Q(fixture.Game() / "circuits");
        const QString track = Q(fixture.Game() / "circuits/f1ct03.dat");

        QString firstFolder;
        const std::string first = ChooseWith(dialog, [&] {
            firstFolder = dialog.Directory();
            Click(dialog, track);
        });
        QCOMPARE(firstFolder, circuits); // the game's tracks are where the list starts
        QCOMPARE(QString::fromStdString(first), track);

        // Shown again: same folder, and OK without a click hands over the same file.
        QString secondFolder;
        const std::string second = ChooseWith(dialog, [&] { secondFolder = dialog.Directory(); });
        QCOMPARE(secondFolder, circuits);
        QCOMPARE(second, first);

        // Cancel hands over nothing, whatever was clicked.
        QVERIFY(ChooseWith(
                    dialog, [&] { Click(dialog, track); }, false)
                    .empty());

        // Another folder is kept for the next showing too.
        dialog.SetDirectory(Q(fixture.Game().Path()));
        QString thirdFolder;
        ChooseWith(dialog, [&] { thirdFolder = dialog.Directory(); });
        QCOMPARE(thirdFolder, Q(fixture.Game().Path()));
    }

    // What is typed into File Name is the choice, as in any file dialog: a file (by a full path
    // or relative to the folder shown) is taken even while another is highlighted, a folder is
    // opened, and a name that is neither is said while the dialog stays.
    void aTypedNameIsTheChoice() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("FileNameEditDlg1"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ButtonOK"));
        const QString seventh = Q(fixture.Game() / "circuits/f1ct07.dat");
        const std::string typedPath = ChooseWith(dialog, [&] {
            Click(dialog, Q(fixture.Game() / "circuits/f1ct03.dat"));
            name->setText(seventh);
        });
        QCOMPARE(QString::fromStdString(typedPath), seventh);

        QString opened;
        const std::string typedInFolder = ChooseWith(dialog, [&] {
            name->setText(Q(fixture.Game().Path()));
            ok->click(); // a folder: it opens, the dialog stays
            opened = dialog.Directory();
            name->setText(QStringLiteral("circuits/f1ct09.dat"));
        });
        QCOMPARE(opened, Q(fixture.Game().Path()));
        QCOMPARE(QString::fromStdString(typedInFolder), Q(fixture.Game() / "circuits/f1ct09.dat"));

        const std::string nothing = ChooseWith(
            dialog,
            [&] {
                name->setText(QStringLiteral("nothing.dat"));
                ok->click();
                QVERIFY(dialog.isVisible());
            },
            false);
        QVERIFY(nothing.empty());
        QCOMPARE(fixture.Messages().Errors().size(), std::size_t{1});
        QVERIFY(fixture.Messages().Errors()[0].find("There is no file") != std::string::npos);
    }

    // The preview texts need trackfile::ReadPreviewInfo.
    void aFolderClickEmptiesTheResultButKeepsThePreview() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        QDir(Q(fixture.Game() / "circuits")).mkdir(QStringLiteral("pack"));
        const QString track = Q(fixture.Game() / "circuits/f1ct05.dat");

        QString country;
        const std::string chosen = ChooseWith(dialog, [&] {
            Click(dialog, track);
            country = Text(dialog, "LabelCountry");
            Click(dialog, Q(fixture.Game() / "circuits/pack"));
        });
        QVERIFY(chosen.empty());
        QVERIFY(Text(dialog, "Gp2PathLabel").isEmpty());
        QCOMPARE(Text(dialog, "LabelCountry"), country);
        QCOMPARE(country.toStdString(), std::string(model::KnownTrackRow(5).Country));
        QCOMPARE(dialog.findChild<QGroupBox*>(QStringLiteral("Gp2InfoBox"))->title().toStdString(),
                 " " + std::string(model::KnownTrackRow(5).Circuit) + " ");
    }

    // The relative name does not depend on the reader; the circuit name needs ReadTrackInfo.
    void trackButtonTakesTheFileRelativeToTheGame() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        const QString track = Q(fixture.Game() / "circuits/f1ct05.dat");
        QTimer::singleShot(0, &dialog, [&] {
            Click(dialog, track);
            dialog.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        });
        fixture.Find<QAbstractButton>(QStringLiteral("TrackButton3"))->click();

        QCOMPARE(fixture.State().Set.Slot(3).TrackFile.Str(), std::string("circuits\\f1ct05.dat"));
        QCOMPARE(fixture.Find<QLineEdit>(QStringLiteral("FileEdit3"))->text(),
                 QStringLiteral("circuits\\f1ct05.dat"));
        QCOMPARE(fixture.State().Set.Slot(3).Circuit.Str(),
                 std::string(model::KnownTrackRow(5).Circuit));
    }

    // A file larger than the game loads (a sparse one of gigabytes) previews as an error box
    // naming it and empty fields, and the track button then leaves the slot as it was.
    void aFileLargerThanTheGameLoadsIsRefusedAtOnce() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        const std::filesystem::path huge = fixture.Game() / "circuits" / "huge.dat";
        fixtures::WriteBytes(huge, fixtures::BytesOf("#GP2INFO|Name|Huge|Country|Nowhere|#"));
        std::filesystem::resize_file(huge, std::uintmax_t{4} << 30);
        const std::string before = fixture.State().Set.Slot(3).TrackFile.Str();

        QString country = QStringLiteral("unset");
        QElapsedTimer clock;
        QTimer::singleShot(0, &dialog, [&] {
            Click(dialog, Q(fixture.Game() / "circuits/f1ct05.dat"));
            clock.start();
            Click(dialog, Q(huge));
            country = Text(dialog, "LabelCountry");
            dialog.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        });
        fixture.Find<QAbstractButton>(QStringLiteral("TrackButton3"))->click();
        QVERIFY(clock.elapsed() < 1000);

        // The preview's box, then the track button's refusal.
        const std::vector<std::string> errors = fixture.Messages().Errors();
        QCOMPARE(errors.size(), std::size_t{2});
        QVERIFY2(errors[1].find("slot 3 is unchanged") != std::string::npos, errors[1].c_str());
        for (const std::string& error : errors) {
            QVERIFY2(error.find("huge.dat is too large for a track file") != std::string::npos, error.c_str());
        }
        QVERIFY(country.isEmpty()); // nothing of the file shown before stays
        QCOMPARE(fixture.State().Set.Slot(3).TrackFile.Str(), before);
    }

    // A thousand track files: the window keeps answering while the details fill in. The
    // circuit column's text needs trackfile::ReadPreviewInfo.
    void detailsOfAThousandFilesFillWithoutBlocking() {
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        const QString pack = QString::fromStdString((fixture.Scratch() / "pack").string());
        QVERIFY(QDir().mkpath(pack));
        const QString source = Q(fixture.Game() / "circuits/f1ct07.dat");
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(QFile::copy(source,
                                pack + QStringLiteral("/T%1.DAT").arg(i, 4, 10, QLatin1Char('0'))));
        }

        dialog.show();
        dialog.SetDirectory(pack);
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("FileDetailsView"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Model().rowCount(details->rootIndex()), 1000, 20000);

        // From here on the window must keep answering: the details show, the columns fill.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(5);
        dialog.findChild<QAbstractButton*>(QStringLiteral("BitBtn3"))->click();
        QVERIFY(details->isVisible());
        details->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Model().PreviewsDelivered() >= 10, 20000);
        QTest::qWait(100);
        tick.stop();
        QVERIFY2(longestGap < 300,
                 qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));
        QVERIFY(dialog.Model().PreviewsDelivered() < 1000); // only what was shown was read

        const QModelIndex lastRow = dialog.Model().index(pack + QStringLiteral("/T0999.DAT"));
        QTRY_COMPARE_WITH_TIMEOUT(
            lastRow.siblingAtColumn(ui::TrackFileModel::Circuit).data().toString().toStdString(),
            std::string(model::KnownTrackRow(7).Circuit), 10000);
        dialog.hide();
    }

    void everyControlFitsAndTakesTheKeyboard() {
        // Run with QT_SCALE_FACTOR=2 as well: the layout follows the font, not fixed pixels.
        MainWindowFixture fixture;
        ui::TFormTrackSelection& dialog = *fixture.Window().TrackSelectionForm();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select a track"));
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (!widget->isVisible()) {
                continue;
            }
            if (auto* label = qobject_cast<QLabel*>(widget);
                label != nullptr && !label->wordWrap()) {
                QVERIFY2(label->width() >= label->sizeHint().width(),
                         qPrintable(label->objectName()));
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                QVERIFY2(button->width() >= button->minimumSizeHint().width(),
                         qPrintable(button->objectName()));
                QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->objectName()));
            }
        }
        for (const char* name : {"DirectoryComboDlg1", "FileListViewDlg1", "FileNameEditDlg1"}) {
            QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(name))->focusPolicy() &
                         Qt::TabFocus,
                     name);
        }
        dialog.hide();
    }
};

CIRCUITEER_GUI_TEST_MAIN(TrackSelectionTest)
#include "TrackSelectionTest.moc"
