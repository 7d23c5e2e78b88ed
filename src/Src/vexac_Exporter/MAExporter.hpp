#pragma once
// The scene package exporter: the receiver that sends a model's materials and elements into the
// package's renderer session. The package writer fills its paths and session, runs exportMaterials and
// then exportElements, and reads `materials` to pack the texture files.

#include "renderer/RendererLibrary.hpp"
#include "vexac_Exporter/MeshHandler.hpp"
#include "vexac_Exporter/ReceiverCalls.hpp"
#include "vexac_Exporter/TextureNaming.hpp"

#include "ModelerAPI.hpp"

#include <filesystem>

namespace WRL {

class MAExporter : public MeshUtil::MeshHandler {
public:
    explicit MAExporter(const ModelerAPI::Model& model);
    ~MAExporter() override;
    MAExporter(const MAExporter&) = delete;
    MAExporter& operator=(const MAExporter&) = delete;

    MeshUtil::MaterialDataPtr FindMaterial(std::int64_t key) const override;
    void RegisterMaterial(std::int64_t key, MeshUtil::MaterialDataPtr material) override;
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override;
    std::filesystem::path GetTextureFolder() const override;

    // Sends every valid element as one node named by its GUID text (progress phase "Exporting Mesh...").
    // An element whose handling fails is logged at critical level, its node is closed, and the
    // traversal goes on with the next element. Stops early when the user cancels.
    void exportElements();

    // Creates the texture folder if needed, then converts every material, sends it and keeps it in
    // `materials` (progress phase "Exporting Materials..."). True when every material was converted
    // and sent; false when the texture folder could not be created (every material is still sent,
    // without texture) or when the user cancelled (the materials after that point are not sent).
    bool exportMaterials();

    const ModelerAPI::Model& model;
    MeshUtil::MaterialMap materials;
    std::filesystem::path packagePath;
    std::filesystem::path textureFolderPath;
    std::filesystem::path infoFilePath;
    std::filesystem::path meshFilePath;
    renderer::Session session = 0;
    // The texture files of this export, so that two textures never share a file by accident.
    MeshUtil::TextureNameRegistry textureNames;
};

} // namespace WRL
