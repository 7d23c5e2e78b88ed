// The memory budget of an import: only the thread that holds it is bounded, and only while it lives.

#include "ImportMemoryBudget.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <thread>

namespace {

using sim::detail::ImportMemoryBudget;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// An allocation the optimiser cannot drop.
std::unique_ptr<char[]> take(std::size_t bytes) {
    auto block = std::make_unique<char[]>(bytes);
    block[bytes - 1] = 1;
    return block;
}

TEST(ImportMemoryBudget, RefusesWhatWouldPassTheBudgetAndGivesFreedMemoryBack) {
    const ImportMemoryBudget budget(4 * kMiB);
    auto first = take(3 * kMiB);
    EXPECT_THROW(take(2 * kMiB), std::bad_alloc) << "3 + 2 MB held would pass the budget of 4 MB";
    EXPECT_TRUE(budget.exceeded());
    first.reset();
    EXPECT_NO_THROW(take(3 * kMiB)) << "the first block's memory came back";
}

TEST(ImportMemoryBudget, OtherThreadsAndTheThreadAfterTheBudgetAllocateAsUsual) {
    {
        const ImportMemoryBudget budget(1 * kMiB);
        bool otherTook = false;
        std::thread other([&] { otherTook = take(8 * kMiB) != nullptr; });
        other.join();
        EXPECT_TRUE(otherTook);
        EXPECT_FALSE(budget.exceeded()) << "the other thread's blocks do not count";
        EXPECT_THROW(take(8 * kMiB), std::bad_alloc);
    }
    EXPECT_NO_THROW(take(8 * kMiB)) << "no budget after its scope";
    // nothrow allocations answer null under the budget instead of throwing.
    const ImportMemoryBudget budget(1 * kMiB);
    char* block = new (std::nothrow) char[8 * kMiB];
    EXPECT_EQ(block, nullptr);
    delete[] block;
}

} // namespace
