#pragma once
// Reading a scene package back: its entries through libzip (names, methods, times, data) and the ZIP
// central directory's raw fields that libzip does not show (the UTF-8 name flag, the raw name bytes).

#include "mesh_test_support.hpp"
#include "support/files.hpp"

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace package_test {

struct ArchiveEntry {
    std::string name; // as libzip reads it (UTF-8)
    std::uint16_t method = 0;
    std::time_t mtime = 0;
    std::string data;
    // From the central directory.
    std::string rawName;
    bool utf8Flag = false;
};

inline std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// The archive's entries in order; an empty list with `opened` false when libzip cannot read it.
inline std::vector<ArchiveEntry> readArchive(const std::filesystem::path& path, bool* opened = nullptr) {
    struct Discard {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };
    int code = 0;
    const std::unique_ptr<zip_t, Discard> archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (opened != nullptr) {
        *opened = archive != nullptr;
    }
    std::vector<ArchiveEntry> entries;
    if (!archive) {
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
            break;
        }
        ArchiveEntry entry;
        entry.name = stat.name;
        entry.method = stat.comp_method;
        entry.mtime = stat.mtime;
        if (stat.size > 0) {
            zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
            entry.data.resize(stat.size);
            zip_fread(file, entry.data.data(), stat.size);
            zip_fclose(file);
        }
        entries.push_back(std::move(entry));
    }
    // The central directory: its offset is in the end record, each header's flags at +8, the name's
    // length at +28 and the name at +46.
    const std::string bytes = test_support::readFile(path);
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    std::size_t at = littleEndian(bytes, end + 16, 4);
    for (ArchiveEntry& entry : entries) {
        const std::uint32_t flags = littleEndian(bytes, at + 8, 2);
        const std::uint32_t nameLength = littleEndian(bytes, at + 28, 2);
        const std::uint32_t extraLength = littleEndian(bytes, at + 30, 2);
        const std::uint32_t commentLength = littleEndian(bytes, at + 32, 2);
        entry.utf8Flag = (flags & 0x0800u) != 0;
        entry.rawName = bytes.substr(at + 46, nameLength);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

inline std::vector<std::string> entryNames(const std::vector<ArchiveEntry>& entries) {
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

} // namespace package_test
