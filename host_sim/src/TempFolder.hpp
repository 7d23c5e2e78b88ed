#pragma once
// A private folder under the system's temporary folder, removed with everything in it when the object
// goes.

#include <filesystem>
#include <string>

namespace sim {

class TempFolder {
public:
    // Throws HostError when it cannot be created.
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace sim
