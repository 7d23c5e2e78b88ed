// SaveToFile: the session's scene as glTF binary, read back with tinygltf.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "GltfReadBack.hpp"
#include "StandinFixture.hpp"

namespace {

using renderer_test::cornersOf;
using renderer_test::StandinTest;
using renderer_test::Triangles;

// A material document in the form the add-on writes.
std::u16string materialXml(const std::u16string& name, const std::u16string& opacity,
                           const std::u16string& color, const std::u16string& texturePath = u"") {
    // The texts go in between the tags as they are, so a caller must hand over text that is
    // already valid XML: "Glass & Steel" has to arrive as "Glass &amp; Steel", or the document
    // would not parse.
    std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Material><Name>" + name +
        u"</Name><Type>Custom</Type><Opacity>" + opacity + u"</Opacity><DiffuseColor>" + color +
        u"</DiffuseColor><EmissiveColor>#000000</EmissiveColor><EmissiveStrength>0"
        u"</EmissiveStrength><TintColor>#FFFFFF</TintColor><Roughness>0.40</Roughness><BumpAmount>"
        u"0.10</BumpAmount><Metallic>0</Metallic><Specular>0.5</Specular><IndexOfRefraction>1.52"
        u"</IndexOfRefraction><IsSolidGlass>false</IsSolidGlass><TextureWidth>1.00</TextureWidth>"
        u"<TextureHeight>1.00</TextureHeight>";
    // Without a path the whole DiffuseTexture element is left out, which is how a test gets a
    // plain coloured material; an empty Filepath would be a different input.
    if (!texturePath.empty()) {
        xml +=
            u"<DiffuseTexture><Filepath>" + texturePath +
            u"</Filepath><Brightness>1.0</Brightness><IsInverted>false</IsInverted>"
            u"<UseExplicitTransformation>true</UseExplicitTransformation><Width>1.000000</Width><Height>"
            u"1.000000</Height><U_Offset>0.0</U_Offset><V_Offset>0.0</V_Offset><Rotation>-0.000000</Rotation>"
            u"</DiffuseTexture>";
    }
    return xml + u"</Material>";
}

// Adds to the shared fixture a reader for the saved files and the colour conversion that expected
// values need. Both helpers are static, since they use nothing of the temporary folder or the
// session.
class StandinGltfTest : public StandinTest {
protected:
    static tinygltf::Model load(const std::filesystem::path& path) { return renderer_test::loadGlb(path); }

