#pragma once
// A private folder for the temporary files of one operation, made with a unique name under the system's
// temporary folder and removed with everything in it when the operation ends, however it ends.

#include <filesystem>
#include <string_view>

namespace util {

class WorkFolder {
public:
    // `prefix` begins the folder's name. When no folder can be made, path() is empty.
    explicit WorkFolder(std::string_view prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    bool valid() const { return !folder.empty(); }

private:
    std::filesystem::path folder;
};

} // namespace util
