// Small files of other programs on POSIX systems: opened without following a link and without
// blocking (a FIFO answers at once), checked to be regular files, read up to a limit; created with
// O_EXCL so that an existing entry is never replaced.

#include "util/platform.hpp"
#include "util/platform_posix_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

SmallFileRead readSmallRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    SmallFileRead read;
    const posix::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // ENOTDIR: a file where a folder of the path belongs, so no such file either.
        read.result = errno == ENOENT || errno == ENOTDIR ? SmallFileRead::Result::Missing
                      : errno == ELOOP                    ? SmallFileRead::Result::NotRegularFile
                                                          : SmallFileRead::Result::Failed;
        return read;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return read;
    }
    if (!S_ISREG(status.st_mode)) {
        read.result = SmallFileRead::Result::NotRegularFile;
        return read;
    }
    // One byte more than the limit tells whether the file ends within it.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return read;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    read.whole = filled <= maxBytes;
    bytes.resize(read.whole ? filled : maxBytes);
    read.bytes = std::move(bytes);
    read.result = SmallFileRead::Result::Read;
    return read;
}

bool createFileExclusively(const std::filesystem::path& file, std::string_view content) {
    posix::FileDescriptor fd(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return false;
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t put = ::write(fd.get(), content.data() + written, content.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    if (!fd.close() || written != content.size()) {
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

} // namespace platform
