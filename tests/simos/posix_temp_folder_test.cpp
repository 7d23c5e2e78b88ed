// POSIX only: a temporary folder is open to its owner alone.

#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(PosixTempFolderTest, OnlyItsOwnerMayEnterIt) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-");
    ASSERT_TRUE(folder);
    EXPECT_EQ(fs::status(folder->path()).permissions(), fs::perms::owner_all);
}

} // namespace
