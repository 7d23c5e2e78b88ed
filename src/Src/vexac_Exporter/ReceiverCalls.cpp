/*
 * Looks up, stores and sends converted materials and passes triangle batches on to the renderer
 * library; the session and the material map come from the caller.
 */
#include "vexac_Exporter/ReceiverCalls.hpp"

#include <utility>

namespace MeshUtil {

MaterialDataPtr findMaterialIn(const MaterialMap& materials, std::int64_t key) {
    const auto found = materials.find(key);
    return found == materials.end() ? MaterialDataPtr{} : found->second;
}

void sendAndKeepMaterial(renderer::Session session, MaterialMap& materials, std::int64_t key,
                         MaterialDataPtr material) {
    // An empty record is neither sent nor stored, so its key stays free for a later one.
    if (!material) {
        return;
    }
    renderer::rendererLibrary().AddMaterial(session, material->name.c_str(), material->xml.c_str());
    // Last, because the move can empty `material`, which the call above reads.
    materials.try_emplace(key, std::move(material));
}

void sendTriangles(renderer::Session session, std::int32_t vertexCount, const char16_t* materialName,
                   const float* positions, const float* normals, const float* uvs) {
    constexpr std::int32_t uvComponents = 2;
    // 7 vertices give 2 triangles.
    renderer::rendererLibrary().MaxAddTriangles(session, materialName, vertexCount / 3, positions, normals,
                                                uvs, uvComponents);
}

} // namespace MeshUtil
