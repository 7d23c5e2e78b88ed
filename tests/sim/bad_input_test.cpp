// Bad input from users: files that are no regular files, documents too deep or too large to quote,
// values that overflow, models that would not fit in memory. Each is refused with a message naming the
// file; none crashes, hangs or passes.

#include "host_test_support.hpp"
#include "support/TempFolder.hpp"

#include "sim/CommandLine.hpp"
#include "sim/ElementDatabase.hpp"
#include "sim/HostError.hpp"
#include "sim/Scene.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::TempFolder;

// Runs `load` and returns the message it was refused with; fails the test when it was accepted.
template <typename Load> std::string refusal(Load load) {
    // Only std::runtime_error and types derived from it count as a refusal. Anything else thrown
    // by `load` leaves this helper uncaught, and GoogleTest then fails the test.
    try {
        load();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // ADD_FAILURE does not stop the test, so the caller goes on with an empty message and
    // expectParts reports its parts as missing too.
    ADD_FAILURE() << "accepted";
    return {};
}

// The parts may stand in any order, as each is searched for from the start of the message.
// EXPECT_NE is non-fatal, so one run lists all the missing parts.
void expectParts(const std::string& message, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        EXPECT_NE(message.find(part), std::string::npos) << "missing \"" << part << "\" in: " << message;
    }
}

// The three kinds of path that are no regular file, made in `dir`: a directory, a FIFO, a device.
struct SpecialFile {
    // Doubles as the phrase the refusal must contain, so it has to match the wording of the
    // message.
    const char* kind;
    std::filesystem::path path;
};

// `name` keeps the entries of different callers apart. Calling this twice with one name in one
// folder fails, because mkfifo refuses a path that exists, though create_directories accepts one.
// The directory and the FIFO live inside `dir`, which must outlive the returned paths.
std::vector<SpecialFile> specialFiles(const TempFolder& dir, const std::string& name) {
    const auto folder = dir.path() / (name + ".dir");
    std::filesystem::create_directories(folder);
    const auto fifo = dir.path() / (name + ".fifo");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // /dev/zero never reaches an end of file, so code that reads it to the end would hang here
    // instead of failing.
    return {{"is a directory", folder}, {"is a FIFO", fifo}, {"is a device", "/dev/zero"}};
}

TEST(BadSceneInput, SceneFilesThatAreNoRegularFilesAreRefused) {
    TempFolder dir;
    for (const SpecialFile& special : specialFiles(dir, "scene")) {
        SCOPED_TRACE(special.path.string());
        const std::string message = refusal([&] { sim::loadScene(special.path); });
        expectParts(message, {special.path.string(), special.kind});
        // The loaders called directly refuse them as well, without blocking on the FIFO.
        expectParts(refusal([&] { sim::loadJsonScene(special.path); }),
                    {special.path.string(), special.kind});
        expectParts(refusal([&] { sim::importAssimpScene(special.path); }),
                    {special.path.string(), special.kind});
    }
}

TEST(BadSceneInput, TextureImagesThatAreNoRegularFilesAreRefused) {
    TempFolder dir;
    for (const SpecialFile& special : specialFiles(dir, "texture")) {
        SCOPED_TRACE(special.path.string());
        // nlohmann::json turns a braced list of pairs into an object when each pair starts with a
        // string. The additional brace level around the material makes `materials` an array of one
        // object, which is why the expected location is /materials/0/texture/image.
        const nlohmann::json scene = {
            {"materials", {{{"name", "A"}, {"texture", {{"image", special.path.string()}}}}}}};
        const auto file = dir.write("textured.json", scene.dump());
        // The message has to lead the user from the scene file, through the place inside it, to
        // the image and what is wrong with it.
        expectParts(refusal([&] { sim::loadScene(file); }),
                    {"textured.json", "/materials/0/texture/image", special.path.string(), special.kind});
    }
}

