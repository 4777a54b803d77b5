#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace circuiteer::io {

// A system library loaded when first needed, not when the program starts: the archive and
// hash libraries (and what they load) cost every command their loading and relocation at its
// start, though only a few commands read archives or take digests.
class SharedLibrary {
public:
    // `files`: the library's file names, tried in turn ("libarchive.so.13"); `purpose` and
    // `package` make the message when none loads ("Reading archives needs libarchive ...").
    SharedLibrary(std::vector<std::string> files, std::string purpose, std::string package);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of `symbol`, loading the library first. Raises IoError, saying what needs
    // the library and which package brings it, when it cannot be loaded or lacks the symbol.
    void* Symbol(const char* symbol);

private:
    void Load();

    std::vector<std::string> files_;
    std::string purpose_;
    std::string package_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace circuiteer::io

// A table of a library's functions, built from an X-macro list of their names: each field has
// the function's own type, so calls through the table are checked as direct calls are.
//   struct TCalls { LIST(CIRCUITEER_LIBRARY_CALL_FIELD) };
// and, where `calls` is a TCalls and `library` the io::SharedLibrary:
//   LIST(CIRCUITEER_LIBRARY_CALL_LOAD)
#define CIRCUITEER_LIBRARY_CALL_FIELD(name) decltype(&::name) name = nullptr;
#define CIRCUITEER_LIBRARY_CALL_LOAD(name) calls.name = reinterpret_cast<decltype(calls.name)>(library.Symbol(#name));
