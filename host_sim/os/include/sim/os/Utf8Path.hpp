#pragma once
// Paths to and from UTF-8 text on every platform. A std::filesystem::path made from a narrow std::string
// decodes the ANSI code page on Windows; these go through char8_t instead.

#include <filesystem>
#include <string>
#include <string_view>

namespace sim::os {

std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Of(const std::filesystem::path& path);

} // namespace sim::os
