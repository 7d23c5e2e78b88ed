#pragma once
// Transfer modes: the first pass after the link is started, "Sync Once", live changes.

#include "HostAPI.hpp"

inline constexpr API_ElementDBEventID kTransferFirst = 3;
inline constexpr API_ElementDBEventID kTransferFull = -1;
inline constexpr API_ElementDBEventID kTransferLive = APINotifyElement_EndEvents;
