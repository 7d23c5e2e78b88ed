// Model extraction fed from the simulated host's scenes: the sample building through the package
// exporter's passes into the renderer stand-in, and an imported OBJ model through mesh building.

#include "material_fixtures.hpp"
#include "mesh_fixtures.hpp"
#include "mesh_journal.hpp"
#include "mesh_test_support.hpp"
#include "sim/Scene.hpp"
#include "util/platform.hpp"
#include "vexac_Exporter/MAExporter.hpp"
#include "vexac_Exporter/MeshBodyExport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace mesh_test {
namespace {

// Checks extraction by deriving the expected result from a scene's plain data and comparing it
// with what was sent. Both tests attach that data to a ModelerAPI model, so the code under test
// reads through the host interface while the test reads the structures directly. The first runs
// the material pass, then the element pass, and compares the session's journal in call order. The
// second hands each body to a recording receiver and looks at single corners. Both take their
// triangle counts from expectedTriangleCounts, whose order must match the order of the calls.
const std::filesystem::path examples = std::filesystem::path(VEXA_SOURCE_DIR) / "examples";

// What the plain data says a body must yield: one list per visible polygon with a triangle, and its
// triangle count, counted from the convex polygons' sizes.
std::vector<std::int32_t> expectedTriangleCounts(const Data::MeshBody& body) {
    std::vector<std::int32_t> counts;
    // Polygons over no vertices produce no call even when they hold indices, so they must not be
    // counted.
    if (body.vertices.empty()) {
        return counts;
    }
    for (const Data::Polygon& polygon : body.polygons) {
        std::int32_t triangles = 0;
        for (const Data::ConvexPolygon& convex : polygon.convexPolygons) {
            // A fan over n corners has n - 2 triangles; sizes 2 and 4 add 0 and 2. The size is
            // made signed before the subtraction, since an unsigned 1 - 2 would wrap to a huge
            // number instead of being raised to 0.
            triangles +=
                std::max<std::int32_t>(static_cast<std::int32_t>(convex.vertexIndices.size()) - 2, 0);
        }
        // Skipped polygons leave no zero entry, so entry i belongs to the i-th call and not to the
        // i-th polygon.
        if (!polygon.invisible && triangles > 0) {
            counts.push_back(triangles);
        }
    }
    return counts;
}

TEST(SampleBuilding, PackagePassesSendEveryMaterialAndElement) {
    const sim::Scene scene = sim::loadScene(examples / "house" / "house.json");
    auto data = std::make_shared<Data::Model>(scene.model);
    ModelerAPI::Model model;
    model.Attach(data);
    resetRendererStandin();
    const TempFolder out("sample");
    const ProgressHost host;
    const LogCapture log;
    WRL::MAExporter exporter(model);
    exporter.textureFolderPath = out.path() / "vexa_texture/";
    exporter.session = renderer::rendererLibrary().CreateSession();

    EXPECT_TRUE(exporter.exportMaterials());
    exporter.exportElements();

    const auto journal = journalOf(exporter.session);
    // Materials: each sent once, before any geometry, and kept under its attribute index.
    const auto materials = callsNamed(journal, "AddMaterial");
    // Fatal on a mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(materials.size(), data->materials.size());
    std::set<std::string> materialNames;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        EXPECT_EQ(materials[i]["name"], data->materials[i].name.ToUtf8());
        EXPECT_FALSE(materials[i].contains("parseError")) << materials[i].dump();
        ASSERT_TRUE(exporter.materials.count(data->materials[i].attributeIndex));
        materialNames.insert(materials[i]["name"].get<std::string>());
    }
    // The journal is in call order, so with N materials the record at index N is the first one
    // after them. A node opened earlier would push a material call into this place.
    EXPECT_EQ(callNames(journal).at(materials.size()), "VexaBeginNode");

