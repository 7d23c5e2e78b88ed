// POSIX only: the user's folders from the XDG variables, else from $HOME, else from the user database's
// home folder (as the add-on finds its own), and only absolute ones.

#include "addon/shell_test_support.hpp"
#include "sim/os/UserFolders.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(PosixUserFoldersTest, FoldersFollowTheXdgVariablesAndHome) {
    struct Case {
        const char* what;
        std::optional<std::string> xdgState, xdgConfig, home;
        fs::path state;
        fs::path config;
    };
    // The user database's home, which a missing or relative $HOME falls back to.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const fs::path database = user->pw_dir;
    ASSERT_TRUE(database.is_absolute()) << database;
    const Case cases[] = {
        {"both XDG variables", "/x/state", "/x/config", "/home/j", "/x/state", "/x/config"},
        {"no XDG variables", std::nullopt, std::nullopt, "/home/j", "/home/j/.local/state",
         "/home/j/.config"},
        {"relative XDG variables", "state", "config", "/home/j", "/home/j/.local/state", "/home/j/.config"},
        {"empty XDG variables", "", "", "/home/j", "/home/j/.local/state", "/home/j/.config"},
        {"the configuration only", std::nullopt, "/x/config", "/home/j", "/home/j/.local/state", "/x/config"},
        {"no XDG variables, a relative home", std::nullopt, std::nullopt, "home/j", database / ".local/state",
         database / ".config"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, database / ".local/state",
         database / ".config"},
        {"XDG variables without a home", "/x/state", "/x/config", std::nullopt, "/x/state", "/x/config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const shelltest::ScopedEnv state("XDG_STATE_HOME", c.xdgState);
        const shelltest::ScopedEnv config("XDG_CONFIG_HOME", c.xdgConfig);
        const shelltest::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(sim::os::userStateFolder(), c.state);
        EXPECT_EQ(sim::os::userConfigFolder(), c.config);
    }
}

} // namespace
