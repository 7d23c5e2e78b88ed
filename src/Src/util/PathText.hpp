#pragma once
// A path as log records and messages show it.

#include "util/platform.hpp"

#include <filesystem>
#include <string>

namespace util {

// The path's text in UTF-8, whatever the platform's native path encoding.
inline std::string utf8Path(const std::filesystem::path& path) {
    return platform::utf16ToUtf8(path.u16string());
}

} // namespace util
