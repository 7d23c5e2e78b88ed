#pragma once
// The behaviour both receivers (the package exporter and the live synchroniser) give their material
// and triangle operations, each on its own material map and renderer session.

#include "renderer/RendererLibrary.hpp"
#include "vexac_Exporter/MaterialData.hpp"

#include <cstdint>
#include <map>

namespace MeshUtil {

// Converted materials by attribute index (widened with its sign), in ascending key order.
using MaterialMap = std::map<std::int64_t, MaterialDataPtr>;

// A copy of the record stored under `key`, or empty.
MaterialDataPtr findMaterialIn(const MaterialMap& materials, std::int64_t key);

// Sends the record with AddMaterial, then stores it unless the key is present: the first record for a
// key stays, although the renderer has been sent the later one as well.
void sendAndKeepMaterial(renderer::Session session, MaterialMap& materials, std::int64_t key,
                         MaterialDataPtr material);

// MaxAddTriangles with the triangle count (integer division) and two texture components per corner.
void sendTriangles(renderer::Session session, std::int32_t vertexCount, const char16_t* materialName,
                   const float* positions, const float* normals, const float* uvs);

} // namespace MeshUtil
