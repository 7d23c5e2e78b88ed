// Sections of a module on POSIX systems: a 64-bit ELF file, read where its section headers say.

#include "sim/os/ModuleSection.hpp"

#include "section_file.hpp"

#include <elf.h>

#include <cstring>

namespace sim::os {

// Finds a named section in a 64-bit ELF file and returns its bytes. The path runs from the ELF
// header to the section header table, then to the table of section names, and last through the
// headers in order until a name matches. The first match decides the result, and each early return
// tells why no bytes came back.
ModuleSectionRead readModuleSection(const std::filesystem::path& path, std::string_view name) {
    using Result = ModuleSectionRead::Result;
    detail::SectionFile file(path);
    if (!file.isOpen()) {
        return {Result::Unreadable, {}};
    }
    Elf64_Ehdr header{};
    if (!file.readAt(0, header)) {
        return {file.failure(Result::Truncated), {}};
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return {Result::NotAModule, {}};
    }
    // Without a usable section table no section can be looked up, so the answer is Absent, not an
    // error. The entry size must equal Elf64_Shdr, since sectionAt steps by that size.
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        return {Result::Absent, {}};
    }
    // With e_shoff 1000, index 3 is read at 1000 + 3 * 64 = 1192.
    const auto sectionAt = [&](std::uint16_t index, Elf64_Shdr& section) {
        return file.readAt(header.e_shoff + std::uint64_t(index) * sizeof(Elf64_Shdr), section);
    };
    Elf64_Shdr names{};
    std::string nameTable;
    if (!sectionAt(header.e_shstrndx, names) || !file.read(names.sh_offset, names.sh_size, nameTable)) {
        return {file.failure(Result::Truncated), {}};
    }
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr candidate{};
        if (!sectionAt(i, candidate)) {
            return {file.failure(Result::Truncated), {}};
        }
        // A name offset beyond the table skips this section only; the search goes on.
        if (candidate.sh_name >= nameTable.size()) {
            continue;
        }
        const char* candidateName = nameTable.data() + candidate.sh_name;
        // The length is capped at what is left of the table, so an unterminated last name ends
        // there.
        if (std::string_view(candidateName, strnlen(candidateName, nameTable.size() - candidate.sh_name)) !=
            name) {
            continue;
        }
        // Such a section takes up memory but no bytes in the file, so there is nothing to read.
        if (candidate.sh_type == SHT_NOBITS) {
            return {Result::Absent, {}};
        }
        ModuleSectionRead read{Result::Found, {}};
        if (!file.read(candidate.sh_offset, candidate.sh_size, read.bytes)) {
            return {file.failure(Result::OutsideFile), {}};
        }
        return read;
    }
    return {Result::Absent, {}};
}

} // namespace sim::os
