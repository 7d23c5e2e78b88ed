#pragma once
// Corners of a primitive that are the same bit for bit (position, normal, uv) become one vertex, and the
// triangles refer to vertices through an index buffer: a building's faces share most of their corners.

#include <cstdint>
#include <vector>

#include "NodeGeometry.hpp"

namespace standin {

struct WeldedPrimitive {
    std::vector<std::uint32_t> vertexCorners; // the corner each vertex is taken from, in order of first use
    std::vector<std::uint32_t> indices;       // the vertex of every corner, in the order the corners came

    // glTF's 16-bit indices reach 65534 (65535 restarts a strip).
    bool fitsShortIndices() const { return vertexCorners.size() <= 65535; }
};

// `withUvs` false: the uvs are not written (no texture uses them), so corners differing only there weld.
WeldedPrimitive weldCorners(const Primitive& primitive, bool withUvs);

} // namespace standin
