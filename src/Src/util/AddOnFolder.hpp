#pragma once
// The add-on's own folder, "VexaC": its data folders in the user's roaming and local application-data
// folders, and the module's folder in the add-on root.

#include <filesystem>

namespace util {

// The add-on's folder inside `parent` (a relative "VexaC" when `parent` is empty). Not created.
inline std::filesystem::path addOnFolderIn(const std::filesystem::path& parent) {
    return parent / "VexaC";
}

} // namespace util
