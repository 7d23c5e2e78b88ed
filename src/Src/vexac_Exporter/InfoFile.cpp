/*
 * Builds the product identifier text from a GUID and writes it to a file, reporting an open, write
 * or close failure as false.
 */
#include "vexac_Exporter/InfoFile.hpp"

#include <fmt/format.h>

#include <fstream>

namespace WRL {

std::string infoFileText(const platform::Guid& guid) {
    const auto& b = guid.data4;
    // Only data2 lacks the hex format: 0x00ff is written as 0255, and 0x1234 as 4660.
    return fmt::format(
        "{{\n\t\"productId\": \"{:08x}{:04}{:04x}{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}\"\n}}",
        guid.data1, guid.data2, guid.data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

bool writeInfoFile(const std::filesystem::path& path) {
    const std::string text = infoFileText(platform::newGuid());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close(); // a full disk often shows only when the buffer is flushed
    return static_cast<bool>(file);
}

} // namespace WRL
