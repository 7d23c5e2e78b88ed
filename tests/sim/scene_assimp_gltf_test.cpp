// glTF through assimp: an embedded image becomes the material's texture, a punctual spot light an
// element of its own, both placed by their nodes in the host's z-up world.

#include "scene_test_support.hpp"
#include "support/TempFolder.hpp"

#include "sim/Scene.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Data = ModelerAPI::Data;
using scene_test::expectNear;
using test_support::TempFolder;

// Encodes three bytes at a time as four characters and pads the last group with '='. The single
// byte 0x4D gives the chunk 0x4D0000, whose first two groups of six bits are 19 and 16, so the
// result is "TQ==". Empty input gives an empty string.
std::string base64(const unsigned char* data, std::size_t size) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        // Bytes missing from the last group count as zero; the size checks keep the reads inside
        // the data.
        const std::uint32_t chunk = (std::uint32_t(data[i]) << 16) | (i + 1 < size ? data[i + 1] << 8 : 0) |
                                    (i + 2 < size ? data[i + 2] : 0);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < size ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[chunk & 63] : '=';
    }
    return out;
}

// One triangle (positions, then texture coordinates) on a node moved by (1, 2, 3), y up; a spot light
// on a node at (0, 3, 0); the texture is the small PNG as a data URI, so assimp embeds it.
std::string gltfScene() {
    // The accessor's "min" and "max" below repeat the bounds of these corners, (0, 0, 0) to (1, 1,
    // 0), and have to change with them.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    // 36 bytes of positions and 24 of texture coordinates, 60 in all. The two buffer views
    // describe the same layout, with the second starting at byte 36.
    std::vector<unsigned char> buffer(sizeof positions + sizeof uvs);
    std::memcpy(buffer.data(), positions, sizeof positions);
    std::memcpy(buffer.data() + sizeof positions, uvs, sizeof uvs);
    // In nlohmann's initializer lists, a list made up only of pairs that start with a string
    // becomes an object, any other an array. The extra braces around single entries therefore
    // matter: they make one-element arrays. The parts refer to each other by index: node 0 to mesh
    // 0, material 0, texture 0 and image 0, and node 1 to light 0.
    const nlohmann::json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"extensionsUsed", {"KHR_lights_punctual"}},
        {"extensions",
         {{"KHR_lights_punctual",
           {{"lights",
             {{{"type", "spot"},
               {"color", {1.0, 0.5, 0.25}},
               {"intensity", 10},
               {"spot", {{"innerConeAngle", 0.2}, {"outerConeAngle", 0.5}}}}}}}}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, 1}}}}},
        {"nodes",
         {{{"name", "Panel"}, {"mesh", 0}, {"translation", {1, 2, 3}}},
          {{"name", "Spot"},
           {"translation", {0, 3, 0}},
           {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}}}},
        {"meshes",
         {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"TEXCOORD_0", 1}}}, {"material", 0}}}}}}},
        {"materials",
         {{{"name", "Decal"},
           {"pbrMetallicRoughness",
            {{"baseColorFactor", {0.2, 0.4, 0.6, 1.0}}, {"baseColorTexture", {{"index", 0}}}}}}}},
        {"textures", {{{"source", 0}}}},
        {"images",
         {{{"uri",
            "data:image/png;base64," + base64(scene_test::smallPng.data(), scene_test::smallPng.size())}}}},
        {"buffers",
         {{{"byteLength", buffer.size()},
           {"uri", "data:application/octet-stream;base64," + base64(buffer.data(), buffer.size())}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", sizeof positions}},
          {{"buffer", 0}, {"byteOffset", sizeof positions}, {"byteLength", sizeof uvs}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 3},
           {"type", "VEC3"},
           {"min", {0, 0, 0}},
           {"max", {1, 1, 0}}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}}}},
    };
    return gltf.dump(2);
}

TEST(GltfImport, EmbeddedTextureAndSpotLight) {
    TempFolder dir;
    const sim::Scene scene = sim::loadScene(dir.write("panel.gltf", gltfScene()));
    const Data::Element* panel = nullptr;
    const Data::Element* spot = nullptr;
    // The light's element has no bodies and the panel has one, so this tells them apart without
    // relying on their order. The pointers refer into scene, which outlives them.
    for (const auto& element : scene.model.elements) {
        (element.bodies.empty() ? spot : panel) = &element;
    }
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(spot, nullptr);

    const Data::MeshBody& body = panel->bodies.at(0);
    ASSERT_EQ(body.vertices.size(), 3u);
    bool moved = false;
    for (const auto& v : body.vertices) {
        // Going from y up to z up maps (x, y, z) to (x, -z, y). Only the triangle's corner at its
        // node's origin lands on (1, -3, 2); the others come to (2, -3, 2) and (1, -3, 3). Any
        // vertex may match, so the importer's vertex order does not matter.
        moved = moved || (std::abs(v.x - 1) < 1e-6 && std::abs(v.y + 3) < 1e-6 && std::abs(v.z - 2) < 1e-6);
    }
    EXPECT_TRUE(moved) << "the file's (1, 2, 3) is the host's (1, -3, 2)";
    ASSERT_EQ(body.polygons.size(), 1u);

    // materialPosition counts from 1, the vector from 0. at() turns a position outside the list
    // into a test failure rather than a stray read.
    const auto& material =
        scene.model.materials.at(static_cast<std::size_t>(body.polygons[0].materialPosition - 1));
    EXPECT_EQ(material.name.ToUtf8(), "Decal");
    EXPECT_NEAR(material.surfaceColor.green, 0.4, 1e-6);
    ASSERT_TRUE(material.texture.has_value()) << "the embedded image";
    EXPECT_EQ(material.texture->pixelXSize, 3);
    EXPECT_EQ(material.texture->pixelYSize, 2);
    // 3 by 2 pixels; the loop below indexes all six, so a wrong size has to stop the test here.
    ASSERT_EQ(material.texture->pixels.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(scene_test::argbBytes(material.texture->pixels[i]), scene_test::smallPngArgb[i])
            << "pixel " << i;
    }
    // The image in the file has a URI but no name, and the texture must still get one.
    EXPECT_FALSE(material.texture->name.IsEmpty());

    ASSERT_EQ(spot->lights.size(), 1u);
    const Data::Light& light = spot->lights[0];
    EXPECT_EQ(light.type, 9300);
    // The capital S shows that this is the node's name; the light itself has only the type "spot".
    EXPECT_EQ(light.extraParameters.at(0).stringValue.ToUtf8(), "Spot");
    // The same axis change turns the node's (0, 3, 0) into (0, 0, 3).
    expectNear(light.position, {0, 0, 3}, 1e-6);
    expectNear(light.direction, {0, 1, 0}, 1e-6); // glTF lights shine along -z: the host's north
    // The color comes back as the file states it, without the intensity of 10 multiplied in.
    EXPECT_NEAR(light.color.red, 1.0, 1e-6);
    EXPECT_NEAR(light.color.green, 0.5, 1e-6);
}

} // namespace
