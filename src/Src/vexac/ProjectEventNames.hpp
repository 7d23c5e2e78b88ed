#pragma once
// Names of the host's project event codes, for the project-event handler's log line.

#include "HostAPI.hpp"

#include <map>
#include <string>

namespace vexac {

// The host's names by code, ordered by code; built once, on first use (thread-safe).
const std::map<API_NotifyEventID, const char*>& projectEventNameTable();

// The names of the code's set bits that the table knows, in ascending code order, joined by "|"; empty
// when no bit is in the table.
std::string projectEventNames(API_NotifyEventID eventCode);

} // namespace vexac
