// Small files of other programs: read only as regular files and only up to a limit, created only where
// no entry of the name exists. On both systems; links and FIFOs, which only POSIX tests make, are in
// the client id's tests.

#include "support/TempFolder.hpp"
#include "support/files.hpp"
#include "util/platform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::SmallFileRead;
using test_support::readFile;
using test_support::TempFolder;
using test_support::writeFile;

TEST(SmallFiles, ReadsARegularFileUpToTheLimit) {
    TempFolder folder;
    writeFile(folder / "short.txt", "0123456789\r\nmore");
    const SmallFileRead whole = platform::readSmallRegularFile(folder / "short.txt", 64);
    EXPECT_EQ(whole.result, SmallFileRead::Result::Read);
    EXPECT_EQ(whole.bytes, "0123456789\r\nmore");
    EXPECT_TRUE(whole.whole);

    const SmallFileRead exact = platform::readSmallRegularFile(folder / "short.txt", 16);
    EXPECT_EQ(exact.bytes.size(), 16u);
    EXPECT_TRUE(exact.whole) << "a file of exactly the limit ends within it";

    writeFile(folder / "long.txt", std::string(100000, 'x'));
    const SmallFileRead capped = platform::readSmallRegularFile(folder / "long.txt", 16);
    EXPECT_EQ(capped.result, SmallFileRead::Result::Read);
    EXPECT_EQ(capped.bytes, std::string(16, 'x'));
    EXPECT_FALSE(capped.whole);

    writeFile(folder / "empty.txt", "");
    const SmallFileRead empty = platform::readSmallRegularFile(folder / "empty.txt", 16);
    EXPECT_EQ(empty.result, SmallFileRead::Result::Read);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_TRUE(empty.whole);
}

TEST(SmallFiles, AMissingFileAndAFolderAreNotRead) {
    TempFolder folder;
    EXPECT_EQ(platform::readSmallRegularFile(folder / "absent.txt", 16).result,
              SmallFileRead::Result::Missing);
    std::filesystem::create_directory(folder / "a folder");
    const SmallFileRead read = platform::readSmallRegularFile(folder / "a folder", 16);
    EXPECT_NE(read.result, SmallFileRead::Result::Read);
    EXPECT_NE(read.result, SmallFileRead::Result::Missing);
    EXPECT_TRUE(read.bytes.empty());
}

TEST(SmallFiles, ExclusiveCreationNeverReplaces) {
    TempFolder folder;
    EXPECT_TRUE(platform::createFileExclusively(folder / "new.txt", "first"));
    EXPECT_EQ(readFile(folder / "new.txt"), "first");
    EXPECT_FALSE(platform::createFileExclusively(folder / "new.txt", "second"));
    EXPECT_EQ(readFile(folder / "new.txt"), "first");

    std::filesystem::create_directory(folder / "a folder");
    EXPECT_FALSE(platform::createFileExclusively(folder / "a folder", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a folder"));
    EXPECT_FALSE(platform::createFileExclusively(folder / "missing" / "x.txt", "x"));
}

} // namespace
