#pragma once
// A small executor of the add-on's own: a loop over indices spread over threads it starts itself
// (std::thread). The element step uses it where the standard parallel algorithms would run on the calling
// thread only (under the thread sanitizer, which cannot see into the threading library behind them, so
// that its node building from several threads is checked there too), and the element step and the
// material batch use it on Windows, where the add-on ships without that threading library.

#include <cstddef>
#include <functional>

namespace util {

// Runs work(i) once for every i in [0, count) on `threads` threads: the calling thread and threads - 1
// started here, each taking the next index not taken yet. Returns when every index has run and the
// started threads have ended. An exception out of work is kept and the first one (in index order) is
// rethrown then; the other indices still run.
void forEachIndexOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

} // namespace util
