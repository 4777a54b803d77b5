// The main window's season as a document: its title and modified mark, the question before
// changes not saved are set aside, Undo and Redo, where the season shown comes from, the
// season table and the pictures' previews.

#include "ui/FormMain.h"
#include "model/Version.h"

#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "gp2exe/Gp2Data.h"
#include "io/GameFolder.h"
#include "io/Errors.h"
#include "ui/Editors.h"
#include "ui/Latin1.h"
#include "ui/SeasonTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include "ui/FormMainParts.h"

namespace circuiteer::ui {

using namespace mainwindow;

namespace {

// Marks the edits whose text is part of the season: Undo there is the window's.
const char* const kDocumentField = "circuiteerSeasonField";

// The name prefixes of a slot page's controls, each with the words for it. The two check box
// prefixes name no QLineEdit, so a loop that asks SlotEdit for every row must expect null.
constexpr const char* kSlotFields[][2] = {
    {"CircuitEdit", "Circuit"},     {"CountryEdit", "Country"},        {"AdjEdit", "Adjective"},
    {"LapsEdit", "Laps"},           {"LengthEdit", "Length"},          {"TyreEdit", "Tyre wear"},
    {"FileEdit", "Track file"},     {"BigImage", "Big image"},         {"FramedImage", "Framed image"},
    {"BigCheckBox", "Big image check box"}, {"FramedCheckBox", "Framed image check box"},
};

// The general page's season texts by object name. MarkDocumentFields uses each edit it finds
// without a test, so a name listed here must belong to a QLineEdit that exists by then.
constexpr const char* kSetFields[][2] = {
    {"EditName", "Name"}, {"EditDescription", "Description"}, {"EditCreator", "Creator"}};

// One step of the window's season: the season before and after it. Pushing it records what
// the window already shows, so its first redo does nothing.
class TSeasonStep : public QUndoCommand {
public:
    // `mayMerge` is settled by RecordStep before the push, because typingKey_ has moved on by the
    // time the stack asks mergeWith.
    TSeasonStep(TFormMain* window, const QString& text, TWindowSeason before, TWindowSeason after, int key,
                bool whole, bool mayMerge)
        : QUndoCommand(text), window_(window), before_(std::move(before)), after_(std::move(after)), key_(key),
          whole_(whole), mayMerge_(mayMerge) {}

    // QUndoStack tries to merge only neighbours with the same id, and -1 means never. A step with
    // key 0 (a load, an import) therefore always stands alone.
    int id() const override { return key_ == 0 ? -1 : key_; }

    // The stack calls this on the older step with the newer one as `other`, which it deletes when
    // the answer is true. Only `after_` is taken over, so `before_` stays the season before the
    // first letter: "" to "S", "S" to "Sp" and "Sp" to "Spa" become one step from "" to "Spa". The
    // stack does not merge into a step at its clean mark, so typing after a save still counts as a
    // change.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = dynamic_cast<const TSeasonStep*>(other);
        if (next == nullptr || !next->mayMerge_ || next->key_ != key_) {
            return false;
        }
        after_ = next->after_;
        return true;
    }

    void undo() override { window_->ShowSeason(before_, whole_); }

    // QUndoStack::push calls redo at once. The window already shows `after_` then, and showing it
    // again would rewrite the field under the player's cursor, so the first call only clears the
    // flag.
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        window_->ShowSeason(after_, whole_);
    }

private:
    // Not owned. The undo stack is a child of the window and deletes its steps, so a step does not
    // outlive the window it points to.
    TFormMain* window_;
    TWindowSeason before_;
    TWindowSeason after_;
    int key_;
    bool whole_;
    bool mayMerge_;
    bool first_ = true;
};

// The start's Import All says nothing in boxes: what went wrong goes to the status bar.
class CollectedMessages : public model::Messages {
public:
    // Errors are kept in the order they come; ImportAtStart shows the first and takes an empty
    // list as success.
    void Error(const std::string& text) override { errors.push_back(text); }
    void Information(const std::string&) override {}
    // No box opens, so a question put during the start's import is answered with no.
    bool Confirm(const std::string&) override { return false; }
    std::vector<std::string> errors;
};