TEST(BadSceneInput, ImageClaimingAHugePictureIsRefusedBeforeDecoding) {
    // A PNG signature and header chunk claiming 10000 x 10000 pixels (400 MB decoded), nothing more.
    const unsigned char header[] = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                                    0x0D, 'I',  'H',  'D',  'R',  0x00, 0x00, 0x27, 0x10, 0x00, 0x00,
                                    0x27, 0x10, 0x08, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    TempFolder dir;
    // The length is passed explicitly because the header contains zero bytes; a string built from
    // the pointer alone would end at the first of them.
    dir.write("huge.png", std::string(reinterpret_cast<const char*>(header), sizeof header));
    const auto file =
        dir.write("scene.json", R"({"materials": [{"name": "A", "texture": {"image": "huge.png"}}]})");
    // The dimensions can only appear in the message if the image, given as a bare name, was found
    // beside the scene file and its header was read.
    expectParts(refusal([&] { sim::loadScene(file); }),
                {"scene.json", "huge.png", "10000 x 10000 pixels", "more than the limit"});
}

// Documents generated here because they are large: each is refused quickly with a short message.
struct GeneratedScene {
    const char* what;
    std::string json;
    std::vector<std::string> expected;
};

std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

TEST(BadSceneInput, DeepAndHugeValuesGiveShortMessages) {
    const std::size_t deep = 200000;
    // Two million numbers in all: the leading 0 plus 1,999,999 repeats of ",0".
    std::string bigArray = "[0";
    bigArray += repeated(",0", 2000000 - 1) + "]";
    // The depths 200000 and 40 reach different checks. With 40 brackets inside the root, the list
    // and the element, the document is 43 levels deep, under the limit of 64, so it parses and is
    // refused only where a point is expected. The object's keys are expected as b, g, r because
    // nlohmann::json keeps keys sorted. The long number is 1 followed by 1,048,576 zeros, far
    // beyond a double's maximum of about 1.8e308.
    const std::vector<GeneratedScene> cases = {
        {"nesting beyond any scene",
         R"({"elements": [{"origin": )" + repeated("[", deep) + repeated("]", deep) + "}]}",
         {"not valid JSON", "nested deeper than 64 levels"}},
        {"nested value where a point belongs",
         R"({"elements": [{"origin": )" + repeated("[", 40) + repeated("]", 40) + "}]}",
         {"/elements/0/origin", "expected [x, y, z], found [[...]]"}},
        {"two million numbers where a point belongs",
         R"({"elements": [{"origin": )" + bigArray + "}]}",
         {"/elements/0/origin", "expected [x, y, z], found [0, 0, 0", "(2000000 values)"}},
        {"an object where a colour belongs",
         R"({"materials": [{"name": "A", "surface": {"r": [1, 2], "g": {"x": 1}, "b": "text"}}]})",
         {"/materials/0/surface", R"(found {"b": "text", "g": {...}, "r": [...]})"}},
        {"a megabyte-long key",
         R"({")" + std::string(1 << 20, 'k') + R"(": 1})",
         {"at the top level", "unknown key \"kkkk", "...\""}},
        {"a megabyte-long number",
         R"({"version": 1)" + std::string(1 << 20, '0') + "}",
         {"not valid JSON", "number overflow"}},
    };
    TempFolder dir;
    for (const GeneratedScene& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.write("generated.json", c.json);
        const std::string message = refusal([&] { sim::loadScene(file); });
        expectParts(message, c.expected);
        EXPECT_NE(message.find("generated.json"), std::string::npos) << message.substr(0, 500);
        // The inputs run to megabytes, so this bound fails if a message quotes a value or key in
        // full. The failure text is cut to 500 characters for the same reason.
        EXPECT_LT(message.size(), 600u) << message.substr(0, 500);
    }
}

TEST(BadSceneInput, ImportedNonFiniteCoordinatesAreRefused) {
    TempFolder dir;
    // 1e39 does not fit the importer's single precision: the vertex becomes infinite.
    const auto file = dir.write("far.obj", "o Far\nv 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n");
    // Single precision ends near 3.4e38. The text of the file is well formed, so the refusal has
    // to come from checking the imported coordinates, not from parsing.
    expectParts(refusal([&] { sim::loadScene(file); }), {"far.obj", "of body 1", "not finite"});
}

