// The main window's season calendar: the page a league organiser publishes, of the season the
// window shows.

#include "ui/FormMainCalendar.h"

#include "season/Calendar.h"
#include "season/Library.h"
#include "ui/FormMainParts.h"
#include "ui/Latin1.h"

#include <QString>

namespace circuiteer::ui::mainwindow {

void ExportSeasonCalendar(TFormMain& window, model::Messages& messages) {
    window.Guard([&] {
        app::AppState& state = window.State();
        // Named after the season as the library names it (SeasonFolderName gives UTF-8, the
        // dialog takes its name as game text).
        const std::string initialName = FromQ(
            QString::fromStdString(season::SeasonFolderName(state.Set.Name.Str(), window.Season().SetFile)));
        const model::TFileDialogRequest request{"HTML Pages|*.html", "Export Season Calendar", ".html",
                                                initialName + " calendar.html"};
        const std::optional<std::string> chosen = window.Chooser().ChooseSave(request);
        if (!chosen) {
            return;
        }
        const std::filesystem::path out = season::CalendarFileName(*chosen);
        const season::TCalendarPage page = season::SeasonCalendar(state.GameDir(), state.Gp2TrackFiles, state.Set,
                                                                  state.GameSettings, season::CalendarOf::TrackSet);
        season::WriteCalendarFile(state.GameDir(), out, page);
        messages.Information(season::CalendarReport(out, page));
    });
}

} // namespace circuiteer::ui::mainwindow
