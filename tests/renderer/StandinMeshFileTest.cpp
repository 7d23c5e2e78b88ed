// The mesh file at building size: a node's lists of one material make one primitive, identical corners
// share a vertex through an index buffer, and every normal in the file is a usable unit vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "GltfReadBack.hpp"
#include "StandinFixture.hpp"

namespace {

using renderer_test::cornersOf;
using renderer_test::indicesOf;
using renderer_test::StandinTest;

// `count` triangles of distinct corners, each a small right triangle in the xy plane at (x0 + i, y0).
struct Fan {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::int32_t count = 0;

    Fan(std::int32_t triangles, float x0, float y0) : count(triangles) {
        for (std::int32_t i = 0; i < triangles; ++i) {
            const float x = x0 + float(i);
            positions.insert(positions.end(), {x, y0, 0, x + 0.5f, y0, 0, x, y0 + 0.5f, 0});
            normals.insert(normals.end(), {0, 0, 1, 0, 0, 1, 0, 0, 1});
            uvs.insert(uvs.end(), {x, y0, x + 0.5f, y0, x, y0 + 0.5f});
        }
    }
};

class StandinMeshFileTest : public StandinTest {
protected:
    tinygltf::Model save(renderer::Session s, const std::string& name) {
        const auto path = folder / name;
        lib().SaveToFile(s, path.u16string().c_str());
        EXPECT_EQ(calls("SaveToFile").back().at("result"), true);
        return renderer_test::loadGlb(path);
    }
    // A material whose texture makes the file carry its primitives' uvs.
    static void sendTexturedBrick(renderer::Session s) {
        lib().AddMaterial(s, u"Brick",
                          u"<Material><Name>Brick</Name><DiffuseTexture><Filepath>C:\\t\\brick.png</Filepath>"
                          u"</DiffuseTexture></Material>");
    }
    static void add(renderer::Session s, const char16_t* material, const Fan& fan) {
        lib().MaxAddTriangles(s, material, fan.count, fan.positions.data(), fan.normals.data(),
                              fan.uvs.data(), 2);
    }
};

TEST_F(StandinMeshFileTest, ListsOfOneMaterialMakeOnePrimitiveWithTheTrianglesInOrder) {
    const renderer::Session s = lib().CreateSession();
    lib().ExportStart(s);
    sendTexturedBrick(s);
    lib().VexaBeginNode(s, u"Wall", renderer_test::kIdentity, u"Wall", true);
    std::vector<float> brick;
    std::vector<float> brickUvs;
    std::vector<float> glass;
    for (int call = 0; call < 40; ++call) {
        const Fan fan(1 + call % 3, float(call), 0.0f);
        const bool isGlass = call % 10 == 9; // a few lists of another material in between
        add(s, isGlass ? u"Glass" : u"Brick", fan);
        auto& target = isGlass ? glass : brick;
        target.insert(target.end(), fan.positions.begin(), fan.positions.end());
        if (!isGlass) {
            brickUvs.insert(brickUvs.end(), fan.uvs.begin(), fan.uvs.end());
        }
    }
    lib().VexaEndNode(s);

    // The calls stay as they came in the inspection form.
    const auto node = session(s).at("nodes").at("Wall");
    ASSERT_EQ(node.at("lists").size(), 40u);
    EXPECT_EQ(node.at("lists")[9].at("material"), "Glass");
    EXPECT_EQ(node.at("lists")[9].at("triangles"), 1);

    const tinygltf::Model model = save(s, "wall.glb");
    ASSERT_EQ(model.meshes.size(), 1u);
    const auto& primitives = model.meshes[0].primitives;
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(cornersOf(model, primitives[0], "POSITION"), brick);
    EXPECT_EQ(cornersOf(model, primitives[0], "TEXCOORD_0"), brickUvs);
    EXPECT_EQ(cornersOf(model, primitives[1], "POSITION"), glass);
}

TEST_F(StandinMeshFileTest, WeldingSharesOnlyCornersThatAreTheSameBitForBit) {
    const renderer::Session s = lib().CreateSession();
    lib().ExportStart(s);
    sendTexturedBrick(s);
    lib().VexaBeginNode(s, u"Quad", renderer_test::kIdentity, u"Quad", true);
    // A quad as two triangles sharing a diagonal, then the same quad again with a normal of -0.0 at one
    // corner and a uv one float step away at another: those corners stay vertices of their own.
    const float nz = -0.0f;
    const float uvStep = std::nextafter(1.0f, 2.0f);
    const std::vector<float> positions{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0,
                                       0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
    std::vector<float> normals;
    for (int corner = 0; corner < 12; ++corner) {
        normals.insert(normals.end(), {0, 0, 1});
    }
    normals[6 * 3 + 0] = nz; // corner 6: (0,0,0) with the normal (-0, 0, 1)
    std::vector<float> uvs{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    uvs[11 * 2 + 1] = uvStep; // corner 11: (0,1,0) with the uv (0, 1 + ulp)
    lib().MaxAddTriangles(s, u"Brick", 4, positions.data(), normals.data(), uvs.data(), 2);
    lib().VexaEndNode(s);

    const tinygltf::Model model = save(s, "quad.glb");
    const auto& primitive = model.meshes.at(0).primitives.at(0);
    EXPECT_EQ(indicesOf(model, primitive.indices),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 1, 2, 0, 2, 5}));
    EXPECT_EQ(model.accessors.at(primitive.attributes.at("POSITION")).count, 6u);
    EXPECT_EQ(cornersOf(model, primitive, "POSITION"), positions);
    const std::vector<float> readNormals = cornersOf(model, primitive, "NORMAL");
    EXPECT_TRUE(std::signbit(readNormals[6 * 3])) << "-0.0 kept as sent";
    EXPECT_FALSE(std::signbit(readNormals[0]));
    EXPECT_EQ(cornersOf(model, primitive, "TEXCOORD_0"), uvs);
}

// Without a texture nothing reads the uvs: they stay out of the file, and corners that differ only there
// share a vertex.
TEST_F(StandinMeshFileTest, UvsAreWrittenForTexturedMaterialsOnly) {
    const renderer::Session s = lib().CreateSession();
    lib().ExportStart(s);
    sendTexturedBrick(s);
    lib().AddMaterial(s, u"Plain",
                      u"<Material><Name>Plain</Name><DiffuseColor>#808080</DiffuseColor></Material>");
    Fan fan(2, 0.0f, 0.0f);
    // The second triangle on the first one's corners, with another uv at its first corner.
    std::copy_n(fan.positions.begin(), 9, fan.positions.begin() + 9);
    std::copy_n(fan.uvs.begin(), 6, fan.uvs.begin() + 6);
    fan.uvs[6] = 7.0f;
    lib().VexaBeginNode(s, u"Part", renderer_test::kIdentity, u"Part", true);
    add(s, u"Brick", fan);
    add(s, u"Plain", fan);
    lib().VexaEndNode(s);

    const tinygltf::Model model = save(s, "uvs.glb");
    const auto& primitives = model.meshes.at(0).primitives;
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(model.accessors.at(primitives[0].attributes.at("POSITION")).count, 4u);
    EXPECT_EQ(cornersOf(model, primitives[0], "TEXCOORD_0"), fan.uvs);
    EXPECT_EQ(primitives[1].attributes.count("TEXCOORD_0"), 0u);
    EXPECT_EQ(indicesOf(model, primitives[1].indices), (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(cornersOf(model, primitives[1], "POSITION"), fan.positions);
}

TEST_F(StandinMeshFileTest, IndexBuffersAreShortWhereTheyFitAndLongOtherwise) {
    const renderer::Session s = lib().CreateSession();
    lib().ExportStart(s);
    const Fan small(10, 0.0f, 0.0f);
    const Fan large(22000, 0.0f, 5.0f); // 66,000 distinct corners: more than 16 bits can number
    lib().VexaBeginNode(s, u"Small", renderer_test::kIdentity, u"Small", true);
    add(s, u"Brick", small);
    lib().VexaEndNode(s);
    lib().VexaBeginNode(s, u"Large", renderer_test::kIdentity, u"Large", true);
    add(s, u"Brick", large);
    lib().VexaEndNode(s);

    const tinygltf::Model model = save(s, "sizes.glb");
    ASSERT_EQ(model.meshes.size(), 2u);
    const auto& smallPrimitive = model.meshes[0].primitives.at(0);
    const auto& largePrimitive = model.meshes[1].primitives.at(0);
    EXPECT_EQ(model.accessors.at(smallPrimitive.indices).componentType,
              TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    EXPECT_EQ(model.accessors.at(largePrimitive.indices).componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
    EXPECT_EQ(cornersOf(model, smallPrimitive, "POSITION"), small.positions);
    EXPECT_EQ(cornersOf(model, largePrimitive, "POSITION"), large.positions);
    EXPECT_EQ(cornersOf(model, largePrimitive, "NORMAL"), large.normals);
}

// Normals a viewer cannot use are replaced in the file; the journal keeps what was sent.
TEST_F(StandinMeshFileTest, UnusableNormalsBecomeUnitNormals) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::array<float, 9> positions;
        std::array<float, 3> sent;     // at every corner
        std::array<float, 3> expected; // in the file
    };
    const Case cases[] = {
        {"unit normal kept", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},
        {"zero normal: face normal", {0, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 0, 0}},
        {"short normal made unit", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0.5f, 0}, {0, 1, 0}},
        {"not finite: face normal", {0, 0, 0, 0, 0, 1, 1, 0, 0}, {nan, 0, 1}, {0, 1, 0}},
        {"degenerate triangle, zero normal: +z", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vexa_standin::reset();
        const renderer::Session s = lib().CreateSession();
        lib().ExportStart(s);
        lib().VexaBeginNode(s, u"Part", renderer_test::kIdentity, u"Part", true);
        std::vector<float> normals;
        for (int corner = 0; corner < 3; ++corner) {
            normals.insert(normals.end(), c.sent.begin(), c.sent.end());
        }
        lib().MaxAddTriangles(s, u"Brick", 1, c.positions.data(), normals.data(), nullptr, 0);
        lib().VexaEndNode(s);
        EXPECT_EQ(calls("MaxAddTriangles").at(0).at("triangles"), 1);

        const tinygltf::Model model = save(s, "normals.glb");
        const std::vector<float> read = cornersOf(model, model.meshes.at(0).primitives.at(0), "NORMAL");
        ASSERT_EQ(read.size(), 9u);
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_NEAR(read[i], c.expected[i % 3], 1e-6) << i;
        }
    }
}

TEST_F(StandinMeshFileTest, TrianglesWithoutFinitePositionsAreCountedButNotDrawn) {
    const renderer::Session s = lib().CreateSession();
    lib().ExportStart(s);
    lib().VexaBeginNode(s, u"Part", renderer_test::kIdentity, u"Part", true);
    Fan fan(3, 0.0f, 0.0f);
    fan.positions[9 + 4] = std::numeric_limits<float>::infinity(); // the second triangle
    add(s, u"Brick", fan);
    lib().VexaEndNode(s);
    EXPECT_EQ(session(s).at("nodes").at("Part").at("triangles"), 3);

    const tinygltf::Model model = save(s, "finite.glb");
    std::vector<float> kept(fan.positions.begin(), fan.positions.begin() + 9);
    kept.insert(kept.end(), fan.positions.begin() + 18, fan.positions.end());
    EXPECT_EQ(cornersOf(model, model.meshes.at(0).primitives.at(0), "POSITION"), kept);
}

} // namespace
