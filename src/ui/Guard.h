#pragma once

#include "app/Messages.h"
#include "io/Errors.h"

#include <utility>

namespace circuiteer::ui {

// Every handler runs inside this guard: a standard I/O or conversion error raised anywhere
// in it is shown in an error box and stops the handler there. Returns false when it stopped.
template <typename Handler> bool Guarded(app::Messages& messages, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const io::IoError& e) {
        messages.Error(e.what());
    } catch (const io::ConversionError& e) {
        messages.Error(e.what());
    }
    return false;
}

} // namespace circuiteer::ui
