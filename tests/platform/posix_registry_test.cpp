// The current user's registry on POSIX: a store file under the roaming folder, shared by every
// process of the user.

#include "platform_test_support.hpp"
#include "support/TempFolder.hpp"
#include "util/platform.hpp"
#include "util/platform_posix_registry.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace {

using platform_test::ScopedEnvironment;
using test_support::TempFolder;
namespace registry = platform::registry;

// These tests run the registry calls against a store file in a temporary folder and check both the
// returned values and what is left on disk. The store is located through XDG_CONFIG_HOME, which
// the fixture sets before each test; setting it again within a test switches to another store.
// Some tests go around the calls, reading the file's bytes, planting a damaged file or forking a
// second process.
constexpr std::u16string_view storeKey = u"SOFTWARE\\RIZODODEZUDAR\\common";

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
std::string fileContent(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Every test gets its own roaming folder.
class RegistryStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override { environment.set("XDG_CONFIG_HOME", roaming.path().string()); }

    TempFolder roaming;
    // Declared after the folder, so it is destroyed first and the variable is restored while the
    // folder object still exists.
    ScopedEnvironment environment;
};

TEST_F(RegistryStoreFileTest, WritesAndReadsValues) {
    EXPECT_FALSE(registry::keyExists(storeKey));
    EXPECT_EQ(registry::readString(storeKey, u"first_visit"), std::nullopt);

    ASSERT_TRUE(registry::writeString(storeKey, u"first_visit", u"true"));
    EXPECT_TRUE(registry::keyExists(storeKey));
    // Only the longer key was written, so this shows that its parent was created along with it and
    // that case is ignored in key names.
    EXPECT_TRUE(registry::keyExists(u"software\\rizododezudar"));
    EXPECT_EQ(registry::readString(u"Software\\RIZODODEZUDAR\\Common", u"FIRST_VISIT"), u"true");
    // A missing value in an existing key reads the same as a missing key: nullopt.
    EXPECT_EQ(registry::readString(storeKey, u"other"), std::nullopt);

    // Writing an existing name replaces its data, here with text outside ASCII.
    ASSERT_TRUE(registry::writeString(storeKey, u"first_visit", u"\u5EFA\u7B51"));
    EXPECT_EQ(registry::readString(storeKey, u"first_visit"), u"\u5EFA\u7B51");

    ASSERT_TRUE(registry::createKey(u"SOFTWARE\\RIZODODEZUDAR\\Archicad"));
    EXPECT_TRUE(registry::keyExists(u"SOFTWARE\\RIZODODEZUDAR\\Archicad"));
    EXPECT_EQ(registry::readString(u"SOFTWARE\\RIZODODEZUDAR\\Archicad", u"first_visit"), std::nullopt);
    EXPECT_EQ(registry::readString(storeKey, u"first_visit"), u"\u5EFA\u7B51") << "other keys stay";
}

TEST_F(RegistryStoreFileTest, KeepsTheStoreUnderTheRoamingFolderWithNothingLeftOver) {
    ASSERT_TRUE(registry::writeString(storeKey, u"first_visit", u"true"));
    ASSERT_TRUE(registry::writeString(storeKey, u"second", u"2"));

    const std::filesystem::path folder = roaming / "vexa_registry";
    EXPECT_EQ(platform::posix::registryStoreFile(), folder / "HKCU.store");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HKCU.lock", "HKCU.store"})) << "no temporary files remain";
    // Fields are separated by tabs. Each key has a K line with its full path, parents first, and
    // the V lines follow the key that holds them. The second write added a V line without
    // repeating the K line.
    EXPECT_EQ(fileContent(folder / "HKCU.store"), "VEXA-REGISTRY\t1\n"
                                                  "K\tSOFTWARE\n"
                                                  "K\tSOFTWARE\\RIZODODEZUDAR\n"
                                                  "K\tSOFTWARE\\RIZODODEZUDAR\\common\n"
                                                  "V\tfirst_visit\ttrue\n"
                                                  "V\tsecond\t2\n");
}

// What one process wrote, another process started later reads, and a different user folder does not.
TEST_F(RegistryStoreFileTest, PersistsAcrossProcesses) {
    ASSERT_TRUE(registry::writeString(storeKey, u"first_visit", u"true"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child writes only if it could read the parent's value, so exit code 0 stands for
        // both steps.
        const bool seen = registry::readString(storeKey, u"first_visit") == u"true" &&
                          registry::writeString(storeKey, u"from_child", u"yes");
        _exit(seen ? 0 : 1);
    }
    int status = 0;
    // Waiting first ensures the child's write is finished before the parent looks for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(registry::readString(storeKey, u"from_child"), u"yes");

    TempFolder otherUser;
    // The fixture's environment object undoes its changes in reverse order, so this second change
    // still ends with the value from before the test.
    environment.set("XDG_CONFIG_HOME", otherUser.path().string());
    EXPECT_FALSE(registry::keyExists(storeKey));
    EXPECT_EQ(registry::readString(storeKey, u"first_visit"), std::nullopt);
}

TEST_F(RegistryStoreFileTest, RefusesInvalidKeysWithoutWriting) {
    // A leading backslash makes the first part of the path empty; the doubled one in the next call
    // leaves an empty part in the middle.
    EXPECT_FALSE(registry::createKey(u"\\SOFTWARE"));
    EXPECT_FALSE(registry::writeString(u"SOFTWARE\\\\x", u"v", u"d"));
    EXPECT_FALSE(registry::keyExists(u"\\SOFTWARE"));
    // No file exists at all, so the keys were refused before a store was created.
    EXPECT_FALSE(std::filesystem::exists(platform::posix::registryStoreFile()));
}

TEST_F(RegistryStoreFileTest, FailsWhenTheRoamingFolderIsUnusable) {
    const std::filesystem::path notAFolder = roaming / "file";
    // A regular file stands where the folder should be, so nothing can be created below it,
    // whatever the user's permissions.
    std::ofstream(notAFolder) << "x";
    environment.set("XDG_CONFIG_HOME", notAFolder.string());
    EXPECT_FALSE(registry::writeString(storeKey, u"first_visit", u"true"));
    EXPECT_FALSE(registry::createKey(storeKey));
    EXPECT_FALSE(registry::keyExists(storeKey));
}

// A damaged store reads as empty, is kept aside on the next write, and a new store starts.
TEST_F(RegistryStoreFileTest, SetsADamagedStoreAside) {
    const std::filesystem::path storeFile = platform::posix::registryStoreFile();
    // No registry call has run yet in this test, so the folder has to be made by hand.
    std::filesystem::create_directories(storeFile.parent_path());
    // The text breaks off inside a V line, before its data field, while the header and the K line
    // are intact.
    std::ofstream(storeFile) << "VEXA-REGISTRY\t1\nK\tSOFTWARE\nV\tfirst_vi";

    // The intact K line does not count either: one broken line makes the whole store read as
    // empty.
    EXPECT_FALSE(registry::keyExists(u"SOFTWARE"));
    EXPECT_EQ(registry::readString(u"SOFTWARE", u"first_visit"), std::nullopt);

    ASSERT_TRUE(registry::writeString(storeKey, u"first_visit", u"true"));
    EXPECT_EQ(registry::readString(storeKey, u"first_visit"), u"true");
    std::filesystem::path damaged = storeFile;
    // Appends to the full name, giving HKCU.store.damaged, where replace_extension would drop the
    // .store part.
    damaged += ".damaged";
    EXPECT_EQ(fileContent(damaged), "VEXA-REGISTRY\t1\nK\tSOFTWARE\nV\tfirst_vi");
}

} // namespace
