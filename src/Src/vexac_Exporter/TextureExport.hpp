#pragma once
// Texture export: a material's texture pixel map written as a PNG file by the host's image writer.

#include "vexac_Exporter/TextureData.hpp"
#include "vexac_Exporter/TextureNaming.hpp"

#include "ModelerAPI.hpp"

#include <cstdint>
#include <filesystem>

namespace MeshUtil {

// Package form. index is the material's attribute index (it names the fallback file and the file of a
// texture whose name collides with another's). Writes the file into textureFolder, which must exist,
// replacing a file of the same name, and returns its record; empty when no file was written (pixel
// map without pixels, pixmap not available, write failed, or no folder given). Host exceptions pass to
// the caller.
TextureDataPtr exportTexture(const ModelerAPI::Texture& texture, std::int32_t index,
                             const std::filesystem::path& textureFolder, TextureNameRegistry& names);

// Live form: the index is the attribute index object's GetIndex. It does not refuse an empty pixel map
// itself; the host's pixmap creation does.
TextureDataPtr exportTexture(const ModelerAPI::Texture& texture,
                             const ModelerAPI::AttributeIndex& attributeIndex,
                             const std::filesystem::path& textureFolder, TextureNameRegistry& names);

// The folder's text joined with a file name, with a separator inserted when the folder does not end in one.
std::u16string joinTexturePath(const std::filesystem::path& folder, std::u16string_view fileName);

} // namespace MeshUtil
