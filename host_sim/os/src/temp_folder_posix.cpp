// Temporary folders on POSIX systems: mkdtemp under the system's temporary folder.

#include "sim/os/TempFolder.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace sim::os {

std::filesystem::path systemTempFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : base;
}

std::optional<TempFolder> TempFolder::create(std::string_view prefix) {
    const std::string pattern = (systemTempFolder() / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder readable by its owner only.
    if (::mkdtemp(buffer.data()) == nullptr) {
        return std::nullopt;
    }
    return TempFolder(std::filesystem::path(buffer.data()));
}

} // namespace sim::os
