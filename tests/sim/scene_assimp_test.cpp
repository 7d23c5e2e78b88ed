// Scenes imported through assimp: elements per node with stable GUIDs, transforms, materials,
// textures, lights and cameras.

#include "scene_test_support.hpp"
#include "support/TempFolder.hpp"

#include "sim/Scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numbers>
#include <set>

namespace {

namespace Data = ModelerAPI::Data;
using scene_test::expectNear;
using test_support::TempFolder;

// A quad in a y-up file: assimp keeps y up, the host has z up, so (x, y, z) lands at (x, -z, y).
constexpr const char* quadObj = R"(mtllib walls.mtl
v 1 2 3
v 2 2 3
v 2 3 3
v 1 3 3
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
o Wall_South
usemtl Painted
f 1/1/1 2/2/1 3/3/1 4/4/1
o Thing
usemtl Plain
f 1//1 3//1 4//1
)";

// Painted pins one value for each conversion checked later: d is opacity, so 0.4 has to come out
// as transparency 0.6. Plain leaves out d and map_Kd, which makes it the opaque, untextured
// counterpart.
constexpr const char* quadMtl = R"(newmtl Painted
Kd 0.25 0.5 0.75
Ke 0.1 0.2 0.3
Ks 0.5 0.5 0.5
d 0.4
map_Kd small.png

newmtl Plain
Kd 1 1 1
)";

// Positions count from 1, so position 1 reads materials[0]. A position of 0 turns into a huge
// index after the subtraction and the cast, and at() throws instead of reading outside the vector.
// The reference points into the scene, so the scene has to outlive it.
const Data::Material& materialOf(const sim::Scene& scene, const Data::Polygon& polygon) {
    return scene.model.materials.at(static_cast<std::size_t>(polygon.materialPosition - 1));
}

// Keeps the order of the elements, so comparing two results also checks that both loads list their
// elements in the same order.
std::vector<GS::Guid> guidsOf(const sim::Scene& scene) {
    std::vector<GS::Guid> guids;
    for (const auto& element : scene.model.elements) {
        guids.push_back(element.guid);
    }
    return guids;
}

// Loads the two-object model afresh for each test. The tests rely on the order of the objects in
// the file: elements[0] is Wall_South with material Painted, elements[1] is Thing with material
// Plain.
class ObjImport : public ::testing::Test {
protected:
    void SetUp() override {
        // The picture and the material library have to be on disk before loadScene runs, because
        // the import follows the references from the .obj to the .mtl and on to the picture.
        scene_test::writeSmallPng(dir, "small.png");
        dir.write("walls.mtl", quadMtl);
        file = dir.write("walls.obj", quadObj);
        scene = sim::loadScene(file);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can index elements
        // 0 and 1 without checking the count again.
        ASSERT_EQ(scene.model.elements.size(), 2u);
    }

    // Declared first and so destroyed last: the folder outlives the path and the scene that came
    // from it.
    TempFolder dir;
    std::filesystem::path file;
    sim::Scene scene;
};

TEST_F(ObjImport, NodesBecomeElementsWithTheirFlatFacesWhole) {
    const Data::Element& wall = scene.model.elements[0];
    // The type comes from the object's name in the file: Wall_South gives a wall, while Thing
    // matches no known kind and falls back to Object.
    EXPECT_EQ(wall.typeCode, sim::ElemType::Wall) << "named after a wall";
    EXPECT_EQ(scene.model.elements[1].typeCode, sim::ElemType::Object);
    EXPECT_EQ(wall.genId, 1u);
    EXPECT_FALSE(wall.invalid);
    ASSERT_EQ(wall.bodies.size(), 1u);
    const Data::MeshBody& body = wall.bodies[0];
    ASSERT_EQ(body.polygons.size(), 1u) << "the flat quad stays one polygon";
    for (const Data::Polygon& polygon : body.polygons) {
        ASSERT_EQ(polygon.convexPolygons.size(), 1u);
        // Four indices in the single convex polygon show that the quad was not split into two
        // triangles on the way in.
        EXPECT_EQ(polygon.convexPolygons[0].vertexIndices.size(), 4u);
        EXPECT_FALSE(polygon.invisible);
        for (const auto& normal : polygon.convexPolygons[0].normals) {
            // Normals turn with the points: the file's (0, 0, 1) goes through (x, -z, y) and
            // becomes (0, -1, 0).
            expectNear(normal, {0, -1, 0}, 1e-6);
        }
    }
    // Sorted before the comparison, so the test does not depend on the order in which the import
    // stores vertices. Exact equality is fine here, as the coordinates are small whole numbers
    // that are only swapped and negated: (1, 2, 3) becomes (1, -3, 2).
    std::vector<std::tuple<double, double, double>> positions;
    for (const auto& v : body.vertices) {
        positions.emplace_back(v.x, v.y, v.z);
    }
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<std::tuple<double, double, double>>{
                             {1, -3, 2}, {1, -3, 3}, {2, -3, 2}, {2, -3, 3}}));
}

