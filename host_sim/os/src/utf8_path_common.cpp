// Paths and UTF-8 text through char8_t, the same on every system.

#include "sim/os/Utf8Path.hpp"

#include <algorithm>

namespace sim::os {

std::filesystem::path pathFromUtf8(std::string_view text) {
    // Going through char8_t fixes the encoding as UTF-8; a plain char string would be read in the
    // system's narrow encoding on Windows.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string genericUtf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string normalisedFolderText(std::string_view folder) {
    std::string text(folder);
    // Must come before the path is parsed: on POSIX a backslash is an ordinary character, not a
    // separator.
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string normal = genericUtf8Of(pathFromUtf8(text).lexically_normal());
    // lexically_normal keeps a trailing slash: "a\b\..\c\" becomes "a/c/" and then "a/c". A lone
    // "/" stays.
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

} // namespace sim::os
