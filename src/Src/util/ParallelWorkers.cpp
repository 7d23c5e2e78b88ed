#include "util/ParallelWorkers.hpp"

#include "util/Log.hpp"

#if !VEXA_WITHOUT_TBB
#include <oneapi/tbb/global_control.h>
#endif

#include <new>

namespace util {

bool stopParallelWorkers() {
#if VEXA_WITHOUT_TBB
    return true; // the add-on's own threads end with each batch: none is left
#else
    tbb::task_scheduler_handle handle{tbb::attach{}};
    if (!tbb::finalize(handle, std::nothrow)) {
        VEXA_LOG_WARN("The worker threads of the parallel algorithms are still busy.");
        return false;
    }
    return true;
#endif
}

} // namespace util
