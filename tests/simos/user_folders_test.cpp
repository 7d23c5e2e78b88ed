// The user's folders on POSIX and on Windows: known, absolute, and the state and the configuration apart.

#include "sim/os/UserFolders.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "addon/shell_test_support.hpp"
#endif

namespace {

TEST(UserFoldersTest, StateAndConfigurationAreAbsoluteFoldersApart) {
#ifndef _WIN32
    // The system's own defaults, whatever the environment the tests run in sets: the XDG variables may
    // name one folder for both, and the home folder then comes from the user database.
    const shelltest::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
    const shelltest::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    const shelltest::ScopedEnv home("HOME", std::nullopt);
#endif
    const std::filesystem::path stateFolder = sim::os::userStateFolder();
    const std::filesystem::path configFolder = sim::os::userConfigFolder();
    EXPECT_TRUE(stateFolder.is_absolute()) << stateFolder;
    EXPECT_TRUE(configFolder.is_absolute()) << configFolder;
    EXPECT_NE(stateFolder.lexically_normal(), configFolder.lexically_normal());
}

} // namespace