// Makes a message fit the one-line status panel. Line breaks turn into spaces, then simplified()
// trims the ends and joins runs of spaces, so a blank line between two sentences leaves a single
// space.
QString OneLine(const std::string& text) {
    QString line = ToQ(text);
    line.replace(QLatin1String(model::kLineBreak), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line.simplified();
}

} // namespace

// A full copy, so a step keeps its own season whatever is edited later. Whether the actions are on
// is read from the Save button, which SetTrackSetActions switches together with the others; before
// the toolbar exists it counts as off.
TWindowSeason TFormMain::Season() const {
    const auto* save = findChild<QToolButton*>(QStringLiteral("ToolButtonSave"));
    return TWindowSeason{state_.Set, state_.GameSettings, state_.HeaderReserved, setFile_, source_,
                         save != nullptr && save->isEnabled()};
}

// The state is set first, since RefreshControls copies it into the controls. A step that is not
// `whole` leaves file, source and actions alone: undoing a lap count typed before a Save As keeps
// the new file's name in the title.
void TFormMain::ShowSeason(const TWindowSeason& season, bool whole) {
    state_.Set = season.Set;
    state_.GameSettings = season.GameSettings;
    state_.HeaderReserved = season.HeaderReserved;
    if (whole) {
        setFile_ = season.SetFile;
        source_ = season.Source;
        SetTrackSetActions(season.Actions);
    }
    // Typing after an Undo or Redo must not merge into a step that belongs to an earlier season.
    typingKey_ = 0;
    ShowSettingsDialogState();
    RefreshControls();
    // The edits' handlers ran as for typing and may have derived fields again (a country's
    // copy from the country: "GB" would become "Great Britain"); the season shown is the one
    // given, byte for byte.
    if (!(state_.Set == season.Set) || !(state_.GameSettings == season.GameSettings)) {
        state_.Set = season.Set;
        state_.GameSettings = season.GameSettings;
        // Reads the table, the names' room and `shown_` again from the season just put back, so
        // that none of them keeps a derived text.
        ShowDocumentState();
    }
}

// The stack compares its position with the one marked by setClean, so undoing back to the saved
// point makes the season unmodified again. Before BuildEditMenu has run there is no stack and
// nothing counts as changed.
bool TFormMain::SeasonModified() const { return undo_ != nullptr && !undo_->isClean(); }

// Creates the undo stack as well as the menu. Until this has run `undo_` is null, which
// FieldEdited, SeasonModified and ShowDocumentState allow for; RecordStep and MarkSaved do not
// test it and need it built.
void TFormMain::BuildEditMenu() {
    undo_ = new QUndoStack(this);
    undo_->setObjectName(QStringLiteral("UndoStack"));
    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->setObjectName(QStringLiteral("Edit1"));
    edit->menuAction()->setStatusTip(QStringLiteral("Undo and redo changes of the season"));
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("Undo1"));
    undo->setShortcuts(QKeySequence::Undo);
    undo->setStatusTip(QStringLiteral("Take back the last change of the season"));
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("Redo1"));
    redo->setShortcuts(QKeySequence::Redo);
    redo->setStatusTip(QStringLiteral("Make the change taken back again"));
    // A step undone or redone while typing: the typing goes on as a step of its own.
    connect(undo, &QAction::triggered, this, [this] { typingKey_ = 0; });
    connect(redo, &QAction::triggered, this, [this] { typingKey_ = 0; });
    edit->addAction(undo);
    edit->addAction(redo);
    QAction* before = nullptr;
    // Edit goes in front of the GP2 menu, so that menu has to exist already; with a null action
    // insertMenu appends at the end of the bar.
    if (auto* gp2 = menuBar()->findChild<QMenu*>(QStringLiteral("GP21"))) {
        before = gp2->menuAction();
    }
    menuBar()->insertMenu(before, edit);
    // The stack moves its position only after a step's undo or redo has returned, so a title set
    // from inside ShowSeason still shows the old mark. This signal corrects it when the clean
    // point is reached or left.
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { ShowDocumentState(); });
}

