#pragma once
// Which threads may use the host's objects (the 3D view, dialog items). The host application installs
// its check; without one every thread may. A refused call does nothing (a getter answers a default);
// the check reports it.

#include "HostExport.hpp"

namespace HostThreads {

// True when the calling thread may make `call`.
using CallCheck = bool (*)(const char* call);

VEXAHOST_API void setCallCheck(CallCheck check);
VEXAHOST_API bool admits(const char* call);

} // namespace HostThreads
