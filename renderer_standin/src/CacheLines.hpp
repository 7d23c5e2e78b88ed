#pragma once
// Data that different threads write side by side is kept this far apart. The cache line is 64 bytes, but
// x86 processors fetch lines in pairs (the adjacent-line prefetcher): two threads writing neighbouring
// lines still pull the pair back and forth between their cores.

#include <cstddef>

namespace standin {

inline constexpr std::size_t kThreadSeparation = 128;

} // namespace standin
