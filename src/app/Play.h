#pragma once

namespace circuiteer::app {
} // namespace circuiteer::app