    // The brick texture: written as PNG with the host's pixels.
    const Data::Material& brick = data->materials[0];
    ASSERT_TRUE(brick.texture.has_value());
    const MeshUtil::TextureDataPtr written = exporter.materials.at(brick.attributeIndex)->texture;
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->fileName, u"brick.png");
    const DecodedPng png = readPng(platform::utf16ToUtf8(written->filePath));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, std::uint32_t(brick.texture->pixelXSize));
    PixelBytes hostBytes(brick.texture->pixels.size() * 4);
    std::memcpy(hostBytes.data(), brick.texture->pixels.data(), hostBytes.size());
    EXPECT_EQ(png.argb, hostBytes);

    // Elements: one node per valid element, holding one list per visible polygon with triangles.
    std::size_t listIndex = 0;
    // The journal holds the lists of all elements in one flat sequence, so listIndex runs on
    // across bodies and elements and is never reset.
    const auto lists = callsNamed(journal, "MaxAddTriangles");
    const auto begins = callsNamed(journal, "VexaBeginNode");
    std::size_t node = 0;
    for (const Data::Element& element : data->elements) {
        if (element.invalid) {
            continue;
        }
        ASSERT_LT(node, begins.size());
        EXPECT_EQ(begins[node]["node"], element.guid.ToUniString().ToUtf8());
        for (const Data::MeshBody& body : element.bodies) {
            for (const std::int32_t triangles : expectedTriangleCounts(body)) {
                ASSERT_LT(listIndex, lists.size());
                EXPECT_EQ(lists[listIndex]["triangles"], triangles);
                EXPECT_EQ(lists[listIndex]["node"], begins[node]["node"]);
                EXPECT_TRUE(materialNames.count(lists[listIndex]["material"].get<std::string>()))
                    << lists[listIndex]["material"];
                ++listIndex;
            }
        }
        // A valid element without any list still has its node, so this advances outside the body
        // loop.
        ++node;
    }
    // The loop only visits expected entries; these totals catch surplus nodes and lists.
    EXPECT_EQ(node, begins.size());
    EXPECT_EQ(listIndex, lists.size());
    EXPECT_EQ(callsNamed(journal, "VexaEndNode").size(), begins.size());
    EXPECT_TRUE(log.problems().empty());
}

TEST(ImportedModel, EveryCornerIsAHostVertexTurnedForTheRenderer) {
    const sim::Scene scene = sim::loadScene(examples / "objects" / "chair.obj");
    auto data = std::make_shared<Data::Model>(scene.model);
    ModelerAPI::Model model;
    model.Attach(data);
    // Without elements the loops below would check nothing and the test would pass.
    ASSERT_FALSE(data->elements.empty());

    // Host positions count from 1 and the plain vectors from 0, hence the - 1 on each data index.
    for (std::int32_t e = 1; e <= model.GetElementCount(); ++e) {
        const Data::Element& element = data->elements[static_cast<std::size_t>(e) - 1];
        ModelerAPI::Element view;
        model.GetElement(e, &view);
        for (std::int32_t b = 1; b <= view.GetMeshBodyCount(); ++b) {
            const Data::MeshBody& body = element.bodies[static_cast<std::size_t>(b) - 1];
            ModelerAPI::MeshBody meshBody;
            view.GetMeshBody(b, &meshBody);
            RecordingHandler handler;

            MeshUtil::exportMeshBody(meshBody, handler);

            const std::vector<std::int32_t> expected = expectedTriangleCounts(body);
            ASSERT_EQ(handler.calls.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const TriangleCall& call = handler.calls[i];
                EXPECT_EQ(call.vertexCount, 3 * expected[i]);
                for (std::int32_t c = 0; c < call.vertexCount; ++c) {
                    // (y, -x, z) back to (x, y, z): it must be one of the body's vertices.
                    const float x = -call.positions[3 * c + 1], y = call.positions[3 * c],
                                z = call.positions[3 * c + 2];
                    // Exact comparison works because the host's doubles are narrowed to float here
                    // too and a sign change loses nothing. A vertex (1, 2, 3) arrives as (2, -1,
                    // 3) and turns back to (1, 2, 3).
                    const bool found =
                        std::any_of(body.vertices.begin(), body.vertices.end(), [&](const auto& v) {
                            return float(v.x) == x && float(v.y) == y && float(v.z) == z;
                        });
                    EXPECT_TRUE(found) << "corner " << c << " of list " << i;
                    const float* n = &call.normals[3 * c];
                    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-3f);
                }
            }
        }
    }
}

} // namespace
} // namespace mesh_test