    static double linear(double srgb) {
        // The standard sRGB decoding curve: a straight line near black, a power above it. 0 and 1
        // map to themselves, and 127/255, about 0.498, becomes about 0.212.
        return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
    }
};

// Builds one scene that covers the whole mapping to glTF, then checks nodes, meshes and materials
// in turn. The order of the calls matters, because the expected indices below follow the order in
// which materials and nodes were sent.
TEST_F(StandinGltfTest, SavedSceneOpensAsGltfWithNodesMeshesMaterialsAndTextureReferences) {
    const renderer::Session s = lib().CreateSession();
    lib().VexaSetSceneSettings(s, 100.0f, 3, 0);
    lib().ExportStart(s);
    // The name argument is plain text while the same name inside the document is escaped. The
    // saved material must carry the plain form.
    lib().AddMaterial(s, u"Glass & Steel",
                      materialXml(u"Glass &amp; Steel", u"0.750000", u"#FF7F00").c_str());
    lib().AddMaterial(
        s, u"Brick", materialXml(u"Brick", u"1.000000", u"#808080", u"C:\\Users\\u\\tex\\brick.png").c_str());
    lib().AddMaterial(s, u"Oak",
                      materialXml(u"Oak", u"1.000000", u"#A0522D", u"/home/u/vexa_texture/oak.png").c_str());

    // The two lists differ in triangle count and in y, so primitives that were swapped or merged
    // would show up in both the counts and the positions.
    const Triangles wallOuter(2, 1.0f, -2.0f, 0.0f);
    const Triangles wallInner(3, 1.0f, -2.5f, 0.0f);
    lib().VexaBeginNode(s, u"Wall", renderer_test::kIdentity, u"Wall", true);
    // Brick is drawn first although it was sent as the second material. Primitives follow the
    // order of these lists, materials the order of AddMaterial, so primitive 1 of the wall must
    // point at material 0.
    lib().MaxAddTriangles(s, u"Brick", wallOuter.count, wallOuter.positions.data(), wallOuter.normals.data(),
                          wallOuter.uvs.data(), 2);
    lib().MaxAddTriangles(s, u"Glass & Steel", wallInner.count, wallInner.positions.data(),
                          wallInner.normals.data(), wallInner.uvs.data(), 2);
    lib().VexaEndNode(s);
    const Triangles door(1, 4.0f, 5.0f, 6.0f);
    lib().VexaBeginNode(s, u"Door", renderer_test::kIdentity, u"Door", true);
    lib().MaxAddTriangles(s, u"Oak", door.count, door.positions.data(), door.normals.data(), door.uvs.data(),
                          2);
    // No AddMaterial call names this material, and normals and texture coordinates are null. The
    // primitive must still be written, with neither a material index nor a NORMAL attribute.
    lib().MaxAddTriangles(s, u"NeverSent", door.count, door.positions.data(), nullptr, nullptr, 2);
    lib().VexaEndNode(s);
    // A name the file's JSON must escape: quotes, a backslash, a letter beyond ASCII.
    lib().VexaBeginNode(s, u"Empty \"1\" \\ T\u00FCr", renderer_test::kIdentity, u"Empty", true);
    lib().VexaEndNode(s);
    lib().VexaBeginNode(s, u"Hidden", renderer_test::kIdentity, u"Hidden", false);
    // The hidden node gets real triangles, so its absence from the scene can't be put down to its
    // being empty.
    lib().MaxAddTriangles(s, u"Oak", door.count, door.positions.data(), door.normals.data(), door.uvs.data(),
                          2);
    lib().VexaEndNode(s);

    const auto meshFile = folder / "1.vexamesh";
    lib().SaveToFile(s, meshFile.u16string().c_str());
    lib().ExportEnd(s);
    ASSERT_EQ(calls("SaveToFile").at(0).at("result"), true);
    EXPECT_EQ(session(s).at("savedFiles"), (std::vector<std::string>{meshFile.string()}));

    const tinygltf::Model model = load(meshFile);

    // Nodes in the order they were built, under the root that stands the z-up scene upright; the hidden
    // one stays out of the scene.
    std::vector<std::string> names;
    for (const auto& node : model.nodes) {
        names.push_back(node.name);
    }
    // The root comes after the four built nodes, at index 4, so those keep indices 0 to 3 in the
    // order they were begun. The names are compared as UTF-8, where the u with two dots is the
    // bytes C3 BC.
    ASSERT_EQ(names, (std::vector<std::string>{"Wall", "Door", "Empty \"1\" \\ T\xC3\xBCr", "Hidden",
                                               "Scene root"}));
    ASSERT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.scenes[0].nodes, (std::vector<int>{4}));
    // Index 3, the hidden node, is missing here although it is still in the node list above.
    EXPECT_EQ(model.nodes[4].children, (std::vector<int>{0, 1, 2}));
    // A node that was ended without triangles has no mesh at all; -1 is tinygltf's value for an
    // absent index.
    EXPECT_EQ(model.nodes[2].mesh, -1);

    // One primitive per material, three corners per triangle, data as sent.
    const auto& wall = model.meshes.at(model.nodes[0].mesh);
    ASSERT_EQ(wall.primitives.size(), 2u);
    // Two triangles give 2 * 3 = 6 corners, and three give 9.
    EXPECT_EQ(model.accessors.at(wall.primitives[0].indices).count, 6u);
    EXPECT_EQ(model.accessors.at(wall.primitives[1].indices).count, 9u);
    // The expected values are the very arrays that were sent. The turn to y up belongs to the root
    // node, so it must not be worked into the positions or normals, and v is not flipped.
    EXPECT_EQ(cornersOf(model, wall.primitives[0], "POSITION"), wallOuter.positions);
    EXPECT_EQ(cornersOf(model, wall.primitives[0], "NORMAL"), wallOuter.normals);
    EXPECT_EQ(cornersOf(model, wall.primitives[0], "TEXCOORD_0"), wallOuter.uvs);
    const auto& doorMesh = model.meshes.at(model.nodes[1].mesh);
    ASSERT_EQ(doorMesh.primitives.size(), 2u);
    EXPECT_EQ(doorMesh.primitives[1].material, -1) << "a material never sent gets glTF's default";
    EXPECT_EQ(doorMesh.primitives[1].attributes.count("NORMAL"), 0u);

