// The priority of the program's own process, in the priority classes the callers name.
#pragma once

#include <cstdint>

namespace tarnelo::process {

// The six classes, with the values their callers know them by.
inline constexpr std::uint32_t IDLE_PRIORITY_CLASS = 0x40;
inline constexpr std::uint32_t BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
inline constexpr std::uint32_t NORMAL_PRIORITY_CLASS = 0x20;
inline constexpr std::uint32_t ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
inline constexpr std::uint32_t HIGH_PRIORITY_CLASS = 0x80;
inline constexpr std::uint32_t REALTIME_PRIORITY_CLASS = 0x100;

// The nice value a class stands for (19, 10, 0, -5, -10, -20); false for any other number.
bool nice_value_of(std::uint32_t priority_class, int& nice);

// Sets the priority of the process that owns the window (always this process here) to the class.
// Returns nonzero when the system accepted it, 0 when it refused or the class is unknown. Raising the
// priority needs privileges most users lack; callers ignore the result.
int set_process_priority(std::uintptr_t native_window_handle, std::uint32_t priority_class);

}  // namespace tarnelo::process
