// Guarded files on POSIX systems: open with O_NONBLOCK, the kind from fstat.

#include "sim/os/Files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim::os {

namespace {

// Opens, reads and writes files by descriptor, and tells a file's kind and size. Failures come
// back as a std::error_code made from errno, so lastError has to run before another call can
// change errno. statusOf looks a path up afresh, while OpenFile::status asks the descriptor
// already held, so its answer stays true if the path is replaced meanwhile. Both translate through
// statusFrom.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Only a regular file gets its size filled in. A mode that matches no branch leaves the kind at
// FileStatus's default.
FileStatus statusFrom(const struct stat& info) {
    FileStatus status;
    const mode_t mode = info.st_mode;
    if (S_ISREG(mode)) {
        status.kind = FileKind::Regular;
        status.size = static_cast<std::uintmax_t>(info.st_size);
    } else if (S_ISDIR(mode)) {
        status.kind = FileKind::Directory;
    } else if (S_ISFIFO(mode)) {
        status.kind = FileKind::Fifo;
    } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
        status.kind = FileKind::Device;
    } else if (S_ISSOCK(mode)) {
        status.kind = FileKind::Socket;
    }
    return status;
}

} // namespace

std::error_code statusOf(const std::filesystem::path& file, FileStatus& status) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return lastError();
    }
    status = statusFrom(info);
    return {};
}

OpenFile OpenFile::forReading(const std::filesystem::path& file, std::error_code& error) {
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting for
    // one. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    error = fd < 0 ? lastError() : std::error_code();
    return OpenFile(fd);
}

OpenFile OpenFile::forWriting(const std::filesystem::path& file, bool truncate, std::error_code& error) {
    // Opening a FIFO that has no reader fails here with ENXIO rather than waiting. The umask
    // narrows 0666 for a new file.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
    error = fd < 0 ? lastError() : std::error_code();
    return OpenFile(fd);
}

void OpenFile::close() noexcept {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        // Marks the handle closed so that a second close, such as the destructor's, cannot hit a
        // descriptor number reused since.
        handle_ = kClosed;
    }
}

std::error_code OpenFile::status(FileStatus& status) const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) {
        return lastError();
    }
    status = statusFrom(info);
    return {};
}

// Zero with a clear error is the end of the data; zero with an error set is a failure. A signal
// only restarts the call.
std::size_t OpenFile::read(char* buffer, std::size_t size, std::error_code& error) {
    error.clear();
    while (true) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            error = lastError();
            return 0;
        }
    }
}

// May take fewer bytes than asked, so the caller goes on from the returned count.
std::size_t OpenFile::write(const char* data, std::size_t size, std::error_code& error) {
    error.clear();
    while (true) {
        const ssize_t n = ::write(static_cast<int>(handle_), data, size);
        if (n > 0) {
            return static_cast<std::size_t>(n);
        }
        // A zero return leaves no errno to report, so an error is made up for it.
        if (n == 0) {
            error = std::make_error_code(std::errc::no_space_on_device);
            return 0;
        }
        if (errno != EINTR) {
            error = lastError();
            return 0;
        }
    }
}

} // namespace sim::os
