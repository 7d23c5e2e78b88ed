// The user's folders on POSIX and on Windows: known, absolute, and the state and the configuration apart.

#include "sim/os/UserFolders.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UserFoldersTest, StateAndConfigurationAreAbsoluteFoldersApart) {
    const std::filesystem::path state = sim::os::userStateFolder();
    const std::filesystem::path config = sim::os::userConfigFolder();
    EXPECT_TRUE(state.is_absolute()) << state;
    EXPECT_TRUE(config.is_absolute()) << config;
    EXPECT_NE(state.lexically_normal(), config.lexically_normal());
}

} // namespace