// A face with a notch (an L-shaped slab, y up in the file) is one polygon of triangles that cover it, each
// facing the side the face does.
TEST(ObjImportedFace, ANotchedFaceIsOnePolygonOfTrianglesFacingItsWay) {
    TempFolder dir;
    // In host axes the corners are (0,0), (0,2), (1,2), (1,1), (2,1) and (2,0), all at z = 0. The
    // face lists them as 1 6 5 4 3 2, which runs counterclockwise seen from above, so it faces up.
    // The notch is at (1,1).
    const auto file =
        dir.write("slab.obj", "o Slab\nv 0 0 0\nv 0 0 -2\nv 1 0 -2\nv 1 0 -1\nv 2 0 -1\nv 2 0 0\n"
                              "f 1 6 5 4 3 2\n");
    const sim::Scene scene = sim::loadScene(file);
    ASSERT_EQ(scene.model.elements.size(), 1u);
    const Data::MeshBody& body = scene.model.elements[0].bodies.at(0);
    ASSERT_EQ(body.polygons.size(), 1u);
    const auto& parts = body.polygons[0].convexPolygons;
    // Cutting a simple polygon of n corners along its diagonals gives n - 2 triangles, so the six
    // corners make four.
    ASSERT_EQ(parts.size(), 4u);
    double area = 0;
    for (const Data::ConvexPolygon& part : parts) {
        ASSERT_EQ(part.vertexIndices.size(), 3u);
        // Vertex indices count from 1, hence the - 1. at() turns a stray index into a failed test
        // rather than a read past the end.
        const auto& a = body.vertices.at(part.vertexIndices[0] - 1);
        const auto& b = body.vertices.at(part.vertexIndices[1] - 1);
        const auto& c = body.vertices.at(part.vertexIndices[2] - 1);
        const double z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); // twice the area, up
        // Checked per triangle, because in the sum alone a flipped triangle would count as
        // negative and could hide an excess elsewhere.
        EXPECT_GT(z, 0) << "faces up, as the face does";
        area += z / 2;
        for (const auto& normal : part.normals) {
            expectNear(normal, {0, 0, 1}, 1e-6);
        }
    }
    // The L is a 2 x 1 strip plus a 1 x 1 square, so its area is 3. Triangles spanning the notch
    // would add to that.
    EXPECT_NEAR(area, 3, 1e-9);
}

