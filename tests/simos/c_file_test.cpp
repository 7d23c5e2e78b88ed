// C library streams opened by a path the narrow code page cannot hold, on POSIX and on Windows.

#include "simos_test_support.hpp"

#include "sim/os/CFile.hpp"
#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace simos_test;

// Writes a file through a C stream and reads it back under a name with letters outside ASCII, then
// opens one that does not exist. The writer lives in an inner block so that it is gone, and its
// buffered text on disk, before the file is read.
TEST(CFileTest, WrittenAndReadBackUnderAWideName) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-cfile-");
    ASSERT_TRUE(folder);
    const fs::path file = folder->path() / u8"J\u00fcrgen \u5f20.png";
    {
        const sim::os::CFile output = sim::os::openCFile(file, "wb");
        ASSERT_NE(output, nullptr);
        ASSERT_GE(std::fputs("line one\nline two\n", output.get()), 0);
    }
    EXPECT_EQ(readFile(file), "line one\nline two\n") << "binary mode: the line ends as written";
    const sim::os::CFile input = sim::os::openCFile(file, "rb");
    ASSERT_NE(input, nullptr);
    char buffer[32] = {};
    // Two lines of 8 characters and a line end each make 18 bytes; line ends stored as two bytes
    // would make 20.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, input.get()), 18u);
}

TEST(CFileTest, AMissingFileIsNullWithTheReasonInErrno) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-cfile-");
    ASSERT_TRUE(folder);
    // Cleared first, so that a value left by an earlier call cannot pass for the reason.
    errno = 0;
    EXPECT_EQ(sim::os::openCFile(folder->path() / "missing.png", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
