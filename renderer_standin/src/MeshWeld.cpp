/*
 * Welds a primitive's corners through a hash table that maps corner data to vertex numbers. Each
 * corner is hashed, then compared with the vertices met along its probe path; it takes the number
 * of an equal one or becomes a new vertex.
 */
#include "MeshWeld.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace standin {
namespace {

constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

// Hashes the bits, not the values, to agree with the memcmp in same(): 0.0 and -0.0 stay separate
// vertices.
std::uint64_t mix(std::uint64_t hash, const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, values + i, sizeof bits);
        hash = (hash ^ bits) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    }
    return hash;
}

// An array the primitive lacks is empty and counts as equal, so it never keeps two corners apart.
bool same(const std::vector<float>& array, std::size_t width, std::size_t a, std::size_t b) {
    return array.empty() || std::memcmp(array.data() + a * width, array.data() + b * width, width * 4) == 0;
}

} // namespace

WeldedPrimitive weldCorners(const Primitive& primitive, bool withUvs) {
    const std::size_t corners = primitive.cornerCount();
    WeldedPrimitive welded;
    welded.indices.resize(corners);
    // An open-addressing table of vertex numbers, at most half full; kept for the thread's next primitive.
    thread_local std::vector<std::uint32_t> table;
    // A power of two lets the mask replace a modulo, and the free half ensures that probing ends:
    // 100 corners give 256 slots.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, corners * 2));
    table.assign(size, kEmpty);
    const std::size_t mask = size - 1;
    const float* positions = primitive.positions.data();
    const float* normals = primitive.normals.empty() ? nullptr : primitive.normals.data();
    const float* uvs = primitive.uvs.empty() || !withUvs ? nullptr : primitive.uvs.data();
    for (std::size_t corner = 0; corner < corners; ++corner) {
        std::uint64_t hash = mix(0x243F6A8885A308D3ull, positions + corner * 3, 3);
        if (normals != nullptr) {
            hash = mix(hash, normals + corner * 3, 3);
        }
        if (uvs != nullptr) {
            hash = mix(hash, uvs + corner * 2, 2);
        }
        std::size_t slot = static_cast<std::size_t>(hash ^ (hash >> 32)) & mask;
        while (true) {
            const std::uint32_t vertex = table[slot];
            if (vertex == kEmpty) {
                // The number is taken before the push below, so it is the index the new vertex
                // will have.
                table[slot] = static_cast<std::uint32_t>(welded.vertexCorners.size());
                welded.indices[corner] = table[slot];
                welded.vertexCorners.push_back(static_cast<std::uint32_t>(corner));
                break;
            }
            // The table holds vertex numbers, so the comparison goes through the corner that
            // vertex came from.
            const std::size_t other = welded.vertexCorners[vertex];
            if (same(primitive.positions, 3, corner, other) && same(primitive.normals, 3, corner, other) &&
                (uvs == nullptr || same(primitive.uvs, 2, corner, other))) {
                welded.indices[corner] = vertex;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    welded.vertexCorners.shrink_to_fit();
    // Reached above 524288 corners, when the table passes 4 MiB.
    if (table.size() > (1u << 20)) {
        table = {}; // a very large primitive's table is not kept for the next one
    }
    return welded;
}

} // namespace standin
