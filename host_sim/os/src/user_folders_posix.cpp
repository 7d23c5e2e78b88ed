// The user's folders on POSIX systems: the XDG state and configuration folders.

#include "sim/os/UserFolders.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace sim::os {

namespace {

// $HOME when it is absolute, else the user database's home folder, as the add-on finds it; empty when
// neither is known.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME");
        home != nullptr && std::filesystem::path(home).is_absolute()) {
        return home;
    }
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (result == nullptr || result->pw_dir == nullptr ||
        !std::filesystem::path(result->pw_dir).is_absolute()) {
        return {};
    }
    return result->pw_dir;
}

// $VARIABLE when it names an absolute path, else the home folder's `fallback`; empty without a home.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable);
        value != nullptr && std::filesystem::path(value).is_absolute()) {
        return value;
    }
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : home / fallback;
}

} // namespace

std::filesystem::path userStateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

} // namespace sim::os
