#pragma once
// The add-on's own client id: a random id kept in "vexa_launcher/cid.dat" under the user's local
// application-data folder, shared with the maker's other programs, so it survives restarts and updates.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace analytics {

// 32 upper-case hexadecimal digits from a new GUID.
std::string newClientId();

// The id kept under `localAppDataFolder`: the file's first line, trimmed (CR included), when it is not
// empty; otherwise a new id, written to a temporary file and linked into place without replacing an
// id another process wrote meanwhile (created exclusively where there are no hard links), and read
// back, so concurrent first runs end with one id. Only a regular file whose first line ends within 256
// bytes is read: anything else there (a link, a FIFO, a huge file) is left alone, logged by its path
// and this run gets a new id. With no folder (empty path) nothing is persisted and a new id is
// returned. Never throws.
std::string loadOrCreateClientId(const std::filesystem::path& localAppDataFolder);

// The steps other processes and file systems take part in, replaceable by tests: the hard link that
// puts a stored id in place (an error when the name exists or links are not supported), and a moment
// between finding the file blank and taking it away.
using LinkFile =
    std::function<std::error_code(const std::filesystem::path& existing, const std::filesystem::path& link)>;
struct ClientIdSteps {
    LinkFile link;                            // empty: a hard link
    std::function<void()> beforeBlankRemoved; // empty: nothing
};
std::string loadOrCreateClientId(const std::filesystem::path& localAppDataFolder, const ClientIdSteps& steps);

// The process's copy: computed on the first call (the platform's local application-data folder), the
// same text afterwards.
std::string client_id();

} // namespace analytics
