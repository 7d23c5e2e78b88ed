#pragma once
// An owned POSIX file descriptor, for the POSIX platform services.

#include <unistd.h>
#include <utility>

namespace platform::posix {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }

    bool valid() const { return fd >= 0; }
    int get() const { return fd; }
    // Closes now and reports a failed close, which is where some file systems report lost writes.
    bool close() {
        const int open = std::exchange(fd, -1);
        return open < 0 || ::close(open) == 0;
    }

private:
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int fd;
};

} // namespace platform::posix
