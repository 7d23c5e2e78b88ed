// The user's folders on POSIX systems: the XDG state folder.

#include "sim/os/UserFolders.hpp"

#include <cstdlib>

namespace sim::os {

std::filesystem::path userStateFolder() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (stateHome != nullptr && std::filesystem::path(stateHome).is_absolute()) {
        return stateHome;
    }
    if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".local" / "state";
    }
    return {};
}

} // namespace sim::os
