// Reads the resources an add-on module carries in its section ".vxrsrc".

#include "sim/AddOnModule.hpp"
#include "sim/HostError.hpp"
#include "sim/os/ModuleSection.hpp"
#include "sim/os/Utf8Path.hpp"

#include <string_view>

namespace sim {

std::vector<std::string> readResourceSection(const std::filesystem::path& path) {
    using Result = os::ModuleSectionRead::Result;
    const std::string file = os::utf8Of(path);
    const os::ModuleSectionRead section = os::readModuleSection(path, ".vxrsrc");
    const std::string format = os::kModuleFormatName;
    switch (section.result) {
    case Result::Found:
        break;
    case Result::Absent:
        return {};
    case Result::Unreadable:
        throw HostError("cannot read " + file);
    case Result::NotAModule:
        throw HostError(file + ": not a 64-bit " + format + " file");
    case Result::Truncated:
        throw HostError(file + ": truncated " + format + " file");
    case Result::OutsideFile:
        throw HostError(file + ": the resource section lies outside the file");
    }
    std::vector<std::string> documents;
    std::string_view content(section.bytes);
    while (!content.empty()) {
        const std::size_t end = content.find('\0');
        const std::string_view document = content.substr(0, end);
        if (document.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            documents.emplace_back(document);
        }
        if (end == std::string_view::npos) {
            break;
        }
        content.remove_prefix(end + 1);
    }
    return documents;
}

RS::ModuleResources mergeResourceDocuments(const std::vector<std::string>& documents) {
    RS::ModuleResources merged;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        try {
            RS::mergeModuleResources(merged, RS::parseModuleResources(documents[i]));
        } catch (const std::exception& e) {
            throw HostError("resource document " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    return merged;
}

} // namespace sim
