#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace circuiteer::io {

// A failed open, seek, read, write or close. The text is one of the standard I/O error texts
// ("File not found", "File access denied", "Read beyond end of file", "Disk full",
// "I/O error N") or, for refusals of our own, a sentence saying why.
class IoError : public std::runtime_error {
public:
    explicit IoError(const std::string& text) : std::runtime_error(text) {}

    static IoError FileNotFound() { return IoError("File not found"); }
    static IoError AccessDenied() { return IoError("File access denied"); }
    static IoError ReadBeyondEnd() { return IoError("Read beyond end of file"); }
    static IoError DiskFull() { return IoError("Disk full"); }
    // Maps an errno value onto the standard texts.
    static IoError FromErrno(int error);
    // The standard text followed by the file it concerns:
    // "File not found: /games/gp2/f1gstate.sav".
    static IoError ForFile(const IoError& standard, const std::filesystem::path& file) {
        return IoError(std::string(standard.what()) + ": " + file.string());
    }
    static IoError ForFile(int error, const std::filesystem::path& file) {
        return ForFile(FromErrno(error), file);
    }
};

// A text that is not a valid integer: "'<text>' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text)
        : std::runtime_error("'" + text + "' is not a valid integer value") {}
};

// The standard integer conversion: optional leading blanks, an optional sign, then decimal
// digits or "$"/"0x" followed by hex digits, nothing after, within signed 32 bits.
// Raises ConversionError otherwise.
std::int32_t StrToInt(std::string_view text);

// Standard signed decimal text: a minus sign only for negative values, no padding.
std::string IntToStr(std::int64_t value);

} // namespace circuiteer::io
