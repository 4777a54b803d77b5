#pragma once

namespace circuiteer::gp2exe {} // namespace circuiteer::gp2exe
