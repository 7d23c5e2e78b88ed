#pragma once
// A private folder under the system's temporary folder, removed with everything in it when the object
// goes (sim::os::TempFolder, for callers that report a failure as a HostError).

#include "sim/os/TempFolder.hpp"

#include <filesystem>
#include <string>

namespace sim {

class TempFolder {
public:
    // Throws HostError when it cannot be created.
    explicit TempFolder(const std::string& prefix);

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    os::TempFolder folder_;
};

} // namespace sim
