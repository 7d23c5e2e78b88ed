#pragma once
// Texture export: a material's texture pixel map written as a PNG file by the host's image writer.

#include "vexac_Exporter/MaterialIndex.hpp"
#include "vexac_Exporter/TextureData.hpp"
#include "vexac_Exporter/TextureNaming.hpp"

#include "ModelerAPI.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace MeshUtil {

// A texture whose file has been claimed, waiting to be written: the host's texture (read again when the
// file is written, so its model must still be alive then) and the values of the record its file gets.
struct PendingTexture {
    ModelerAPI::Texture texture;
    std::int32_t width = 0; // the pixel map's size as the host reported it when the file was claimed
    std::int32_t height = 0;
    TextureData record; // fileName and filePath claimed, sizes and mirroring read
};

// index is the material's attribute index (it names the fallback file and the file of a texture whose
// name collides with another's). Writes the file into textureFolder, which must exist, replacing a file
// of the same name, and returns its record; empty when no file was written (pixel map without rows or
// columns, pixmap not available, write failed, or no folder given). Host exceptions pass to the caller.
TextureDataPtr exportTexture(const ModelerAPI::Texture& texture, MaterialIndex index,
                             const std::filesystem::path& textureFolder, TextureNameRegistry& names);

// exportTexture in two steps, so that several textures can be written at once. The first reads what the
// file's name and record need and claims the file name, on the caller's thread and in the caller's
// order; empty where exportTexture writes nothing before encoding. The second copies the pixel map into
// a host pixmap, encodes it and writes the file, replacing one of the same name, and returns its record
// (empty when the pixmap or the write failed). It asks the host only for model data, a pixmap and its
// image writer, so it may run on any thread, at the same time as others that write other files.
std::optional<PendingTexture> prepareTexture(const ModelerAPI::Texture& texture, MaterialIndex index,
                                             const std::filesystem::path& textureFolder,
                                             TextureNameRegistry& names);
TextureDataPtr writeTexture(const PendingTexture& pending);

// The folder's text joined with a file name, with a separator inserted when the folder does not end in one.
std::u16string joinTexturePath(const std::filesystem::path& folder, std::u16string_view fileName);

} // namespace MeshUtil
