#pragma once
// The package's ZIP archive, written with libzip. Nothing reaches the target path until close()
// succeeds: libzip assembles the archive in a temporary file beside the target and renames it over the
// target only then. An archive that is not closed is discarded, leaving any earlier file untouched.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct zip;

namespace WRL {

// "textures/" and the texture's file name, "\" turned into "/", as UTF-8.
std::string textureEntryName(std::u16string_view fileName);
// Whether an entry of this name is stored rather than deflated: names ending in ".Z", ".zip", ".zoo",
// ".arc", ".lzh", ".arj", ".gz" or ".tgz" (any case) already hold compressed data.
bool isStoredByName(std::string_view entryName);

class PackageArchive {
public:
    // A new, empty archive for `target`; an existing file there stays as it is until close().
    // Null when libzip cannot set it up; `error` then says why.
    static std::unique_ptr<PackageArchive> create(const std::filesystem::path& target, std::string* error);
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // A folder entry `name` + "/" (stored, no data).
    bool addFolder(std::string_view name);
    // A file entry read from `source` when the archive is closed, carrying the file's last-write time.
    // Deflated unless isStoredByName. Names that are not plain ASCII are marked as UTF-8; ASCII names are
    // written as they are, without the mark.
    bool addFile(std::string_view name, const std::filesystem::path& source);
    // Compresses every entry and puts the archive in place of the target. False on any failure, which
    // leaves the target as it was.
    bool close();

    // libzip's text for the last failure.
    const std::string& lastError() const { return error; }

private:
    explicit PackageArchive(struct zip* archive);
    bool failed(const std::string& what);

    struct zip* archive;
    std::string error;
};

} // namespace WRL
