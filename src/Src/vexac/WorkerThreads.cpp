/*
 * Both functions work on one static scheduler handle, so the pool that is ended is the one that
 * was held.
 */
#include "vexac/WorkerThreads.hpp"

#include <tbb/global_control.h>

#include <new>

namespace vexac {

namespace {

tbb::task_scheduler_handle& poolHandle() {
    static tbb::task_scheduler_handle handle;
    return handle;
}

} // namespace

void holdWorkerThreads() {
    tbb::task_scheduler_handle& handle = poolHandle();
    if (!handle) {
        handle = tbb::task_scheduler_handle(tbb::attach{});
    }
}

bool endWorkerThreads() {
    tbb::task_scheduler_handle& handle = poolHandle();
    // An empty handle counts as success; std::nothrow turns a failed wait into false instead of an
    // exception.
    return !handle || tbb::finalize(handle, std::nothrow);
}

} // namespace vexac
