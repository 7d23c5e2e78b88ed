// Reads the resources an add-on module carries in its ELF section ".vxrsrc".

#include "sim/AddOnModule.hpp"
#include "sim/HostError.hpp"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>

namespace sim {

namespace {

// Reads parts of the module file where its headers say: a module built with debug information is tens
// of megabytes, of which the host needs a few kilobytes.
class ElfFile {
public:
    explicit ElfFile(const std::filesystem::path& path) : file_(path.string()), in_(path, std::ios::binary) {
        if (!in_) {
            throw HostError("cannot read " + file_);
        }
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }

    std::string read(std::uint64_t offset, std::uint64_t length, const char* what) {
        // The check subtracts instead of adding offset and length, because a corrupt header can
        // hold values whose sum wraps round. In a 64-byte file, offset 60 with length 8 leaves 4
        // bytes and throws; offset 64 with length 0 passes and gives an empty string. The caller's
        // text says what was being read.
        if (offset > size_ || size_ - offset < length) {
            throw HostError(file_ + ": " + what);
        }
        std::string bytes(length, '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        if (!in_.read(bytes.data(), static_cast<std::streamsize>(length))) {
            throw HostError("cannot read " + file_);
        }
        return bytes;
    }
    // T must be a plain ELF struct: its bytes are copied into a local, as the string's buffer
    // promises no alignment for T.
    template <typename T> T readAt(std::uint64_t offset) {
        const std::string bytes = read(offset, sizeof(T), "truncated ELF file");
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    const std::string& name() const { return file_; }

private:
    std::string file_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

} // namespace

std::vector<std::string> readResourceSection(const std::filesystem::path& path) {
    ElfFile elf(path);
    const std::string& file = elf.name();
    const auto header = elf.readAt<Elf64_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw HostError(file + ": not a 64-bit ELF file");
    }
    // A file without a usable section table has no resources, which is not an error. The checks
    // also guarantee that e_shstrndx is a valid index and that the table's stride equals the
    // struct read below.
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        return {};
    }
    const auto section = [&](std::uint16_t index) {
        return elf.readAt<Elf64_Shdr>(header.e_shoff + std::uint64_t(index) * sizeof(Elf64_Shdr));
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    const std::string nameTable = elf.read(names.sh_offset, names.sh_size, "truncated ELF file");
    for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr candidate = section(i);
        if (candidate.sh_name >= nameTable.size()) {
            continue;
        }
        const char* name = nameTable.data() + candidate.sh_name;
        // The length is bounded by the rest of the name table, since a damaged table may lack its
        // final zero byte.
        if (std::string_view(name, strnlen(name, nameTable.size() - candidate.sh_name)) != ".vxrsrc") {
            continue;
        }
        // A NOBITS section occupies no bytes in the file, so its offset and size must not be used
        // for reading.
        if (candidate.sh_type == SHT_NOBITS) {
            return {};
        }
        const std::string bytes =
            elf.read(candidate.sh_offset, candidate.sh_size, "the resource section lies outside the file");
        std::vector<std::string> documents;
        std::string_view content(bytes);
        // Documents are separated by zero bytes and blank ones are dropped: "a", zero, newline,
        // zero, "b" gives "a" and "b". The last one needs no terminator.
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

// Merges in list order. The number in an error counts from 1 and refers to this list, from which
// readResourceSection has already dropped blank documents.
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
