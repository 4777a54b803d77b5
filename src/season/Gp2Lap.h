#pragma once

namespace circuiteer::season {
} // namespace circuiteer::season
