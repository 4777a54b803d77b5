#pragma once

namespace circuiteer::trackfile {} // namespace circuiteer::trackfile
