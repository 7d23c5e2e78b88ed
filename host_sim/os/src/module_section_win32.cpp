// Sections of a module on Windows: a PE32+ image, read where its section table says.

#include "support_win32.hpp"

#include "sim/os/ModuleSection.hpp"

#include "section_file.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace sim::os {

namespace {

constexpr std::uint64_t kSymbolSize = 18;   // a COFF symbol table entry
constexpr std::uint64_t kMaxLongName = 256; // read of a long section name from the string table

// A section's name: up to eight characters in the table itself, or "/N", the offset of a longer name in
// the COFF string table after the symbols (GNU ld keeps long names so in images with debug information).
std::optional<std::string> sectionName(const IMAGE_SECTION_HEADER& section, const IMAGE_FILE_HEADER& header,
                                       detail::SectionFile& file) {
    const char* raw = reinterpret_cast<const char*>(section.Name);
    const std::string_view name(raw, std::find(raw, raw + IMAGE_SIZEOF_SHORT_NAME, '\0') - raw);
    if (name.size() < 2 || name.front() != '/') {
        return std::string(name);
    }
    std::uint64_t offset = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), offset);
    if (error != std::errc() || end != name.data() + name.size() || header.PointerToSymbolTable == 0) {
        return std::nullopt;
    }
    const std::uint64_t table =
        std::uint64_t{header.PointerToSymbolTable} + std::uint64_t{header.NumberOfSymbols} * kSymbolSize;
    std::uint32_t tableSize = 0;
    if (!file.readAt(table, tableSize) || offset < sizeof tableSize || offset >= tableSize) {
        return std::nullopt;
    }
    std::string longName;
    if (!file.read(table + offset, std::min<std::uint64_t>(kMaxLongName, tableSize - offset), longName)) {
        return std::nullopt;
    }
    longName.resize(std::min(longName.size(), longName.find('\0')));
    return longName;
}

} // namespace

ModuleSectionRead readModuleSection(const std::filesystem::path& path, std::string_view name) {
    using Result = ModuleSectionRead::Result;
    detail::SectionFile file(path);
    if (!file.isOpen()) {
        return {Result::Unreadable, {}};
    }
    IMAGE_DOS_HEADER dos{};
    if (!file.readAt(0, dos)) {
        return {file.failure(Result::NotAModule), {}};
    }
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) {
        return {Result::NotAModule, {}};
    }
    const auto peHeader = static_cast<std::uint64_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    WORD optionalMagic = 0;
    if (!file.readAt(peHeader, signature) || !file.readAt(peHeader + sizeof signature, header)) {
        return {file.failure(Result::Truncated), {}};
    }
    const std::uint64_t optionalHeader = peHeader + sizeof signature + sizeof header;
    if (signature != IMAGE_NT_SIGNATURE || header.SizeOfOptionalHeader < sizeof optionalMagic) {
        return {Result::NotAModule, {}};
    }
    if (!file.readAt(optionalHeader, optionalMagic)) {
        return {file.failure(Result::Truncated), {}};
    }
    if (optionalMagic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return {Result::NotAModule, {}};
    }
    const std::uint64_t sectionTable = optionalHeader + header.SizeOfOptionalHeader;
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        if (!file.readAt(sectionTable + std::uint64_t{i} * sizeof section, section)) {
            return {file.failure(Result::Truncated), {}};
        }
        if (sectionName(section, header, file) != name) {
            continue;
        }
        // Only zeros (uninitialised data) take no room in the file.
        if (section.SizeOfRawData == 0 || section.PointerToRawData == 0) {
            return {Result::Absent, {}};
        }
        // The raw data is padded to the file alignment; the virtual size is the content's.
        const DWORD virtualSize = section.Misc.VirtualSize;
        const DWORD size =
            virtualSize == 0 ? section.SizeOfRawData : std::min(virtualSize, section.SizeOfRawData);
        ModuleSectionRead read{Result::Found, {}};
        if (!file.read(section.PointerToRawData, size, read.bytes)) {
            return {file.failure(Result::OutsideFile), {}};
        }
        return read;
    }
    return {Result::Absent, {}};
}

} // namespace sim::os
