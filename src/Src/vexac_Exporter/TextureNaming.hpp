#pragma once
// File names of texture images: the stem of the host's texture name, and the registry that keeps two
// different textures from being written to the same file.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace MeshUtil {

// The stem of a texture name read as a path with both "\" and "/" as separators: the last component
// without its last extension (the extension starts at the last "." that is not the component's first
// character). "." and ".." are their own stems. Empty for an empty name or one ending in a separator.
std::u16string textureStem(std::u16string_view textureName);

// stem + ".png", or "texture" + index + ".png" when the stem is empty.
std::u16string textureFileName(std::u16string_view stem, std::int32_t index);

// Remembers, per folder, which texture name each written file name belongs to. Owned by whoever owns a
// texture folder for a while: the package exporter for one export, the live synchroniser across its
// passes. Safe to use from several threads.
class TextureNameRegistry {
public:
    // The file name under which the texture `textureName` is written into `folder`. The plain name
    // (textureFileName of its stem) while no other texture name holds it; a texture name that finds it
    // held by a different texture name gets stem + "_" + index + ".png" (then "_2", "_3"... appended if
    // that is held as well). The same texture name always gets the same file name back, except a name
    // without a stem (empty, or ending in a separator), which says nothing about the image and so is
    // told apart by the index. File names are compared without regard to case (Unicode simple case,
    // platform::foldFileNameCase), as the Windows file systems the packages end up on do.
    std::u16string claimFileName(const std::filesystem::path& folder, std::u16string_view textureName,
                                 std::int32_t index);

    // Forgets every claim (the folder's files are no longer in use).
    void clear();

private:
    std::mutex claimsMutex;
    // folded "folder/file name" -> the texture (name, or name and index) that holds it
    std::unordered_map<std::u16string, std::u16string> ownerByFile;
    // folded folder + "\0" + texture -> the file name it was given
    std::unordered_map<std::u16string, std::u16string> fileByTexture;
};

} // namespace MeshUtil
