/*
 * Makes the folder with mkdtemp in the constructor and deletes it recursively in the destructor.
 */
#include "TempFolder.hpp"

#include "sim/HostError.hpp"

#include <cstdlib>
#include <vector>

namespace sim {

TempFolder::TempFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder readable by its owner only.
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw HostError("cannot create a temporary folder in " + base.string());
    }
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace sim
