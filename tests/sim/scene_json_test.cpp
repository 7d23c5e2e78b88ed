// The simulated host's JSON scene format: every feature read into the host's model data.

#include "scene_test_support.hpp"
#include "support/TempFolder.hpp"

#include "sim/Scene.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <set>

namespace {

namespace Data = ModelerAPI::Data;
using scene_test::expectNear;
using test_support::TempFolder;

// Loads JSON scene texts through sim::loadScene or sim::loadJsonScene and compares the resulting
// model, cameras, project state and window with expected values. The JsonScene fixture writes this
// one rich text and its image to a temporary folder and loads them, and its tests then look up
// results by position. The order of materials, elements, polygons and lights here is therefore
// part of what those tests expect. The standalone tests further down write small texts of their
// own for defaults, alternative spellings and derived GUIDs.
constexpr const char* featureScene = R"json({
  // comments are allowed in scene files
  "version": 1,
  "project": {"path": "/projects/Villa.pln"},
  "window": "section",
  "viewCamera": {"eye": [1, 2, 3], "target": [4, 6, 3], "rollDeg": 90, "fovDeg": 45},
  "materials": [
    {"name": "Plain"},
    {"name": "Textured", "index": 77, "type": 3, "transparency": 0.25, "surface": "#FF8000",
     "emission": [0.1, 0.2, 0.3], "specular": 0.5, "textureRotationDeg": 90,
     "texture": {"image": "maps/small.png", "size": [2.5, 1.25], "mirrorX": true}},
    {"name": "Inline", "texture": {"name": "Oak.jpg", "width": 2, "height": 1, "pixels": ["#80FF0000", 16777215]}},
    {"name": "Empty map", "texture": {"width": 0, "height": 0, "pixels": []}}
  ],
  "elements": [
    {"guid": "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", "genId": 7, "type": "slab", "baseElemId": "Slab-A",
     "origin": [1, 2, 0],
     "bodies": [
       {"vertices": [[0, 0, 0], [2, 0, 0], [2, 1, 0], [1, 1, 0], [1, 2, 0], [0, 2, 0]],
        "uv": [[0, 0], [1, 0], null, [0.5, 0.5], null, [0, 1]],
        "polygons": [
          {"material": "Textured",
           "convex": [{"vertices": [1, 2, 3, 4]},
                      {"vertices": [1, 4, 5, 6], "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1], [0.6, 0, 0.8]]}],
           "uv": {"3": [2, 2], "5": [3, 3]}},
          {"material": 3, "invisible": true, "vertices": [1, 3, 2]},
          {"vertices": [1, 2]}
        ]},
       {"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 1]], "polygons": [{"vertices": [1, 2, 3], "normals": "auto"}]}
     ]},
    {"type": 150, "invalid": true},
    {"type": "Window",
     "bodies": [{"box": {"min": [0, 0, 0], "max": [1, 2, 3], "material": "Plain",
                         "faceMaterials": {"top": "Inline"}, "invisibleFaces": ["bottom"]}}]},
    {"type": "lamp", "guid": "11111111-2222-3333-4444-555555555555",
     "lights": [
       {"type": "spot", "position": [1, 2, 3], "direction": [0, 1, 0], "up": [0, 0, 1], "color": "#FF0000",
        "parameters": ["Spot", 2.5, null, {"type": "string", "value": "1.5"}, {"type": "real", "value": 3},
                       {"type": "undefined", "value": "leftover"}]},
       {"type": 9999, "position": [0, 0, 0], "parameters": {"1": "Area", "17": "Rectangle", "25": "Linear"}},
       {"type": "point", "position": [0, 0, 1]}
     ]}
  ],
  "cameras": [
    {"guid": "AAAAAAAA-0000-0000-0000-000000000001", "genId": 4, "eye": [1, 2, 3], "target": [4, 6, 3.5],
     "roll": 0.25, "viewCone": 1.5},
    {"guid": "AAAAAAAA-0000-0000-0000-000000000002", "eye": [0, 0, 0], "target": [0, 1, 0], "viewConeDeg": 90,
     "unreadable": true}
  ]
})json";

// Google Test builds a new fixture object for each TEST_F, so the scene is written and parsed
// afresh per test and no test sees another's changes.
class JsonScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The image has to exist before the load, because the "Textured" material names it by a
        // path relative to the folder that also receives villa.json.
        scene_test::writeSmallPng(dir, "maps/small.png");
        file = dir.write("villa.json", featureScene);
        scene = sim::loadScene(file);
        // A fatal failure in SetUp makes Google Test skip the test body, so the tests can use
        // elements 0 to 3 without checking the count again.
        ASSERT_EQ(scene.model.elements.size(), 4u);
    }

