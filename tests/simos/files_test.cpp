// Guarded files on POSIX and on Windows: the kinds told apart, files read and written, truncation only
// when asked.

#include "simos_test_support.hpp"

#include "sim/os/Files.hpp"
#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

namespace {

using namespace simos_test;
using sim::os::FileKind;

#ifdef _WIN32
// Checks files by path and through an OpenFile, and expects the same kind and size from both; then
// it reads, writes and empties them. Errors come back in a std::error_code, so the tests look at
// that before they use the file. Writers live in inner blocks and are gone before the content is
// read back. The null device stands for what is neither a regular file nor a folder, and its name
// depends on the platform.
const fs::path kNullDevice = "NUL";
#else
const fs::path kNullDevice = "/dev/null";
#endif

class FilesTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so file() can use the folder
    // without a check.
    void SetUp() override { ASSERT_TRUE(folder); }
    fs::path file(const char* name) const { return folder->path() / name; }

    // Gives the whole content, or the reason in parentheses, so that a failed read shows up in the
    // caller's comparison.
    static std::string readAll(const fs::path& file) {
        std::error_code error;
        sim::os::OpenFile opened = sim::os::OpenFile::forReading(file, error);
        if (error) {
            return "(cannot open: " + error.message() + ")";
        }
        std::string bytes;
        char buffer[7]; // smaller than the files: several reads
        // A count of 0 ends the loop at the end of the file and on a failure alike; `error` tells
        // the two apart below. The 36 bytes of the longest text here take at least six reads.
        while (const std::size_t n = opened.read(buffer, sizeof buffer, error)) {
            bytes.append(buffer, n);
        }
        return error ? "(cannot read: " + error.message() + ")" : bytes;
    }
    static void writeAll(sim::os::OpenFile& opened, const std::string& text) {
        std::error_code error;
        // The whole text has to go out in one call; a partial write counts as a failure.
        EXPECT_EQ(opened.write(text.data(), text.size(), error), text.size());
        EXPECT_FALSE(error) << error.message();
    }

    std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-files-J\u00fcrgen-");
};

TEST_F(FilesTest, KindsAreToldByNameAndByTheOpenFile) {
    // The unnamed stream closes at the end of the statement, so all 12 bytes are on disk when the
    // size is asked for.
    std::ofstream(file("regular.txt")) << "twelve bytes";
    fs::create_directory(file("folder"));
    struct Case {
        fs::path path;
        FileKind kind;
        std::uintmax_t size;
    };
    // Only the regular file has a size. The folder is expected to give 0 even where the file
    // system reports a size for the folder itself.
    for (const Case& c :
         {Case{file("regular.txt"), FileKind::Regular, 12}, Case{file("folder"), FileKind::Directory, 0},
          Case{kNullDevice, FileKind::Device, 0}}) {
        sim::os::FileStatus byName;
        ASSERT_FALSE(sim::os::statusOf(c.path, byName)) << c.path;
        EXPECT_EQ(byName.kind, c.kind) << c.path;
        EXPECT_EQ(byName.size, c.size) << c.path;

        std::error_code error;
        const sim::os::OpenFile opened = sim::os::OpenFile::forReading(c.path, error);
        ASSERT_FALSE(error) << c.path << ": " << error.message();
        sim::os::FileStatus byFile;
        ASSERT_FALSE(opened.status(byFile)) << c.path;
        EXPECT_EQ(byFile.kind, c.kind) << c.path;
        EXPECT_EQ(byFile.size, c.size) << c.path;
    }
}

TEST_F(FilesTest, WhatIsMissingIsAnErrorWithTheSystemsReason) {
    sim::os::FileStatus status;
    const std::error_code byName = sim::os::statusOf(file("missing.txt"), status);
    EXPECT_TRUE(byName);
    EXPECT_FALSE(byName.message().empty());
    std::error_code error;
    const sim::os::OpenFile opened = sim::os::OpenFile::forReading(file("missing.txt"), error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(opened.isOpen());
    EXPECT_FALSE(fs::exists(file("missing.txt"))) << "reading creates nothing";
}

TEST_F(FilesTest, WritingCreatesAndEmptiesOnlyWhenAsked) {
    std::error_code error;
    {
        // false means that existing content is kept; a missing file is created all the same.
        sim::os::OpenFile created = sim::os::OpenFile::forWriting(file("out.txt"), false, error);
        ASSERT_FALSE(error) << error.message();
        writeAll(created, "the first content, written in one go");
    }
    EXPECT_EQ(readAll(file("out.txt")), "the first content, written in one go");
    {
        // Kept: written over from the start.
        sim::os::OpenFile kept = sim::os::OpenFile::forWriting(file("out.txt"), false, error);
        ASSERT_FALSE(error) << error.message();
        writeAll(kept, "THE");
    }
    // Three bytes were written over and the other 33 are as before.
    EXPECT_EQ(readAll(file("out.txt")), "THE first content, written in one go");
    {
        sim::os::OpenFile emptied = sim::os::OpenFile::forWriting(file("out.txt"), true, error);
        ASSERT_FALSE(error) << error.message();
        sim::os::FileStatus status;
        ASSERT_FALSE(emptied.status(status));
        // Asked before anything is written: the open itself empties the file, not the first write.
        EXPECT_EQ(status.size, 0u);
        writeAll(emptied, "short");
    }
    EXPECT_EQ(readAll(file("out.txt")), "short");
}

TEST_F(FilesTest, AFolderCannotBeOpenedForWriting) {
    fs::create_directory(file("folder"));
    std::error_code error;
    // Emptying is asked for as well, and the folder must still be there after the refusal.
    const sim::os::OpenFile opened = sim::os::OpenFile::forWriting(file("folder"), true, error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(opened.isOpen());
    EXPECT_TRUE(fs::is_directory(file("folder")));
}

} // namespace
