#pragma once
// Names of the host's project event codes, for the project-event handler's log line.

#include "HostAPI.hpp"

#include <string>

namespace vexac {

// The names of the code's set bits that the host's table (API_NotifyEventNames) knows, in ascending
// code order, joined by "|"; empty when no bit is in the table.
std::string projectEventNames(API_NotifyEventID eventCode);

} // namespace vexac
