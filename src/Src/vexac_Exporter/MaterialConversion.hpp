#pragma once
// Material conversion: a host material into the renderer's material record (name and document), with
// its texture written as a PNG file.

#include "vexac_Exporter/MaterialData.hpp"
#include "vexac_Exporter/MaterialIndex.hpp"
#include "vexac_Exporter/TextureNaming.hpp"

#include "ModelerAPI.hpp"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace MeshUtil {

// The record of one material; its texture, if any, goes through exportTexture into textureFolder.
MaterialDataPtr createMaterialData(const ModelerAPI::Material& material, MaterialIndex index,
                                   const std::filesystem::path& textureFolder, TextureNameRegistry& names);

// Appends the document's first fifteen elements (Name ... TextureHeight) to the material tree.
void writeMaterialProperties(const ModelerAPI::Material& material, boost::property_tree::ptree& tree);

// Appends Brightness ... Rotation to a DiffuseTexture tree that already holds Filepath.
void writeTextureProperties(const ModelerAPI::Material& material, const ModelerAPI::Texture& texture,
                            boost::property_tree::ptree& tree);

// The document text of a material tree: the declaration, a line feed, then <Material>...</Material>
// with no white space between elements.
std::u16string materialDocument(const boost::property_tree::ptree& materialTree);

} // namespace MeshUtil
