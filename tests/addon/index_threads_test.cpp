// The add-on's own executor of index loops: every index runs once, on no more threads than asked for,
// and a failing index neither stops the others nor escapes from a thread.

#include "util/IndexThreads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs index loops through util::forEachIndexOnThreads and counts, per index, how often the body
// was called. The table varies the number of indexes and threads, including no indexes and zero
// threads, and a separate test lets two indexes throw.
struct LoopCase {
    std::size_t count;
    unsigned threads;
};

class IndexThreads : public ::testing::TestWithParam<LoopCase> {};

TEST_P(IndexThreads, EveryIndexRunsOnceOnAtMostTheThreadsAskedFor) {
    const LoopCase c = GetParam();
    // Atomic counters let a wrongly repeated index show up as 2 even when two threads run it at
    // once.
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex threadsMutex;
    std::set<std::thread::id> threads;
    util::forEachIndexOnThreads(c.count, c.threads, [&](std::size_t i) {
        runs[i].fetch_add(1);
        std::lock_guard lock(threadsMutex);
        threads.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < c.count; ++i) {
        EXPECT_EQ(runs[i].load(), 1) << "index " << i;
    }
    // Asking for zero threads counts as asking for one, so LoopCase{7, 0} may use a single thread.
    // With no indexes the set stays empty and passes as well.
    EXPECT_LE(threads.size(), std::max(c.threads, 1u));
}

INSTANTIATE_TEST_SUITE_P(Table, IndexThreads,
                         ::testing::Values(LoopCase{0, 2}, LoopCase{1, 4}, LoopCase{5, 1}, LoopCase{7, 0},
                                           LoopCase{100, 2}, LoopCase{1000, 4}));

// Indexes 7 and 31 may fail in either order on three threads, yet the lower index decides which
// exception the caller gets.
TEST(IndexThreadsFailure, TheFirstFailingIndexIsRethrownAfterAllRan) {
    std::vector<std::atomic<int>> runs(50);
    try {
        util::forEachIndexOnThreads(runs.size(), 3, [&](std::size_t i) {
            runs[i].fetch_add(1);
            if (i == 7 || i == 31) {
                throw std::runtime_error("index " + std::to_string(i));
            }
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "index 7");
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].load(), 1) << "index " << i;
    }
}

} // namespace
