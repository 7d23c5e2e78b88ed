#include "vexac_Exporter/MeshBodyExport.hpp"

#include "util/ScopeAction.hpp"

#include <algorithm>

namespace MeshUtil {

namespace {

constexpr auto worldSystem = ModelerAPI::CoordinateSystem::World;

// A thread keeps at most this many corners of scratch between bodies; one unusually large polygon
// must not pin its memory for the rest of the thread's life.
constexpr std::size_t keptCornerCapacity = std::size_t{1} << 16;

// Grows the output arrays to hold at least `corners` corners. They never shrink between polygons, so a
// polygon costs neither an allocation nor a zero-fill once they are large enough; they grow together and
// always hold the same number of corners.
void growOutputArrays(MeshScratch& scratch, std::size_t corners) {
    const std::size_t held = std::max(corners, 2 * (scratch.uvs.size() / 2));
    scratch.positions.resize(3 * held);
    scratch.normals.resize(3 * held);
    scratch.uvs.resize(2 * held);
}

void ensureOutputCorners(MeshScratch& scratch, std::size_t corners) {
    if (scratch.uvs.size() < 2 * corners) [[unlikely]] {
        growOutputArrays(scratch, corners);
    }
}

// A thread keeps at most this many vertices converted between bodies, for the same reason.
constexpr std::size_t keptVertexCapacity = std::size_t{1} << 16;
// Material positions above this are read from the host every time instead of being remembered.
constexpr std::int32_t rememberedMaterialPositions = 1 << 16;

struct Position {
    float x, y, z;
};

// The converted data of one polygon corner, as the renderer takes it.
struct Corner {
    Position position;
    float u, v;
    Position normal;
};

// Host (x, y, z) goes to the renderer as (y, -x, z); the negation happens on the double.
Position toRenderer(const ModelerAPI::Vertex& vertex) {
    return Position{static_cast<float>(vertex.y), static_cast<float>(-vertex.x),
                    static_cast<float>(vertex.z)};
}

// The body's vertex as the renderer's position, asked of the host once per call: a vertex is shared by
// the corners of several polygons.
Position readPosition(const ModelerAPI::MeshBody& meshBody, std::int32_t vertexIndex, MeshScratch& scratch) {
    const auto slot = static_cast<std::size_t>(vertexIndex) - 1; // 0 and negative indices wrap past size()
    if (slot >= scratch.vertexConverted.size()) [[unlikely]] {
        // Not one of the body's vertices: the host answers (or raises) as it does.
        ModelerAPI::Vertex vertex;
        meshBody.GetVertex(vertexIndex, &vertex, worldSystem);
        return toRenderer(vertex);
    }
    float* converted = scratch.vertexPositions.get() + 3 * slot;
    if (scratch.vertexConverted[slot] == 0) {
        ModelerAPI::Vertex vertex;
        meshBody.GetVertex(vertexIndex, &vertex, worldSystem);
        const Position position = toRenderer(vertex);
        converted[0] = position.x;
        converted[1] = position.y;
        converted[2] = position.z;
        scratch.vertexConverted[slot] = 1;
        return position;
    }
    return Position{converted[0], converted[1], converted[2]};
}

Corner readCorner(const ModelerAPI::MeshBody& meshBody, const ModelerAPI::Polygon& polygon,
                  const ModelerAPI::ConvexPolygon& convex, std::int32_t position, MeshScratch& scratch) {
    const std::int32_t vertexIndex = convex.GetVertexIndex(position);
    const Position vertex = readPosition(meshBody, vertexIndex, scratch);
    ModelerAPI::TextureCoordinate uv;
    try {
        polygon.GetTextureCoordinate(vertexIndex, &uv);
    } catch (...) {
        // The host has no coordinate for this vertex: the corner gets (0, 0), the rest goes on.
        uv = ModelerAPI::TextureCoordinate{};
    }
    ModelerAPI::Vector normal;
    convex.GetNormalVectorByVertex(position, worldSystem, &normal);
    return Corner{vertex, static_cast<float>(uv.u), static_cast<float>(-uv.v), toRenderer(normal)};
}

// The polygon's material name, asked of the host once per call and material: most bodies use a handful
// of materials over thousands of polygons, and the host hands the name over as a new string.
const std::u16string& materialNameOf(const ModelerAPI::Polygon& polygon, MeshScratch& scratch,
                                     std::u16string& unremembered) {
    ModelerAPI::AttributeIndex index;
    polygon.GetMaterialIndex(&index);
    const std::int32_t position = index.GetPosition();
    ModelerAPI::Material material;
    if (position < 0 || position >= rememberedMaterialPositions) [[unlikely]] {
        polygon.GetMaterial(&material);
        unremembered = material.GetName().ToU16String();
        return unremembered;
    }
    const auto slot = static_cast<std::size_t>(position);
    if (slot >= scratch.materialNameRead.size()) {
        scratch.materialNameRead.resize(slot + 1, 0);
        scratch.materialNames.resize(slot + 1);
    }
    if (scratch.materialNameRead[slot] == 0) {
        polygon.GetMaterial(&material);
        scratch.materialNames[slot] = material.GetName().ToU16String();
        scratch.materialNameRead[slot] = 1;
    }
    return scratch.materialNames[slot];
}

// The output arrays from the convex polygon's first corner on.
struct FanArrays {
    float* positions;
    float* normals;
    float* uvs;

