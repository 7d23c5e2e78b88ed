// What the process asks about itself, on POSIX and on Windows.

#include "simos_test_support.hpp"

#include "sim/os/Process.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace simos_test;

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
    std::uint64_t there = here;
    std::thread([&there] { there = sim::os::currentThreadId(); }).join();
    EXPECT_NE(here, there);
    EXPECT_EQ(sim::os::currentThreadId(), here);
}

TEST(ProcessTest, TheMachineHasMemory) {
    EXPECT_GT(sim::os::physicalMemoryBytes(), std::uint64_t{16} << 20);
}

} // namespace
