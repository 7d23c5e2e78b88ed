/*
 * Turns the empty optional that os::TempFolder::create gives on failure into a HostError, and
 * otherwise moves the folder out to the caller.
 */
#include "TempFolder.hpp"

#include "sim/HostError.hpp"
#include "sim/os/Utf8Path.hpp"

#include <optional>
#include <utility>

namespace sim {

os::TempFolder createTempFolder(const std::string& prefix) {
    std::optional<os::TempFolder> folder = os::TempFolder::create(prefix);
    if (!folder) {
        throw HostError("cannot create a temporary folder in " + os::utf8Of(os::systemTempFolder()));
    }
    return std::move(*folder);
}

} // namespace sim
