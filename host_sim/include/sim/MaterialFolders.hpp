#pragma once
// The project's material folders (attribute folders of the material attributes), each with the GUID the
// host gives it. Folders have no bearing on the 3D model; the add-on hears of them through its
// attribute-folder event handlers.

#include "HostAPI.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class MaterialFolders {
public:
    // Creates a folder; returns its GUID. Throws HostError when a folder of that name exists.
    API_Guid create(const std::string& name);
    // Renames a folder; returns its GUID. Throws HostError for an unknown folder or a name taken.
    API_Guid rename(const std::string& name, const std::string& newName);
    std::vector<std::string> names() const;

private:
    struct Folder {
        std::string name;
        API_Guid guid;
    };

    mutable std::mutex foldersMutex; // guards everything below
    std::vector<Folder> folders;
    std::uint32_t nextNumber = 1;
};

} // namespace sim