// A glTF file with one triangle placed by `placements` nodes: small on disk, large once every placement
// is an element of its own.
std::string placedTriangles(int placements) {
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Nine floats of 4 bytes each, the three corners of the triangle, copied as raw bytes.
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof positions);
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded; // 36 bytes: no padding needed
    // Base64 turns 3 bytes into 4 characters, so 36 bytes become 48. Reading byte(i + 2) stays in
    // range only because the size is a multiple of 3.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The step through unsigned char matters where char is signed: a byte 0x80, which occurs
        // in the float 1.0, would otherwise widen to 0xFFFFFF80 and spoil the bits of its
        // neighbours in the chunk.
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
        };
        const std::uint32_t chunk = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        // Takes the 24 bits six at a time, highest first. The bytes 00 00 80 give the chunk 128,
        // whose groups are 0, 0, 2 and 0, encoded as "AACA".
        for (int shift = 18; shift >= 0; shift -= 6) {
            encoded += alphabet[(chunk >> shift) & 63];
        }
    }
    // Each node refers to the same mesh, and `roots` lists each node's index so that the scene
    // reaches all of them. The triangle's data is stored once, however many placements there are.
    nlohmann::json nodes = nlohmann::json::array();
    nlohmann::json roots = nlohmann::json::array();
    for (int i = 0; i < placements; ++i) {
        nodes.push_back({{"mesh", 0}});
        roots.push_back(i);
    }
    const nlohmann::json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", roots}}}},
        {"nodes", nodes},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
        {"buffers",
         {{{"byteLength", bytes.size()}, {"uri", "data:application/octet-stream;base64," + encoded}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", bytes.size()}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 3},
           {"type", "VEC3"},
           {"min", {0, 0, 0}},
           {"max", {1, 1, 0}}}}},
    };
    return gltf.dump();
}

class SceneMemoryLimit : public ::testing::Test {
protected:
    // The limit is set through a free function and outlasts the test that set it. TearDown also
    // runs when an ASSERT ends the body early, so a tiny limit cannot leak into later tests.
    void TearDown() override { sim::setSceneMemoryLimit(0); }
};

TEST_F(SceneMemoryLimit, ImportOverTheLimitIsRefusedWithAMessage) {
    TempFolder dir;
    const auto file = dir.write("placed.gltf", placedTriangles(3000));
    // Loading the same file first shows that it is well formed, so the refusal below can only come
    // from the lowered limit. ASSERT ends the test here if that premise fails.
    ASSERT_EQ(sim::loadScene(file).model.elements.size(), 3000u) << "within the default limit";

    sim::setSceneMemoryLimit(std::uint64_t{1} << 20);
    expectParts(refusal([&] { sim::loadScene(file); }), {"placed.gltf", "more than 1 MB", "not loaded"});
}

TEST_F(SceneMemoryLimit, FilesTooLargeToReadAreRefusedBeforeReading) {
    TempFolder dir;
    // Both files are smaller than the 1 MB limit itself: this one has 160,014 bytes, the JSON one
    // a little over 200,000. The test therefore needs the loader to accept files only up to some
    // fraction of the memory limit.
    const auto obj = dir.write("big.obj", "o Big\n" + repeated("v 0 0 0\n", 20000) + "f 1 2 3\n");
    const auto json = dir.write("big.json", R"({"elements": [{"origin": [0, 0, 0]}], "padding": ")" +
                                                std::string(200000, ' ') + "\"}");
    sim::setSceneMemoryLimit(std::uint64_t{1} << 20);
    expectParts(refusal([&] { sim::loadScene(obj); }), {"big.obj", "more than the loader takes"});
    expectParts(refusal([&] { sim::loadScene(json); }), {"big.json", "bytes, more than the limit"});
}

