#pragma once
// A monotonic clock read without asking the processor's time counter (POSIX: CLOCK_MONOTONIC_COARSE;
// Windows: the tick count), for checks made hundreds of thousands of times whose interval is far coarser
// than this clock's few milliseconds.

#include <chrono>

namespace sim::os {

std::chrono::nanoseconds coarseMonotonicNow();

} // namespace sim::os