    // Materials in the order sent, colour in glTF's linear space, textures by file name.
    ASSERT_EQ(model.materials.size(), 3u);
    const auto& glass = model.materials[0];
    EXPECT_EQ(glass.name, "Glass & Steel");
    EXPECT_EQ(wall.primitives[1].material, 0);
    const auto& factor = glass.pbrMetallicRoughness.baseColorFactor;
    // The diffuse colour #FF7F00 has the channels 255, 127 and 0, which become 1, about 0.212 and
    // 0 in linear space. Opacity 0.750000 is taken over as alpha without conversion, since alpha
    // is not a colour channel.
    EXPECT_DOUBLE_EQ(factor[0], 1.0);
    EXPECT_DOUBLE_EQ(factor[1], linear(127.0 / 255.0));
    EXPECT_DOUBLE_EQ(factor[2], 0.0);
    EXPECT_DOUBLE_EQ(factor[3], 0.75);
    // An opacity below 1 has to select blending; the brick, with opacity 1, is checked for OPAQUE
    // at the end.
    EXPECT_EQ(glass.alphaMode, "BLEND");
    EXPECT_EQ(glass.pbrMetallicRoughness.baseColorTexture.index, -1);

    std::map<std::string, std::string> imageOf;
    // Follows the chain from material to texture to image. The glass has no texture and therefore
    // no entry, so comparing the whole map also proves that it gained none.
    for (const auto& material : model.materials) {
        const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
        if (texture >= 0) {
            imageOf[material.name] = model.images.at(model.textures.at(texture).source).uri;
        }
    }
    // The folders are dropped from both the backslash path and the slash path, and the file name
    // is placed under "textures/".
    EXPECT_EQ(imageOf, (std::map<std::string, std::string>{{"Brick", "textures/brick.png"},
                                                           {"Oak", "textures/oak.png"}}));
    EXPECT_EQ(model.materials[1].alphaMode, "OPAQUE");
}

// The two paths differ in folder and in separator but end in the same file name. As images are
// addressed by file name, both materials must share one image and one texture index.
TEST_F(StandinGltfTest, SharedTextureFileIsOneImage) {
    const renderer::Session s = lib().CreateSession();
    lib().AddMaterial(s, u"A", materialXml(u"A", u"1.000000", u"#FFFFFF", u"D:\\t\\shared.png").c_str());
    lib().AddMaterial(s, u"B", materialXml(u"B", u"1.000000", u"#FFFFFF", u"/t/shared.png").c_str());
    const auto meshFile = folder / "shared.glb";
    lib().SaveToFile(s, meshFile.u16string().c_str());
    const auto model = load(meshFile);
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].uri, "textures/shared.png");
    EXPECT_EQ(model.materials.at(0).pbrMetallicRoughness.baseColorTexture.index,
              model.materials.at(1).pbrMetallicRoughness.baseColorTexture.index);
}

TEST_F(StandinGltfTest, ImageAddressesArePercentEncoded) {
    const renderer::Session s = lib().CreateSession();
    lib().AddMaterial(s, u"A",
                      materialXml(u"A", u"1.000000", u"#FFFFFF", u"C:\\Maps\\Oak floor.png").c_str());
    lib().AddMaterial(s, u"B", materialXml(u"B", u"1.000000", u"#FFFFFF", u"/t/50%#\u00e4.png").c_str());
    const auto meshFile = folder / "encoded.glb";
    lib().SaveToFile(s, meshFile.u16string().c_str());
    const auto model = load(meshFile);
    ASSERT_EQ(model.images.size(), 2u);
    EXPECT_EQ(model.images[0].uri, "textures/Oak%20floor.png");
    // The percent sign becomes %25 so that it can't be read as the start of an escape, and #
    // becomes %23 because it would otherwise begin a fragment. The letter beyond ASCII is encoded
    // byte by byte from its UTF-8 form, C3 A4.
    EXPECT_EQ(model.images[1].uri, "textures/50%25%23%C3%A4.png");
}

TEST_F(StandinGltfTest, UnwritablePathIsJournaledAsAFailure) {
    const renderer::Session s = lib().CreateSession();
    // The parent folder is not created here, and saving must not create it either: the call has to
    // fail, leave an error text in its record and add nothing to the session's saved files.
    const auto target = folder / "missing-folder" / "1.vexamesh";
    lib().SaveToFile(s, target.u16string().c_str());
    const auto record = calls("SaveToFile").at(0);
    EXPECT_EQ(record.at("result"), false);
    EXPECT_FALSE(record.at("error").get<std::string>().empty());
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(session(s).at("savedFiles").empty());
}

