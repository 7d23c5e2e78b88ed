#pragma once
// The benchmarks' simulated host: one per process, with the add-on linked in and a generated model of
// 100,000 elements (boxes and six-sided prisms over 20 materials) open in the 3D window of a saved
// project. The renderer stand-in keeps no per-call journal here.

#include "sim/Host.hpp"

#include <cstdint>

namespace bench {

inline constexpr std::uint32_t kElements = 100'000;
inline constexpr std::int32_t kMaterials = 20;

sim::Host& benchHost();
// Closes the host (and with it the add-on) when one was made.
void closeBenchHost();

} // namespace bench
