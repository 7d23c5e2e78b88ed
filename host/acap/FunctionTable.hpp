#pragma once
// The module's copy of the host's function table (internal to the module's protocol part).

#include "HostAPI.hpp"

namespace Host::detail {

// The copy, or nullptr before the host has handed its table over.
const HostFunctionTable* functionTable();
// Replaces the copy; nullptr forgets it (the module then answers as before the hand-over).
void setFunctionTable(const HostFunctionTable* table);

} // namespace Host::detail