    // at() throws on a bad position, which fails the test instead of reading past the end.
    const Data::Element& element(std::size_t i) const { return scene.model.elements.at(i); }

    TempFolder dir;
    std::filesystem::path file;
    sim::Scene scene;
};

TEST_F(JsonScene, ElementIdentityAndType) {
    const Data::Element& slab = element(0);
    // The scene writes this GUID in braces and lower case. The bytes are expected in the order of
    // the text: the first pair, 0a, is byte 0, with no swapping within the groups.
    EXPECT_EQ(slab.guid,
              GS::Guid(std::array<std::uint8_t, 16>{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82,
                                                    0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9}));
    // The host's own parser reads the same text to the same GUID.
    EXPECT_EQ(slab.guid, GS::Guid(std::string_view("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9")));
    EXPECT_EQ(slab.genId, 7u);
    EXPECT_EQ(slab.typeCode, sim::ElemType::Slab);
    EXPECT_FALSE(slab.invalid);
    EXPECT_EQ(slab.baseElemId, "Slab-A");
    expectNear(slab.localOrigin, {1, 2, 0});

    // This element gives only a type and the invalid flag, so the remaining checks show what is
    // filled in when keys are absent: generation 1, a derived GUID and empty lists.
    const Data::Element& unnamed = element(1);
    // A numeric type is taken as the type code itself, so a scene can use codes that have no name.
    EXPECT_EQ(unnamed.typeCode, 150);
    EXPECT_TRUE(unnamed.invalid);
    EXPECT_EQ(unnamed.genId, 1u);
    EXPECT_FALSE(unnamed.guid.IsNull());
    EXPECT_EQ(unnamed.baseElemId, unnamed.guid.ConvertToString()) << "its own base element by default";
    EXPECT_TRUE(unnamed.bodies.empty());
    EXPECT_TRUE(unnamed.lights.empty());

    EXPECT_EQ(element(2).typeCode, sim::ElemType::Window) << "type names are case-insensitive";
    EXPECT_EQ(element(3).typeCode, sim::ElemType::Lamp);
}

