#include "vexac_Exporter/PackageArchive.hpp"

#include "util/platform.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace WRL {

namespace {

// libzip takes file names as UTF-8 on every platform (it widens them itself on Windows).
std::string libzipPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// zlib's fastest level. A building's mesh file is a hundred megabytes, and its deflate was the longest step
// of the export: level 3 takes about half the time of zlib's usual 6 for a package 3 to 12 % larger, and
// level 1 a fifth less than 3 again for as much more. Left at 0, libzip deflates at its best (9), about
// five times slower than 6 for 1 % smaller packages.
constexpr zip_uint32_t kDeflateLevel = 1;

zip_flags_t nameFlags(std::string_view name) {
    return isPlainAscii(name) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
}

} // namespace

std::string textureEntryName(std::u16string_view fileName) {
    std::string name = "textures/" + platform::utf16ToUtf8(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool isStoredByName(std::string_view entryName) {
    static constexpr std::array<std::string_view, 8> compressed{".Z",   ".zip", ".zoo", ".arc",
                                                                ".lzh", ".arj", ".gz",  ".tgz"};
    return std::any_of(compressed.begin(), compressed.end(),
                       [&](std::string_view suffix) { return endsWithIgnoringCase(entryName, suffix); });
}

std::unique_ptr<PackageArchive> PackageArchive::create(const std::filesystem::path& target,
                                                       std::string* error) {
    int code = 0;
    // Truncate: the earlier file is not read, and is replaced only when the new archive is closed.
    zip_t* archive = zip_open(libzipPath(target).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        if (error != nullptr) {
            zip_error_t zipError;
            zip_error_init_with_code(&zipError, code);
            *error = zip_error_strerror(&zipError);
            zip_error_fini(&zipError);
        }
        return nullptr;
    }
    return std::unique_ptr<PackageArchive>(new PackageArchive(archive));
}

PackageArchive::PackageArchive(zip_t* archive) : archive(archive) {}

PackageArchive::~PackageArchive() {
    if (archive != nullptr) {
        zip_discard(archive);
    }
}

bool PackageArchive::failed(const std::string& what) {
    error = what + ": " + (archive != nullptr ? zip_strerror(archive) : "archive closed");
    return false;
}

bool PackageArchive::addFolder(std::string_view name) {
    if (archive == nullptr) {
        return failed("folder entry " + std::string(name));
    }
    const std::string entry(name);
    if (zip_dir_add(archive, entry.c_str(), nameFlags(entry)) < 0) {
        return failed("folder entry " + entry);
    }
    return true;
}

bool PackageArchive::addFile(std::string_view name, const std::filesystem::path& source) {
    const std::string entry(name);
    if (archive == nullptr) {
        return failed("entry " + entry);
    }
    // The source takes the file's size and last-write time now and reads its data when the archive is
    // closed.
    zip_source_t* data = zip_source_file(archive, libzipPath(source).c_str(), 0, 0);
    if (data == nullptr) {
        return failed("entry " + entry);
    }
    const zip_int64_t index = zip_file_add(archive, entry.c_str(), data, nameFlags(entry));
    if (index < 0) {
        zip_source_free(data);
        return failed("entry " + entry);
    }
    const bool stored = isStoredByName(entry);
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : kDeflateLevel) < 0) {
        return failed("entry " + entry);
    }
    return true;
}

bool PackageArchive::close() {
    if (archive == nullptr) {
        return failed("close");
    }
    if (zip_close(archive) < 0) {
        failed("close");
        // libzip has removed its temporary file; the target is untouched.
        zip_discard(archive);
        archive = nullptr;
        return false;
    }
    archive = nullptr;
    return true;
}

} // namespace WRL
