#pragma once

#include "app/AppState.h"
#include "gamestate/Records.h"
#include "model/FileChooser.h"
#include "model/Messages.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace circuiteer::ui {

// The "Track Records Editor" dialog: the qualifying and race record of the chosen track, each
// as driver, team, lap time and date. Every change of an edit is stored in the records table at
// once; Export (into f1gstate.sav) and Save (a records file) keep it, since each opening reads
// the game's records again. OK writes the records into f1gstate.sav when they changed since
// they were last read from or written to it, then closes (it stays open when the write is
// refused); Cancel, Escape and the close box drop the changes, asking first whether to write
// them. Each write is reported in one message naming f1gstate.sav.
//
// Showing a track stores nothing: only a text the player changes is converted back, so looking
// at a record never changes what Export or Save writes (a date from 2078 on would otherwise come
// back a century earlier, a name lose the bytes after its end).
//
// What the dialog does where the records leave it open:
// - The chooser takes only the sixteen slots' circuits (typing a letter goes to the next circuit
//   starting with it); with no circuit chosen the eight edits are empty and disabled.
// - A lap of ten minutes or more has more minute digits than the time edit's mask: the edit
//   then drops its mask, shows the time in full and is read-only (the time stays as read until
//   Reset all, Import or Load replaces it).
// - A time or date text that names no lap time or day (seconds from 60, 32-13-99, 29-02-99,
//   00-01-78) is refused: the record keeps its value and the edit is marked (red text, a tooltip
//   saying why) until it shows a value a record can hold. While an edit shows a refused text,
//   Export and Save refuse, naming the record; the refused text stays on show when the track is
//   chosen again, until Import, Load or Reset all replace the record.
// - A name edit takes no more characters than the files store (20 for a driver, 12 for a team).
// - The file dialogs add ".REC" to a name typed without an extension.
class TFormRecords : public QDialog {
    Q_OBJECT
public:
    TFormRecords(app::AppState& state, model::Messages& messages, model::FileChooser& chooser,
                 QWidget* parent = nullptr);

    // The slot 1-16 whose circuit name the chooser's text is, or 0 when it names none.
    int ChosenSlot() const;
    // Sets the eight edits from the chosen track's entries; this stores nothing.
    void ShowTrack();

public slots:
    void ComboBox1Change();
    void EditQDriverChange(const QString& text);
    void EditRDriverChange(const QString& text);
    void EditQTeamChange(const QString& text);
    void EditRTeamChange(const QString& text);
    void MaskEditQTimeChange();
    void MaskEditRTimeChange();
    void MaskEditQDateChange();
    void MaskEditRDateChange();
    void ButtonImportClick();
    void ButtonExportClick();
    void ButtonResetClick();
    void Load1Click();
    void Save1Click();
    void ButtonOKClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The circuit names of the sixteen slots, the first chosen.
    void FillTracks();
    gamestate::TRecordEntry* ChosenEntry(gamestate::RecordKind kind);
    void StoreDriver(gamestate::RecordKind kind, const QString& text);
    void StoreTeam(gamestate::RecordKind kind, const QString& text);
    void StoreTime(gamestate::RecordKind kind, QLineEdit* edit);
    void StoreDate(gamestate::RecordKind kind, QLineEdit* edit);
    void ShowTime(QLineEdit* edit, const gamestate::TRecordEntry* entry);
    void ShowDate(QLineEdit* edit, const gamestate::TRecordEntry* entry);
    // Marks an edit whose text the record refused (red text, `why` as its tooltip); an empty
    // `why` clears the mark.
    void MarkRefused(QLineEdit* edit, const QString& why);
    // Whether the records differ from what f1gstate.sav held when last read or written.
    bool Changed() const;
    // Export with one message naming f1gstate.sav; true when written.
    bool WriteRecords();
    std::string StateFile() const;

    app::AppState& state_;
    model::Messages& messages_;
    model::FileChooser& chooser_;
    QComboBox* combo_;
    QLineEdit* qDriver_;
    QLineEdit* qTeam_;
    QLineEdit* qTime_;
    QLineEdit* qDate_;
    QLineEdit* rDriver_;
    QLineEdit* rTeam_;
    QLineEdit* rTime_;
    QLineEdit* rDate_;
    QLineEdit* resetTime_;
    QLineEdit* resetDate_;
    bool showing_ = false; // the edits are being set by ShowTrack, not by the player
    gamestate::TRecordsTable written_; // the records as f1gstate.sav held them, last read or written
};

// The text of a masked edit as the records rules read it: an unfilled position is a space.
QString MaskedText(const QLineEdit* edit);

} // namespace circuiteer::ui