TEST_F(JsonScene, PolygonsWithConvexPolygonsNormalsAndTextureCoordinates) {
    const Data::MeshBody& body = element(0).bodies.at(0);
    // The C++ list counts from 0 while polygons in the scene count vertices from 1, so vertices[4]
    // here is the vertex that polygons call 5.
    ASSERT_EQ(body.vertices.size(), 6u);
    expectNear(body.vertices[4], {1, 2, 0});
    // The body's coordinates run parallel to its vertices. A null keeps its slot as an empty
    // optional, so later entries stay aligned: entry 2 is empty and entry 3 still holds (0.5,
    // 0.5).
    ASSERT_EQ(body.textureCoordinates.size(), 6u);
    ASSERT_TRUE(body.textureCoordinates[3].has_value());
    EXPECT_DOUBLE_EQ(body.textureCoordinates[3]->u, 0.5);
    EXPECT_FALSE(body.textureCoordinates[2].has_value());
    ASSERT_EQ(body.polygons.size(), 3u);

    const Data::Polygon& lShape = body.polygons[0];
    EXPECT_FALSE(lShape.invisible);
    // Material positions count from 1 and 0 stands for none. The polygon names "Textured", which
    // is second in the list, hence 2.
    EXPECT_EQ(lShape.materialPosition, 2);
    // The concave outline is given as two convex quads that share the edge from vertex 1 at (0, 0)
    // to vertex 4 at (1, 1).
    ASSERT_EQ(lShape.convexPolygons.size(), 2u);
    EXPECT_EQ(lShape.convexPolygons[0].vertexIndices, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(lShape.convexPolygons[1].vertexIndices, (std::vector<std::int32_t>{1, 4, 5, 6}));
    // The first quad gives no normals, so one is computed for each corner from the winding: the
    // edges (2, 0) and then (0, 1) turn left, which gives +z.
    ASSERT_EQ(lShape.convexPolygons[0].normals.size(), 4u);
    for (const auto& n : lShape.convexPolygons[0].normals) {
        expectNear(n, {0, 0, 1}); // counter-clockwise seen from above
    }
    ASSERT_EQ(lShape.convexPolygons[1].normals.size(), 4u);
    expectNear(lShape.convexPolygons[1].normals[3], {0.6, 0, 0.8}); // spelled out, kept as given
    ASSERT_EQ(lShape.textureCoordinates.size(), 2u);
    // A polygon's own coordinates are keyed by the 1-based vertex number, not by corner order.
    // Vertices 3 and 5 are the two that have null in the body's list.
    EXPECT_DOUBLE_EQ(lShape.textureCoordinates.at(3).u, 2);
    EXPECT_DOUBLE_EQ(lShape.textureCoordinates.at(5).v, 3);

    // This polygon gives its material as a number, which is used directly as the 1-based position,
    // and lists its vertices without "convex", which yields a single convex polygon.
    const Data::Polygon& reversed = body.polygons[1];
    EXPECT_TRUE(reversed.invisible);
    EXPECT_EQ(reversed.materialPosition, 3);
    ASSERT_EQ(reversed.convexPolygons.size(), 1u);
    expectNear(reversed.convexPolygons[0].normals.at(0), {0, 0, -1}); // clockwise from above: facing down

    const Data::Polygon& degenerate = body.polygons[2];
    EXPECT_EQ(degenerate.materialPosition, 0) << "no material given";
    // A polygon with two corners is kept, not dropped. It spans no area, so its normals are
    // expected to be zero vectors, not the NaN that dividing by a zero length would give.
    EXPECT_EQ(degenerate.convexPolygons.at(0).vertexIndices.size(), 2u);
    expectNear(degenerate.convexPolygons[0].normals.at(1), {0, 0, 0});

    // The edges (1, 0, 0) and (0, 1, 1) have the cross product (0, -1, 1). Its length is the
    // square root of 2, so each component of the unit normal is 0 or plus or minus sqrt(0.5).
    const Data::Polygon& tilted = element(0).bodies.at(1).polygons.at(0);
    const double r = std::sqrt(0.5);
    for (const auto& n : tilted.convexPolygons.at(0).normals) {
        expectNear(n, {0, -r, r});
    }
    // Without a "uv" key the list stays empty; it is not filled with one empty entry per vertex.
    EXPECT_TRUE(element(0).bodies[1].textureCoordinates.empty());
}

TEST_F(JsonScene, BoxShorthandMakesSixOutwardQuads) {
    const Data::MeshBody& box = element(2).bodies.at(0);
    ASSERT_EQ(box.vertices.size(), 8u);
    ASSERT_EQ(box.polygons.size(), 6u);
    // Midpoint of the box from (0, 0, 0) to (1, 2, 3), the reference for deciding which way is
    // outward.
    const ModelerAPI::Vertex centre{0.5, 1, 1.5};
    int invisible = 0;
    std::set<std::tuple<int, int, int>> directions;
    for (const Data::Polygon& face : box.polygons) {
        ASSERT_EQ(face.convexPolygons.size(), 1u);
        const Data::ConvexPolygon& quad = face.convexPolygons[0];
        ASSERT_EQ(quad.vertexIndices.size(), 4u);
        ASSERT_EQ(quad.normals.size(), 4u);
        const ModelerAPI::Vector n = quad.normals[0];
        EXPECT_NEAR(scene_test::length(n), 1.0, 1e-12);
        // Rounding to integers makes normals comparable as set keys despite tiny floating-point
        // differences. Six distinct keys at the end prove that no side is missing or doubled, as
        // there are exactly six faces.
        directions.insert({int(std::lround(n.x)), int(std::lround(n.y)), int(std::lround(n.z))});
        // Outward: the face's centre lies on the normal's side of the box centre; counter-clockwise
        // seen from outside: the winding's cross product points along the normal.
        ModelerAPI::Vertex mid{0, 0, 0};
        // Averages the four corners, each weighted by a quarter. Vertex indices start at 1, hence
        // the subtraction before each lookup.
        for (std::int32_t index : quad.vertexIndices) {
            const auto& v = box.vertices.at(static_cast<std::size_t>(index - 1));
            mid = {mid.x + v.x / 4, mid.y + v.y / 4, mid.z + v.z / 4};
        }
        // For the top face the middle is (0.5, 1, 3), which is 1.5 above the centre along the
        // normal (0, 0, 1), so the product is 1.5. A normal pointing inward would make it
        // negative.
        EXPECT_GT((mid.x - centre.x) * n.x + (mid.y - centre.y) * n.y + (mid.z - centre.z) * n.z, 0);
        const auto& a = box.vertices[static_cast<std::size_t>(quad.vertexIndices[0] - 1)];
        const auto& b = box.vertices[static_cast<std::size_t>(quad.vertexIndices[1] - 1)];
        const auto& c = box.vertices[static_cast<std::size_t>(quad.vertexIndices[2] - 1)];
        // Cross product of the edges from a to b and from a to c. Checking it separately from the
        // stored normal catches a face whose normal is right but whose corners run the wrong way
        // round.
        const ModelerAPI::Vector cross{(b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y),
                                       (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z),
                                       (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)};
        EXPECT_GT(cross.x * n.x + cross.y * n.y + cross.z * n.z, 0);
        // Planar texture coordinates in metres for every corner of the face.
        ASSERT_EQ(face.textureCoordinates.size(), 4u);
        // The normals are axis-aligned unit vectors, so 0.5 cleanly separates the top face from
        // the sides, where z is 0, and the bottom, where it is -1.
        if (n.z > 0.5) {
            EXPECT_EQ(face.materialPosition, 3) << "top face has its own material";
            for (std::int32_t index : quad.vertexIndices) {
                const auto& v = box.vertices[static_cast<std::size_t>(index - 1)];
                // On the top face u and v are simply x and y, so the corner (1, 2, 3) gets (1, 2).
                // The coordinates are lengths, not fractions of the face.
                EXPECT_DOUBLE_EQ(face.textureCoordinates.at(index).u, v.x);
                EXPECT_DOUBLE_EQ(face.textureCoordinates.at(index).v, v.y);
            }
        } else {
            EXPECT_EQ(face.materialPosition, 1);
        }
        EXPECT_EQ(face.invisible, n.z < -0.5) << "only the bottom is invisible";
        invisible += face.invisible ? 1 : 0;
    }
    EXPECT_EQ(invisible, 1);
    EXPECT_EQ(directions.size(), 6u) << "one face per axis direction";
}

TEST_F(JsonScene, MaterialsAndTexturesArePixelExact) {
    const auto& materials = scene.model.materials;
    ASSERT_EQ(materials.size(), 4u);
    EXPECT_EQ(materials[0].name.ToUtf8(), "Plain");
    EXPECT_EQ(materials[0].attributeIndex, 1) << "the position when no index is given";
    EXPECT_FALSE(materials[0].texture.has_value());

    const Data::Material& textured = materials[1];
    EXPECT_EQ(textured.attributeIndex, 77);
    EXPECT_EQ(textured.type, 3);
    EXPECT_DOUBLE_EQ(textured.transparency, 0.25);
    EXPECT_DOUBLE_EQ(textured.surfaceColor.red, 1.0);
    // The middle byte of #FF8000 is 0x80, or 128, and channels are divided by 255, so green is
    // slightly above one half.
    EXPECT_DOUBLE_EQ(textured.surfaceColor.green, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(textured.surfaceColor.blue, 0.0);
    EXPECT_DOUBLE_EQ(textured.emissionColor.blue, 0.3);
    EXPECT_DOUBLE_EQ(textured.specularReflection, 0.5);
    // Keys ending in "Deg" are given in degrees and stored in radians.
    EXPECT_DOUBLE_EQ(textured.textureRotationAngle, std::numbers::pi / 2);
    ASSERT_TRUE(textured.texture.has_value());
    const Data::Texture& map = *textured.texture;
    EXPECT_EQ(map.name.ToUtf8(), "maps/small.png") << "the image path as given";
    // The pixel counts come from the decoded image, independent of the 2.5 by 1.25 size that the
    // scene gives for the texture.
    EXPECT_EQ(map.pixelXSize, 3);
    EXPECT_EQ(map.pixelYSize, 2);
    ASSERT_EQ(map.pixels.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(scene_test::argbBytes(map.pixels[i]), scene_test::smallPngArgb[i]) << "pixel " << i;
    }
    EXPECT_DOUBLE_EQ(map.xSize, 2.5);
    EXPECT_DOUBLE_EQ(map.ySize, 1.25);
    EXPECT_TRUE(map.mirroredX);
    EXPECT_FALSE(map.mirroredY);

    const Data::Texture& inline_ = materials[2].texture.value();
    EXPECT_EQ(inline_.name.ToUtf8(), "Oak.jpg");
    ASSERT_EQ(inline_.pixels.size(), 2u);
    // Eight hex digits put alpha first, so #80FF0000 is half-transparent red.
    EXPECT_EQ(scene_test::argbBytes(inline_.pixels[0]), (scene_test::Bytes{0x80, 0xFF, 0x00, 0x00}));
    // A plain number is the whole ARGB value: 16777215 is 0x00FFFFFF, so the missing top byte
    // makes alpha 0 instead of opaque.
    EXPECT_EQ(scene_test::argbBytes(inline_.pixels[1]), (scene_test::Bytes{0x00, 0xFF, 0xFF, 0xFF}));
    // This texture gives no "size", so it falls back to 1, although it is two pixels wide.
    EXPECT_DOUBLE_EQ(inline_.xSize, 1.0);

    // A map of 0 by 0 pixels still counts as a texture; value() would throw if it had been dropped
    // as absent.
    const Data::Texture& empty = materials[3].texture.value();
    EXPECT_EQ(empty.pixelXSize, 0);
    EXPECT_TRUE(empty.pixels.empty());
    EXPECT_TRUE(empty.name.IsEmpty());
}

TEST_F(JsonScene, LightsWithExtraParameters) {
    const auto& lights = element(3).lights;
    ASSERT_EQ(lights.size(), 3u);
    using Type = Data::Parameter::Type;

    const Data::Light& spot = lights[0];
    EXPECT_EQ(spot.type, 9300);
    expectNear(spot.position, {1, 2, 3});
    expectNear(spot.direction, {0, 1, 0});
    expectNear(spot.upVector, {0, 0, 1});
    EXPECT_DOUBLE_EQ(spot.color.red, 1.0);
    EXPECT_DOUBLE_EQ(spot.color.green, 0.0);
    // In the array form each entry's place is its parameter number, so the null has to remain as
    // an undefined entry or the later ones would shift.
    ASSERT_EQ(spot.extraParameters.size(), 6u);
    EXPECT_EQ(spot.extraParameters[0].type, Type::String);
    EXPECT_EQ(spot.extraParameters[0].stringValue.ToUtf8(), "Spot");
    EXPECT_EQ(spot.extraParameters[1].type, Type::Real);
    EXPECT_DOUBLE_EQ(spot.extraParameters[1].realValue, 2.5);
    EXPECT_EQ(spot.extraParameters[2].type, Type::Undefined);
    // Text that looks like a number stays text: "1.5" is declared a string and is not converted.
    EXPECT_EQ(spot.extraParameters[3].type, Type::String);
    EXPECT_EQ(spot.extraParameters[3].stringValue.ToUtf8(), "1.5");
    EXPECT_EQ(spot.extraParameters[4].type, Type::Real);
    EXPECT_DOUBLE_EQ(spot.extraParameters[4].realValue, 3);
    // An undefined parameter can still carry leftover text, so readers must go by the type and not
    // by whether the string is filled.
    EXPECT_EQ(spot.extraParameters[5].type, Type::Undefined);
    EXPECT_EQ(spot.extraParameters[5].stringValue.ToUtf8(), "leftover");

    const Data::Light& sparse = lights[1];
    EXPECT_EQ(sparse.type, 9999);
    // In the object form the keys are 1-based parameter numbers and the highest sets the length:
    // key 25 gives 25 entries, key 17 lands at index 16, and the gaps are undefined.
    ASSERT_EQ(sparse.extraParameters.size(), 25u);
    EXPECT_EQ(sparse.extraParameters[0].stringValue.ToUtf8(), "Area");
    EXPECT_EQ(sparse.extraParameters[1].type, Type::Undefined);
    EXPECT_EQ(sparse.extraParameters[16].stringValue.ToUtf8(), "Rectangle");
    EXPECT_EQ(sparse.extraParameters[24].stringValue.ToUtf8(), "Linear");

    const Data::Light& point = lights[2];
    EXPECT_EQ(point.type, 9400);
    // This light gives only its type and position, so direction, up vector and colour show the
    // defaults: pointing straight down, with y as up and full blue.
    expectNear(point.direction, {0, 0, -1});
    expectNear(point.upVector, {0, 1, 0});
    EXPECT_DOUBLE_EQ(point.color.blue, 1.0);
    EXPECT_TRUE(point.extraParameters.empty());
}

TEST_F(JsonScene, CamerasViewAndProject) {
    ASSERT_EQ(scene.cameras.size(), 2u);
    const sim::CameraElement& first = scene.cameras[0];
    EXPECT_EQ(first.guid, GS::Guid(std::string_view("AAAAAAAA-0000-0000-0000-000000000001")));
    EXPECT_EQ(first.genId, 4u);
    EXPECT_DOUBLE_EQ(first.record.eyeY, 2);
    EXPECT_DOUBLE_EQ(first.record.targetX, 4);
    EXPECT_DOUBLE_EQ(first.record.targetZ, 3.5);
    // "roll" and "viewCone" are stored as written, in radians, whereas the second camera's
    // "viewConeDeg" of 90 is converted to pi / 2.
    EXPECT_DOUBLE_EQ(first.record.rollAngle, 0.25);
    EXPECT_DOUBLE_EQ(first.record.viewCone, 1.5);
    EXPECT_FALSE(first.unreadable);
    EXPECT_DOUBLE_EQ(scene.cameras[1].record.viewCone, std::numbers::pi / 2);
    // An unreadable camera remains in the list with its flag set, so its record can still be
    // inspected.
    EXPECT_TRUE(scene.cameras[1].unreadable);
    EXPECT_EQ(scene.cameras[1].genId, 1u);

    expectNear(scene.viewCamera.GetViewPoint(), {1, 2, 3});
    expectNear(scene.viewCamera.GetTargetPoint(), {4, 6, 3});
    EXPECT_DOUBLE_EQ(scene.viewCamera.GetRollAngle(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(scene.viewCamera.GetFieldOfView(), std::numbers::pi / 4);

    EXPECT_FALSE(scene.project.untitled);
    EXPECT_FALSE(scene.project.teamwork);
    EXPECT_EQ(scene.project.filePath, "/projects/Villa.pln");
    EXPECT_EQ(scene.window, APIWind_SectionID);
}

TEST(JsonSceneGuids, DerivedGuidsAreStablePerFileAndPosition) {
    TempFolder dir;
    const std::string text = R"({"elements": [{"type": "wall"}, {"type": "wall"}]})";
    // The two walls are identical and have no GUID, so only their position can tell them apart.
    // Loading a.json twice checks that the result repeats; b.json holds the same text and differs
    // only in file name.
    const auto a = sim::loadJsonScene(dir.write("a.json", text));
    const auto again = sim::loadJsonScene(dir.write("a.json", text));
    const auto b = sim::loadJsonScene(dir.write("b.json", text));
    ASSERT_EQ(a.model.elements.size(), 2u);
    EXPECT_EQ(a.model.elements[0].guid, again.model.elements[0].guid);
    EXPECT_EQ(a.model.elements[1].guid, again.model.elements[1].guid);
    EXPECT_NE(a.model.elements[0].guid, a.model.elements[1].guid);
    EXPECT_NE(a.model.elements[0].guid, b.model.elements[0].guid);
}

// What a model holds, as text: enough to tell two readings of a scene apart.
std::string modelSummary(const Data::Model& model) {
    std::string text;
    for (const Data::Material& material : model.materials) {
        text += "material " + material.name.ToUtf8() + " " + std::to_string(material.attributeIndex) + "\n";
    }
    for (const Data::Element& element : model.elements) {
        // The GUID is part of the summary, so elements without one in the scene also have to
        // derive the same value in both readings.
        text += "element " + element.guid.ConvertToString() + " " + std::to_string(element.typeCode) + "\n";
        for (const Data::MeshBody& body : element.bodies) {
            text += " body " + std::to_string(body.vertices.size()) + " vertices:";
            for (const Data::Polygon& polygon : body.polygons) {
                // Each polygon is written as material position, convex polygon count and texture
                // coordinate count. The slab's first polygon reads "2/2/2" and its second "3/1/0".
                text += " " + std::to_string(polygon.materialPosition) + "/" +
                        std::to_string(polygon.convexPolygons.size()) + "/" +
                        std::to_string(polygon.textureCoordinates.size());
            }
            text += "\n";
        }
        text += " lights " + std::to_string(element.lights.size()) + "\n";
    }
    return text;
}

TEST_F(JsonScene, ElementsBeforeTheMaterialsReadTheSame) {
    // Elements are read while the file is parsed once the materials are known; a file that lists its
    // elements first is read from the whole document instead, to the same model.
    std::string reordered = featureScene;
    // The leading spaces and the opening quote tie the search to the line of the top-level key.
    // Changing the indentation of featureScene would break these searches.
    const auto materialsAt = reordered.find("  \"materials\"");
    const auto elementsAt = reordered.find("  \"elements\"");
    const auto camerasAt = reordered.find("  \"cameras\"");
    // The pieces below are cut by subtracting these offsets, which are unsigned, so a different
    // order would wrap around to huge lengths.
    ASSERT_TRUE(materialsAt < elementsAt && elementsAt < camerasAt);
    // Each piece runs up to the next key and so includes its own trailing comma. Swapping the two
    // keeps the JSON valid because "cameras" still follows them.
    const std::string materials = reordered.substr(materialsAt, elementsAt - materialsAt);
    const std::string elements = reordered.substr(elementsAt, camerasAt - elementsAt);
    reordered.replace(materialsAt, camerasAt - materialsAt, elements + materials);
    // The same file name, so that elements without a GUID get the same derived ones.
    scene_test::writeSmallPng(dir, "again/maps/small.png");
    // The subfolder keeps the first scene's files intact, and the image has its own copy there
    // because its path is resolved next to the scene file.
    const auto again = sim::loadScene(dir.write("again/villa.json", reordered));
    EXPECT_EQ(modelSummary(again.model), modelSummary(scene.model));
    EXPECT_EQ(again.cameras.size(), scene.cameras.size());
}

TEST(JsonSceneProject, ProjectStateForms) {
    // The project text is spliced in after the version entry, so it starts with a comma, or is
    // empty to leave the key out altogether.
    struct Case {
        const char* project;
        bool untitled, teamwork;
        const char* path;
        const char* team;
    };
    // A path alone makes the project titled and a team location alone makes it teamwork. In the
    // last case the explicit flags win: the project is untitled although a path is given, and the
    // path is still kept.
    const Case cases[] = {
        {"", true, false, "", ""},
        {R"(, "project": {})", true, false, "", ""},
        {R"(, "project": {"path": "/p/House.pln"})", false, false, "/p/House.pln", ""},
        {R"(, "project": {"teamLocation": "teamwork://server/House"})", false, true, "",
         "teamwork://server/House"},
        {R"(, "project": {"untitled": true, "teamwork": false, "path": "/p/x.pln"})", true, false, "/p/x.pln",
         ""},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const auto scene =
            sim::loadJsonScene(dir.write("p.json", std::string(R"({"version": 1)") + c.project + "}"));
        EXPECT_EQ(scene.project.untitled, c.untitled);
        EXPECT_EQ(scene.project.teamwork, c.teamwork);
        EXPECT_EQ(scene.project.filePath, c.path);
        EXPECT_EQ(scene.project.teamLocation, c.team);
    }
}

TEST(JsonSceneWindow, WindowKinds) {
    // The raw strings carry their JSON quotes with them, which lets the last case insert a bare
    // number. That number is passed through as the window type without needing a name.
    const std::pair<const char*, API_WindowTypeID> cases[] = {
        {R"("floorplan")", APIWind_FloorPlanID}, {R"("section")", APIWind_SectionID},
        {R"("detail")", APIWind_DetailID},       {R"("3d")", APIWind_3DModelID},
        {R"("layout")", APIWind_LayoutID},       {"42", 42},
    };
    TempFolder dir;
    for (const auto& [text, kind] : cases) {
        const auto scene =
            sim::loadJsonScene(dir.write("w.json", std::string(R"({"window": )") + text + "}"));
        EXPECT_EQ(scene.window, kind) << text;
    }
    EXPECT_EQ(sim::loadJsonScene(dir.write("none.json", "{}")).window, APIWind_3DModelID) << "3D by default";
}

TEST(JsonSceneView, WithoutViewCameraTheModelIsFramed) {
    TempFolder dir;
    // The upper-case extension goes through loadScene, so this also checks that the file is
    // recognised as JSON whatever the case of its extension.
    const auto scene = sim::loadScene(dir.write(
        "framed.JSON", R"({"elements": [{"bodies": [{"box": {"min": [0, 0, 0], "max": [2, 4, 6]}}]}]})"));
    // The view aims at the middle of the model's bounds: the box from (0, 0, 0) to (2, 4, 6) gives
    // (1, 2, 3).
    expectNear(scene.viewCamera.GetTargetPoint(), {1, 2, 3});
    const auto eye = scene.viewCamera.GetViewPoint();
    // Only the side and the height are checked, not the exact distance, so the framing margin can
    // change without breaking the test.
    EXPECT_TRUE(eye.x < 0 && eye.y < 0 && eye.z > 6) << "from the south-west, above the model";
    EXPECT_DOUBLE_EQ(scene.viewCamera.GetFieldOfView(), std::numbers::pi / 3);
}

TEST(JsonSceneDefaults, EmptySceneIsAnUntitledEmptyModel) {
    TempFolder dir;
    // Not even "version" is required: an empty object loads without error and everything takes its
    // default.
    const auto scene = sim::loadJsonScene(dir.write("empty.json", "{}"));
    EXPECT_TRUE(scene.model.elements.empty());
    EXPECT_TRUE(scene.model.materials.empty());
    EXPECT_TRUE(scene.cameras.empty());
    EXPECT_TRUE(scene.project.untitled);
}

} // namespace
