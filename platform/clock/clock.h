// The clock the program times its runs with.
#pragma once

#include <cstdint>

namespace tarnelo::clock {

// Milliseconds of a monotonic clock.
std::uint64_t tick_count_ms();

}  // namespace tarnelo::clock
