#include "vexac_Exporter/MeshBodyExport.hpp"

#include "util/ScopeAction.hpp"

#include <algorithm>
#include <cstring>

namespace MeshUtil {

namespace {

constexpr auto worldSystem = ModelerAPI::CoordinateSystem::World;

// A thread keeps at most this many corners of scratch between bodies; one unusually large polygon
// must not pin its memory for the rest of the thread's life.
constexpr std::size_t keptCornerCapacity = std::size_t{1} << 16;

// Grows an output array to at least `floats` entries. It never shrinks between polygons, so a polygon
// costs neither an allocation nor a zero-fill once the arrays are large enough.
void ensureSize(std::vector<float>& values, std::size_t floats) {
    if (values.size() < floats) {
        values.resize(std::max(floats, values.size() * 2));
    }
}

// Host (x, y, z) goes to the renderer as (y, -x, z); the negation happens on the double.
Corner readCorner(const ModelerAPI::MeshBody& meshBody, const ModelerAPI::Polygon& polygon,
                  const ModelerAPI::ConvexPolygon& convex, std::int32_t position) {
    const std::int32_t vertexIndex = convex.GetVertexIndex(position);
    ModelerAPI::Vertex vertex;
    meshBody.GetVertex(vertexIndex, &vertex, worldSystem);
    ModelerAPI::TextureCoordinate uv;
    try {
        polygon.GetTextureCoordinate(vertexIndex, &uv);
    } catch (...) {
        // The host has no coordinate for this vertex: the corner gets (0, 0), the rest goes on.
        uv = ModelerAPI::TextureCoordinate{};
    }
    ModelerAPI::Vector normal;
    convex.GetNormalVectorByVertex(position, worldSystem, &normal);

    return Corner{
        {static_cast<float>(vertex.y), static_cast<float>(-vertex.x), static_cast<float>(vertex.z)},
        {static_cast<float>(uv.u), static_cast<float>(-uv.v)},
        {static_cast<float>(normal.y), static_cast<float>(-normal.x), static_cast<float>(normal.z)},
    };
}

void putCorner(const Corner& corner, float* positions, float* normals, float* uvs) {
    std::memcpy(positions, corner.position, sizeof corner.position);
    std::memcpy(normals, corner.normal, sizeof corner.normal);
    std::memcpy(uvs, corner.uv, sizeof corner.uv);
}

void releaseOversizedScratch(MeshScratch& scratch) {
    if (scratch.corners.capacity() > keptCornerCapacity || scratch.uvs.size() > 2 * keptCornerCapacity) {
        scratch = MeshScratch{};
    }
}

} // namespace

void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler, MeshScratch& scratch) {
    const std::int32_t polygonCount = meshBody.GetPolygonCount();
    if (polygonCount <= 0 || meshBody.GetVertexCount() <= 0) {
        return;
    }
    const util::ScopeAction trimScratch([&scratch] { releaseOversizedScratch(scratch); });

    ModelerAPI::Polygon polygon;
    ModelerAPI::Material material;
    ModelerAPI::ConvexPolygon convex;
    for (std::int32_t p = 1; p <= polygonCount; ++p) {
        meshBody.GetPolygon(p, &polygon);
        if (polygon.IsInvisible()) {
            continue;
        }
        polygon.GetMaterial(&material);
        const GS::UniString materialName = material.GetName();

        // Corner numbers run on across the polygon's convex polygons; each convex polygon is a fan from
        // its first corner, written straight into the output arrays.
        scratch.corners.clear();
        std::size_t cornerCount = 0; // N: corners of the triangle list so far
        const std::int32_t convexCount = polygon.GetConvexPolygonCount();
        for (std::int32_t c = 1; c <= convexCount; ++c) {
            polygon.GetConvexPolygon(c, &convex);
            const std::int32_t k = convex.GetVertexCount();
            if (k < 3) {
                continue; // no triangle, no corner numbers
            }
            const std::size_t first = scratch.corners.size();
            for (std::int32_t m = 1; m <= k; ++m) {
                scratch.corners.push_back(readCorner(meshBody, polygon, convex, m));
            }

            const std::size_t added = 3 * static_cast<std::size_t>(k - 2);
            const std::size_t total = cornerCount + added;
            ensureSize(scratch.positions, 3 * total);
            ensureSize(scratch.normals, 3 * total);
            ensureSize(scratch.uvs, 2 * total);
            float* positions = scratch.positions.data() + 3 * cornerCount;
            float* normals = scratch.normals.data() + 3 * cornerCount;
            float* uvs = scratch.uvs.data() + 2 * cornerCount;
            const Corner* corners = scratch.corners.data() + first;
            for (std::int32_t l = 2; l < k; ++l) {
                for (const std::int32_t at : {0, l - 1, l}) {
                    putCorner(corners[at], positions, normals, uvs);
                    positions += 3;
                    normals += 3;
                    uvs += 2;
                }
            }
            cornerCount = total;
        }

        if (cornerCount >= 3) {
            handler.AddTriangles(static_cast<std::int32_t>(cornerCount), materialName.ToUStr(),
                                 scratch.positions.data(), scratch.normals.data(), scratch.uvs.data());
        }
    }
}

void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler) {
    // A store of its own per call: no thread-local state, which would keep the module loaded (and its
    // buffers alive) for as long as the thread lives. Callers that convert many bodies pass one store.
    MeshScratch scratch;
    exportMeshBody(meshBody, handler, scratch);
}

} // namespace MeshUtil
