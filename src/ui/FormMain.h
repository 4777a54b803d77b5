#pragma once

#include "app/AppState.h"
#include "model/FileChooser.h"
#include "model/Messages.h"

#include <QMainWindow>
#include <QSize>
#include <QString>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QPushButton;
class QProcess;
class QUndoStack;

namespace circuiteer::app {
struct TPictureExport;
}

namespace circuiteer::ui {

class TFormAbout;
class TFormHelp;
class TFormRecords;
class TFormYear;
class TFormTrackSelection;
class TFormJamCheck;
class TFormCCSetup;
class TFormCCPitStrategy;
class TFormCheckSeason;
class TSeasonTable;

// What the main window's season is, as a document: the TrackSet with its game settings and
// kept header byte, the file it belongs to and where it came from. Undo and Redo go between
// two of these.
struct TWindowSeason {
    model::TrackSet Set;
    model::TGameSettings GameSettings;
    std::uint8_t HeaderReserved = 0;
    std::string SetFile;
    QString Source;
    bool Actions = false; // whether the TrackSet actions (Save, Export ...) are on
    bool operator==(const TWindowSeason&) const = default;
};

// The main window: the TrackSet on seventeen tabs ("General Settings" and one per slot),
// every edit written straight into its slot, the toolbar, the main menu and the status bar.
// Per-slot controls are named by a prefix and the slot number ("LapsEdit9"); one handler
// serves the sixteen controls of a kind and finds its slot with SlotOfSender.
class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs its creation handler (config.ini, recognition, New).
    TFormMain(app::AppState& state, model::Messages& messages, model::FileChooser& chooser,
              QWidget* parent = nullptr);
    ~TFormMain() override;

    // Copies GameDir and the whole TrackSet into the controls. Texts that change raise their
    // edits' change handlers, exactly as typing does.
    void RefreshControls();
    // Enables or disables the seven TrackSet actions together.
    void SetTrackSetActions(bool enabled);
    // Slot n's page (1-16). Its controls are built the first time it is shown or asked for here;
    // until then the window keeps what they would show and stores into the slot what their
    // change handlers would, so the season is the same whether a page was built or not.
    QWidget* SlotPage(int n);
    // Builds every slot page not built yet.
    void BuildSlotPages();
    // The slot 1-16 whose control named prefix + n is `sender`, or 0.
    int SlotOfSender(const QObject* sender, const QString& prefix) const;
    // Puts the long part of a hint (after "|", when it has one) into the first status panel.
    void DisplayHint(const QString& hint);

    void SetAboutForm(TFormAbout* about) { about_ = about; }
    // Each dialog is built the first time it opens (or is otherwise needed), not at start, and
    // is kept hidden, never destroyed, between showings. CreateDialogs builds every one not
    // built yet at once. The accessors give the dialog when it has been built, else null.
    void CreateDialogs();
    TFormHelp* GameSettingsForm() { return formHelp_; }
    TFormRecords* RecordsForm() { return formRecords_; }
    TFormYear* YearForm() { return formYear_; }
    TFormTrackSelection* TrackSelectionForm() { return formTrackSelection_; }
    TFormJamCheck* JamCheckForm() { return formJamCheck_; }
    TFormCCSetup* CCSetupForm() { return formCCSetup_; }
    TFormCCPitStrategy* CCPitStrategyForm() { return formCCPitStrategy_; }

    // The folder the picture tool is started from: the program's own.
    std::filesystem::path ProgramFolder() const;
    // Whether the picture tool started by an image export has not ended yet.
    bool PictureToolRunning() const { return pictureTool_ != nullptr; }

    app::AppState& State() { return state_; }
    model::FileChooser& Chooser() { return chooser_; }

    // Runs a handler inside the error guard: a standard I/O or conversion error is shown and
    // stops it.
    template <typename Handler> bool Guard(Handler&& handler);

    // The window's season as a document (FormMainDocument.cpp).
    TWindowSeason Season() const;
    // Shows `season` as the window's: the state, the controls, the title. `whole` takes its
    // file and source as well (a step that replaced the season, like Load).
    void ShowSeason(const TWindowSeason& season, bool whole);
    // Whether the season shown holds changes not saved (the title's [*]).
    bool SeasonModified() const;

