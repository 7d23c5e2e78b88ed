// The coarse monotonic clock on POSIX systems.

#include "sim/os/Clock.hpp"

#include <ctime>

namespace sim::os {

std::chrono::nanoseconds coarseMonotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace sim::os
