// Mesh building: corner layouts, the coordinate convention, texture-coordinate failures and the reuse of
// the working store.

#include "mesh_fixtures.hpp"
#include "vexac_Exporter/MeshBodyExport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mesh_test {
namespace {

using Indices = std::vector<std::int32_t>;

// The body vertex index each corner of a call came from. numberedBody puts vertex i at (i, 10 i, 100 i)
// with texture coordinate (i / 8, i / 16), and convex() gives it the normal (i, 0, 0); every array of the
// call must agree on the same vertex.
Indices cornerVertices(const TriangleCall& call) {
    Indices result;
    EXPECT_EQ(call.positions.size(), 3u * call.vertexCount);
    EXPECT_EQ(call.normals.size(), 3u * call.vertexCount);
    EXPECT_EQ(call.uvs.size(), 2u * call.vertexCount);
    for (std::int32_t c = 0; c < call.vertexCount; ++c) {
        const float* p = &call.positions[3 * c];
        const float* n = &call.normals[3 * c];
        const float* t = &call.uvs[2 * c];
        const auto i = static_cast<std::int32_t>(std::lround(-p[1]));
        EXPECT_FLOAT_EQ(p[0], 10.0f * i) << "corner " << c;
        EXPECT_FLOAT_EQ(p[2], 100.0f * i) << "corner " << c;
        EXPECT_FLOAT_EQ(n[0], 0.0f) << "corner " << c;
        EXPECT_FLOAT_EQ(n[1], -float(i)) << "corner " << c;
        EXPECT_FLOAT_EQ(n[2], 0.0f) << "corner " << c;
        EXPECT_FLOAT_EQ(t[0], i / 8.0f) << "corner " << c;
        EXPECT_FLOAT_EQ(t[1], -i / 16.0f) << "corner " << c;
        result.push_back(i);
    }
    return result;
}

struct LayoutCase {
    std::string name;
    std::vector<Data::Polygon> polygons;
    std::vector<Indices> expectedCalls; // body vertex indices of each call's corners
};

class CornerLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CornerLayout, OneCallPerVisiblePolygonWithFanTriangles) {
    const LayoutCase& layout = GetParam();
    const BodyModel fixture({numberedBody(8, layout.polygons)});
    RecordingHandler handler;

    MeshUtil::exportMeshBody(fixture.body(), handler);

    ASSERT_EQ(handler.calls.size(), layout.expectedCalls.size());
    for (std::size_t i = 0; i < handler.calls.size(); ++i) {
        EXPECT_EQ(handler.calls[i].vertexCount, static_cast<std::int32_t>(layout.expectedCalls[i].size()));
        EXPECT_EQ(cornerVertices(handler.calls[i]), layout.expectedCalls[i]) << "call " << i;
        EXPECT_EQ(handler.calls[i].materialName, u"Brick");
    }
}

