// Reads the resources an add-on module carries in its ELF section ".vxrsrc".

#include "sim/AddOnModule.hpp"
#include "sim/HostError.hpp"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sim {

namespace {

template <typename T> T readAt(const std::string& bytes, std::uint64_t offset, const std::string& file) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        throw HostError(file + ": truncated ELF file");
    }
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace

std::vector<std::string> readResourceSection(const std::filesystem::path& path) {
    const std::string file = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw HostError("cannot read " + file);
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto header = readAt<Elf64_Ehdr>(bytes, 0, file);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw HostError(file + ": not a 64-bit ELF file");
    }
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        return {};
    }
    const auto section = [&](std::uint16_t index) {
        return readAt<Elf64_Shdr>(bytes, header.e_shoff + std::uint64_t(index) * sizeof(Elf64_Shdr), file);
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr candidate = section(i);
        const std::uint64_t nameOffset = std::uint64_t(names.sh_offset) + candidate.sh_name;
        if (candidate.sh_name >= names.sh_size || nameOffset >= bytes.size()) {
            continue;
        }
        const char* name = bytes.data() + nameOffset;
        const std::size_t room =
            std::min<std::uint64_t>(names.sh_size - candidate.sh_name, bytes.size() - nameOffset);
        if (std::string_view(name, strnlen(name, room)) != ".vxrsrc") {
            continue;
        }
        if (candidate.sh_type == SHT_NOBITS) {
            return {};
        }
        if (candidate.sh_offset > bytes.size() || bytes.size() - candidate.sh_offset < candidate.sh_size) {
            throw HostError(file + ": the resource section lies outside the file");
        }
        std::vector<std::string> documents;
        std::string_view content(bytes.data() + candidate.sh_offset, candidate.sh_size);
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
    return {};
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
