// The open file's ownership, the same on every system; closing it is the system's.

#include "sim/os/Files.hpp"

#include <utility>

namespace sim::os {

OpenFile::OpenFile(OpenFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

OpenFile::~OpenFile() {
    close();
}

} // namespace sim::os
