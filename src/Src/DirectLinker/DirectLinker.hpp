#pragma once
// The live scene synchroniser: keeps the renderer's copy of the model in step with the model the host
// generates for its 3D window. It lives across passes, so that each pass sends only what changed:
// materials by their content hash per name, elements by membership and generation id.

#include "DirectLinker/GuidSet.hpp"
#include "renderer/RendererLibrary.hpp"
#include "vexac_Exporter/MeshHandler.hpp"
#include "vexac_Exporter/ReceiverCalls.hpp"
#include "vexac_Exporter/TextureNaming.hpp"

#include "GSRoot.hpp"
#include "HostAPI.hpp"
#include "ModelerAPI.hpp"

#include <cstdint>
#include <map>

// How a pass ended, for the caller that owns the link.
enum class PassOutcome {
    Sent,        // materials and elements were sent
    NotSaved,    // first pass on a project never saved: nothing created
    Refused,     // the renderer refused the connection; nothing sent
    SessionLost, // the renderer lost the session: it was destroyed here, the link must be reset and
                 // the user told (showConnectionMessage(renderer::kLinkSessionLost)) after that
};

namespace renderlink {
// The message for a connection status other than renderer::kLinkReady and renderer::kLinkUpdating.
void showConnectionMessage(std::int32_t status);
} // namespace renderlink

class DirectLinker : public MeshUtil::MeshHandler {
public:
    explicit DirectLinker(const ModelerAPI::Model* model);
    ~DirectLinker() override;
    DirectLinker(const DirectLinker&) = delete;
    DirectLinker& operator=(const DirectLinker&) = delete;

    // The model of the next pass; valid only during that pass.
    void SetModel(const ModelerAPI::Model* newModel) { model = newModel; }

    // One pass on the current model. Throws WRL::Cancel when the user cancels.
    PassOutcome SyncScene(API_ElementDBEventID mode);
    // The material step: every material whose content changed since it was last sent.
    void ExportAllMaterial();
    // The element step: new and modified elements as nodes, nodes of vanished elements deleted.
    void SyncElements(API_ElementDBEventID mode);
    // Destroys the renderer session, if any.
    void CloseSession();

    renderer::Session GetSession() const { return session; }

    MeshUtil::MaterialDataPtr FindMaterial(std::int64_t key) const override;
    void RegisterMaterial(std::int64_t key, MeshUtil::MaterialDataPtr material) override;
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override;
    // The texture folder of the latest material step (empty before the first).
    std::filesystem::path GetTextureFolder() const override;

private:
    renderer::Session session = 0;
    const ModelerAPI::Model* model = nullptr;
    MeshUtil::MaterialMap sentMaterials;                  // the records of the latest material step
    std::map<GS::UniString, std::int64_t> materialHashes; // name -> hash last sent under it
    std::uint32_t lastGeneration = 0;                     // highest generation id any pass has seen
    GuidSet sentElements;                                 // the elements the renderer holds as nodes
    MeshUtil::TextureNameRegistry textureNames; // texture files of the texture folder, across passes
    std::filesystem::path textureFolder;        // where the latest material step wrote them
};
