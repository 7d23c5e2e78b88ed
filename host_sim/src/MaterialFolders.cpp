/*
 * Keeps a list of named folders behind a mutex and gives each a GUID built from a running number.
 * Names are unique by exact comparison, so case matters, and a clash in create or rename throws
 * HostError. A rename keeps the GUID, so holders of it still refer to the same folder.
 */
#include "sim/MaterialFolders.hpp"

#include "sim/HostError.hpp"
#include "sim/TextUtil.hpp"

#include <algorithm>
#include <cstdio>

namespace sim {

API_Guid MaterialFolders::create(const std::string& name) {
    std::lock_guard lock(foldersMutex);
    if (std::any_of(folders.begin(), folders.end(),
                    [&](const Folder& folder) { return folder.name == name; })) {
        throw HostError("a material folder " + quote(name) + " exists already");
    }
    char text[40];
    // The text is 36 characters plus the terminator. A number of 26 ends it in 00000000001A; a
    // refused name uses up no number.
    std::snprintf(text, sizeof text, "3A7F0000-0000-4000-8000-%012X", nextNumber++);
    folders.push_back({name, GSGuid2APIGuid(GS::Guid(std::string_view(text)))});
    return folders.back().guid;
}

API_Guid MaterialFolders::rename(const std::string& name, const std::string& newName) {
    std::lock_guard lock(foldersMutex);
    const auto named = [&](const std::string& wanted) {
        return std::find_if(folders.begin(), folders.end(),
                            [&](const Folder& folder) { return folder.name == wanted; });
    };
    const auto folder = named(name);
    if (folder == folders.end()) {
        throw HostError("no material folder " + quote(name) + " to rename");
    }
    // Renaming a folder to its own name is allowed; without the first test it would clash with
    // itself.
    if (newName != name && named(newName) != folders.end()) {
        throw HostError("a material folder " + quote(newName) + " exists already");
    }
    folder->name = newName;
    return folder->guid;
}

std::vector<std::string> MaterialFolders::names() const {
    std::lock_guard lock(foldersMutex);
    std::vector<std::string> out;
    for (const Folder& folder : folders) {
        out.push_back(folder.name);
    }
    return out;
}

} // namespace sim
