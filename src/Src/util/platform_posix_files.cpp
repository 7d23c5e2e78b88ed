// Replacing a file in one step on POSIX systems: the new file's data reaches the disk before the
// rename makes it the file, and the folder's entry after it.

#include "util/platform.hpp"
#include "util/platform_posix_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

std::error_code lastError() {
    return {errno, std::system_category()};
}

bool syncRetryingInterrupts(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

std::error_code replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
    {
        // fsync flushes the file's data whichever descriptor asks, so the writer may have closed its own.
        const posix::FileDescriptor file(::open(replacement.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.valid() || !syncRetryingInterrupts(file.get())) {
            return lastError();
        }
    }
    if (::rename(replacement.c_str(), target.c_str()) != 0) {
        return lastError();
    }
    // The rename itself is durable only once the folder is: without this a crash may bring back the
    // old file, or on some file systems no file at all.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const posix::FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A file system that cannot sync folders (EINVAL) has nothing more to offer; the file is in place.
    if (directory.valid() && !syncRetryingInterrupts(directory.get()) && errno != EINVAL) {
        return lastError();
    }
    return {};
}

} // namespace platform