void TFormMain::BuildSeasonTable(QWidget* page) {
    seasonTable_ = new TSeasonTable(page);
    // At least five rows' height stays for the table when the window is small.
    seasonTable_->setMinimumHeight(seasonTable_->verticalHeader()->defaultSectionSize() * 5);
    connect(seasonTable_, &TSeasonTable::SlotChosen, this, &TFormMain::ShowSlotPage);
    // The table and its label go in only when the page has a vertical layout. Otherwise
    // namesRoomLabel_ stays null, and ShowNamesRoom returns early.
    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout())) {
        layout->insertWidget(0, seasonTable_, 1);
        namesRoomLabel_ = new QLabel(page);
        namesRoomLabel_->setObjectName(QStringLiteral("NamesRoom"));
        namesRoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        namesRoomLabel_->setWordWrap(true);
        layout->insertWidget(1, namesRoomLabel_);
        // The table takes the room the page has; nothing else stretches.
        for (int i = 0; i < layout->count(); ++i) {
            // Only the first spacer is removed. The loop ends there because takeAt shifts the
            // indexes of the items behind it.
            if (layout->itemAt(i)->spacerItem() != nullptr) {
                delete layout->takeAt(i); // a layout owns its spacers: taken out, it is ours to delete
                break;
            }
        }
    }
}

// The width limit is counted in letters N, one more than the text may hold, plus 12 pixels: a
// maximum length of 20 gives 21 letters, one of 60 is cut to 40 and gives 41.
void TFormMain::MarkDocumentFields() {
    for (const auto& [name, what] : kSetFields) {
        auto* edit = findChild<QLineEdit*>(QLatin1String(name));
        edit->setProperty(kDocumentField, true);
        // The set's texts stop growing at about 40 characters; longer ones scroll in their field.
        edit->setMaximumWidth(
            edit->fontMetrics().horizontalAdvance(QString(std::min(edit->maxLength(), 40) + 1, QLatin1Char('N'))) + 12);
    }
}

// Needs slot n's page built: the name edits, the check boxes and the images' group box are used
// without a test for null. Call it once for a page, since each call adds previews and connections.
void TFormMain::MarkSlotFields(int n) {
    for (const auto& [prefix, what] : kSlotFields) {
        if (auto* edit = SlotEdit(prefix, n)) {
            edit->setProperty(kDocumentField, true);
        }
    }
    // These three get room for their full maximum length, with no cap at 40 as the set's texts
    // have.
    for (const char* prefix : {"CircuitEdit", "CountryEdit", "AdjEdit"}) {
        QLineEdit* edit = SlotEdit(prefix, n);
        edit->setMaximumWidth(
            edit->fontMetrics().horizontalAdvance(QString(edit->maxLength() + 1, QLatin1Char('N'))) + 12);
    }
    // The check boxes go with the season as the fields do.
    for (const bool framed : {false, true}) {
        auto* box = findChild<QCheckBox*>(Name(framed ? "FramedCheckBox" : "BigCheckBox", n));
        // toggled is also raised when code changes the box, so a refresh that flips it goes
        // through StoreSlotBox just as a click does.
        connect(box, &QCheckBox::toggled, this, [this, n, framed](bool checked) { StoreSlotBox(n, framed, checked); });
        // A small preview beside the picture's name.
        auto* preview = new QLabel;
        // ShowPicturePreview finds the label by this name.
        preview->setObjectName(Name(framed ? "FramedPreview" : "BigPreview", n));
        preview->setFixedSize(40, 28);
        preview->setAlignment(Qt::AlignCenter);
        auto* group = findChild<QGroupBox*>(Name("GroupBoxImages", n));
        if (auto* grid = qobject_cast<QGridLayout*>(group->layout())) {
            // Row 0 is the big image, row 1 the framed one. Adding the label to the grid also
            // gives it the group box as parent, without which findChild would not reach it.
            grid->addWidget(preview, framed ? 1 : 0, 4);
        }
        connect(SlotEdit(framed ? "FramedImage" : "BigImage", n), &QLineEdit::textChanged, this,
                [this, n, framed] { ShowPicturePreview(n, framed); });
    }
}

