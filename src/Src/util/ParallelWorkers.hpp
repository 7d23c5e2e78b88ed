#pragma once
// The worker threads of the standard parallel algorithms (TBB behind std::execution::par).

namespace util {

// Waits until the parallel algorithms' worker threads have ended. The threading library goes with the
// module when the host unloads it, and a worker still parked in it would then run unmapped code. Call it
// when no parallel work is running; later parallel work starts new workers. False when the workers could
// not be stopped (logged).
bool stopParallelWorkers();

} // namespace util
