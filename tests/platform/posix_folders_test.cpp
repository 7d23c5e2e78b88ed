// The roaming and local application-data folders follow the XDG base-directory rules.

#include "platform_test_support.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <pwd.h>

namespace {

using platform_test::ScopedEnvironment;

// The three optional values are the environment of one case: nullopt removes the variable, while
// an empty string leaves it set but empty. Both must lead to the same fallback.
struct FolderCase {
    const char* name;
    std::optional<std::string> configHome;
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::string expectedRoaming;
    std::string expectedLocal;
};

class FolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderTest, FollowsTheEnvironment) {
    const FolderCase& c = GetParam();
    // The destructor puts the old values back, so this object has to outlive the two calls below.
    // HOME is replaced too, which keeps the expected folders independent of the account running
    // the test.
    ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", c.configHome);
    environment.set("XDG_DATA_HOME", c.dataHome);
    environment.set("HOME", c.home);

    EXPECT_EQ(platform::roamingAppDataFolder(), std::filesystem::path(c.expectedRoaming));
    EXPECT_EQ(platform::localAppDataFolder(), std::filesystem::path(c.expectedLocal));
}

// The case name becomes part of the test name, so it may hold only letters and digits here.
INSTANTIATE_TEST_SUITE_P(
    Xdg, FolderTest,
    ::testing::Values(
        FolderCase{"VariablesWin", "/tmp/cfg", "/tmp/data", "/home/ann", "/tmp/cfg", "/tmp/data"},
        FolderCase{"UnsetFallsBackToHome", std::nullopt, std::nullopt, "/home/ann", "/home/ann/.config",
                   "/home/ann/.local/share"},
        FolderCase{"EmptyFallsBackToHome", "", "", "/home/ann", "/home/ann/.config",
                   "/home/ann/.local/share"},
        // Relative values are invalid under the XDG rules and would depend on the working folder.
        FolderCase{"RelativeIsIgnored", "cfg", "./data", "/home/ann", "/home/ann/.config",
                   "/home/ann/.local/share"},
        FolderCase{"EachVariableOnItsOwn", "/srv/cfg", std::nullopt, "/home/ann", "/srv/cfg",
                   "/home/ann/.local/share"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// Without a usable $HOME the user database still names the home folder.
TEST(FolderFallbackTest, UsesTheUserDatabaseWithoutHome) {
    const passwd* user = getpwuid(getuid());
    // Without an absolute home folder in the user database there is nothing to compare with, so
    // the test is skipped, not failed.
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') {
        GTEST_SKIP() << "this account has no home folder in the user database";
    }
    // The path copies the text at once, because getpwuid returns storage that a later lookup may
    // overwrite.
    const std::filesystem::path home = user->pw_dir;
    for (const std::optional<std::string>& badHome :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative"}}) {
        // A fresh object for each pass restores the environment before the next value is tried.
        ScopedEnvironment environment;
        // Both XDG variables must be gone, or they would win and HOME would not be consulted.
        environment.set("XDG_CONFIG_HOME", std::nullopt);
        environment.set("XDG_DATA_HOME", std::nullopt);
        environment.set("HOME", badHome);
        EXPECT_EQ(platform::roamingAppDataFolder(), home / ".config") << badHome.value_or("<unset>");
        EXPECT_EQ(platform::localAppDataFolder(), home / ".local/share") << badHome.value_or("<unset>");
    }
}

} // namespace
