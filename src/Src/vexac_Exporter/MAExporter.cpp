/*
 * Connects the mesh conversion to one renderer session by passing materials and triangles on to
 * shared MeshUtil helpers.
 */
#include "vexac_Exporter/MAExporter.hpp"

#include <utility>

namespace WRL {

// Only a reference is kept, so the model must outlive the exporter.
MAExporter::MAExporter(const ModelerAPI::Model& model) : model(model) {}

MAExporter::~MAExporter() = default;

MeshUtil::MaterialDataPtr MAExporter::FindMaterial(std::int64_t key) const {
    return MeshUtil::findMaterialIn(materials, key);
}

void MAExporter::RegisterMaterial(std::int64_t key, MeshUtil::MaterialDataPtr material) {
    // Uses the same helper and map as exportMaterials, so FindMaterial looks among the materials
    // from both.
    MeshUtil::sendAndKeepMaterial(session, materials, key, std::move(material));
}

void MAExporter::AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                              const float* normals, const float* uvs) {
    MeshUtil::sendTriangles(session, vertexCount, materialName, positions, normals, uvs);
}

std::filesystem::path MAExporter::GetTextureFolder() const {
    return textureFolderPath;
}

} // namespace WRL
