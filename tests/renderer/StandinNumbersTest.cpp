// The numbers of a scene: the material documents' numbers are read as written whatever locale the host
// process runs under, and the mesh file holds finite numbers only, so it stays JSON a viewer can load.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "GltfReadBack.hpp"
#include "StandinFixture.hpp"
#include "addon/comma_locale.hpp"

namespace {

using renderer_test::StandinTest;
using renderer_test::Triangles;

std::u16string materialXml(const std::u16string& name, const std::u16string& opacity,
                           const std::u16string& roughness, const std::u16string& metallic) {
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Material><Name>" + name +
           u"</Name><Type>Custom</Type><Opacity>" + opacity +
           u"</Opacity><DiffuseColor>#FFFFFF</DiffuseColor><Roughness>" + roughness +
           u"</Roughness><Metallic>" + metallic + u"</Metallic></Material>";
}

// What a material of the saved file says.
struct Factors {
    double alpha = 0.0;
    double roughness = 0.0;
    double metallic = 0.0;
    std::string alphaMode;
};

class StandinNumbersTest : public StandinTest {
protected:
    std::filesystem::path save(renderer::Session s, const std::string& fileName) {
        const auto path = folder / fileName;
        lib().SaveToFile(s, path.u16string().c_str());
        EXPECT_EQ(calls("SaveToFile").back().at("result"), true);
        return path;
    }
    // The materials of a saved mesh file, in order.
    static std::vector<Factors> factorsOf(const std::filesystem::path& path) {
        const tinygltf::Model model = renderer_test::loadGlb(path);
        std::vector<Factors> factors;
        for (const auto& material : model.materials) {
            const auto& pbr = material.pbrMetallicRoughness;
            factors.push_back(
                {pbr.baseColorFactor.at(3), pbr.roughnessFactor, pbr.metallicFactor, material.alphaMode});
        }
        return factors;
    }
};

struct MaterialCase {
    const char16_t* name;
    const char16_t* opacity;
    const char16_t* roughness;
    const char16_t* metallic;
    Factors expected;
};

void sendMaterials(renderer::Session s, const std::vector<MaterialCase>& cases) {
    for (const MaterialCase& c : cases) {
        renderer::rendererLibrary().AddMaterial(
            s, c.name, materialXml(c.name, c.opacity, c.roughness, c.metallic).c_str());
    }
}

void expectFactors(const std::vector<Factors>& saved, const std::vector<MaterialCase>& cases) {
    ASSERT_EQ(saved.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(saved[i].alpha, cases[i].expected.alpha, 1e-12);
        EXPECT_NEAR(saved[i].roughness, cases[i].expected.roughness, 1e-12);
        EXPECT_NEAR(saved[i].metallic, cases[i].expected.metallic, 1e-12);
        EXPECT_EQ(saved[i].alphaMode, cases[i].expected.alphaMode);
    }
}

// A host started on a German desktop may run with a locale whose decimal separator is a comma; the
// documents still say "0.3".
TEST_F(StandinNumbersTest, MaterialNumbersAreReadAsWrittenUnderADecimalCommaLocale) {
    const std::vector<MaterialCase> cases{
        {u"Glass", u"0.3", u"0.05", u"0.8", {0.3, 0.05, 0.8, "BLEND"}},
        {u"Tinted", u"0.800000", u"0.40", u"1.0", {0.8, 0.4, 1.0, "BLEND"}},
        {u"Plaster", u"1.000000", u"0.9", u"0", {1.0, 0.9, 0.0, "OPAQUE"}},
    };
    const renderer::Session s = lib().CreateSession();
    std::filesystem::path path;
    {
        const shelltest::ScopedCommaLocale locale;
        if (!locale.isActive()) {
            GTEST_SKIP() << "no locale with a decimal comma is installed";
        }
        sendMaterials(s, cases);
        EXPECT_DOUBLE_EQ(session(s).at("materials").at("Glass").at("opacity").get<double>(), 0.3);
        path = save(s, "comma.glb");
    }
    expectFactors(factorsOf(path), cases); // read back in the locale the test started in
}

// A value that is no finite number counts as not given: the document's default applies (opacity 1,
// roughness 0.5, metallic 0), as for a value that is no number at all.
TEST_F(StandinNumbersTest, MaterialNumbersThatAreNotFiniteKeepTheDefaults) {
    const std::vector<MaterialCase> cases{
        {u"NanOpacity", u"nan", u"0.2", u"0.1", {1.0, 0.2, 0.1, "OPAQUE"}},
        {u"NegativeInfiniteOpacity", u"-inf", u"0.2", u"0.1", {1.0, 0.2, 0.1, "OPAQUE"}},
        {u"NanRoughness", u"0.5", u"NAN", u"0.1", {0.5, 0.5, 0.1, "BLEND"}},
        {u"InfiniteRoughness", u"0.5", u"infinity", u"0.1", {0.5, 0.5, 0.1, "BLEND"}},
        {u"NanMetallic", u"1", u"0.2", u"-nan", {1.0, 0.2, 0.0, "OPAQUE"}},
        {u"HugeMetallic", u"1", u"0.2", u"1e999", {1.0, 0.2, 0.0, "OPAQUE"}},
        {u"NoNumber", u"x", u"", u"  0.25 m", {1.0, 0.5, 0.25, "OPAQUE"}},
    };
    const renderer::Session s = lib().CreateSession();
    sendMaterials(s, cases);
    expectFactors(factorsOf(save(s, "defaults.glb")), cases);
}

// A node's matrix goes into the file as sent, so the renderer takes only finite ones: a begin with any
// other is refused at the call (journaled with `ignored`) and changes nothing, as other unusable
// content is ignored. A node the thread has open stays open.
TEST_F(StandinNumbersTest, BeginsWithAMatrixThatIsNotFiniteAreRefused) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char16_t* node;
        std::size_t at; // of the matrix
        float value;
    };
    const Case cases[] = {
        {u"Not a number", 0, nan},
        {u"Moved to infinity", 13, inf},
        {u"Negative infinity", 15, -inf},
    };
    const Triangles triangles(1, 0.0f, 0.0f, 0.0f);
    const auto add = [&](renderer::Session s) {
        lib().MaxAddTriangles(s, u"Brick", triangles.count, triangles.positions.data(),
                              triangles.normals.data(), triangles.uvs.data(), 2);
    };
    const renderer::Session s = lib().CreateSession();
    lib().ExportStart(s);
    lib().VexaBeginNode(s, u"Kept", renderer_test::kIdentity, u"Kept", true);
    std::array<float, 16> bad{};
    std::copy(std::begin(renderer_test::kIdentity), std::end(renderer_test::kIdentity), bad.begin());
    bad[5] = nan;
    lib().MaxBeginNode(s, u"Refused while Kept is open", bad.data(), true);
    add(s); // goes to Kept
    lib().VexaEndNode(s);
    for (const Case& c : cases) {
        std::array<float, 16> matrix{};
        std::copy(std::begin(renderer_test::kIdentity), std::end(renderer_test::kIdentity), matrix.begin());
        matrix[c.at] = c.value;
        lib().VexaBeginNode(s, c.node, matrix.data(), c.node, true);
        add(s);
        lib().VexaEndNode(s);
    }

    const auto refusedWhileOpen = calls("MaxBeginNode").at(0);
    EXPECT_EQ(refusedWhileOpen.at("ignored"), "the matrix is not finite");
    EXPECT_FALSE(refusedWhileOpen.contains("closedOpenNode"));
    const auto begins = calls("VexaBeginNode");
    ASSERT_EQ(begins.size(), 4u);
    EXPECT_FALSE(begins[0].contains("ignored"));
    const auto adds = calls("MaxAddTriangles");
    EXPECT_EQ(adds.at(0).at("node"), "Kept");
    for (std::size_t i = 1; i < begins.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(begins[i].at("ignored"), "the matrix is not finite");
        EXPECT_EQ(adds.at(i).at("ignored"), "no open node on this thread");
        EXPECT_EQ(calls("VexaEndNode").at(i).at("ignored"), "no open node on this thread");
    }
    const auto nodes = session(s).at("nodes");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes.at("Kept").at("triangles"), 1);
    EXPECT_TRUE(session(s).at("openNodes").empty());

    const auto path = folder / "matrices.glb";
    lib().SaveToFile(s, path.u16string().c_str());
    const tinygltf::Model model = renderer_test::loadGlb(path);
    ASSERT_EQ(model.nodes.size(), 1u);
    EXPECT_EQ(model.nodes[0].name, "Kept");
}

} // namespace