    // Grows the window, within `available` (a screen's free area), to show every column and
    // all sixteen rows of the season table; the first showing does it once.
    void FitToSeasonTable(const QRect& available);
    // Room kept for the frame the window manager draws around the window.
    static constexpr QSize kFrameRoom{8, 36};

public slots:
    void ToolButtonNewClick();
    void ButtonBrowseClick();
    // Save As: asks for a TrackSet file.
    void Save1Click();
    // Save: into the TrackSet file last saved or loaded; Save As when there is none.
    void SaveClick();
    void Open1Click();
    void Exit1Click();
    void About1Click();
    void ToolButtonImportClick();
    void ImportNames1Click();
    void ToolButtonExportClick();
    void ExportNames1Click();
    void ExportTracks1Click();
    void ImportTracks1Click();
    void RestoreOriginal1Click();
    void EditGP2EXEExit();
    void GameSettingsClick();
    void EditRecordsClick();
    void TrackButton1Click();
    void CarSetup1Click();
    void PitStrategy1Click();
    void ButtonJamCheck1Click();
    void Setseasonyear1Click();
    // Makes the sandbox game (when its folder is still empty), takes it as the game and
    // imports its season.
    void OpenSandboxGame();

    void CircuitEditExit();
    void CountryEditExit();
    void AdjExitClick();
    void LapsEditExit();
    void LengthExitClick();
    void TyreEdit1Change();
    void FileEditExit();
    // Says in the status bar when slot n's track file is none the game would load.
    void TellTrackFileProblem(int n);
    void BigImageChange();
    void FramedImageChange();
    void BigImageButtonClick();
    void FramedImageButtonClick();
    void BigExportButtonClick();
    void EditNameChange();
    void EditDescriptionChange();
    void EditCreatorChange();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- the season as a document (FormMainDocument.cpp) ----
    void BuildEditMenu();
    void BuildSeasonTable(QWidget* page);
    void MarkDocumentFields();
    // Records the change from `before` to the season now as one undo step named `text`.
    // Steps with the same nonzero `mergeKey` that follow each other while typing merge.
    void RecordStep(const QString& text, const TWindowSeason& before, int mergeKey = 0, bool whole = false);
    // Runs `action` and records what it changed as one step; edits it makes record nothing
    // of their own. Returns whether the action ran without an error.
    template <typename Action> bool Step(const QString& text, bool whole, Action&& action);
    // After a step that leaves the season as a file or the game holds it.
    void MarkSaved();
    // While the season holds unsaved changes: Save, Discard or Cancel before `doing`.
    // Returns whether to go on.
    bool MaySetAside(const std::string& doing);
    // A slot or set field edited by the player: one step, merging with the typing before.
    void FieldEdited(const QString& what, int mergeKey, const TWindowSeason& before);
    void SealTyping();
    void ShowDocumentState();
    // The files in the game folder or the track library may have changed under the window (it
    // became active again; Circuiteer wrote or checked them): the season table reads each slot's
    // file state and map again.
    void RereadGameFiles();
    // The start's Import All: writes nothing, says in the status bar why it failed.
    void ImportAtStart();
    QString GameSource() const;
    void ShowPicturePreview(int n, bool framed);
    // "Names: N of M bytes" under the season table: what the sixteen names take in GP2.EXE and
    // the room the game has for them, read once per game and again after every write.
    void ShowNamesRoom();
    std::optional<std::size_t> NamesRoomOfGame();
    // After an edit of slot n's name: says there when the names no longer fit.
    void TellNamesOverflow(int n, const char* prefix, std::size_t neededBefore);
    QLabel* namesRoomLabel_ = nullptr;
    std::optional<std::optional<std::size_t>> namesRoom_; // unset: not read for this game yet
    std::string namesRoomGame_;
    QUndoStack* undo_ = nullptr;
    QLabel* sourcePanel_ = nullptr;
    TSeasonTable* seasonTable_ = nullptr;
    QString source_;
    int quiet_ = 0;          // while above 0, edits of the controls record no step
    int typingKey_ = 0;      // the field whose typing the last step may still take, or 0
    TWindowSeason shown_;    // the season as last shown, for a change made outside the window

