#pragma once

#include "model/Messages.h"
#include "io/Errors.h"
#include "io/GamePath.h"

#include <exception>
#include <new>
#include <utility>

namespace circuiteer::ui {

// Every handler runs inside this guard: a standard I/O or conversion error raised anywhere
// in it is shown in an error box and stops the handler there; so is anything else thrown,
// since nothing may leave a Qt event handler. Returns false when it stopped.
// A handler is one operation: the resolver lists each folder once inside it (a box or file
// dialog that waits for the player forgets those listings, see QtPorts).
template <typename Handler> bool Guarded(model::Messages& messages, Handler&& handler) {
    const io::TFolderListings listings;
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const io::IoError& e) {
        messages.Error(e.what());
    } catch (const io::ConversionError& e) {
        messages.Error(e.what());
    } catch (const std::bad_alloc&) {
        messages.Error("Not enough memory for this file; the operation stopped and nothing was written.");
    } catch (const std::exception& e) {
        messages.Error(e.what());
    } catch (...) {
        messages.Error("Unexpected error; the operation stopped.");
    }
    return false;
}

} // namespace circuiteer::ui