    // Writes the corner at position `at` of the fan's triangle list. Value by value: the corner was
    // just made in registers, and reading it back in wider pieces would wait for the stores.
    void put(std::size_t at, const Corner& corner) const {
        float* p = positions + 3 * at;
        p[0] = corner.position.x;
        p[1] = corner.position.y;
        p[2] = corner.position.z;
        float* n = normals + 3 * at;
        n[0] = corner.normal.x;
        n[1] = corner.normal.y;
        n[2] = corner.normal.z;
        float* t = uvs + 2 * at;
        t[0] = corner.u;
        t[1] = corner.v;
    }
};

// Readies the per-call parts of the store for a body of `vertexCount` vertices.
void startBody(MeshScratch& scratch, std::size_t vertexCount) {
    scratch.vertexConverted.assign(vertexCount, 0);
    if (scratch.vertexCapacity < vertexCount) {
        scratch.vertexPositions = std::make_unique_for_overwrite<float[]>(3 * vertexCount);
        scratch.vertexCapacity = vertexCount;
    }
    std::fill(scratch.materialNameRead.begin(), scratch.materialNameRead.end(), std::uint8_t{0});
}

void releaseOversizedScratch(MeshScratch& scratch) {
    if (scratch.uvs.size() > 2 * keptCornerCapacity || scratch.vertexCapacity > keptVertexCapacity) {
        scratch = MeshScratch{};
    }
}

} // namespace

void exportMeshBody(const ModelerAPI::MeshBody& meshBody, MeshHandler& handler, MeshScratch& scratch) {
    const std::int32_t polygonCount = meshBody.GetPolygonCount();
    const std::int32_t vertexCount = meshBody.GetVertexCount();
    if (polygonCount <= 0 || vertexCount <= 0) {
        return;
    }
    const util::ScopeAction trimScratch([&scratch] { releaseOversizedScratch(scratch); });
    startBody(scratch, static_cast<std::size_t>(vertexCount));

    ModelerAPI::Polygon polygon;
    ModelerAPI::ConvexPolygon convex;
    std::u16string unrememberedName;
    for (std::int32_t p = 1; p <= polygonCount; ++p) {
        meshBody.GetPolygon(p, &polygon);
        if (polygon.IsInvisible()) {
            continue;
        }
        const std::u16string& materialName = materialNameOf(polygon, scratch, unrememberedName);

        // Corner numbers run on across the polygon's convex polygons; each convex polygon is a fan from
        // its first corner, each corner written straight to the places it takes in the output arrays.
        std::size_t cornerCount = 0; // N: corners of the triangle list so far
        const std::int32_t convexCount = polygon.GetConvexPolygonCount();
        for (std::int32_t c = 1; c <= convexCount; ++c) {
            polygon.GetConvexPolygon(c, &convex);
            const std::int32_t k = convex.GetVertexCount();
            if (k < 3) {
                continue; // no triangle, no corner numbers
            }
            const std::size_t total = cornerCount + 3 * static_cast<std::size_t>(k - 2);
            ensureOutputCorners(scratch, total);
            const FanArrays fan{scratch.positions.data() + 3 * cornerCount,
                                scratch.normals.data() + 3 * cornerCount,
                                scratch.uvs.data() + 2 * cornerCount};
            // Triangle t is corners 0, t + 1, t + 2: corner 0 starts every triangle, corner j ends
            // triangle j - 2 and is the middle of triangle j - 1.
            const auto triangles = static_cast<std::size_t>(k - 2);
            for (std::int32_t m = 1; m <= k; ++m) {
                const Corner corner = readCorner(meshBody, polygon, convex, m, scratch);
                const auto j = static_cast<std::size_t>(m - 1);
                if (j == 0) {
                    for (std::size_t t = 0; t < triangles; ++t) {
                        fan.put(3 * t, corner);
                    }
                    continue;
                }
                if (j >= 2) {
                    fan.put(3 * (j - 2) + 2, corner);
                }
                if (j <= triangles) {
                    fan.put(3 * (j - 1) + 1, corner);
                }
            }
            cornerCount = total;
        }

        if (cornerCount >= 3) {
            handler.AddTriangles(static_cast<std::int32_t>(cornerCount), materialName.c_str(),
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
