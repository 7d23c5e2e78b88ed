// The bundled sample building loads and holds what examples/house/README.md describes.

#include "scene_test_support.hpp"

#include "sim/Scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

namespace Data = ModelerAPI::Data;

// Loaded once for all tests; a load failure shows in every test.
const sim::Scene& house() {
    // A function-local static is built on the first call. If loadScene throws, the static stays
    // unbuilt and the next call tries again, which is why a broken file fails each test that asks
    // for the scene instead of only the first. VEXA_SOURCE_DIR has to be defined by the build as
    // the root that holds examples/house.
    static const sim::Scene scene =
        sim::loadScene(std::filesystem::path(VEXA_SOURCE_DIR) / "examples/house/house.json");
    return scene;
}

// The fixture has no state of its own. Its static helpers search the one shared scene, so tests
// can run in any order or alone.
class SampleHouse : public ::testing::Test {
protected:
    // Returns pointers into the shared scene in model order; they stay valid because that scene is
    // const and lives until the program ends. No match gives an empty vector.
    static std::vector<const Data::Element*> ofType(API_ElemTypeID type) {
        std::vector<const Data::Element*> found;
        for (const auto& element : house().model.elements) {
            if (element.typeCode == type) {
                found.push_back(&element);
            }
        }
        return found;
    }
    // Returns a one-based position, so the result compares directly with
    // Polygon::materialPosition: the first material gives 1. 0 means that no material has the
    // name, and callers must rule it out before they subtract 1 to index the vector.
    static std::int32_t materialPosition(const std::string& name) {
        const auto& materials = house().model.materials;
        for (std::size_t i = 0; i < materials.size(); ++i) {
            if (materials[i].name.ToUtf8() == name) {
                return static_cast<std::int32_t>(i + 1);
            }
        }
        return 0;
    }
    // Tells a lamp with a visible body from a bare light source. A body without polygons does not
    // count, and no bodies at all gives false.
    static bool hasGeometry(const Data::Element& element) {
        return std::any_of(element.bodies.begin(), element.bodies.end(),
                           [](const Data::MeshBody& body) { return !body.polygons.empty(); });
    }
    // The index counts from 1, so index 17 reads extraParameters[16]. A list that is too short
    // makes at() throw, which fails the test. A parameter of another type yields a marker text
    // that matches none of the expected strings.
    static std::string parameterText(const Data::Light& light, std::size_t index) {
        const auto& p = light.extraParameters.at(index - 1);
        return p.type == Data::Parameter::Type::String ? p.stringValue.ToUtf8()
                                                       : std::string("<not a string>");
    }
};

TEST_F(SampleHouse, ProjectWindowAndCameras) {
    EXPECT_FALSE(house().project.untitled);
    EXPECT_FALSE(house().project.teamwork);
    EXPECT_EQ(house().project.filePath, "/tmp/vexa-sample/House.pln");
    EXPECT_EQ(house().window, APIWind_3DModelID);
    // Fatal, because the checks below index both cameras. Their order in the scene matters:
    // exterior first, interior second.
    ASSERT_EQ(house().cameras.size(), 2u);
    for (const auto& camera : house().cameras) {
        EXPECT_FALSE(camera.unreadable);
        // The cone is in radians; 0.5 is about 28.6 degrees.
        EXPECT_GT(camera.record.viewCone, 0.5);
    }
    EXPECT_LT(house().cameras[0].record.eyeX, 0) << "the exterior camera stands outside the footprint";
    EXPECT_GT(house().cameras[1].record.eyeX, 0.3) << "the interior camera stands inside";
    EXPECT_LT(house().cameras[1].record.eyeX, 7.7);
    EXPECT_FALSE(house().viewCamera.IsNear(Modeler::Camera(), 1e-6)) << "a chosen 3D view camera";
}

