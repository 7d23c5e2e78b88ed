#pragma once
// A node's geometry as the renderer keeps it: one primitive per material (and set of corner attributes),
// into which every triangle list of that material goes, one after another. A building's elements arrive
// as many small lists (one per polygon), and a primitive per list would make a scene file of hundreds of
// thousands of primitives that no viewer draws at speed.

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The corners of a primitive: 32 bytes each with normals and uvs, kept as the arrays glTF writes.
struct Primitive {
    std::string material;
    bool hasNormals = false;
    bool hasUvs = false;
    std::int64_t triangleCount = 0; // as sent, also where the arrays are not kept
    std::vector<float> positions;   // 9 per kept triangle; empty when the arrays are not kept
    std::vector<float> normals;     // 9 per kept triangle when `hasNormals`
    std::vector<float> uvs;         // 6 per kept triangle (the first two components) when `hasUvs`

    std::size_t cornerCount() const { return positions.size() / 3; }
};

// One triangle list as it arrived: the primitive it went to and its triangle count, for the inspection
// form, which lists the calls; where the arrays are kept, which of the primitive's triangles are its own.
struct ListCall {
    std::uint32_t primitive = 0;
    std::int32_t triangleCount = 0;
    // 32 bits each, as the list's own count: a node holds a list per face, so every byte counts.
    std::uint32_t firstKept = 0; // the primitive's triangle at which the list's kept triangles start
    std::uint32_t kept = 0;      // its triangles kept (those with finite positions)
};

// A triangle list as the caller sent it; `normals` and `uvs` may be null.
struct TriangleInput {
    std::int32_t triangleCount = 0;
    const float* positions = nullptr;
    const float* normals = nullptr;
    const float* uvs = nullptr;
    std::int32_t uvComponents = 0;
};

struct NodeGeometry {
    std::vector<Primitive> primitives;
    std::vector<ListCall> lists;

    // Appends the list to the primitive of its material and attributes (made when it is the first).
    // With `keepArrays` false only the material and the count are kept. Corners are stored as a viewer
    // can use them: a normal that is not a unit vector (the zero vector of a degenerate triangle, a
    // model's own bad normal, a value that is not finite) becomes that normal made unit length, else the
    // triangle's face normal, else +z; a uv that is not finite becomes 0; a triangle with a position that
    // is not finite is counted but not kept. Normals that are unit vectors are kept bit for bit.
    void append(std::string material, const TriangleInput& input, bool keepArrays);
    // Returns room that growing left unused, once the node is complete.
    void shrink();
    std::int64_t triangleCount() const;
};

} // namespace standin
