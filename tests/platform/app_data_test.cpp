// The user's application-data folders and the add-on's private folders, on every system.

#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>
#include <set>

namespace {

// Checks the platform functions that locate the per-user data folders and make private folders,
// against the real file system. The private folder tests work inside a temporary parent, so they
// leave the user's own folders alone. An empty path is how createPrivateFolder reports failure.
TEST(AppDataFolderTest, RoamingAndLocalAreTwoAbsoluteFolders) {
    const std::filesystem::path roaming = platform::roamingAppDataFolder();
    const std::filesystem::path local = platform::localAppDataFolder();
    EXPECT_TRUE(roaming.is_absolute()) << roaming;
    EXPECT_TRUE(local.is_absolute()) << local;
    EXPECT_NE(roaming, local);
}

TEST(PrivateFolderTest, EachCallMakesANewFolderThatCanBeUsed) {
    test_support::TempFolder parent;
    // Earlier folders stay on disk while the loop runs, so each call has to find a name not yet
    // taken; insert reports a repeated path through second.
    std::set<std::filesystem::path> made;
    for (int i = 0; i < 20; ++i) {
        const std::filesystem::path folder = platform::createPrivateFolder(parent.path(), "vexa_");
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.parent_path(), parent.path());
        EXPECT_EQ(folder.filename().string().rfind("vexa_", 0), 0u) << folder;
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_TRUE(platform::canReadAndWrite(folder));
        EXPECT_TRUE(made.insert(folder).second) << "reused " << folder;
    }
}

TEST(PrivateFolderTest, NothingIsMadeWhereTheParentIsMissing) {
    test_support::TempFolder parent;
    EXPECT_TRUE(platform::createPrivateFolder(parent / "missing", "vexa_").empty());
    // A regular file as the parent must fail just as a missing one does.
    test_support::writeFile(parent / "file", "x");
    EXPECT_TRUE(platform::createPrivateFolder(parent / "file", "vexa_").empty());
}

TEST(PrivateFolderTest, OnlyExistingFoldersCanBeReadAndWritten) {
    test_support::TempFolder parent;
    test_support::writeFile(parent / "file", "x");
    EXPECT_TRUE(platform::canReadAndWrite(parent.path()));
    // The file itself can be opened, yet the answer is no, because the question is about folders.
    EXPECT_FALSE(platform::canReadAndWrite(parent / "file"));
    EXPECT_FALSE(platform::canReadAndWrite(parent / "missing"));
}

} // namespace