    void FormCreate();
    void BuildPageKeys();
    bool seasonTableFitted_ = false;
    // The least size the pages want, whole: the window's own unless the screen is smaller.
    QSize NaturalMinimumSize() const;
    void FitMinimumToScreen();
    // The general page's two groups side by side where `room` is wide enough, else one above
    // the other.
    void ArrangeFor(const QSize& room);
    void FormShow();
    void BuildMenu();
    void BuildToolBar();
    QWidget* BuildTabRows();
    QWidget* BuildGeneralTab();
    // Builds slot n's controls into its page, with the texts they would have been given.
    void BuildSlotTab(QWidget* page, int n);
    void MarkSlotFields(int n);
    // Shows page `index` of the page control (0: "General Settings"), its controls built first.
    void ShowPage(int index);
    // What a slot page shows, whether built or not (see SlotPage).
    void ShowSlotText(std::size_t kind, int n, const QString& text);
    void ShowSlotBox(int n, bool framed, bool checked);
    bool SlotBoxChecked(int n, bool framed) const;
    // What slot n's edit of `kind` stores when its text becomes `text`, and the check box's
    // when it is ticked or cleared.
    void StoreSlotEdit(std::size_t kind, int n, const QString& text, bool acceptable);
    void StoreSlotBox(int n, bool framed, bool checked);
    // The change handler of a slot edit: its slot comes from the sender's name.
    void SlotEditChanged(const char* prefix);
    struct TSlotShown {
        bool Built = false;
        std::array<QString, 9> Texts;     // the edits' texts, in kSlotEdits' order
        std::array<bool, 2> Boxes{};      // the big and the framed image's check boxes
    };
    std::array<TSlotShown, 16> slotShown_;
    void ShowSettingsDialogState();
    // The dialogs, each built on its first use.
    TFormHelp& GameSettingsDialog();
    TFormRecords& RecordsDialog();
    TFormYear& YearDialog();
    TFormTrackSelection& TrackSelectionDialog();
    TFormJamCheck& JamCheckDialog();
    TFormCCSetup& CCSetupDialog();
    TFormCCPitStrategy& CCPitStrategyDialog();
    QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                         const QString& hint = QString(), const QKeySequence& shortcut = {});
    // Slot n's edit named by `prefix`; null while its page is not built.
    QLineEdit* SlotEdit(const char* prefix, int n) const;
    void NumberEditLeft(QLineEdit* edit);
    // Takes a picked or typed GP2.EXE (or its folder) as the game, or refuses it.
    void UseGameChoice(const std::string& path);
    // The second status panel says when the game is the made-up sandbox game.
    void ShowGameKind();
    // Without a game folder: Browse, a sandbox game, or nothing for now.
    void OfferGameChoices();
    // Asks for a picture file for slot n's big or framed image.
    void ChooseImage(int n, bool framed);
    // Starts the picture tool for slot n's big or framed image, without waiting for it.
    void ExportTrackImage(int n, bool framed);
    void PictureToolEnded(int exitCode, bool normalExit);

    app::AppState& state_;
    model::Messages& messages_;
    model::FileChooser& chooser_;
    TFormAbout* about_ = nullptr;
    TFormHelp* formHelp_ = nullptr;
    TFormRecords* formRecords_ = nullptr;
    TFormYear* formYear_ = nullptr;
    TFormTrackSelection* formTrackSelection_ = nullptr;
    TFormJamCheck* formJamCheck_ = nullptr;
    TFormCCSetup* formCCSetup_ = nullptr;
    TFormCCPitStrategy* formCCPitStrategy_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QLabel* hintPanel_ = nullptr;
    QLabel* gamePanel_ = nullptr;
    QString lastBrowsePath_;
    QProcess* pictureTool_ = nullptr;
    std::unique_ptr<app::TPictureExport> pictureExport_;
    // The "Season Fingerprint" window, built the first time the GP2 menu opens it.
    class TFormFingerprint* formFingerprint_ = nullptr;

    // GP2 -> "Check Season...": its window is made when first opened, not at start; choosing a
    // slot's finding there shows that slot's page here.
    void CheckSeason1Click();
    void ShowSlotPage(int n);
    TFormCheckSeason* formCheckSeason_ = nullptr;

    // File -> "Recent Sets": the TrackSets saved or loaded last, kept across runs
    // (FormMainRecentSets.cpp). A load from the list is the same load as Load's.
    void BuildRecentSetsMenu(QMenu* file);
    void RefreshRecentSets();
    void RememberSet(const std::string& path);
    void OpenRecentSet(const QString& path);
    bool LoadTrackSetFile(const std::string& path);
    bool SaveTrackSetFile(const std::string& path);
    QMenu* recentSets_ = nullptr;

    // Season packs and the season library: File -> "Export Season
    // Pack..." packs the TrackSet file last saved or loaded, so `setFile_` keeps that file (empty
    // after New, Import All or a switch of season: the window's set then has no file of its
    // own); File -> "Install Season Pack..."; GP2 -> "Seasons..." opens the library's window,
    // made when first opened.
    void ExportSeasonPack1Click();
    void InstallSeasonPack1Click();
    void Seasons1Click();
    void SeasonSwitched();
    void GameRestored();
    std::string setFile_;
    class TFormSeasons* formSeasons_ = nullptr;

    // ---- the track library ----
    // Adds the tracks of `paths` (archives, folders, track files) to the track library; with
    // none, asks for an archive first. Reports what was added, then shows the library with the
    // first new track selected. Returns the track files added.
    std::vector<std::string> AddTracksFrom(const QStringList& paths);
    // Sets slot n's track file to `file` as the track button's choice does: one undo step.
    void TakeTrack(int n, const std::string& file);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    class TFormTrackLibrary* formTrackLibrary_ = nullptr;

public:
    void TrackLibrary1Click();
    void AddTracks1Click();
    void AddTrackFolder1Click();
    TFormTrackLibrary* TrackLibraryForm() { return formTrackLibrary_; }
};

} // namespace circuiteer::ui
