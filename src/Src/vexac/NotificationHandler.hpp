#pragma once
// The project-event handler, installed by Initialize for every project event.

#include "HostAPI.hpp"

#include <cstdint>

// The host's project-event callback: logs the event's names at trace and reacts to the events the
// add-on follows. Returns 0.
GSErrCode NotificationHandler(API_NotifyEventID eventCode, std::int32_t param);
