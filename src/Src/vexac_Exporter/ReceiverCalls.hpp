#pragma once
// What both receivers (the package exporter and the live synchroniser) share: the scene settings, the
// way materials are read and progress is reported, and the behaviour of their material and triangle
// operations, each on its own material map and renderer session.

#include "renderer/RendererLibrary.hpp"
#include "vexac_Exporter/MaterialData.hpp"

#include "ModelerAPI.hpp"

#include <chrono>
#include <cstdint>
#include <map>

namespace MeshUtil {

// Nodes carry the identity transform: the triangles are in world coordinates already.
inline constexpr float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The host's progress window is asked at most this often while elements are read or converted; asking
// after every element would cost more than small elements take to convert.
inline constexpr std::chrono::milliseconds kProgressInterval{67};

// VexaSetSceneSettings for the model as the host gives it: host units (scale 100), z up, no flags.
void sendSceneSettings(renderer::Session session);

// The model's material at `position` (1 to the material count), by position: reading the material
// through it resolves the material's attribute index.
ModelerAPI::AttributeIndex materialAtPosition(std::int32_t position);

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
