// exportMeshBody on a synthetic body of one million triangles (convex polygons of 3 to 6 vertices, one
// or two per polygon), beside a baseline that writes the same output arrays straight from the same
// plain data: the memory-bound floor of the conversion. Both report corners per second.

#include "vexac_Exporter/MeshBodyExport.hpp"

#include "ModelerAPI.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Data = ModelerAPI::Data;

// The target counts triangles, not polygons. syntheticModel() keeps adding polygons until it is
// reached, and the 400,000 vertices form a grid of 1000 columns by 400 rows, so both grid divisors
// there depend on vertexCount.
constexpr std::int64_t targetTriangles = 1'000'000;
constexpr std::int32_t vertexCount = 400'000;

// Holds the same geometry twice over: `model` is the host view that exportMeshBody reads through,
// `data` the plain data the baseline reads directly.
struct SyntheticModel {
    std::shared_ptr<Data::Model> data = std::make_shared<Data::Model>();
    ModelerAPI::Model model;
    std::int64_t corners = 0; // corners handed over per conversion of the body
};

// Built once on first use and then shared, so both benchmarks work on identical polygons and one
// corner count. The random sequence has a fixed seed, which makes the body the same in each run.
const SyntheticModel& syntheticModel() {
    static const SyntheticModel model = [] {
        SyntheticModel result;
        Data::MeshBody body;
        body.vertices.reserve(vertexCount);
        for (std::int32_t i = 0; i < vertexCount; ++i) {
            // The division is on integers, so y is the whole row number: i = 2345 gives x = 345
            // and y = 2. Texture coordinates then stay in the range from 0 up to, but not
            // including, 1.
            const double x = i % 1000, y = i / 1000;
            body.vertices.push_back({x * 0.05, y * 0.05, std::sin(x * 0.01) * std::cos(y * 0.02)});
            // Each vertex gets a texture coordinate; the baseline dereferences them without a
            // test.
            body.textureCoordinates.push_back(ModelerAPI::TextureCoordinate{x / 1000.0, y / 400.0});
        }
        std::uint32_t random = 12345;
        auto next = [&random] {
            // The product wraps at 32 bits, which is well defined for unsigned values. The low 8
            // bits are dropped because in such a generator they repeat after short periods, and
            // the callers take the result modulo 4.
            random = random * 1664525u + 1013904223u;
            return random >> 8;
        };
        std::int64_t triangles = 0;
        std::int32_t start = 1;
        // The target is tested between polygons only. A polygon adds at most 2 x 4 triangles, so
        // the body can end up to 7 triangles above the target.
        while (triangles < targetTriangles) {
            Data::Polygon polygon;
            polygon.materialPosition = static_cast<std::int32_t>(next() % 4) + 1;
            const int convexCount = next() % 4 == 0 ? 2 : 1;
            for (int c = 0; c < convexCount; ++c) {
                const auto k = static_cast<std::int32_t>(3 + next() % 4);
                Data::ConvexPolygon convex;
                for (std::int32_t m = 0; m < k; ++m) {
                    // Indices are 1-based and wrap past the last vertex: start = 399,999 with k =
                    // 4 gives 399,999, 400,000, 1 and 2, and the next convex polygon then starts
                    // at 3.
                    convex.vertexIndices.push_back((start + m - 1) % vertexCount + 1);
                    convex.normals.push_back({0.1 * m, -0.2, 0.97});
                }
                start = (start + k - 1) % vertexCount + 1;
                // A convex polygon of k vertices splits into k - 2 triangles with three corners
                // each, none shared: k = 6 gives 4 triangles and 12 corners.
                triangles += k - 2;
                result.corners += 3 * (k - 2);
                polygon.convexPolygons.push_back(std::move(convex));
            }
            body.polygons.push_back(std::move(polygon));
        }
        Data::Element element;
        element.bodies.push_back(std::move(body));
        result.data->elements.push_back(std::move(element));
        // Four materials for the positions 1 to 4 drawn above. The baseline's name array repeats
        // these names in the same order and has to be changed along with them.
        for (const char* name : {"Surface - Brick Common 01", "Glass - Clear Float", "Metal - Steel Brushed",
                                 "Wood - Oak Natural Floor"}) {
            Data::Material material;
            material.name = GS::UniString(name);
            result.data->materials.push_back(material);
        }
        result.model.Attach(result.data);
        return result;
    }();
    return model;
}

// A receiver that only touches what it is handed.
class TouchingHandler : public MeshUtil::MeshHandler {
public:
    // No record is ever found and RegisterMaterial drops what it gets, so the handler carries
    // nothing from one iteration to the next.
    MeshUtil::MaterialDataPtr FindMaterial(std::int64_t) const override { return nullptr; }
    void RegisterMaterial(std::int64_t, MeshUtil::MaterialDataPtr) override {}
    // The parameter vertexCount hides the constant of the same name here; it is the number of
    // corners in this call.
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override {
        touch(vertexCount, materialName, positions, normals, uvs);
    }
    std::filesystem::path GetTextureFolder() const override { return {}; }