TEST_F(ObjImport, TextureCoordinatesPerVertex) {
    const Data::MeshBody& body = scene.model.elements[0].bodies.at(0);
    // Coordinates run parallel to the vertices: entry i belongs to vertex i, which is what lets
    // the loop compare the two by index.
    ASSERT_EQ(body.textureCoordinates.size(), body.vertices.size());
    for (std::size_t i = 0; i < body.vertices.size(); ++i) {
        ASSERT_TRUE(body.textureCoordinates[i].has_value());
        // The file's vertex (x, y) carries the coordinate (x - 1, y - 2); y became the host's z.
        EXPECT_NEAR(body.textureCoordinates[i]->u, body.vertices[i].x - 1, 1e-6);
        // For example the file's third vertex (2, 3, 3) has vt (1, 1). It lands at (2, -3, 3), and
        // x - 1 = 1 and z - 2 = 1 give the same pair.
        EXPECT_NEAR(body.textureCoordinates[i]->v, body.vertices[i].z - 2, 1e-6);
    }
    // No vt in its faces: the host maps it as it maps any vertex, here on the x/z plane its normal faces.
    const Data::MeshBody& plain = scene.model.elements[1].bodies.at(0);
    ASSERT_EQ(plain.textureCoordinates.size(), plain.vertices.size());
    for (std::size_t i = 0; i < plain.vertices.size(); ++i) {
        ASSERT_TRUE(plain.textureCoordinates[i].has_value());
        // The generated coordinates are the plain host position without an offset, so the corner
        // at (2, -3, 3) gets (2, 3), where the wall has (1, 1) for the same point.
        EXPECT_NEAR(plain.textureCoordinates[i]->u, plain.vertices[i].x, 1e-9);
        EXPECT_NEAR(plain.textureCoordinates[i]->v, plain.vertices[i].z, 1e-9);
    }
}

TEST_F(ObjImport, MaterialsWithDiffuseTexture) {
    const Data::Material& painted = materialOf(scene, scene.model.elements[0].bodies.at(0).polygons.at(0));
    EXPECT_EQ(painted.name.ToUtf8(), "Painted");
    EXPECT_NEAR(painted.surfaceColor.red, 0.25, 1e-6);
    EXPECT_NEAR(painted.surfaceColor.green, 0.5, 1e-6);
    EXPECT_NEAR(painted.surfaceColor.blue, 0.75, 1e-6);
    EXPECT_NEAR(painted.transparency, 0.6, 1e-6);
    EXPECT_NEAR(painted.emissionColor.green, 0.2, 1e-6);
    EXPECT_NEAR(painted.specularReflection, 0.5, 1e-6);
    // Has to be fatal, since the lines below dereference the optional.
    ASSERT_TRUE(painted.texture.has_value());
    EXPECT_EQ(painted.texture->name.ToUtf8(), "small.png");
    // Six pixels at a width of 3 make two rows. The size is asserted before the loop indexes the
    // pixels.
    ASSERT_EQ(painted.texture->pixels.size(), 6u);
    EXPECT_EQ(painted.texture->pixelXSize, 3);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(scene_test::argbBytes(painted.texture->pixels[i]), scene_test::smallPngArgb[i])
            << "pixel " << i;
    }

    const Data::Material& plain = materialOf(scene, scene.model.elements[1].bodies.at(0).polygons.at(0));
    EXPECT_EQ(plain.name.ToUtf8(), "Plain");
    EXPECT_FALSE(plain.texture.has_value());
    EXPECT_NEAR(plain.transparency, 0.0, 1e-9);

    // A set drops repeats, so it is as large as the material list only if no two materials share
    // an attributeIndex. This covers every material in the scene, not just the two used above.
    std::set<std::int32_t> indices;
    for (const auto& material : scene.model.materials) {
        indices.insert(material.attributeIndex);
    }
    EXPECT_EQ(indices.size(), scene.model.materials.size());
}

TEST_F(ObjImport, GuidsAreStableAcrossLoadsAndNamedByFile) {
    // Taken from the scene that SetUp loaded with loadScene. The second load below calls
    // importAssimpScene directly, so the test also shows that both entry points give the same
    // GUIDs for one path.
    const auto first = guidsOf(scene);
    EXPECT_NE(first[0], first[1]);
    EXPECT_FALSE(first[0].IsNull());
    EXPECT_EQ(guidsOf(sim::importAssimpScene(file)), first);

    // The same model under another name is another set of elements.
    const auto renamed = dir.write("copy.obj", quadObj);
    // The copy has the same text and sits in the same folder, so walls.mtl and the picture still
    // resolve. Only the file name differs, and that alone has to change both GUIDs.
    const auto other = guidsOf(sim::loadScene(renamed));
    ASSERT_EQ(other.size(), 2u);
    EXPECT_NE(other[0], first[0]);
    EXPECT_NE(other[1], first[1]);
}

