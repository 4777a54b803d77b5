#pragma once

#include "model/Messages.h"

namespace circuiteer::ui {
class TFormMain;
}

namespace circuiteer::ui::mainwindow {

// GP2 -> Start Game (F5): starts the game in DOSBox (app/Play.h) without waiting for it. While
// it runs the game folder is held, so every change of Circuiteer's is refused; Start Game is off
// and the status bar says so. When DOSBox ends the folder is free again and the window reads
// the season the game now holds (unless the season shown holds unsaved changes).
void StartGame(TFormMain& window, model::Messages& messages);

} // namespace circuiteer::ui::mainwindow
