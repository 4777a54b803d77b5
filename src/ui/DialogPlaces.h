#pragma once

#include "model/Messages.h"

#include <QDialogButtonBox>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QDialog;
class QPushButton;

namespace circuiteer::ui {

// What every dialog shares: where it was last on screen, its buttons, how it reports a write and
// what it asks when it is closed with changes it has not written.

// --- Place ---------------------------------------------------------------------------------------

// The dialog's size and position, kept across runs in Circuiteer.conf (the file of the recent
// sets) under "DialogPlaces/<object name>": saved whenever the dialog is hidden, put back when it
// is first shown, moved and shrunk onto a screen that is there now. A dialog opens no smaller
// than it makes itself for its content (a larger size kept is taken); a dialog of fixed size
// keeps its size and takes only the position.
void RememberPlace(QDialog* dialog);

// The program's settings file beside config.ini (the recent sets, the dialogs' places):
// Circuiteer.conf in CIRCUITEER_CONFIG_DIR, or in the per-user configuration folder. Named
// here because Qt files settings without an organisation under "Unknown Organization".
QString PlacesFile();

// `place` moved (and, where larger, shrunk) so that it lies wholly on one of the `screens`'
// available areas: the one it overlaps most, else the first. Unchanged when it already fits.
QRect PlaceOnScreens(const QRect& place, const QList<QRect>& screens);

// --- Buttons --------------------------------------------------------------------------------------

// A button box in the platform's order holding the given buttons in their roles (the buttons
// keep their object names and captions; OK and Cancel also take the platform's keys).
QDialogButtonBox* ButtonBox(QWidget* parent,
                            std::initializer_list<std::pair<QPushButton*, QDialogButtonBox::ButtonRole>> buttons);

// The buttons of a box from left to right as the platform lays them out (for the tab order).
QList<QWidget*> ButtonsInOrder(const QDialogButtonBox* box);

// Tab from `last` goes to `first` and Backtab from `first` to `last`: round again through the
// dialog, instead of round the button box's own buttons.
void RoundTabOrder(QWidget* first, QWidget* last);

// --- Writing -------------------------------------------------------------------------------------

// A file's name as the messages show it.
std::string ShownFile(const std::filesystem::path& file);

// Runs a write through `messages`, holding back the information boxes the write itself shows;
// when it reports success the one `report` is shown in their place, otherwise what was held is
// shown as it came (errors always pass at once). Returns what `write` returned.
bool ReportWrite(model::Messages& messages, const std::function<bool(model::Messages&)>& write,
                 const std::string& report);

// The answer to "Write the changes to <file>?" when a dialog with changes not yet written is
// closed: write them and close, drop them and close, or stay open (also the answer where no one
// can press a button).
enum class Unwritten { Write, Discard, Stay };
Unwritten AskAboutUnwritten(model::Messages& messages, const std::string& file);
std::string UnwrittenQuestion(const std::string& file);

// The way out of a dialog (Cancel, Escape, the close box). With changes not yet written it asks
// the question above: Write writes them and closes as OK does (the dialog stays open when the
// write is refused), Discard runs `discard` and lets it close, Cancel keeps it open. True when
// the dialog is to close as cancelled (its reject() then runs QDialog's).
bool LeaveAskingAboutUnwritten(QDialog& dialog, model::Messages& messages, bool changed, const std::string& file,
                               const std::function<bool()>& write, const std::function<void()>& discard);

} // namespace circuiteer::ui
