// What the process asks about itself, on POSIX and on Windows.

#include "simos_test_support.hpp"

#include "sim/os/Allocation.hpp"
#include "sim/os/Process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace simos_test;

// Each test asks the running test program about itself and holds the answer against something
// known apart from it: the build's file name, a second thread, a lower bound, the size given to
// malloc. The tests share no state. They can run in any order.
TEST(ProcessTest, TheExecutableIsTheTestProgramAndMayBeRun) {
    const fs::path self = sim::os::executablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.stem(), "test_simos") << self;
    EXPECT_EQ(self.extension(), sim::os::kExecutableSuffix) << self;
    EXPECT_TRUE(sim::os::isExecutableFile(self));
    EXPECT_TRUE(sim::os::isExecutableFile(childProgram()));
    EXPECT_FALSE(sim::os::isExecutableFile(self.parent_path())) << "a folder";
    EXPECT_FALSE(sim::os::isExecutableFile(self.parent_path() / "no such program"));
}

TEST(ProcessTest, ThreadsHaveNumbersOfTheirOwn) {
    const std::uint64_t here = sim::os::currentThreadId();
    // Starts out equal to `here`, so the check fails if the thread never stores its number; the
    // join makes the store visible before it is read.
    std::uint64_t there = here;
    std::thread([&there] { there = sim::os::currentThreadId(); }).join();
    EXPECT_NE(here, there);
    EXPECT_EQ(sim::os::currentThreadId(), here);
}

TEST(ProcessTest, TheMachineHasMemory) {
    EXPECT_GT(sim::os::physicalMemoryBytes(), std::uint64_t{16} << 20);
}

TEST(ProcessTest, ABlockTakesAtLeastWhatWasAskedFor) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
        const std::unique_ptr<void, decltype(&std::free)> block(std::malloc(size), &std::free);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(sim::os::usableSize(block.get()), size);
        // For a request of 1 byte, 1 to 4096 pass.
        EXPECT_LT(sim::os::usableSize(block.get()), size + 4096) << "the block's own size, not the heap's";
    }
}

} // namespace