TEST_F(SceneMemoryLimit, HeadersClaimingMoreThanTheLimitAreRefusedBeforeTheMemoryIsTaken) {
    TempFolder dir;
    // Two million vertices claimed, one given: assimp allocates what the header claims before reading.
    const auto claims = dir.write("claims.off", "OFF\n2000000 1 0\n0 0 0\n3 0 0 0\n");
    // The counterpart with an honest header, loaded under the same 4 MB limit, shows that the
    // limit does not simply refuse the format. The claimed two million vertices would need 24 MB
    // at three 4-byte floats each.
    const auto small = dir.write("small.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    sim::setSceneMemoryLimit(std::uint64_t{4} << 20);
    expectParts(refusal([&] { sim::loadScene(claims); }),
                {"claims.off", "reading it would take more than 4 MB", "not loaded"});
    EXPECT_EQ(sim::loadScene(small).model.elements.size(), 1u) << "a model within the limit is read";
}

TEST(BadEdits, MovesThatLeaveTheFiniteRangeAreRefusedAndChangeNothing) {
    ModelerAPI::Data::Model model;
    ModelerAPI::Data::Element wall;
    wall.guid = GS::Guid(std::string_view("A0000000-0000-4000-8000-000000000001"));
    wall.typeCode = sim::ElemType::Wall;
    wall.bodies.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}});
    model.elements.push_back(wall);
    sim::CameraElement camera;
    camera.guid = GS::Guid(std::string_view("C0000000-0000-4000-8000-000000000001"));
    camera.record.targetX = 1;
    sim::ElementDatabase database(model, {camera});

    // Twice this offset is 2e308, above a double's maximum of about 1.8e308. One move stays finite
    // and a second one overflows to infinity.
    const ModelerAPI::Vector far{1e308, 0, 0};
    for (const GS::Guid& guid : {wall.guid, camera.guid}) {
        SCOPED_TRACE(guid.ConvertToString());
        database.move(guid, far); // 1e308 is still a coordinate
        // Taken after the accepted move, so the comparison below covers only the refused move and
        // copy.
        const std::uint32_t genIds = database.highestGenId();
        try {
            database.move(guid, far);
            ADD_FAILURE() << "moved to infinity";
        } catch (const sim::HostError& e) {
            expectParts(e.what(), {guid.ConvertToString(), "not finite"});
        }
        // A copy adds the offset to coordinates already at 1e308, so it overflows as well. Both
        // rounds can use the same new guid because neither copy is made.
        EXPECT_THROW(
            database.copy(guid, far, GS::Guid(std::string_view("D0000000-0000-4000-8000-000000000009"))),
            sim::HostError);
        EXPECT_EQ(database.highestGenId(), genIds) << "nothing changed";
    }
    // This vertex started at x = 1, yet the sum equals 1e308 exactly, as neighbouring doubles of
    // that size lie far more than 1 apart. A refused move that had been partly applied would show
    // here as infinity.
    EXPECT_EQ(database.snapshot()->elements.front().bodies.front().vertices[1].x, 1e308);
    EXPECT_EQ(database.cameras().front().record.eyeX, 1e308);
    EXPECT_EQ(database.snapshot()->elements.size(), 1u);
    EXPECT_EQ(database.cameras().size(), 1u);
}

// The command line: what it is given is checked before anything loads (exit status 2, a message that
// names the file).
class BadCommandLine : public ::testing::Test {
protected:
    // The scene and the script are both valid, so a test that swaps in one bad file knows which
    // file caused the refusal.
    void SetUp() override {
        scene = dir.write("project.json",
                          R"({"elements": [{"bodies": [{"box": {"min": [0, 0, 0], "max": [1, 1, 1]}}]}]})");
        script = dir.write("script.txt", "echo \"hello\"\n");
    }

    // Puts the shared arguments in front of the test's own and empties both streams first, so out
    // and err hold the text of the latest run only. Read them before calling this again.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--scene", scene.string(), "--addon", host_test::fixtureModule()});
        out.str({});
        err.str({});
        return sim::runCommandLine(args, out, err);
    }

    TempFolder dir;
    std::filesystem::path scene, script;
    std::ostringstream out, err;
};

