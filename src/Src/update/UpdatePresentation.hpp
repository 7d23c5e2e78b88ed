#pragma once
// What the user sees of the update check: the network error, the update offer ("Update Now" /
// "Update Later") or the notice that this is the newest version; and the opening of web addresses the
// services name (download address, help page). Main thread only.

#include "update/UpdateCheck.hpp"

#include <cstddef>
#include <string>

namespace update {

// Longest web address handed to the browser; a longer one is refused, never shortened.
inline constexpr std::size_t kMaxWebAddressLength = 2048;

// Presents `info` (a copy of the record): dialog 32610 "Network error.<status>" without a 200 answer,
// the offer when an update exists, the "newest version" notice when the user asked, else nothing.
void showUpdateResult(bool explicitRequest, const UpdateInfo& info);

// Opens an http(s) address of at most kMaxWebAddressLength characters in the browser, without a shell.
// Anything else is refused with message 32610. True when the browser was started.
bool openServiceAddress(const std::string& url);

// Opens the online help page from the services file.
void openHelpPage();

// Registers the presenter of the update check with the update offer seam (first call only).
void setUpdatePresenterOnce();

} // namespace update
