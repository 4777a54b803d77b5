#pragma once

#include "model/Messages.h"

namespace circuiteer::ui {
class TFormMain;
}

namespace circuiteer::ui::mainwindow {

// File -> Export Season Calendar...: asks for the page's file, then writes the calendar of the
// window's season (season/Calendar.h) and says which file it wrote.
void ExportSeasonCalendar(TFormMain& window, model::Messages& messages);

} // namespace circuiteer::ui::mainwindow
