#pragma once
// Where the POSIX registry store lives. The store is re-located on every call, so it follows the
// roaming folder when the environment changes.

#include <filesystem>

namespace platform::posix {

// "<roaming>/vexa_registry"; empty when the roaming folder is unknown.
std::filesystem::path registryFolder();
// The store file "HKCU.store" in that folder. Writers replace it whole (a temporary file renamed over
// it) while holding an exclusive flock on "HKCU.lock" beside it; readers hold a shared flock.
std::filesystem::path registryStoreFile();

} // namespace platform::posix
