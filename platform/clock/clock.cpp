/*
 * Reads milliseconds from std::chrono::steady_clock; only differences between two readings are
 * meaningful, as run times.
 */
#include "platform/clock/clock.h"

#include <chrono>

namespace tarnelo::clock {

std::uint64_t tick_count_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace tarnelo::clock
