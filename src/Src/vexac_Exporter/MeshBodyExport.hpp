#pragma once
// Mesh building: one host mesh body into one de-indexed triangle list per visible polygon.

#include "vexac_Exporter/MeshHandler.hpp"

#include "ModelerAPI.hpp"

#include <cstddef>
#include <vector>

namespace MeshUtil {

// The converted data of one polygon corner: position (y, -x, z), texture coordinate (u, -v) and
// normal (ny, -nx, nz).
struct Corner {
    float position[3];
    float uv[2];
    float normal[3];
};

// Working store reused from polygon to polygon (and body to body), so that the hot path allocates only
// when a polygon is larger than every polygon before it. Holds no state between calls.
struct MeshScratch {
    std::vector<Corner> corners; // indexed by the polygon's running corner number
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
};

// Converts the body and hands each visible polygon that yields at least one triangle to
// handler.AddTriangles, in the host's polygon order, with a working store of its own.
// Host exceptions pass to the caller, except a failed texture-coordinate query, which gives (0, 0).
void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler);

// The same with a caller-owned scratch.
void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler, MeshScratch& scratch);

} // namespace MeshUtil
