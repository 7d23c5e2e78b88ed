#pragma once
// The package's information file "info.json": the product identifier made from a new GUID.

#include "util/platform.hpp"

#include <filesystem>
#include <string>

namespace WRL {

// The file's text for `guid`: "{", a line feed, a tab, "productId" with the identifier, a line feed and
// "}", without a final line feed. The identifier's second part is the GUID's second field in decimal
// (at least 4 digits), as the renderer has always read it; a value of 10000 or more gives 5 digits.
std::string infoFileText(const platform::Guid& guid);

// Creates or truncates the file and writes the text with a new GUID, in binary mode (line feeds only, no
// byte-order mark). False when the file could not be written completely.
bool writeInfoFile(const std::filesystem::path& path);

} // namespace WRL
