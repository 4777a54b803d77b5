#pragma once

#include "model/Messages.h"

#include <optional>
#include <string>

namespace circuiteer::app {

// A sink for an operation run only to learn whether it would refuse: keeps its first error,
// answers every question No and drops the rest.
class TFirstError : public model::Messages {
public:
    void Error(const std::string& text) override {
        if (!error) {
            error = text;
        }
    }
    void Information(const std::string&) override {}
    bool Confirm(const std::string&) override { return false; }
    std::optional<std::string> error;
};

} // namespace circuiteer::app
