// POSIX only: a FIFO is opened without waiting for its other end.

#include "sim/os/Files.hpp"
#include "sim/os/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

TEST(PosixFilesTest, AFifoWithoutItsOtherEndDoesNotBlockTheOpen) {
    const std::optional<sim::os::TempFolder> folder = sim::os::TempFolder::create("simos-fifo-");
    ASSERT_TRUE(folder);
    const std::filesystem::path fifo = folder->path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::error_code error;
    const sim::os::OpenFile reader = sim::os::OpenFile::forReading(fifo, error);
    ASSERT_FALSE(error) << error.message();
    sim::os::FileStatus status;
    ASSERT_FALSE(reader.status(status));
    EXPECT_EQ(status.kind, sim::os::FileKind::Fifo);

    // With the reader above gone, no one reads: the open for writing fails instead of waiting.
    const std::filesystem::path other = folder->path() / "other";
    ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
    const sim::os::OpenFile writer = sim::os::OpenFile::forWriting(other, false, error);
    EXPECT_EQ(error, std::error_code(ENXIO, std::generic_category()));
    EXPECT_FALSE(writer.isOpen());
}

} // namespace
