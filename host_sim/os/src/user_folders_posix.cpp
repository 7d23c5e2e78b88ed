// The user's folders on POSIX systems: the XDG state and configuration folders.

#include "sim/os/UserFolders.hpp"

#include <cstdlib>

namespace sim::os {

namespace {

// $VARIABLE when it names an absolute path, else $HOME/fallback when $HOME does; empty otherwise.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    const char* home = std::getenv("HOME");
    if (value != nullptr && std::filesystem::path(value).is_absolute()) {
        return value;
    }
    if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / fallback;
    }
    return {};
}

} // namespace

std::filesystem::path userStateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

} // namespace sim::os
