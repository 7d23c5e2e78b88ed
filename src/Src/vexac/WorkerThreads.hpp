#pragma once
// The worker threads that the parallel algorithms (texture encoding, element conversion) run on belong
// to the thread-pool library the module brings with it. That library is unloaded with the module, so
// the module must not leave while one of its threads still runs: it holds the pool from Initialize and,
// in FreeData, waits until every worker thread has ended.

namespace vexac {

// Holds the pool; harmless when it is held already.
void holdWorkerThreads();
// Lets the pool go and waits for its worker threads to end. False when they could not be waited for
// (another part of the process still holds the pool); the threads then end with the process.
bool endWorkerThreads();

} // namespace vexac
