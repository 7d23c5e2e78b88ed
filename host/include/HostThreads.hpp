#pragma once
// Which threads may use the host's objects (the 3D view, dialog items). The host application installs
// its check; without one every thread may. A refused call does nothing (a getter answers a default);
// the check reports it.

namespace HostThreads {

// True when the calling thread may make `call`.
using CallCheck = bool (*)(const char* call);

void setCallCheck(CallCheck check);
bool admits(const char* call);

} // namespace HostThreads
