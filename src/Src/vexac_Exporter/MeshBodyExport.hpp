#pragma once
// Mesh building: one host mesh body into one de-indexed triangle list per visible polygon.

#include "vexac_Exporter/MeshHandler.hpp"

#include "ModelerAPI.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MeshUtil {

struct RendererPoint {
    float x, y, z;
};

// The converted data of one polygon corner, as the renderer takes it.
struct Corner {
    RendererPoint position;
    RendererPoint normal;
    float u, v;
};

// Working store reused from polygon to polygon (and body to body), so that the hot path allocates only
// when a polygon or a body is larger than every one before it. Holds nothing that one call leaves for
// the next.
struct MeshScratch {
    // The triangle list of the polygon being converted.
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    // The corners of the convex polygon being converted.
    std::vector<Corner> corners;
    // The body's vertices as the renderer's positions, by vertex index - 1 (`bodyVertexCount` of them
    // belong to this call's body; the rest of the capacity holds whatever an earlier call left).
    std::unique_ptr<RendererPoint[]> vertices;
    std::size_t vertexCapacity = 0;
    std::size_t bodyVertexCount = 0;
    // The names of the materials met during this call, by the polygon's material position.
    std::vector<std::u16string> materialNames;
    std::vector<std::uint8_t> materialNameRead;
};

// Converts the body and hands each visible polygon that yields at least one triangle to
// handler.AddTriangles, in the host's polygon order, with a working store of its own.
// Host exceptions pass to the caller, except a failed texture-coordinate query, which gives (0, 0).
void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler);

// The same with a caller-owned scratch.
void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler, MeshScratch& scratch);

} // namespace MeshUtil
