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

// One aid of one level in the grid ("Image" + level + "_" + aid); a click toggles it.
class TAidImage : public QLabel {
    Q_OBJECT
public:
    explicit TAidImage(const QString& name, QWidget* parent);
    void ShowImage(int index, const QIcon& icon);
    int ImageIndex() const { return imageIndex_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int imageIndex_ = 0;
};

// The "Game Settings" dialog: driver aids per level, quick race length, multiplayer turns,
// initial fuel loads and two switches. Every change is stored in the settings at once; only
// Export reaches the game.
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowAid(int level, int aid);
    // A fuel text as a whole number kept modulo 256; a text that is no number is reported.
    void StoreFuel(std::uint8_t& fuel, const QString& text);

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
};

} // namespace circuiteer::ui
