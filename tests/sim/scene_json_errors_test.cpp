// Malformed JSON scenes: each is refused with a message naming the file, where and what.

#include "sim/Scene.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using test_support::TempFolder;

// One refused scene: the text to load and what the error has to say about it. A case passes only
// if the load throws and the message holds each of the expected parts.
struct BadScene {
    // Serves as the label in listings and, with other characters replaced by underscores, as the
    // test's name. It therefore has to be unique in the table even when punctuation is ignored.
    const char* what;
    // The whole content of the scene file. It is a zero-terminated string, so a case cannot
    // contain a zero byte.
    const char* json;
    // Usually a place and a reason. The place is a path through the JSON with list positions from
    // 0. Some errors have no such path: text that does not parse reports "not valid JSON", and an
    // angle of 1e308 degrees, still finite as written, is reported against the camera by name.
    std::vector<const char*> expected; // parts of the message, in any order
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadScene& scene, std::ostream* out) {
    *out << scene.what;
}

// A triangle body in an element, for cases about polygons.
#define TRI_ELEMENT(polygon)                                                                                                                  \
    R"({"materials": [{"name": "A"}, {"name": "B"}], "elements": [{"bodies": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "polygons": [)" polygon \
    "]}]}]}"

// Places count from 0, but the vertex indices inside the scenes count from 1. With three vertices,
// [1, 2, 4] fails at vertices/2, the third entry, because its value 4 is outside 1..3. Material
// positions accept 0 as well, so with two materials the range is 0..2 and 3 is refused. Where a
// scene holds two faults, the expected parts also fix which one is reported first.
const BadScene badScenes[] = {
    {"not JSON", R"({"elements": [)", {"not valid JSON"}},
    {"top level is an array", "[]", {"at the top level", "expected an object"}},
    {"misspelt key", R"({"elemnts": []})", {"at the top level", "unknown key \"elemnts\""}},
    {"future version", R"({"version": 2})", {"/version", "unsupported scene format version 2"}},
    {"malformed GUID", R"({"elements": [{"guid": "1234-XYZ"}]})", {"/elements/0/guid", "malformed GUID"}},
    // With the materials first, elements are read while the file is parsed: an element's fault is found
    // before what follows the element list.
    {"an element's fault before a later version",
     R"({"materials": [], "elements": [5], "version": 2})",
     {"/elements/0", "expected an object"}},
    {"an element's fault before the file's end",
     R"({"materials": [], "elements": [{}, {"type": "stair"}], )",
     {"/elements/1/type", "unknown element type"}},
    {"elements as an object", R"({"materials": [], "elements": {}})", {"/elements", "expected an array"}},
    {"materials as an object", R"({"materials": {}, "elements": [{}]})", {"/materials", "expected an array"}},
    {"future version after the elements",
     R"({"materials": [], "elements": [{}], "version": 2})",
     {"/version", "unsupported scene format version 2"}},
    {"a key given twice",
     R"({"materials": [], "elements": [{}], "materials": [{"name": "A"}]})",
     {"at the top level", "the key \"materials\" is given twice"}},
    {"misspelt key after the elements",
     R"({"materials": [], "elements": [{}], "camera": []})",
     {"at the top level", "unknown key \"camera\""}},
    {"an element that is not an object",
     R"({"materials": [], "elements": [{}, 5]})",
     {"/elements/1", "expected an object"}},
    {"an element that is an array",
     R"({"materials": [], "elements": [{}, {}, [{}]]})",
     {"/elements/2", "expected an object"}},
    {"the second element's type",
     R"({"materials": [{"name": "A"}], "elements": [{}, {"type": "stair"}]})",
     {"/elements/1/type", "unknown element type"}},
    {"duplicate GUID, read while parsing",
     R"({"materials": [], "elements": [{"guid": "11111111-2222-3333-4444-555555555555"}, {"guid": "11111111-2222-3333-4444-555555555555"}]})",
     {"/elements/1/guid", "already used"}},
    {"duplicate GUID",
     R"({"elements": [{"guid": "11111111-2222-3333-4444-555555555555"}, {"guid": "11111111-2222-3333-4444-555555555555"}]})",
     {"/elements/1/guid", "already used"}},
    {"camera GUID of an element",
     R"({"elements": [{"guid": "11111111-2222-3333-4444-555555555555"}],
         "cameras": [{"guid": "11111111-2222-3333-4444-555555555555", "eye": [0,0,0], "target": [1,0,0]}]})",
     {"/cameras/0/guid", "already used"}},
    {"camera without GUID",
     R"({"cameras": [{"eye": [0,0,0], "target": [1,0,0]}]})",
     {"/cameras/0", "missing required key \"guid\""}},
    {"unknown element type",
     R"({"elements": [{"type": "stair"}]})",
     {"/elements/0/type", "unknown element type"}},
    {"generation id as text", R"({"elements": [{"genId": "one"}]})", {"/elements/0/genId", "whole number"}},
    {"negative generation id", R"({"elements": [{"genId": -1}]})", {"/elements/0/genId", "out of range"}},
    {"fractional generation id", R"({"elements": [{"genId": 1.5}]})", {"/elements/0/genId", "whole number"}},
    {"origin with two numbers", R"({"elements": [{"origin": [1, 2]}]})", {"/elements/0/origin", "[x, y, z]"}},
    {"vertex index past the end",
     TRI_ELEMENT(R"({"vertices": [1, 2, 4]})"),
     {"/elements/0/bodies/0/polygons/0/vertices/2", "out of range 1..3"}},
    {"vertex index 0",
     TRI_ELEMENT(R"({"vertices": [0, 1, 2]})"),
     {"/elements/0/bodies/0/polygons/0/vertices/0", "out of range 1..3"}},
    {"too few normals",
     TRI_ELEMENT(R"({"vertices": [1, 2, 3], "normals": [[0,0,1]]})"),
     {"/elements/0/bodies/0/polygons/0/normals", "expected 3 normals"}},
    {"convex and vertices together",
     TRI_ELEMENT(R"({"vertices": [1, 2, 3], "convex": [{"vertices": [1, 2, 3]}]})"),
     {"/elements/0/bodies/0/polygons/0", "not both"}},
    {"unknown material name",
     TRI_ELEMENT(R"({"vertices": [1, 2, 3], "material": "Glas"})"),
     {"/elements/0/bodies/0/polygons/0/material", "unknown material \"Glas\""}},
    {"material position past the end",
     TRI_ELEMENT(R"({"vertices": [1, 2, 3], "material": 3})"),
     {"/elements/0/bodies/0/polygons/0/material", "out of range 0..2"}},
    {"ambiguous material name",
     R"({"materials": [{"name": "A"}, {"name": "A"}],
         "elements": [{"bodies": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]], "polygons": [{"vertices": [1,2,3], "material": "A"}]}]}]})",
     {"/elements/0/bodies/0/polygons/0/material", "ambiguous"}},
    {"polygon texture coordinate key",
     TRI_ELEMENT(R"({"vertices": [1, 2, 3], "uv": {"x": [0, 0]}})"),
     {"/elements/0/bodies/0/polygons/0/uv/x", "not a vertex index"}},
    {"per-vertex texture coordinates count",
     R"({"elements": [{"bodies": [{"vertices": [[0,0,0],[1,0,0]], "uv": [[0,0]]}]}]})",
     {"/elements/0/bodies/0/uv", "one texture coordinate (or null) per vertex"}},
    {"box upside down",
     R"({"elements": [{"bodies": [{"box": {"min": [0,0,1], "max": [1,1,0]}}]}]})",
     {"/elements/0/bodies/0/box", "below"}},
    {"box with an unknown face",
     R"({"elements": [{"bodies": [{"box": {"min": [0,0,0], "max": [1,1,1], "invisibleFaces": ["front"]}}]}]})",
     {"/elements/0/bodies/0/box/invisibleFaces/0", "unknown face \"front\""}},
    {"light without position",
     R"({"elements": [{"lights": [{"type": "point"}]}]})",
     {"/elements/0/lights/0", "missing required key \"position\""}},
    {"unknown light type",
     R"({"elements": [{"lights": [{"type": "sun", "position": [0,0,0]}]}]})",
     {"/elements/0/lights/0/type", "unknown light type \"sun\""}},
    {"parameter index 0",
     R"({"elements": [{"lights": [{"type": "point", "position": [0,0,0], "parameters": {"0": "Omni"}}]}]})",
     {"/elements/0/lights/0/parameters/0", "not a parameter index"}},
    {"unknown parameter type",
     R"({"elements": [{"lights": [{"type": "point", "position": [0,0,0], "parameters": [{"type": "bool", "value": true}]}]}]})",
     {"/elements/0/lights/0/parameters/0/type", "unknown parameter type"}},
    {"material without name",
     R"({"materials": [{"index": 3}]})",
     {"/materials/0", "missing required key \"name\""}},
    {"bad colour text",
     R"({"materials": [{"name": "A", "surface": "#12345"}]})",
     {"/materials/0/surface", "#RRGGBB"}},
    {"texture image missing",
     R"({"materials": [{"name": "A", "texture": {"image": "nowhere.png"}}]})",
     {"/materials/0/texture/image", "cannot open image file", "nowhere.png"}},
    {"texture image and pixels",
     R"({"materials": [{"name": "A", "texture": {"image": "a.png", "pixels": []}}]})",
     {"/materials/0/texture", "exactly one of"}},
    {"inline pixel count",
     R"({"materials": [{"name": "A", "texture": {"width": 2, "height": 2, "pixels": [0]}}]})",
     {"/materials/0/texture/pixels", "expected 4 pixels"}},
    {"inline pixel text",
     R"({"materials": [{"name": "A", "texture": {"width": 1, "height": 1, "pixels": ["#FFF"]}}]})",
     {"/materials/0/texture/pixels/0", "#AARRGGBB"}},
    {"roll twice",
     R"({"viewCamera": {"eye": [0,0,0], "target": [1,0,0], "roll": 0, "rollDeg": 0}})",
     {"/viewCamera", "not both"}},
    {"unknown window", R"({"window": "plan"})", {"/window", "unknown window kind \"plan\""}},
    {"project path as a number", R"({"project": {"path": 7}})", {"/project/path", "expected a string"}},
    // Values the library itself refuses, and values that only look well-formed.
    {"number out of range",
     R"({"elements": [{"origin": [1e309, 0, 0]}]})",
     {"not valid JSON", "number overflow"}},
    {"integer beyond 64 bits",
     R"({"elements": [{"genId": 99999999999999999999999}]})",
     {"/elements/0/genId", "out of range"}},
    {"pixel with a sign",
     R"({"materials": [{"name": "A", "texture": {"width": 1, "height": 1, "pixels": ["#+FFFFFFF"]}}]})",
     {"/materials/0/texture/pixels/0", "#AARRGGBB"}},
    {"pixel with a minus sign",
     R"({"materials": [{"name": "A", "texture": {"width": 1, "height": 1, "pixels": ["#-0000001"]}}]})",
     {"/materials/0/texture/pixels/0", "#AARRGGBB"}},
    {"pixel with a blank",
     R"({"materials": [{"name": "A", "texture": {"width": 1, "height": 1, "pixels": ["# FFFFFFF"]}}]})",
     {"/materials/0/texture/pixels/0", "#AARRGGBB"}},
    {"pixel with 0x",
     R"({"materials": [{"name": "A", "texture": {"width": 1, "height": 1, "pixels": ["#0xFFFFFF"]}}]})",
     {"/materials/0/texture/pixels/0", "#AARRGGBB"}},
    {"null element GUID",
     R"({"elements": [{"guid": "00000000-0000-0000-0000-000000000000"}]})",
     {"/elements/0/guid", "null GUID"}},
    {"null camera GUID",
     R"({"cameras": [{"guid": "{00000000-0000-0000-0000-000000000000}", "eye": [0,0,0], "target": [1,0,0]}]})",
     {"/cameras/0/guid", "null GUID"}},
    {"polygon without convex polygons",
     TRI_ELEMENT(R"({"convex": []})"),
     {"/elements/0/bodies/0/polygons/0/convex", "at least one convex polygon"}},
    {"convex polygon without vertices",
     TRI_ELEMENT(R"({"vertices": []})"),
     {"/elements/0/bodies/0/polygons/0/vertices", "empty convex polygon"}},
    {"angle that overflows in degrees",
     R"({"viewCamera": {"eye": [0,0,0], "target": [1,0,0], "fovDeg": 1e308}})",
     {"the 3D view's camera", "not finite"}},
    {"camera roll that overflows in degrees",
     R"({"cameras": [{"guid": "11111111-2222-3333-4444-555555555555", "eye": [0,0,0], "target": [1,0,0], "rollDeg": -1e308}]})",
     {"camera 1", "not finite"}},
};

