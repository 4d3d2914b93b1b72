#include "platform/process/process.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tarnelo::process {

bool nice_value_of(std::uint32_t priority_class, int& nice) {
    switch (priority_class) {
    case IDLE_PRIORITY_CLASS: nice = 19; return true;
    case BELOW_NORMAL_PRIORITY_CLASS: nice = 10; return true;
    case NORMAL_PRIORITY_CLASS: nice = 0; return true;
    case ABOVE_NORMAL_PRIORITY_CLASS: nice = -5; return true;
    case HIGH_PRIORITY_CLASS: nice = -10; return true;
    case REALTIME_PRIORITY_CLASS: nice = -20; return true;
    default: return false;
    }
}

int set_process_priority(std::uintptr_t /*native_window_handle*/, std::uint32_t priority_class) {
    int nice = 0;
    if (!nice_value_of(priority_class, nice)) return 0;
    // The window belongs to this process: there is no other owner to look up.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(getpid()), nice) == 0 ? 1 : 0;
}

}  // namespace tarnelo::process
