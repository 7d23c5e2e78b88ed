#pragma once
// The host's function table: its entries reach the one active Host.

#include "HostAPI.hpp"

#include <string_view>

namespace sim {

class Host;

HostFunctionTable makeFunctionTable(GSResModule module);
// Leaves the named slot empty; throws HostError for a name that is not a slot.
void clearFunctionSlot(HostFunctionTable& table, std::string_view name);

// The Host the table's entries reach (nullptr: none; the entries then answer APIERR_GENERAL).
void setActiveHost(Host* host);
Host* activeHost();

} // namespace sim
