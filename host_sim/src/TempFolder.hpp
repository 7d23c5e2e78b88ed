#pragma once
// A private folder under the system's temporary folder (sim::os::TempFolder), for callers that report a
// failure as a HostError.

#include "sim/os/TempFolder.hpp"

#include <string>

namespace sim {

// Throws HostError when the folder cannot be created.
os::TempFolder createTempFolder(const std::string& prefix);

} // namespace sim