// Has no state of its own. It exists to tie the table's rows to the test below, which runs once
// for each row.
class MalformedScene : public ::testing::TestWithParam<BadScene> {};

TEST_P(MalformedScene, IsRefusedWithItsPlace) {
    TempFolder dir;
    // Written under a fixed name, because the test looks for that name in the message. The folder
    // in front of it differs between runs and is not checked.
    const auto file = dir.write("bad.json", GetParam().json);
    // A try block instead of EXPECT_THROW, because the message has to be inspected as well as the
    // type. An exception that is not a runtime_error, such as the std::out_of_range of a failed
    // at(), passes the handler by and gtest reports the test as failed.
    try {
        sim::loadScene(file);
        // Reached only if the load returned. FAIL records the failure and leaves the test
        // function, so the handler's checks do not run.
        FAIL() << "accepted: " << GetParam().json;
    } catch (const std::runtime_error& e) {
        // Copied into a string so that find can search it. The checks are by substring, which
        // leaves the wording around the expected parts free to change.
        const std::string message = e.what();
        EXPECT_NE(message.find("bad.json"), std::string::npos) << message;
        // The checks in this loop are not fatal, so a message that lacks several parts reports all
        // of them in one run. Each part is searched from the start of the message, which is why
        // their order does not matter.
        for (const char* part : GetParam().expected) {
            EXPECT_NE(message.find(part), std::string::npos) << "missing \"" << part << "\" in: " << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedScene, ::testing::ValuesIn(badScenes),
                         [](const ::testing::TestParamInfo<BadScene>& info) {
                             // Builds a name gtest accepts from the row's label: "origin with two
                             // numbers" becomes origin_with_two_numbers. Two labels that differ
                             // only in punctuation would give the same name, which gtest rejects.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 // Each character is replaced by exactly one, so the name keeps
                                 // the label's length. The cast keeps std::isalnum defined for
                                 // bytes above 127, which may be negative as plain char.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Covers what the table cannot express, since a row there holds just the text of one file: a scene
// that needs a second file beside it, and scenes that do not exist.
TEST(MalformedSceneFiles, UndecodableImageAndMissingFiles) {
    TempFolder dir;
    // The file has to exist, or the load would stop at the earlier error "cannot open image file"
    // that the table checks with nowhere.png. Its text content gets past the opening and fails in
    // the decoding.
    dir.write("fake.png", "this is not an image");
    // The image is named without a folder, so it is looked up beside scene.json and not in the
    // directory the tests run from.
    const auto file =
        dir.write("scene.json", R"({"materials": [{"name": "A", "texture": {"image": "fake.png"}}]})");
    try {
        // Calls the JSON loader directly, where the table's cases go through loadScene.
        sim::loadJsonScene(file);
        FAIL() << "an undecodable image was accepted";
    } catch (const std::runtime_error& e) {
        // The wording is what tells this failure from the others: a missing picture throws the
        // same exception type, so the type alone would not show that decoding was reached.
        EXPECT_NE(std::string(e.what()).find("cannot decode image"), std::string::npos) << e.what();
    }

    // Both entry points have to refuse a missing file with the same exception type, so a caller
    // needs no separate check for existence whichever one it uses.
    EXPECT_THROW(sim::loadScene(dir.path() / "absent.json"), std::runtime_error);
    EXPECT_THROW(sim::loadJsonScene(dir.path() / "absent.json"), std::runtime_error);
}

} // namespace
