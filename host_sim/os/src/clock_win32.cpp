// The coarse monotonic clock on Windows: the tick count.

#include "support_win32.hpp"

#include "sim/os/Clock.hpp"

namespace sim::os {

std::chrono::nanoseconds coarseMonotonicNow() {
    return std::chrono::milliseconds(GetTickCount64());
}

} // namespace sim::os
