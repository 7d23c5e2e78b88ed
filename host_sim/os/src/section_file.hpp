#pragma once
// Reads parts of a module file where its headers say, for the ELF and the PE section readers.

#include "sim/os/ModuleSection.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace sim::os::detail {

class SectionFile {
public:
    explicit SectionFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            size_ = static_cast<std::uint64_t>(in_.tellg());
        }
    }

    bool isOpen() const { return static_cast<bool>(in_); }

    // False when the range lies (partly) outside the file or cannot be read.
    bool read(std::uint64_t offset, std::uint64_t length, std::string& bytes) {
        if (offset > size_ || size_ - offset < length) {
            return false;
        }
        bytes.assign(length, '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        if (!in_.read(bytes.data(), static_cast<std::streamsize>(length))) {
            readFailed_ = true;
            return false;
        }
        return true;
    }
    template <typename T> bool readAt(std::uint64_t offset, T& value) {
        std::string bytes;
        if (!read(offset, sizeof(T), bytes)) {
            return false;
        }
        std::memcpy(&value, bytes.data(), sizeof(T));
        return true;
    }

    // Why the last read failed: the file could not be read, else `outside` (the range left the file).
    ModuleSectionRead::Result failure(ModuleSectionRead::Result outside) const {
        return readFailed_ ? ModuleSectionRead::Result::Unreadable : outside;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
    bool readFailed_ = false;
};

} // namespace sim::os::detail