void TFormMain::ShowPicturePreview(int n, bool framed) {
    auto* preview = findChild<QLabel*>(Name(framed ? "FramedPreview" : "BigPreview", n));
    const QString file = SlotEdit(framed ? "FramedImage" : "BigImage", n)->text().trimmed();
    if (preview == nullptr) {
        return;
    }
    // Clears the old picture first, so that an emptied field or an unreadable file never shows the
    // picture before it.
    preview->clear();
    if (file.isEmpty()) {
        preview->setToolTip(QString());
        return;
    }
    QString path = file;
    // A relative name is looked up in the game folder, not in the folder the program was started
    // from.
    if (QFileInfo(path).isRelative() && !state_.GameDir().empty()) {
        path = QDir(ShownPath(state_.GameDir())).filePath(file);
    }
    // The reader is kept, rather than loading a pixmap directly, because its error text goes into
    // the tool tip when the read fails.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        preview->setText(QStringLiteral("–"));
        preview->setToolTip(QStringLiteral("No preview of %1: %2").arg(file, reader.errorString()));
        return;
    }
    // Scaled to fit 40 by 28 without distortion: a 640 × 480 picture becomes 37 × 28. The tool tip
    // below gives the size in the file.
    preview->setPixmap(QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    preview->setToolTip(QStringLiteral("%1 (%2 × %3)").arg(file).arg(image.width()).arg(image.height()));
}

// Call it after the change, with the season taken before it. When both are equal no step is
// pushed, so Undo has no steps that do nothing, but the display is still brought up to date.
void TFormMain::RecordStep(const QString& text, const TWindowSeason& before, int mergeKey, bool whole) {
    const TWindowSeason after = Season();
    if (after == before) {
        ShowDocumentState();
        return;
    }
    // Compared before typingKey_ is set below. With key 5, the first letter finds typingKey_ at 0
    // and starts a step; the next finds 5 and may merge.
    const bool mayMerge = mergeKey != 0 && mergeKey == typingKey_;
    // The stack owns the step from here and may delete it at once when it merges, so no pointer to
    // it is kept.
    undo_->push(new TSeasonStep(this, text, before, after, mergeKey, whole, mayMerge));
    typingKey_ = mergeKey;
    ShowDocumentState();
}

// Edits made by code inside a larger action (quiet_ above 0) or before the stack exists leave no
// step.
void TFormMain::FieldEdited(const QString& what, int mergeKey, const TWindowSeason& before) {
    if (quiet_ > 0 || undo_ == nullptr) {
        return;
    }
    RecordStep(what, before, mergeKey, false);
}

// Ends the current run of typing: the next edit starts a new step, even in the same field.
void TFormMain::SealTyping() { typingKey_ = 0; }

// There are two levels of optional: the outer one is empty until the game was asked, the inner one
// when the game gave no answer. An unknown GP2.EXE is thus remembered too and not read again at
// each keystroke. Another game folder or MarkSaved makes it ask again.
std::optional<std::size_t> TFormMain::NamesRoomOfGame() {
    if (!namesRoom_ || namesRoomGame_ != state_.GameDir()) {
        namesRoomGame_ = state_.GameDir();
        namesRoom_ = namesRoomGame_.empty() ? std::nullopt : gp2exe::NamesRoom(io::GameFolder(namesRoomGame_));
    }
    return *namesRoom_;
}

