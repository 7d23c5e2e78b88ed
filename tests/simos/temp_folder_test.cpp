// Temporary folders on POSIX and on Windows: new, private to the object, gone with it.

#include "simos_test_support.hpp"

#include "sim/os/TempFolder.hpp"
#include "sim/os/Utf8Path.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace simos_test;

TEST(TempFolderTest, IsANewFolderOfItsOwnInTheSystemsTemporaryFolder) {
    const std::string prefix = "simos-J\u00fcrgen \u5f20-";
    const std::optional<sim::os::TempFolder> first = sim::os::TempFolder::create(prefix);
    const std::optional<sim::os::TempFolder> second = sim::os::TempFolder::create(prefix);
    ASSERT_TRUE(first && second);
    for (const sim::os::TempFolder* folder : {&*first, &*second}) {
        EXPECT_TRUE(fs::is_directory(folder->path())) << folder->path();
        // Compared with a separator at the end: the system may name its folder with or without one.
        EXPECT_EQ(folder->path().parent_path() / "", sim::os::systemTempFolder() / "") << folder->path();
        const std::string name = sim::os::utf8Of(folder->path().filename());
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(name.size(), prefix.size() + 6) << name;
    }
    EXPECT_NE(first->path(), second->path());
}

TEST(TempFolderTest, GoesWithEverythingInIt) {
    fs::path path;
    {
        const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-");
        ASSERT_TRUE(folder);
        path = folder->path();
        fs::create_directories(path / "inner" / "deeper");
        std::ofstream(path / "inner" / "deeper" / "file.txt") << "content";
        std::ofstream(path / "file.txt") << "content";
    }
    EXPECT_FALSE(fs::exists(path)) << path;
}

TEST(TempFolderTest, OnlyItsLastOwnerRemovesIt) {
    std::optional<sim::os::TempFolder> first = sim::os::TempFolder::create("simos-");
    std::optional<sim::os::TempFolder> other = sim::os::TempFolder::create("simos-");
    ASSERT_TRUE(first && other);
    const fs::path path = first->path();
    const fs::path otherPath = other->path();
    {
        sim::os::TempFolder moved(std::move(*first));
        first.reset(); // the moved-from object goes first
        EXPECT_TRUE(fs::is_directory(path));
        // Taking another folder over removes the one it held.
        *other = std::move(moved);
        EXPECT_FALSE(fs::exists(otherPath));
        EXPECT_EQ(other->path(), path);
    }
    EXPECT_TRUE(fs::is_directory(path)) << "still held by its new owner";
    other.reset();
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