TEST_F(SampleHouse, BuildingElements) {
    EXPECT_EQ(ofType(sim::ElemType::Wall).size(), 4u);
    EXPECT_EQ(ofType(sim::ElemType::Slab).size(), 1u);
    EXPECT_EQ(ofType(sim::ElemType::Roof).size(), 1u);
    EXPECT_EQ(ofType(sim::ElemType::Window).size(), 2u);
    EXPECT_EQ(ofType(sim::ElemType::Door).size(), 1u);
    EXPECT_EQ(ofType(sim::ElemType::Object).size(), 1u);
    EXPECT_EQ(ofType(sim::ElemType::Lamp).size(), 3u);
    const auto windows = ofType(sim::ElemType::Window);
    // Two placements share the base element id but are still separate elements with their own
    // GUIDs, which ModelIsConsistent checks.
    EXPECT_EQ(windows[0]->baseElemId, windows[1]->baseElemId) << "two placements of one window";

    const auto& roof = *ofType(sim::ElemType::Roof).at(0);
    std::set<int> slopes; // sign of y of the upward-facing planes
    for (const auto& polygon : roof.bodies.at(0).polygons) {
        // One normal stands for the whole polygon, as the faces of this roof are taken to be flat.
        const auto n = polygon.convexPolygons.at(0).normals.at(0);
        // Skips vertical and downward faces, so that only the two roof planes seen from above add
        // a slope direction.
        if (n.z > 0.1) {
            EXPECT_GT(std::abs(n.y), 0.1) << "sloped, not flat";
            slopes.insert(n.y > 0 ? 1 : -1);
        }
    }
    EXPECT_EQ(slopes, (std::set<int>{-1, 1})) << "two planes sloping to opposite sides";
}

TEST_F(SampleHouse, LShapedSlabWithInvisibleBottom) {
    const auto& slab = *ofType(sim::ElemType::Slab).at(0);
    // An L outline is not convex, so a face of that shape has to be split into several convex
    // polygons. Two such faces fit a top and a bottom, while the sides need one convex polygon
    // each.
    int multiConvex = 0, invisible = 0;
    for (const auto& polygon : slab.bodies.at(0).polygons) {
        multiConvex += polygon.convexPolygons.size() > 1 ? 1 : 0;
        invisible += polygon.invisible ? 1 : 0;
    }
    EXPECT_EQ(multiConvex, 2);
    EXPECT_EQ(invisible, 1);
}

TEST_F(SampleHouse, MaterialsGlassAndBrickTexture) {
    const auto& materials = house().model.materials;
    EXPECT_EQ(materials.size(), 9u);
    std::set<std::int32_t> indices;
    for (const auto& m : materials) {
        indices.insert(m.attributeIndex);
    }
    // A set drops duplicates, so equal sizes mean that no two materials share an attribute index.
    EXPECT_EQ(indices.size(), materials.size()) << "distinct attribute indices";

    const std::int32_t glass = materialPosition("Glass");
    // Fatal, because position 0 would turn into a huge index after the subtraction and the cast
    // below.
    ASSERT_GT(glass, 0);
    EXPECT_DOUBLE_EQ(materials[static_cast<std::size_t>(glass - 1)].transparency, 0.7);
    for (const auto* window : ofType(sim::ElemType::Window)) {
        bool glazed = false;
        for (const auto& body : window->bodies) {
            for (const auto& polygon : body.polygons) {
                // One glass polygon in any body of the window is enough; frame polygons may have
                // other materials.
                glazed = glazed || polygon.materialPosition == glass;
            }
        }
        EXPECT_TRUE(glazed);
    }

    const std::int32_t brick = materialPosition("Brick");
    ASSERT_GT(brick, 0);
    const auto& texture = materials[static_cast<std::size_t>(brick - 1)].texture;
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(texture->pixelXSize, 64);
    EXPECT_EQ(texture->pixelYSize, 64);
    ASSERT_EQ(texture->pixels.size(), 64u * 64u);
    // argbBytes puts alpha first, so byte 0 must be 255 in each of the 4096 pixels.
    EXPECT_TRUE(std::all_of(texture->pixels.begin(), texture->pixels.end(), [](std::uint32_t p) {
        return scene_test::argbBytes(p)[0] == 255;
    })) << "an opaque image";
    EXPECT_GT(std::set<std::uint32_t>(texture->pixels.begin(), texture->pixels.end()).size(), 2u)
        << "a pattern";
    EXPECT_DOUBLE_EQ(texture->xSize, 0.48);
    EXPECT_DOUBLE_EQ(texture->ySize, 0.3);
    const auto walls = ofType(sim::ElemType::Wall);
    // Looks at the first polygon of each wall's first body. all_of also holds for an empty list;
    // that there are four walls is checked in BuildingElements.
    EXPECT_TRUE(std::all_of(walls.begin(), walls.end(), [&](const Data::Element* wall) {
        return wall->bodies.at(0).polygons.at(0).materialPosition == brick;
    }));
}