void TFormMain::ShowNamesRoom() {
    if (namesRoomLabel_ == nullptr) {
        return;
    }
    const std::size_t needed = gp2exe::NamesNeeded(state_.Set);
    const std::optional<std::size_t> room = NamesRoomOfGame();
    const QLocale locale;
    if (!room) {
        namesRoomLabel_->setText(QStringLiteral("Names: %1 bytes").arg(locale.toString(static_cast<qulonglong>(needed))));
        namesRoomLabel_->setToolTip(QStringLiteral("What the sixteen slots' names take in GP2.EXE. The room the game "
                                                   "has for them is known once a GP2.EXE of a known version is chosen."));
        namesRoomLabel_->setStyleSheet(QString());
        return;
    }
    // Names that fill the room exactly still fit. The difference further down is unsigned and is
    // worked out only when `over` is true.
    const bool over = needed > *room;
    if (!over) {
        // Names that fit again (an Undo, a Load): no edit keeps the mark of an overflow.
        for (QLineEdit* edit : findChildren<QLineEdit*>()) {
            if (edit->property("circuiteerNamesOver").toBool()) {
                edit->setProperty("circuiteerNamesOver", false);
                edit->setToolTip(QString());
                edit->setStyleSheet(QString());
            }
        }
    }
    // With 1030 bytes needed and room for 1000, the label reads 1030 of 1000 bytes, 30 too many,
    // with digits grouped as the locale does.
    namesRoomLabel_->setText(
        over ? QStringLiteral("Names: %1 of %2 bytes, %3 too many")
                   .arg(locale.toString(static_cast<qulonglong>(needed)), locale.toString(static_cast<qulonglong>(*room)),
                        locale.toString(static_cast<qulonglong>(needed - *room)))
             : QStringLiteral("Names: %1 of %2 bytes")
                   .arg(locale.toString(static_cast<qulonglong>(needed)), locale.toString(static_cast<qulonglong>(*room))));
    namesRoomLabel_->setToolTip(
        over ? QStringLiteral("The sixteen slots' names need more room than GP2.EXE has for them: Export All would "
                              "refuse them. Shorten some circuit, country or adjective names.")
             : QStringLiteral("What the sixteen slots' names take in GP2.EXE, of the room the game has for them."));
    namesRoomLabel_->setStyleSheet(over ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
}

// Call it after the edit is stored, with the bytes needed before it. With room for 1000, going
// from 1010 to 1012 is told, while going from 1010 to 1005 is still too long but stays silent. The
// message appears even when the slot's page is not built and there is no edit to mark.
void TFormMain::TellNamesOverflow(int n, const char* prefix, std::size_t neededBefore) {
    const std::size_t needed = gp2exe::NamesNeeded(state_.Set);
    const std::optional<std::size_t> room = NamesRoomOfGame();
    QLineEdit* edit = SlotEdit(prefix, n);
    if (!room || needed <= *room) {
        if (edit != nullptr && edit->property("circuiteerNamesOver").toBool()) {
            edit->setProperty("circuiteerNamesOver", false);
            edit->setToolTip(QString());
            edit->setStyleSheet(QString());
        }
        return;
    }
    if (needed <= neededBefore) {
        return; // shorter than before: no new overflow to tell
    }
    const QString what = QString::fromLatin1(std::string_view(prefix) == "CircuitEdit"   ? "circuit name"
                                             : std::string_view(prefix) == "CountryEdit" ? "country name"
                                                                                          : "adjective");
    const QString message = QStringLiteral("Slot %1: with this %2 the sixteen names need %3 bytes, %4 too many for "
                                           "GP2.EXE (room for %5). Shorten a name before Export All.")
                                .arg(n)
                                .arg(what)
                                .arg(needed)
                                .arg(needed - *room)
                                .arg(*room);
    // What the edit itself has just told (a full field) stays, with this after it.
    const QString told = hintPanel_->text();
    // A tool tip still open with the same words as the panel shows that the panel's text is fresh.
    // Any other text there is an old hint and is replaced.
    DisplayHint(QToolTip::isVisible() && QToolTip::text() == told && !told.isEmpty() ? told + QStringLiteral(" ") + message
                                                                                      : message);
    if (edit != nullptr) {
        edit->setProperty("circuiteerNamesOver", true);
        edit->setToolTip(message);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #b00000; }"));
    }
}

// The room is forgotten first, because setClean can already refresh the display through
// cleanChanged. The call at the end is still needed: saving an unchanged season under a new name
// raises no signal, yet the title must change.
void TFormMain::MarkSaved() {
    namesRoom_.reset(); // a write may have changed GP2.EXE
    undo_->setClean();
    ShowDocumentState();
}

bool TFormMain::MaySetAside(const std::string& doing) {
    if (!SeasonModified()) {
        return true;
    }
    // The set by its file; a season without one (a switch, Import All) by its name when it has one.
    const std::string seasonName = ToQ(state_.Set.Name.Str()).trimmed().toStdString();
    const std::string what = !setFile_.empty() ? "The TrackSet " + std::filesystem::path(setFile_).filename().string()
                             : !seasonName.empty() ? "The season \"" + seasonName + "\""
                                                   : std::string("The TrackSet Untitled");
    // The answer is the index of the button: 0 Save, 1 Discard, and anything else counts as
    // Cancel.
    const std::size_t choice = messages_.Choose(
        what + " has changes that are not saved. Save them before " + doing + "?", {"Save", "Discard", "Cancel"});
    if (choice == 0) {
        SaveClick();
        // A save can fail, or its Save As dialog can be cancelled. Asking the stack again lets the
        // caller go on only when the season was really saved.
        return !SeasonModified();
    }
    return choice == 1;
}

QString TFormMain::GameSource() const {
    return QStringLiteral("Season of the game in %1").arg(ShownPath(state_.GameDir()));
}


// The one place that brings title, source panel, table, names' room and tab tips in line with the
// state; the methods here that change the season end in it.
void TFormMain::ShowDocumentState() {
    if (undo_ == nullptr || sourcePanel_ == nullptr) {
        return; // still being built
    }
    const QString name = setFile_.empty() ? QStringLiteral("Untitled")
                                          : QFileInfo(ShownPath(setFile_)).fileName();
    // Qt replaces [*] with its modified mark, or with nothing, according to setWindowModified.
    setWindowTitle(QStringLiteral("%1[*] - Circuiteer %2").arg(name, QLatin1String(model::kProgramVersion)));
    setWindowModified(SeasonModified());
    sourcePanel_->setText(source_ + (SeasonModified() ? QStringLiteral(" (changed)") : QString()));
    sourcePanel_->setToolTip(sourcePanel_->text());
    if (seasonTable_ != nullptr) {
        seasonTable_->Show(state_);
    }
    ShowNamesRoom();
    for (int n = 1; n <= model::kSlotCount; ++n) {
        if (auto* tab = findChild<QToolButton*>(Name("TabSheet", n) + QStringLiteral("Tab"))) {
            const QString circuit = ToQ(state_.Set.Slot(n).Circuit.Str());
            tab->setToolTip(circuit.isEmpty() ? QStringLiteral("Slot %1").arg(n)
                                              : QStringLiteral("Slot %1: %2").arg(n).arg(circuit));
        }
    }
    // Taken last, so it matches what the lines above have just put on screen.
    shown_ = Season();
}

void TFormMain::RereadGameFiles() {
    if (seasonTable_ != nullptr) {
        // Forgetting comes before showing; the other way round the table would be drawn from the
        // file states it still holds.
        seasonTable_->ForgetFiles();
        seasonTable_->Show(state_);
    }
}

// Runs without a box from the import and records no undo step. An exception and a reported error
// end the same way, in the built-in defaults with the reason in the status bar.
void TFormMain::ImportAtStart() {
    CollectedMessages collected;
    try {
        app::ImportAll(state_, collected);
    } catch (const std::exception& e) {
        collected.errors.push_back(e.what());
    }
    if (collected.errors.empty()) {
        source_ = GameSource();
        SetTrackSetActions(true);
    } else {
        // Replaces whatever the failed import left in the state, so the window does not show part
        // of a season.
        Guard([this] { app::NewTrackSet(state_); });
        source_ = QStringLiteral("Built-in defaults (New)");
        // Both texts are filled in by one arg call, so a percent sign with a digit in the folder's
        // name is not taken for a place marker.
        DisplayHint(QStringLiteral("The season of the game in %1 was not imported: %2 The window shows the "
                                   "built-in defaults.")
                        .arg(ShownPath(state_.GameDir()), OneLine(collected.errors.front())));
    }
    RefreshControls();
}

} // namespace circuiteer::ui
