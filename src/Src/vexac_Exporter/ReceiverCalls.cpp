/*
 * Forwards scene settings, materials and triangles to the renderer library; the functions hold no
 * state of their own, so the caller's session and material map carry everything between calls.
 */
#include "vexac_Exporter/ReceiverCalls.hpp"

#include <utility>

namespace MeshUtil {

namespace {

constexpr float kUnitScale = 100.0f;
constexpr std::int32_t kUpAxisZ = 3;
constexpr std::int32_t kSceneFlags = 0;

constexpr std::int32_t kMaterialAttributeType =
    static_cast<std::int32_t>(ModelerAPI::AttributeType::Material);
constexpr std::int32_t kByPosition = -2;

} // namespace

void sendSceneSettings(renderer::Session session) {
    renderer::rendererLibrary().VexaSetSceneSettings(session, kUnitScale, kUpAxisZ, kSceneFlags);
}

ModelerAPI::AttributeIndex materialAtPosition(std::int32_t position) {
    return ModelerAPI::AttributeIndex(kMaterialAttributeType, position, kByPosition);
}

MaterialDataPtr findMaterialIn(const MaterialMap& materials, std::int64_t key) {
    const auto found = materials.find(key);
    return found == materials.end() ? MaterialDataPtr{} : found->second;
}

void sendAndKeepMaterial(renderer::Session session, MaterialMap& materials, std::int64_t key,
                         MaterialDataPtr material) {
    // The send below dereferences the pointer, and returning here also keeps this function from
    // storing an empty record.
    if (!material) {
        return;
    }
    renderer::rendererLibrary().AddMaterial(session, material->name.c_str(), material->xml.c_str());
    // Has to follow the send, which still reads the texts through `material` before the move can
    // empty it.
    materials.try_emplace(key, std::move(material));
}

void sendTriangles(renderer::Session session, std::int32_t vertexCount, const char16_t* materialName,
                   const float* positions, const float* normals, const float* uvs) {
    constexpr std::int32_t uvComponents = 2;
    // Corners become whole triangles: 12 give 4, while 11 give 3 and the last two corners go
    // uncounted.
    renderer::rendererLibrary().MaxAddTriangles(session, materialName, vertexCount / 3, positions, normals,
                                                uvs, uvComponents);
}

} // namespace MeshUtil