TEST_F(BadCommandLine, ScriptsAndTranscriptsThatAreNoRegularFilesAreRefused) {
    for (const SpecialFile& special : specialFiles(dir, "named")) {
        SCOPED_TRACE(special.path.string());
        EXPECT_EQ(run({"--script", special.path.string()}), 2);
        expectParts(err.str(), {"the scenario", special.path.string(), special.kind});

        // The script is valid this time, so that the transcript path is what gets refused.
        EXPECT_EQ(run({"--script", script.string(), "--transcript", special.path.string()}), 2);
        expectParts(err.str(), {"transcript file", special.path.string(), special.kind});
        EXPECT_EQ(out.str(), "") << "nothing was loaded";
    }
    // The parent folders do not exist, so this path fails on opening and not for being a special
    // file.
    EXPECT_EQ(
        run({"--script", script.string(), "--transcript", (dir.path() / "no" / "such" / "t.txt").string()}),
        2);
    expectParts(err.str(), {"cannot write transcript file", "t.txt"});
}

TEST_F(BadCommandLine, FilesAScriptChecksThatAreNoRegularFilesFailTheStep) {
    for (const SpecialFile& special : specialFiles(dir, "checked")) {
        SCOPED_TRACE(special.path.string());
        const auto checks =
            dir.write("checks.txt", "expect-file-text \"" + special.path.string() + "\" \"x\"\n" +
                                        "expect-archive \"" + special.path.string() + "\" a.txt\n");
        // Status 1, not 2: the command line and the script are acceptable, and it is a step of the
        // running script that fails.
        EXPECT_EQ(run({"--script", checks.string(), "--quiet"}), 1);
        expectParts(err.str(), {"checks.txt:1", "cannot be read", special.kind});

        const auto archive =
            dir.write("archive.txt", "expect-archive \"" + special.path.string() + "\" a.txt\n");
        EXPECT_EQ(run({"--script", archive.string(), "--quiet"}), 1);
        expectParts(err.str(), {"archive.txt:1", "cannot be opened", special.kind});
    }
}

// Guards against checks so strict that they refuse a path that does not exist yet. The transcript
// must be written even with --quiet.
TEST_F(BadCommandLine, TranscriptIsWrittenWhenItCanBe) {
    const auto transcript = dir.path() / "t.txt";
    EXPECT_EQ(run({"--script", script.string(), "--transcript", transcript.string(), "--quiet"}), 0)
        << err.str();
    EXPECT_GT(std::filesystem::file_size(transcript), 0u);
}

TEST_F(BadCommandLine, RendererConfigurationsThatCannotBeUsedAreRefused) {
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::vector<std::string> expected;
    };
    // The files are all written while this list is built, before the first run. The large one is
    // 2,097,152 spaces followed by {}, which is valid JSON, so only its size can be the reason.
    // Likewise [4] parses and is refused for not being an object.
    const std::vector<Case> cases = {
        {"missing", dir.path() / "absent.json", {"absent.json", "No such file"}},
        {"a directory", dir.path(), {"is a directory"}},
        {"a device", "/dev/zero", {"/dev/zero", "is a device"}},
        {"not JSON", dir.write("broken.json", R"({"renderStatus": )"), {"broken.json", "not valid JSON"}},
        {"number out of range",
         dir.write("overflow.json", R"({"renderStatus": 1e309})"),
         {"overflow.json", "number overflow"}},
        {"not an object", dir.write("list.json", "[4]"), {"list.json", "must be a JSON object"}},
        {"too large",
         dir.write("large.json", std::string(2 << 20, ' ') + "{}"),
         {"large.json", "more than the limit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run({"--script", script.string(), "--renderer-config", c.file.string()}), 2);
        expectParts(err.str(), c.expected);
        // Checked apart from the case's own parts because this wording is common to all the cases:
        // the user must learn which of the files given is meant.
        expectParts(err.str(), {"renderer configuration"});
    }
}

TEST_F(BadCommandLine, ScenarioNumbersThatOverflowAreRefused) {
    // 1e308 by itself still fits in a double, so a check that merely parses the digits would let
    // this value through. The status is 2, as for a bad file name, and not the 1 of a failed step.
    const auto overflow = dir.write("overflow.txt", "camera 0 0 0 1 0 0 1e308deg\n");
    EXPECT_EQ(run({"--script", overflow.string()}), 2);
    expectParts(err.str(), {"overflow.txt:1", "out of range"});
}

} // namespace