TEST_F(SampleHouse, LampAndSingleLights) {
    // The three lamps are told apart by content, not by their order in the file. A pointer stays
    // null when no element fits its role, and the fatal checks below stop the test before it is
    // used.
    const Data::Element* lamp = nullptr;
    const Data::Element* omni = nullptr;
    const Data::Element* area = nullptr;
    for (const auto* element : ofType(sim::ElemType::Lamp)) {
        ASSERT_FALSE(element->lights.empty());
        // Geometry is tested first, so the lamp with a body is never sorted by the text of its
        // first parameter.
        if (hasGeometry(*element)) {
            lamp = element;
        } else if (parameterText(element->lights[0], 1) == "Omni") {
            omni = element;
        } else if (parameterText(element->lights[0], 1) == "Area") {
            area = element;
        }
    }
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->lights.size(), 2u);
    // 9300 is the code the scene reader gives a spot light and 9400 that of a point light.
    EXPECT_EQ(lamp->lights[0].type, 9300) << "spot first";
    EXPECT_EQ(lamp->lights[1].type, 9400);

    ASSERT_NE(omni, nullptr);
    EXPECT_EQ(omni->lights.size(), 1u);

    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->lights.size(), 1u);
    const auto& panel = area->lights[0];
    EXPECT_EQ(parameterText(panel, 17), "Rectangle");
    // Mind the two ways of counting: parameterText takes 17 as the seventeenth parameter, whereas
    // at(17) is zero-based and reads the eighteenth. The two sizes are therefore parameters 18 and
    // 19.
    EXPECT_EQ(panel.extraParameters.at(17).type, Data::Parameter::Type::Real);
    EXPECT_DOUBLE_EQ(panel.extraParameters.at(17).realValue, 0.6);
    EXPECT_DOUBLE_EQ(panel.extraParameters.at(18).realValue, 1.2);
    EXPECT_EQ(parameterText(panel, 25), "InverseSquare");

    std::set<std::string> bases;
    for (const auto* element : {lamp, omni, area}) {
        bases.insert(element->baseElemId);
    }
    // Three different ids are needed; two lights sharing a base would leave only two in the set.
    EXPECT_EQ(bases.size(), 3u) << "each light is its own base element";
}

// Whatever the add-on reads is consistent: unique GUIDs, indices in range, one unit normal per corner.
TEST_F(SampleHouse, ModelIsConsistent) {
    // Shared by elements and cameras, so a camera may not reuse an element's GUID either.
    std::set<GS::Guid> guids;
    const auto materialCount = static_cast<std::int32_t>(house().model.materials.size());
    for (const auto& element : house().model.elements) {
        // insert() reports false in second when the GUID was already there.
        EXPECT_TRUE(guids.insert(element.guid).second);
        EXPECT_FALSE(element.invalid);
        for (const auto& body : element.bodies) {
            const auto vertexCount = static_cast<std::int32_t>(body.vertices.size());
            for (const auto& polygon : body.polygons) {
                // Position 0 stands for a polygon without a material. The format allows it, but
                // the sample gives each polygon one.
                EXPECT_GE(polygon.materialPosition, 1);
                EXPECT_LE(polygon.materialPosition, materialCount);
                for (const auto& convex : polygon.convexPolygons) {
                    EXPECT_GE(convex.vertexIndices.size(), 3u);
                    ASSERT_EQ(convex.normals.size(), convex.vertexIndices.size());
                    for (std::int32_t index : convex.vertexIndices) {
                        // Vertex indices count from 1, so the vertex count itself is still a valid
                        // index.
                        EXPECT_GE(index, 1);
                        EXPECT_LE(index, vertexCount);
                    }
                    for (const auto& n : convex.normals) {
                        // Also rules out polygons without area, whose computed normals are zero
                        // vectors.
                        EXPECT_NEAR(scene_test::length(n), 1.0, 1e-9);
                    }
                }
            }
        }
    }
    for (const auto& camera : house().cameras) {
        EXPECT_TRUE(guids.insert(camera.guid).second);
    }
}

} // namespace
