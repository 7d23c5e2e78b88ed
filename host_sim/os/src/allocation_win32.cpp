// Block sizes on Windows: the run-time library's _msize.

#include "sim/os/Allocation.hpp"

#include <malloc.h>

namespace sim::os {

std::size_t usableSize(void* block) noexcept {
    return _msize(block);
}

} // namespace sim::os
