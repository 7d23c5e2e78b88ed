#pragma once
// The add-on's own client id: a random id kept in "vexa_launcher/cid.dat" under the user's local
// application-data folder, shared with the maker's other programs, so it survives restarts and updates.

#include <filesystem>
#include <string>

namespace analytics {

// 32 upper-case hexadecimal digits from a new GUID.
std::string newClientId();

// The id kept under `localAppDataFolder`: the file's first line, trimmed (CR included), when it is not
// empty; otherwise a new id, written to a temporary file and renamed into place without replacing an
// id another process wrote meanwhile, and read back, so concurrent first runs end with one id. With
// no folder (empty path) nothing is persisted and a new id is returned. Never throws.
std::string loadOrCreateClientId(const std::filesystem::path& localAppDataFolder);

// The process's copy: computed on the first call (the platform's local application-data folder), the
// same text afterwards.
std::string client_id();

} // namespace analytics