TEST_F(ObjImport, ImportedModelIsAProjectSavedAtTheModelFileIn3D) {
    EXPECT_FALSE(scene.project.untitled);
    EXPECT_FALSE(scene.project.teamwork);
    // The expected path is built the same way, absolute and with dot segments removed, since the
    // stored path has to match it as text.
    EXPECT_EQ(scene.project.filePath, std::filesystem::absolute(file).lexically_normal().string());
    EXPECT_EQ(scene.window, APIWind_3DModelID);
    // The box of this model runs from 1 to 2 in x, stays at -3 in y and runs from 2 to 3 in z,
    // which puts the expected target at (1.5, -3, 2.5).
    EXPECT_TRUE(scene.cameras.empty());
    // Without cameras the view frames the model: the target is the centre of its bounding box.
    expectNear(scene.viewCamera.GetTargetPoint(), {1.5, -3, 2.5}, 1e-9);
}

// A texture that cannot be found is no error for an imported model: the load has to return
// normally and keep the material with its name. A JSON scene with a missing picture is refused
// instead.
TEST(ObjImportTextures, MissingTextureLeavesTheMaterialUntextured) {
    TempFolder dir;
    dir.write("m.mtl", "newmtl Stone\nKd 0.5 0.5 0.5\nmap_Kd absent.png\n");
    const auto scene = sim::loadScene(
        dir.write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Stone\nf 1 2 3\n"));
    const auto& polygon = scene.model.elements.at(0).bodies.at(0).polygons.at(0);
    EXPECT_EQ(materialOf(scene, polygon).name.ToUtf8(), "Stone");
    EXPECT_FALSE(materialOf(scene, polygon).texture.has_value());
}

// A model written on Windows names its texture files in any letter case; the host finds them whatever
// the case of the files and folders on disk, and an exact match comes first.
struct TextureCaseCase {
    // Also becomes the test's name, so it has to stay unique among the cases after its punctuation
    // is replaced.
    const char* what;
    const char* reference; // as the model names the texture
    const char* onDisk;    // where the picture is, relative to the model's folder
    const char* decoy;     // another file that a case-insensitive match could take instead, or ""
};

class TextureFileCase : public ::testing::TestWithParam<TextureCaseCase> {};

TEST_P(TextureFileCase, IsFoundAsAWindowsHostFindsIt) {
    const TextureCaseCase& param = GetParam();
    TempFolder dir;
    scene_test::writeSmallPng(dir, param.onDisk);
    // The decoy holds plain text, so an import that picked it could not come up with the
    // 3-pixel-wide picture checked below.
    if (*param.decoy != '\0') {
        dir.write(param.decoy, "not a picture");
    }
    dir.write("m.mtl", std::string("newmtl Stone\nmap_Kd ") + param.reference + "\n");
    const auto scene = sim::loadScene(
        dir.write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Stone\nf 1 2 3\n"));
    const auto& material = materialOf(scene, scene.model.elements.at(0).bodies.at(0).polygons.at(0));
    ASSERT_TRUE(material.texture.has_value()) << param.reference;
    EXPECT_EQ(material.texture->pixelXSize, 3);
    EXPECT_EQ(material.texture->pixels.size(), 6u);
    // The texture keeps the name exactly as the model wrote it, even if the file was found
    // elsewhere: the case with the absolute path still reports that whole path, not brick.png.
    EXPECT_EQ(material.texture->name.ToUtf8(), param.reference);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureFileCase,
    ::testing::Values(
        TextureCaseCase{"upper case name, lower case file", "SMALL.PNG", "small.png", ""},
        TextureCaseCase{"lower case name, upper case file", "cwall02.png", "CWALL02.PNG", ""},
        TextureCaseCase{"folder and file in another case", "Maps/Brick.Png", "maps/brick.png", ""},
        TextureCaseCase{"author's absolute path, file next to the model", "C:\\Work\\MAPS\\Brick.PNG",
                        "brick.png", ""},
        TextureCaseCase{"exact match before another case", "small.png", "small.png", "SMALL.PNG"},
        TextureCaseCase{"exact folder before another case", "maps/small.png", "maps/small.png",
                        "MAPS/small.png"}),
    [](const ::testing::TestParamInfo<TextureCaseCase>& info) {
        // gtest accepts only letters, digits and underscores in the name of a case, so "exact
        // match before another case" becomes exact_match_before_another_case.
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(AssimpImportErrors, UnreadableFileIsRefused) {
    TempFolder dir;
    // Covers both ways to fail: a file that exists but whose XML breaks off, and a path with
    // nothing behind it. Callers can catch one exception type for either.
    EXPECT_THROW(sim::loadScene(dir.write("broken.dae", "<COLLADA><not closed")), std::runtime_error);
    EXPECT_THROW(sim::loadScene(dir.path() / "absent.obj"), std::runtime_error);
}

// A z-up Collada file: assimp turns it y-up, the import turns it back, so coordinates stay as written.
constexpr const char* colladaScene = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_cameras>
    <camera id="cam" name="cam"><optics><technique_common><perspective>
      <xfov>50</xfov><aspect_ratio>1.5</aspect_ratio><znear>0.1</znear><zfar>100</zfar>
    </perspective></technique_common></optics></camera>
  </library_cameras>
  <library_lights>
    <light id="bulb" name="bulb"><technique_common><point>
      <color>2 1 0.5</color><constant_attenuation>1</constant_attenuation>
      <linear_attenuation>0</linear_attenuation><quadratic_attenuation>0.2</quadratic_attenuation>
    </point></technique_common></light>
  </library_lights>
  <library_geometries>
    <geometry id="tri" name="tri"><mesh>
      <source id="tri-pos">
        <float_array id="tri-pos-array" count="9">1 0 0 0 1 0 0 0 1</float_array>
        <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common>
      </source>
      <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="Column_A" name="Column_A"><translate>1 2 3</translate><scale>2 1 1</scale>
        <instance_geometry url="#tri"/></node>
      <node id="Bulb" name="Bulb"><translate>4 5 2.5</translate><instance_light url="#bulb"/></node>
      <node id="Viewer" name="Viewer"><translate>0 -10 1.5</translate><rotate>1 0 0 90</rotate>
        <instance_camera url="#cam"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";

// Loads one scene with a mesh, a light and a camera, and sorts its elements by whether they have
// bodies. The counts checked in SetUp also show that the camera node adds nothing to
// model.elements.
class ColladaImport : public ::testing::Test {
protected:
    void SetUp() override {
        scene = sim::loadScene(dir.write("site.dae", colladaScene));
        // Iterates by reference, because the addresses are kept. A loop over copies would leave
        // the vectors full of dangling pointers.
        for (const auto& element : scene.model.elements) {
            (element.bodies.empty() ? lights : geometry).push_back(&element);
        }
        ASSERT_EQ(geometry.size(), 1u);
        ASSERT_EQ(lights.size(), 1u);
    }

    TempFolder dir;
    sim::Scene scene;
    // Point into scene.model.elements and own nothing. They hold only as long as that vector is
    // not resized and the scene is not assigned again.
    std::vector<const Data::Element*> geometry, lights;
};

TEST_F(ColladaImport, NodeTransformMovesPointsAndNormals) {
    const Data::Element& column = *geometry[0];
    EXPECT_EQ(column.typeCode, sim::ElemType::Column);
    // The origin is the node's translation alone. The scale of 2 along x does not enter it.
    expectNear(column.localOrigin, {1, 2, 3}, 1e-5);
    const Data::MeshBody& body = column.bodies.at(0);
    std::vector<std::tuple<long, long, long>> corners;
    for (const auto& v : body.vertices) {
        // Rounded to thousandths, so single-precision noise can change neither the sort order nor
        // the equality. The node scales first and then translates: (1, 0, 0) becomes (2, 0, 0),
        // then (3, 2, 3), stored here as (3000, 2000, 3000).
        corners.emplace_back(std::lround(v.x * 1000), std::lround(v.y * 1000), std::lround(v.z * 1000));
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::tuple<long, long, long>>{
                           {1000, 2000, 4000}, {1000, 3000, 3000}, {3000, 2000, 3000}}));
    // Stretched along x, the face's normal tilts away from x: (1, 2, 2) / 3, not the stretched (2, 1, 1).
    const auto& convex = body.polygons.at(0).convexPolygons.at(0);
    // The unscaled triangle faces (1, 1, 1). A normal is divided by the scale where a point is
    // multiplied, which gives (0.5, 1, 1). Its length is 1.5, so the unit normal is (1/3, 2/3,
    // 2/3).
    ASSERT_EQ(convex.normals.size(), 3u);
    for (const auto& normal : convex.normals) {
        expectNear(normal, {1.0 / 3, 2.0 / 3, 2.0 / 3}, 1e-5);
    }
}

TEST_F(ColladaImport, PointLightIsAnElementWithoutGeometry) {
    const Data::Element& bulb = *lights[0];
    EXPECT_EQ(bulb.typeCode, sim::ElemType::Lamp);
    ASSERT_EQ(bulb.lights.size(), 1u);
    const Data::Light& light = bulb.lights[0];
    EXPECT_EQ(light.type, 9400);
    expectNear(light.position, {4, 5, 2.5}, 1e-5);
    // The file's colour is 2 1 0.5. Dividing by the largest channel gives 1, 0.5 and 0.25, which
    // keeps the hue. Clamping would give 1, 1, 0.5 and fail on green.
    EXPECT_NEAR(light.color.red, 1.0, 1e-6) << "intensity above 1 scaled into a colour";
    EXPECT_NEAR(light.color.green, 0.5, 1e-6);
    EXPECT_NEAR(light.color.blue, 0.25, 1e-6);
    // The highest index read below is 24, so at least 25 entries are needed before the list can be
    // indexed.
    ASSERT_GE(light.extraParameters.size(), 25u);
    EXPECT_EQ(light.extraParameters[0].stringValue.ToUtf8(), "Omni");
    EXPECT_EQ(light.extraParameters[24].stringValue.ToUtf8(), "InverseSquare");
    EXPECT_NE(bulb.guid, geometry[0]->guid);
}

TEST_F(ColladaImport, CameraBecomesCameraElementAndView) {
    ASSERT_EQ(scene.cameras.size(), 1u);
    const auto& camera = scene.cameras[0];
    // A Collada camera looks along its own -z with +y up. The quarter turn about x sends -z to +y
    // and +y to +z, so the view runs level along +y without roll.
    EXPECT_FALSE(camera.unreadable);
    EXPECT_NEAR(camera.record.eyeX, 0, 1e-5);
    EXPECT_NEAR(camera.record.eyeY, -10, 1e-5);
    EXPECT_NEAR(camera.record.eyeZ, 1.5, 1e-5);
    // Turned to look north, level.
    EXPECT_NEAR(camera.record.targetX - camera.record.eyeX, 0, 1e-5);
    // Only the direction is fixed, with a minimum distance: the file gives no target point, so the
    // test leaves open how far ahead the import puts it.
    EXPECT_GT(camera.record.targetY - camera.record.eyeY, 0.5);
    EXPECT_NEAR(camera.record.targetZ - camera.record.eyeZ, 0, 1e-5);
    EXPECT_NEAR(camera.record.rollAngle, 0, 1e-5);
    // The file's xfov of 50 degrees arrives in radians, about 0.8727, and the aspect ratio of 1.5
    // leaves it unchanged.
    EXPECT_NEAR(camera.record.viewCone, 50 * std::numbers::pi / 180, 1e-5);
    EXPECT_NE(camera.guid, geometry[0]->guid);

    // The imported camera also sets the 3D view, in place of the framing used for a model without
    // cameras. The field of view is compared with the record itself, hence the much tighter
    // tolerance.
    expectNear(scene.viewCamera.GetViewPoint(), {0, -10, 1.5}, 1e-5);
    EXPECT_NEAR(scene.viewCamera.GetFieldOfView(), camera.record.viewCone, 1e-12);
}

} // namespace