// Turns p by the unit quaternion q = (x, y, z, w).
std::array<double, 3> rotate(const std::vector<double>& q, const std::array<double, 3>& p) {
    // The components come in glTF's order with w last. The formula holds for a unit quaternion
    // only; another length would also scale the result.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // v' = v + 2w (u x v) + 2 u x (u x v), u = (x, y, z)
    const std::array<double, 3> t{2 * (y * p[2] - z * p[1]), 2 * (z * p[0] - x * p[2]),
                                  2 * (x * p[1] - y * p[0])};
    // t already contains the factor 2. For z up, q = (-0.7071, 0, 0, 0.7071) and p = (0, 0, 1)
    // give t = (0, 1.4142, 0), so y becomes 0.7071 * 1.4142 = 1 and z becomes 1 - 1 = 0: the up
    // direction lands on y.
    return {p[0] + w * t[0] + (y * t[2] - z * t[1]), p[1] + w * t[1] + (z * t[0] - x * t[2]),
            p[2] + w * t[2] + (x * t[1] - y * t[0])};
}

// The scene's up axis, whichever the settings name, becomes glTF's y axis through the root node.
TEST_F(StandinGltfTest, RootNodeTurnsTheUpAxisIntoY) {
    struct Case {
        std::int32_t upAxis;
        std::array<double, 3> up; // the settings' up direction
    };
    for (const Case& c : {Case{3, {0, 0, 1}}, Case{1, {1, 0, 0}}}) {
        SCOPED_TRACE(c.upAxis);
        const renderer::Session s = lib().CreateSession();
        lib().VexaSetSceneSettings(s, 100.0f, c.upAxis, 0);
        lib().VexaBeginNode(s, u"Wall", renderer_test::kIdentity, u"Wall", true);
        lib().VexaEndNode(s);
        // The cases share one temporary folder, so the axis number goes into the file name to keep
        // their files apart.
        const auto meshFile = folder / ("up" + std::to_string(c.upAxis) + ".glb");
        lib().SaveToFile(s, meshFile.u16string().c_str());
        const auto model = load(meshFile);
        ASSERT_EQ(model.scenes.at(0).nodes.size(), 1u);
        // The root is reached through the scene rather than by a fixed index, so this check does
        // not depend on where it stands in the node list.
        const auto& root = model.nodes.at(model.scenes[0].nodes[0]);
        EXPECT_EQ(root.children, (std::vector<int>{0}));
        // This has to stop the test on failure, because rotate reads four components without
        // checking, and tinygltf leaves the vector empty when a node has no rotation.
        ASSERT_EQ(root.rotation.size(), 4u);
        const std::array<double, 3> turned = rotate(root.rotation, c.up);
        EXPECT_NEAR(turned[0], 0.0, 1e-9);
        EXPECT_NEAR(turned[1], 1.0, 1e-9);
        EXPECT_NEAR(turned[2], 0.0, 1e-9);
    }
    // y up, or no settings at all: the nodes are the scene's roots.
    for (const bool withSettings : {true, false}) {
        const renderer::Session s = lib().CreateSession();
        if (withSettings) {
            lib().VexaSetSceneSettings(s, 100.0f, 2, 0);
        }
        lib().VexaBeginNode(s, u"Wall", renderer_test::kIdentity, u"Wall", true);
        lib().VexaEndNode(s);
        const auto meshFile = folder / (withSettings ? "y.glb" : "none.glb");
        lib().SaveToFile(s, meshFile.u16string().c_str());
        const auto model = load(meshFile);
        // A single node means that no root was added; an identity root would be a second one.
        EXPECT_EQ(model.nodes.size(), 1u);
        EXPECT_EQ(model.scenes.at(0).nodes, (std::vector<int>{0}));
    }
}

TEST_F(StandinGltfTest, ConfiguredSaveFailureWritesNothing) {
    configure({{"saveFails", true}});
    const renderer::Session s = lib().CreateSession();
    // The folder exists, unlike in the unwritable case, so the configured switch is the sole
    // reason for the save to fail.
    const auto target = folder / "1.vexamesh";
    lib().SaveToFile(s, target.u16string().c_str());
    const auto record = calls("SaveToFile").at(0);
    EXPECT_EQ(record.at("result"), false);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(session(s).at("savedFiles").empty());
}

// No settings and no nodes were given, so there is no root node either. The file still needs its
// scene and the asset version, which glTF requires.
TEST_F(StandinGltfTest, EmptySessionStillMakesAValidFile) {
    const renderer::Session s = lib().CreateSession();
    const auto meshFile = folder / "empty.glb";
    lib().SaveToFile(s, meshFile.u16string().c_str());
    const auto model = load(meshFile);
    EXPECT_TRUE(model.nodes.empty());
    EXPECT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.asset.version, "2.0");
}

} // namespace
