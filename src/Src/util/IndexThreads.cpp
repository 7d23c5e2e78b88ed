/*
 * Lets the calling thread and its helpers draw indices from one atomic counter, so faster threads
 * take more of them.
 */
#include "util/IndexThreads.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace util {

void forEachIndexOnThreads(std::size_t count, unsigned threads,
                           const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> nextIndex{0};
    // One slot per index: threads write to different elements and need no lock.
    std::vector<std::exception_ptr> failures(count);
    const auto takeIndices = [&] {
        for (std::size_t i = nextIndex.fetch_add(1); i < count; i = nextIndex.fetch_add(1)) {
            try {
                work(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    {
        // More threads than indices would only start and end.
        const std::size_t started =
            std::min<std::size_t>(threads > 0 ? threads - 1 : 0, count > 0 ? count - 1 : 0);
        // With count 3 and threads 8, started is min(7, 2) = 2; with threads 0 or 1 the caller
        // does everything.
        std::vector<std::jthread> helpers;
        helpers.reserve(started);
        for (std::size_t t = 0; t < started; ++t) {
            helpers.emplace_back(takeIndices);
        }
        takeIndices();
    } // the helpers are joined here
    // Read only after the join, when no thread writes any more.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace util
