#pragma once

#include <string>

namespace circuiteer::model {

// Where an operation's message boxes go. The desktop program shows them, the command line
// prints them and tests record them. Texts are single-byte; composed messages break lines
// with the two bytes line feed, carriage return (in that order), see kLineBreak.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void Error(const std::string& text) = 0;
    virtual void Information(const std::string& text) = 0;
    // A Yes/No question; the operation goes on only on Yes.
    virtual bool Confirm(const std::string& text) = 0;
};

inline constexpr const char* kLineBreak = "\n\r";

} // namespace circuiteer::model
