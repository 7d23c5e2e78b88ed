// The test program's own user folders. Loading the add-on makes it keep its client id, logs and settings
// under the user's folders; a test run must not write into the real ones. Each test that needs folders
// of its own still points the variables elsewhere for its duration.

#include "shell_test_support.hpp"
#include "support/TempFolder.hpp"

namespace {

struct ProcessUserFolders {
    test_support::TempFolder root{"test-user"};
    shelltest::ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").string()};
    shelltest::ScopedEnv data{"XDG_DATA_HOME", (root.path() / "data").string()};
    shelltest::ScopedEnv cache{"XDG_CACHE_HOME", (root.path() / "cache").string()};
};

const ProcessUserFolders processUserFolders;

} // namespace
