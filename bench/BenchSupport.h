#pragma once
// What the benchmarks share.
#include "model/Messages.h"

#include <string>

namespace circuiteer::bench {

// Says nothing and answers Yes: a benchmark measures the work, not the talk.
class Quiet : public model::Messages {
public:
    void Error(const std::string&) override {}
    void Information(const std::string&) override {}
    bool Confirm(const std::string&) override { return true; }
};

} // namespace circuiteer::bench
