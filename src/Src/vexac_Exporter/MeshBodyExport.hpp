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

// Working store reused from polygon to polygon (and body to body), so that the hot path allocates only
// when a polygon or a body is larger than every one before it. Holds nothing that one call leaves for
// the next.
struct MeshScratch {
    // The triangle list of the polygon being converted.
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    // The body's vertices converted so far (3 floats each, by vertex index - 1), a vertex being shared by
    // several corners: `vertexConverted` marks the ones filled in during this call (the others hold
    // whatever was there before).
    std::unique_ptr<float[]> vertexPositions;
    std::size_t vertexCapacity = 0;
    std::vector<std::uint8_t> vertexConverted;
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
