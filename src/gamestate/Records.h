#pragma once

namespace circuiteer::gamestate {} // namespace circuiteer::gamestate
