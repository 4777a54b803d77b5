#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace circuiteer::model {

// Deliberately line feed first, then carriage return: the order the game's tools compose
// their messages in, which the texts shown and tested keep. Not a typo for "\r\n".
inline constexpr const char* kLineBreak = "\n\r";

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
    // A box with buttons of its own; returns the index of the button pressed. Where no one
    // can press a button, the last one (the box's plain OK) is the answer.
    virtual std::size_t Choose(const std::string& text, const std::vector<std::string>& buttons) {
        Information(text);
        return buttons.empty() ? 0 : buttons.size() - 1;
    }
    // The one report of a change that wrote: `text`, then what it wrote, a line each (a window
    // shows them folded away, behind its details). By default one information text.
    virtual void Report(const std::string& text, const std::vector<std::string>& written) {
        std::string all = text;
        if (!written.empty()) {
            all += std::string(kLineBreak) + "Written:";
            for (const std::string& line : written) {
                all += std::string(kLineBreak) + "  " + line;
            }
        }
        Information(all);
    }
};

} // namespace circuiteer::model
