#include "vexac_Exporter/MeshBodyExport.hpp"

#include "util/ScopeAction.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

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
    scratch.positions.resize(3 * held + 1); // + 1: the spare float the last corner's store spills into
    scratch.normals.resize(3 * held + 1);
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

// Host (x, y, z) goes to the renderer as (y, -x, z); the negation happens on the double.
RendererPoint toRenderer(const ModelerAPI::Vertex& vertex) {
    return RendererPoint{static_cast<float>(vertex.y), static_cast<float>(-vertex.x),
                         static_cast<float>(vertex.z)};
}

// The body's vertex as the renderer's position. The body's own vertices were read when the call began.
RendererPoint readPosition(const ModelerAPI::MeshBody& meshBody, std::int32_t vertexIndex,
                           const MeshScratch& scratch) {
    const auto slot = static_cast<std::size_t>(vertexIndex) - 1; // 0 and negative indices wrap past the count
    if (slot >= scratch.bodyVertexCount) [[unlikely]] {
        // Not one of the body's vertices: the host answers (or raises) as it does.
        ModelerAPI::Vertex vertex;
        meshBody.GetVertex(vertexIndex, &vertex, worldSystem);
        return toRenderer(vertex);
    }
    return scratch.vertices[slot];
}

// The host's answers about one corner. One pair serves every corner of a call: the host writes each
// answer in full (or raises), so nothing needs clearing between corners.
struct CornerAnswers {
    ModelerAPI::TextureCoordinate uv;
    ModelerAPI::Vector normal;
};

Corner readCorner(const ModelerAPI::MeshBody& meshBody, const ModelerAPI::Polygon& polygon,
                  const ModelerAPI::ConvexPolygon& convex, std::int32_t position, const MeshScratch& scratch,
                  CornerAnswers& answers) {
    const std::int32_t vertexIndex = convex.GetVertexIndex(position);
    try {
        polygon.GetTextureCoordinate(vertexIndex, &answers.uv);
    } catch (...) {
        // The host has no coordinate for this vertex: the corner gets (0, 0), the rest goes on.
        answers.uv = ModelerAPI::TextureCoordinate{};
    }
    convex.GetNormalVectorByVertex(position, worldSystem, &answers.normal);
    return Corner{readPosition(meshBody, vertexIndex, scratch), toRenderer(answers.normal),
                  static_cast<float>(answers.uv.u), static_cast<float>(-answers.uv.v)};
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

// Writes the convex polygon's fan (triangle t is corners 0, t + 1, t + 2) from its `k` corners to the
// output arrays, starting at corner `at`. A corner's position and normal go out as four floats each
// (the fourth lands on the next corner's first, which that corner then writes over, or on the arrays'
// spare float), so each array takes one store per corner.
void writeFan(const Corner* corners, std::size_t k, MeshScratch& scratch, std::size_t at) {
    static_assert(offsetof(Corner, normal) == offsetof(Corner, position) + 3 * sizeof(float) &&
                  offsetof(Corner, u) == offsetof(Corner, normal) + 3 * sizeof(float) &&
                  offsetof(Corner, v) == offsetof(Corner, u) + sizeof(float) &&
                  sizeof(Corner) == 8 * sizeof(float));
    auto* positions = reinterpret_cast<unsigned char*>(scratch.positions.data() + 3 * at);
    auto* normals = reinterpret_cast<unsigned char*>(scratch.normals.data() + 3 * at);
    auto* uvs = reinterpret_cast<unsigned char*>(scratch.uvs.data() + 2 * at);
    const auto put = [&](const Corner& corner) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&corner);
        std::memcpy(positions, bytes + offsetof(Corner, position), 4 * sizeof(float));
        std::memcpy(normals, bytes + offsetof(Corner, normal), 4 * sizeof(float));
        std::memcpy(uvs, bytes + offsetof(Corner, u), 2 * sizeof(float));
        positions += 3 * sizeof(float);
        normals += 3 * sizeof(float);
        uvs += 2 * sizeof(float);
    };
    for (std::size_t t = 0; t + 2 < k; ++t) {
        put(corners[0]);
        put(corners[t + 1]);
        put(corners[t + 2]);
    }
}

// Readies the per-call parts of the store: the body's vertices, asked of the host once each and
// converted (a vertex is shared by the corners of several polygons), and no material name read yet.
void startBody(const ModelerAPI::MeshBody& meshBody, MeshScratch& scratch, std::int32_t vertexCount) {
    const auto count = static_cast<std::size_t>(vertexCount);
    if (scratch.vertexCapacity < count) {
        scratch.vertices = std::make_unique_for_overwrite<RendererPoint[]>(count);
        scratch.vertexCapacity = count;
    }
    scratch.bodyVertexCount = 0; // until every vertex is in
    ModelerAPI::Vertex vertex;
    for (std::int32_t i = 1; i <= vertexCount; ++i) {
        meshBody.GetVertex(i, &vertex, worldSystem);
        scratch.vertices[static_cast<std::size_t>(i) - 1] = toRenderer(vertex);
    }
    scratch.bodyVertexCount = count;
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
    startBody(meshBody, scratch, vertexCount);

    ModelerAPI::Polygon polygon;
    ModelerAPI::ConvexPolygon convex;
    std::u16string unrememberedName;
    CornerAnswers answers;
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
            const auto cornersOfConvex = static_cast<std::size_t>(k);
            if (scratch.corners.size() < cornersOfConvex) [[unlikely]] {
                scratch.corners.resize(cornersOfConvex);
            }
            Corner* corners = scratch.corners.data();
            for (std::int32_t m = 1; m <= k; ++m) {
                corners[m - 1] = readCorner(meshBody, polygon, convex, m, scratch, answers);
            }
            writeFan(corners, cornersOfConvex, scratch, cornerCount);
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
