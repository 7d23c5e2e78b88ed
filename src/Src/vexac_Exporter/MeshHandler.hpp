#pragma once
// The receiver of converted geometry and materials. Mesh building and material conversion know nothing
// about sessions, packages or files: the live synchroniser and the package exporter are two receivers.

#include "vexac_Exporter/MaterialData.hpp"

#include <cstdint>
#include <filesystem>

namespace MeshUtil {

class MeshHandler {
public:
    virtual ~MeshHandler();

    // The material record stored under `key` (a copy of the shared pointer), or empty.
    virtual MaterialDataPtr FindMaterial(std::int64_t key) const = 0;
    // Sends the record to the renderer every time, then keeps it under `key` unless the key is taken.
    virtual void RegisterMaterial(std::int64_t key, MaterialDataPtr material) = 0;
    // One triangle list: vertexCount corners (a multiple of 3), three per triangle, never shared.
    // positions and normals hold 3 floats per corner, uvs 2. The arrays belong to the caller and are
    // reused as soon as the call returns: a receiver copies what it keeps.
    virtual void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                              const float* normals, const float* uvs) = 0;
    // The folder into which texture image files are written.
    virtual std::filesystem::path GetTextureFolder() const = 0;

protected:
    MeshHandler() = default;
    MeshHandler(const MeshHandler&) = default;
    MeshHandler& operator=(const MeshHandler&) = default;
};

} // namespace MeshUtil
