/*
 * Loads the first library of a list that opens, on the first request for a symbol, and looks up
 * addresses in it. Symbol runs Load through a once flag, then turns a missing library or symbol
 * into an IoError.
 */
#include "io/SharedLibrary.h"

#include "io/Errors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace circuiteer::io {

SharedLibrary::SharedLibrary(std::vector<std::string> files, std::string purpose, std::string package)
    : files_(std::move(files)), purpose_(std::move(purpose)), package_(std::move(package)) {}

void SharedLibrary::Load() {
    for (const std::string& file : files_) {
#ifdef _WIN32
        handle_ = reinterpret_cast<void*>(LoadLibraryA(file.c_str()));
        if (handle_ == nullptr) {
            error_ = file + ": error " + std::to_string(GetLastError());
        }
#else
        // RTLD_NOW makes unresolved symbols fail here, where the next name can still be tried, not
        // at a later call.
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* why = dlerror();
            error_ = why != nullptr ? why : file;
        }
#endif
        if (handle_ != nullptr) {
            return;
        }
    }
}

void* SharedLibrary::Symbol(const char* symbol) {
    // Load returns normally when no file opens, so the failure is final for this object: later
    // calls throw with the last file's error.
    std::call_once(once_, [this] { Load(); });
    if (handle_ == nullptr) {
        throw IoError(purpose_ + " needs " + files_.front() + ", which could not be loaded (install the package " +
                      package_ + "): " + error_);
    }
#ifdef _WIN32
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
#else
    void* address = dlsym(handle_, symbol);
#endif
    if (address == nullptr) {
        throw IoError(purpose_ + " needs " + files_.front() + " with " + symbol + ", which it lacks (reinstall the package " +
                      package_ + ")");
    }
    return address;
}

} // namespace circuiteer::io
