// Operating-system services on POSIX systems: XDG folders, libuuid, /proc and the dynamic loader.

#include "util/platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <uuid/uuid.h>
#include <vector>

namespace platform {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    // No usable $HOME (a service account, a scrubbed environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/') {
        return {};
    }
    return result->pw_dir;
}

// The XDG base-directory rule: the variable when it holds an absolute path, else the default under
// the home folder. Relative values are ignored, as the XDG rules require.
std::filesystem::path xdgFolder(const char* variable, const char* defaultUnderHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : home / defaultUnderHome;
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint16_t bigEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

} // namespace

std::filesystem::path roamingAppDataFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path localAppDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

Guid newGuid() {
    uuid_t bytes;
    uuid_generate_random(bytes);
    // libuuid keeps the RFC 4122 byte order: the first three fields are big-endian numbers.
    Guid guid;
    guid.data1 = bigEndian32(bytes);
    guid.data2 = bigEndian16(bytes + 4);
    guid.data3 = bigEndian16(bytes + 6);
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    return guid;
}

bool canReadAndWrite(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), R_OK | W_OK) == 0;
}

std::filesystem::path createPrivateFolder(const std::filesystem::path& parent, std::string_view prefix) {
    // mkdtemp makes the folder atomically with mode 0700 and a name nobody else holds.
    std::string pattern = (parent / std::string(prefix)).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

std::filesystem::path executablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : path;
}

LibraryHandle loadLibrary(const char* bareName) {
    // dlopen(nullptr) would hand back the main program; an empty name is no library either.
    if (bareName == nullptr || bareName[0] == '\0') {
        return nullptr;
    }
    return dlopen(bareName, RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(LibraryHandle library, const char* name) {
    // A null handle is RTLD_DEFAULT to dlsym, which would search the whole process.
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    return dlsym(library, name);
}

bool keepLibraryLoaded(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    // RTLD_NOLOAD takes the library that is already there (the name found need not be on the search
    // path), RTLD_NODELETE keeps its code mapped after every dlclose; the handle is never closed.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

std::optional<std::string> environmentVariable(std::string_view name) {
    if (const char* value = std::getenv(std::string(name).c_str()); value != nullptr) {
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace platform
