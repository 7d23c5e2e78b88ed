// Block sizes on POSIX systems: glibc's malloc_usable_size.

#include "sim/os/Allocation.hpp"

#include <malloc.h>

namespace sim::os {

std::size_t usableSize(void* block) noexcept {
    return ::malloc_usable_size(block);
}

} // namespace sim::os
