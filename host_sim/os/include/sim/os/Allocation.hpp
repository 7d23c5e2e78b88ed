#pragma once
// The run-time library's size of a block from malloc, padding included (POSIX: malloc_usable_size;
// Windows: _msize): what a block really takes, for the simulated host's import memory budget.

#include <cstddef>

namespace sim::os {

// `block` must come from malloc and not be freed yet. Allocates nothing.
std::size_t usableSize(void* block) noexcept;

} // namespace sim::os
