#pragma once

#include <cstdint>

#include "platform/clock/clock.h"

namespace veltrix {

// Whole seconds since 1970-01-01 00:00:00 UTC by the system clock; 0 for a clock set before then.
inline std::uint64_t unix_now_secs() { return platform::clock::unix_now_secs(); }

}  // namespace veltrix
