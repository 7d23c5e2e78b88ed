#pragma once
// Paths to and from UTF-8 text on every platform. A std::filesystem::path made from a narrow std::string
// decodes the ANSI code page on Windows; these go through char8_t instead.

#include <filesystem>
#include <string>
#include <string_view>

namespace sim::os {

std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Of(const std::filesystem::path& path);
// In UTF-8 with "/" separators on every system.
std::string genericUtf8Of(const std::filesystem::path& path);
// A folder as the renderer shows it: "/" separators (a "\\" counts as one), no "." or "..", no
// trailing separator.
std::string normalisedFolderText(std::string_view folder);

} // namespace sim::os