    // Static, so that the baseline can make the same touch without a handler. It reads the first
    // and last float of each array, for n = 3 positions[0] and positions[8], uvs[0] and uvs[5]; n
    // must therefore be at least 1.
    static void touch(std::int32_t n, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) {
        float sum =
            positions[0] + positions[3 * n - 1] + normals[0] + normals[3 * n - 1] + uvs[0] + uvs[2 * n - 1];
        // Without this the compiler could drop the sum, and in the baseline the writes that lead
        // to it.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(materialName);
    }
};

void BM_ExportMeshBody(benchmark::State& state) {
    const SyntheticModel& synthetic = syntheticModel();
    ModelerAPI::Element element;
    // Element and body are addressed from 1 and fetched before the loop, so the timing covers the
    // conversion alone.
    synthetic.model.GetElement(1, &element);
    ModelerAPI::MeshBody body;
    element.GetMeshBody(1, &body);
    TouchingHandler handler;
    for (auto _ : state) {
        MeshUtil::exportMeshBody(body, handler);
    }
    // An item is a corner, which makes the reported items per second corners per second.
    state.SetItemsProcessed(state.iterations() * synthetic.corners);
    state.counters["corners"] = static_cast<double>(synthetic.corners);
}
BENCHMARK(BM_ExportMeshBody)->Unit(benchmark::kMillisecond);

// The floor: the same de-indexed arrays written from the same plain data, with no host views, no
// material lookups and no corner store; the same receiver touch per polygon.
void BM_WriteCornerArraysBaseline(benchmark::State& state) {
    const SyntheticModel& synthetic = syntheticModel();
    const Data::MeshBody& body = synthetic.data->elements[0].bodies[0];
    const std::u16string names[4] = {u"Surface - Brick Common 01", u"Glass - Clear Float",
                                     u"Metal - Steel Brushed", u"Wood - Oak Natural Floor"};
    // Kept across polygons and iterations, so they stop growing once the largest polygon has been
    // met: at most 2 x 12 = 24 corners, or 72 position floats.
    std::vector<float> positions, normals, uvs;
    for (auto _ : state) {
        for (const Data::Polygon& polygon : body.polygons) {
            std::size_t n = 0;
            for (const Data::ConvexPolygon& convex : polygon.convexPolygons) {
                const std::size_t k = convex.vertexIndices.size();
                const std::size_t total = n + 3 * (k - 2);
                // The three arrays grow together, so testing positions is enough for all of them.
                // The check runs before the corners of this convex polygon are written, with n
                // counting those already there.
                if (positions.size() < 3 * total) {
                    positions.resize(3 * total);
                    normals.resize(3 * total);
                    uvs.resize(2 * total);
                }
                for (std::size_t l = 2; l < k; ++l) {
                    // A fan around the first vertex: k = 5 gives the corners (0, 1, 2), (0, 2, 3)
                    // and (0, 3, 4).
                    for (const std::size_t at : {std::size_t{0}, l - 1, l}) {
                        const auto index = static_cast<std::size_t>(convex.vertexIndices[at]) - 1;
                        const ModelerAPI::Vertex& v = body.vertices[index];
                        // Normals belong to the corner and are looked up by its place in the
                        // convex polygon, while positions and texture coordinates are looked up by
                        // vertex index.
                        const ModelerAPI::Vector& nv = convex.normals[at];
                        const ModelerAPI::TextureCoordinate& t = *body.textureCoordinates[index];
                        float* p = &positions[3 * n];
                        // A quarter turn about the z axis: (3, 4, 5) becomes (4, -3, 5). The
                        // normal below has to turn the same way to keep fitting its surface.
                        p[0] = static_cast<float>(v.y);
                        p[1] = static_cast<float>(-v.x);
                        p[2] = static_cast<float>(v.z);
                        float* q = &normals[3 * n];
                        q[0] = static_cast<float>(nv.y);
                        q[1] = static_cast<float>(-nv.x);
                        q[2] = static_cast<float>(nv.z);
                        uvs[2 * n] = static_cast<float>(t.u);
                        uvs[2 * n + 1] = static_cast<float>(-t.v);
                        ++n;
                    }
                }
            }
            // One call per polygon, after all its convex polygons are in the arrays; n restarts at
            // 0 for the next one.
            TouchingHandler::touch(static_cast<std::int32_t>(n),
                                   names[static_cast<std::size_t>(polygon.materialPosition - 1)].c_str(),
                                   positions.data(), normals.data(), uvs.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * synthetic.corners);
}
BENCHMARK(BM_WriteCornerArraysBaseline)->Unit(benchmark::kMillisecond);

} // namespace
