#pragma once

#include "app/AppState.h"
#include "model/Messages.h"

#include <QDialog>
#include <QLabel>
#include <array>
#include <string>

class QCheckBox;
class QLineEdit;
class QScrollBar;

namespace circuiteer::ui {

class TUpDown;

// One aid of one level in the grid ("Image" + level + "_" + aid). A click, or Space while it
// has the focus, toggles it; Tab reaches it, and a frame in the highlight colour shows the
// focus. Tooltip and accessible name give the aid's name; the accessible description gives
// the level and whether the aid is on.
class AidImage : public QLabel {
    Q_OBJECT
public:
    explicit AidImage(const QString& name, QWidget* parent);
    void ShowImage(int index, const QIcon& icon);
    int ImageIndex() const { return imageIndex_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int imageIndex_ = 0;
};

// The "Game Settings" dialog: driver aids per level, quick race length, multiplayer turns,
// initial fuel loads and two switches. Every change is stored in the settings at once; only
// Export reaches the game. OK keeps them as they stand (Export All writes them with the season).
// Cancel (also Escape and the window's close button) puts back the settings the dialog was
// opened with, whatever happened in between; what an Export wrote into the game stays there.
// Closed so with settings not yet written, it first asks whether to write them into the game
// (written, they are kept as OK keeps them). Each write is reported in one message naming both
// files written.
class TFormHelp : public QDialog {
    Q_OBJECT
public:
    TFormHelp(app::AppState& state, model::Messages& messages, QWidget* parent = nullptr);

    // Copies the settings into the controls; a control whose state changes runs its rule.
    void ShowGameSettings();

public slots:
    void ImageClick();
    void ScrollBarQRLChange(int position);
    void ScrollBarMTChange(int position);
    void CheckBox1Click(bool checked);
    void CheckBoxFuelLoadClick(bool checked);
    void CheckBoxTrackRecordsClick(bool checked);
    void EditFuelPracChange(const QString& text);
    void EditFuelQualChange(const QString& text);
    void ButtonImportClick();
    void ButtonExportClick();
    void ButtonDefaultsClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // What Cancel puts back: the settings and the quick race length range as they were shown.
    struct Opened {
        model::TGameSettings settings;
        bool longQr = false;
        int qrlMinimum = model::kQuickRaceLengthRange.Low;
        int qrlMaximum = model::kQuickRaceLengthRange.High;
    };

    void ShowAid(int level, int aid);
    // A fuel text as a whole number kept modulo 256; a text that is no number is reported.
    void StoreFuel(std::uint8_t& fuel, const QString& text);
    void RestoreOpened();
    void ApplyTabOrder();
    // Export with one message naming GP2.EXE and f1gstate.sav; true when written.
    bool WriteSettings();
    std::string WrittenFiles() const;

    app::AppState& state_;
    model::TGameSettings& settings_;
    model::Messages& messages_;
    std::array<QIcon, 15> imageList_; // ImageList1: 2A-1 aid A on, 2A off; 0 unused
    QScrollBar* scrollQrl_;
    QScrollBar* scrollMt_;
    QLabel* labelQrl_;
    QLabel* labelMt_;
    QCheckBox* longQr_;
    QCheckBox* fuelLoad_;
    QCheckBox* trackRecords_;
    QLineEdit* fuelPrac_;
    QLineEdit* fuelQual_;
    TUpDown* upPrac_;
    TUpDown* upQual_;
    Opened opened_;
    QList<QWidget*> tabOrder_;
    model::TGameSettings written_; // the settings as the game held them, last read or written
};

} // namespace circuiteer::ui