INSTANTIATE_TEST_SUITE_P(
    MeshBody, CornerLayout,
    ::testing::Values(
        LayoutCase{"Triangle", {polygon({convex({1, 2, 3})})}, {{1, 2, 3}}},
        LayoutCase{"QuadIsFanFromFirstCorner", {polygon({convex({1, 2, 3, 4})})}, {{1, 2, 3, 1, 3, 4}}},
        LayoutCase{
            "Hexagon", {polygon({convex({1, 2, 3, 4, 5, 6})})}, {{1, 2, 3, 1, 3, 4, 1, 4, 5, 1, 5, 6}}},
        LayoutCase{"TriangleThenQuadInOneCall",
                   {polygon({convex({1, 2, 3}), convex({4, 5, 6, 7})})},
                   {{1, 2, 3, 4, 5, 6, 4, 6, 7}}},
        LayoutCase{"TwoVertexConvexPolygonUsesNoCorner",
                   {polygon({convex({1, 2}), convex({3, 4, 5, 6})})},
                   {{3, 4, 5, 3, 5, 6}}},
        LayoutCase{"OnlyDegenerateConvexPolygons", {polygon({convex({1, 2}), convex({3}), convex({})})}, {}},
        LayoutCase{"PolygonWithoutConvexPolygons", {polygon({})}, {}},
        LayoutCase{"InvisiblePolygonSkipped",
                   {polygon({convex({1, 2, 3})}, 1, true), polygon({convex({4, 5, 6})})},
                   {{4, 5, 6}}},
        LayoutCase{"SharedEdgeSentByEachPolygon",
                   {polygon({convex({1, 2, 3})}), polygon({convex({1, 3, 4})})},
                   {{1, 2, 3}, {1, 3, 4}}},
        LayoutCase{"CornerNumbersRestartPerPolygon",
                   {polygon({convex({5, 6, 7, 8})}), polygon({convex({1, 2}), convex({2, 3, 4})})},
                   {{5, 6, 7, 5, 7, 8}, {2, 3, 4}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(MeshBody, HostCoordinatesAreTurnedAndMirroredForTheRenderer) {
    Data::MeshBody body;
    body.vertices = {{1, 2, 3}, {4, 5, 6}, {-7.5, 8.25, -9}};
    body.textureCoordinates = {ModelerAPI::TextureCoordinate{0.25, 0.5}, ModelerAPI::TextureCoordinate{1, 0},
                               ModelerAPI::TextureCoordinate{-2, -3}};
    Data::ConvexPolygon triangle;
    triangle.vertexIndices = {1, 2, 3};
    triangle.normals = {{1, 0, 0}, {0, 0, 1}, {0.6, -0.8, 0}};
    body.polygons = {polygon({triangle})};
    const BodyModel fixture({body});
    RecordingHandler handler;

    MeshUtil::exportMeshBody(fixture.body(), handler);

    ASSERT_EQ(handler.calls.size(), 1u);
    const TriangleCall& call = handler.calls[0];
    EXPECT_EQ(call.positions, (std::vector<float>{2, -1, 3, 5, -4, 6, 8.25f, 7.5f, -9}));
    EXPECT_EQ(call.normals, (std::vector<float>{0, -1, 0, 0, -0.0f, 1, -0.8f, -0.6f, 0}));
    EXPECT_EQ(call.uvs, (std::vector<float>{0.25f, -0.5f, 1, -0.0f, -2, 3}));
}

// An element far from the world origin and turned a quarter about z: the renderer places every node with
// the identity matrix, so the corners must be the host's world points and world normals. Local answers
// would give points near (0, 0, 0) and normals turned with the element.
TEST(MeshBody, ElementAwayFromTheOriginSendsWorldPositionsAndNormals) {
    Data::MeshBody body;
    body.vertices = {{1000, -2500, 30}, {1000, -2490, 30}, {990, -2500, 31.5}};
    body.textureCoordinates = {ModelerAPI::TextureCoordinate{0, 0}, ModelerAPI::TextureCoordinate{1, 0},
                               ModelerAPI::TextureCoordinate{0, 1}};
    Data::ConvexPolygon triangle;
    triangle.vertexIndices = {1, 2, 3};
    triangle.normals = {{0, 0, 1}, {0.6, 0, 0.8}, {0, -0.8, 0.6}};
    body.polygons = {polygon({triangle})};
    const BodyModel fixture({body});
    Data::Element& placed = fixture.data->elements[0];
    placed.localOrigin = {1000, -2500, 30};
    placed.localXAxis = {0, 1, 0};
    placed.localYAxis = {-1, 0, 0};
    RecordingHandler handler;

    MeshUtil::exportMeshBody(fixture.body(), handler);

    ASSERT_EQ(handler.calls.size(), 1u);
    const TriangleCall& call = handler.calls[0];
    EXPECT_EQ(call.positions, (std::vector<float>{-2500, -1000, 30, -2490, -1000, 30, -2500, -990, 31.5f}));
    EXPECT_EQ(call.normals, (std::vector<float>{0, -0.0f, 1, 0, -0.6f, 0.8f, -0.8f, -0.0f, 0.6f}));
}

TEST(MeshBody, FailedTextureCoordinateGivesZeroForThatCornerOnly) {
    Data::MeshBody body = numberedBody(4, {polygon({convex({1, 2, 3, 4})})});
    body.textureCoordinates[1].reset(); // vertex 2: the host has no coordinate and raises
    const BodyModel fixture({body});
    RecordingHandler handler;

    MeshUtil::exportMeshBody(fixture.body(), handler);

    ASSERT_EQ(handler.calls.size(), 1u);
    // Corners: vertices 1, 2, 3, 1, 3, 4.
    EXPECT_EQ(handler.calls[0].uvs,
              (std::vector<float>{1 / 8.0f, -1 / 16.0f, 0, 0, 3 / 8.0f, -3 / 16.0f, 1 / 8.0f, -1 / 16.0f,
                                  3 / 8.0f, -3 / 16.0f, 4 / 8.0f, -4 / 16.0f}));
    EXPECT_FLOAT_EQ(handler.calls[0].positions[3 * 1 + 1], -2.0f); // the corner itself is still sent
}

TEST(MeshBody, EmptyBodiesCauseNoCall) {
    RecordingHandler handler;
    const BodyModel noPolygons({numberedBody(3, {})});
    MeshUtil::exportMeshBody(noPolygons.body(), handler);

    // Polygons over no vertices: nothing is read, so the dangling indices never reach the host.
    const BodyModel noVertices({numberedBody(0, {polygon({convex({1, 2, 3})})})});
    MeshUtil::exportMeshBody(noVertices.body(), handler);

    EXPECT_TRUE(handler.calls.empty());
}

TEST(MeshBody, EachCallNamesItsPolygonsMaterial) {
    const BodyModel fixture(
        {numberedBody(6, {polygon({convex({1, 2, 3})}, 2), polygon({convex({4, 5, 6})}, 0),
                          polygon({convex({1, 2, 3})}, 1)})},
        {namedMaterial(7, "Brick"), namedMaterial(9, "Glass & <Steel>")});
    RecordingHandler handler;

    MeshUtil::exportMeshBody(fixture.body(), handler);

    ASSERT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls[0].materialName, u"Glass & <Steel>");
    EXPECT_EQ(handler.calls[1].materialName, u""); // the host's "no material"
    EXPECT_EQ(handler.calls[2].materialName, u"Brick");
}

TEST(MeshBody, HostFailurePassesToTheCallerAfterEarlierPolygons) {
    const BodyModel fixture({numberedBody(3, {polygon({convex({1, 2, 3})}), polygon({convex({1, 2, 9})})})});
    RecordingHandler handler;

    EXPECT_THROW(MeshUtil::exportMeshBody(fixture.body(), handler), GS::GSException);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(cornerVertices(handler.calls[0]), (Indices{1, 2, 3}));
}

// A large polygon followed by small ones: the reused store must hand over exactly the small polygon's
// corners, with nothing left over from the large one.
TEST(MeshBody, ReusedStoreCarriesNothingFromOnePolygonToTheNext) {
    const BodyModel fixture(
        {numberedBody(8, {polygon({convex({1, 2, 3, 4, 5, 6, 7, 8}), convex({1, 2, 3, 4, 5, 6, 7, 8})}),
                          polygon({convex({6, 7, 8})})}),
         numberedBody(8, {polygon({convex({2, 3, 4, 5})})})});
    MeshUtil::MeshScratch scratch;
    RecordingHandler handler;

    MeshUtil::exportMeshBody(fixture.body(1), handler, scratch);
    MeshUtil::exportMeshBody(fixture.body(2), handler, scratch);

    ASSERT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls[0].vertexCount, 36);
    EXPECT_EQ(cornerVertices(handler.calls[1]), (Indices{6, 7, 8}));
    EXPECT_EQ(cornerVertices(handler.calls[2]), (Indices{2, 3, 4, 2, 4, 5}));
}

// One store for bodies of two models: the second body's corners and material names must be its own, not
// the vertices and names the store met in the first.
TEST(MeshBody, ReusedStoreCarriesNoVertexOrMaterialNameToTheNextBody) {
    const BodyModel first({numberedBody(4, {polygon({convex({1, 2, 3, 4})})})}, {namedMaterial(1, "Brick")});
    Data::MeshBody moved = numberedBody(4, {polygon({convex({2, 3, 4})})});
    for (ModelerAPI::Vertex& vertex : moved.vertices) {
        vertex.x += 1000;
    }
    const BodyModel second({moved}, {namedMaterial(1, "Glass")});
    MeshUtil::MeshScratch scratch;
    RecordingHandler handler;

    MeshUtil::exportMeshBody(first.body(), handler, scratch);
    MeshUtil::exportMeshBody(second.body(), handler, scratch);

    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[1].materialName, u"Glass");
    EXPECT_EQ(handler.calls[1].positions,
              (std::vector<float>{20, -1002, 200, 30, -1003, 300, 40, -1004, 400}));
}

// A polygon naming a material the model does not have: the host's failure passes to the caller, whether
// or not the material's name could have been remembered.
TEST(MeshBody, MaterialTheHostCannotFindPassesItsFailure) {
    for (const std::int32_t materialPosition : {5, -1}) {
        SCOPED_TRACE(materialPosition);
        const BodyModel fixture({numberedBody(3, {polygon({convex({1, 2, 3})}, materialPosition)})});
        RecordingHandler handler;

        EXPECT_THROW(MeshUtil::exportMeshBody(fixture.body(), handler), GS::GSException);
        EXPECT_TRUE(handler.calls.empty());
    }
}

// A receiver that converts another body while it holds the arrays of the first: both must arrive intact.
class NestingHandler : public RecordingHandler {
public:
    explicit NestingHandler(const ModelerAPI::MeshBody& inner) : inner(inner) {}
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override {
        const std::vector<float> before(positions, positions + 3 * vertexCount);
        if (!nested) {
            nested = true;
            MeshUtil::exportMeshBody(inner, *this);
        }
        EXPECT_EQ(std::vector<float>(positions, positions + 3 * vertexCount), before);
        RecordingHandler::AddTriangles(vertexCount, materialName, positions, normals, uvs);
    }

private:
    const ModelerAPI::MeshBody& inner;
    bool nested = false;
};

TEST(MeshBody, ReceiverMayBuildAnotherBodyWhileHoldingTheArrays) {
    const BodyModel fixture({numberedBody(6, {polygon({convex({1, 2, 3, 4})})}),
                             numberedBody(6, {polygon({convex({4, 5, 6})})})});
    const ModelerAPI::MeshBody inner = fixture.body(2);
    NestingHandler handler(inner);

    MeshUtil::exportMeshBody(fixture.body(1), handler);

    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(cornerVertices(handler.calls[0]), (Indices{4, 5, 6}));
    EXPECT_EQ(cornerVertices(handler.calls[1]), (Indices{1, 2, 3, 1, 3, 4}));
}

} // namespace
} // namespace mesh_test
