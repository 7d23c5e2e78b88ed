/*
 * Attaches to TBB's scheduler and finalizes it; the nothrow form reports failure by returning
 * false instead of throwing.
 */
#include "util/ParallelWorkers.hpp"

#include "util/Log.hpp"

#include <oneapi/tbb/global_control.h>

#include <new>

namespace util {

bool stopParallelWorkers() {
    tbb::task_scheduler_handle handle{tbb::attach{}};
    if (!tbb::finalize(handle, std::nothrow)) {
        VEXA_LOG_WARN("The worker threads of the parallel algorithms are still busy.");
        return false;
    }
    return true;
}

} // namespace util
