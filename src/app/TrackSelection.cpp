#include "app/TrackSelection.h"

namespace circuiteer::app {

void TakeTrackForSlot(AppState&, int, const std::string&, model::Messages&) {}

} // namespace circuiteer::app
