// Windows only: the configuration folder is the roaming application-data folder, the state folder the
// local one (the folders the system names in APPDATA and LOCALAPPDATA).

#include "sim/os/Environment.hpp"
#include "sim/os/UserFolders.hpp"
#include "sim/os/Utf8Path.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Win32UserFoldersTest, ConfigurationIsRoamingAndStateIsLocal) {
    const std::optional<std::string> roaming = sim::os::environmentVariable("APPDATA");
    const std::optional<std::string> local = sim::os::environmentVariable("LOCALAPPDATA");
    ASSERT_TRUE(roaming && local);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(sim::os::userConfigFolder(), sim::os::pathFromUtf8(*roaming), error))
        << sim::os::utf8Of(sim::os::userConfigFolder()) << " " << *roaming << " " << error.message();
    EXPECT_TRUE(fs::equivalent(sim::os::userStateFolder(), sim::os::pathFromUtf8(*local), error))
        << sim::os::utf8Of(sim::os::userStateFolder()) << " " << *local << " " << error.message();
}

} // namespace
