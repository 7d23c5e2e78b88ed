// Material conversion: the material document byte for byte, its number and colour formats, and the
// record's fields.

#include "material_fixtures.hpp"
#include "mesh_test_support.hpp"
#include "util/platform.hpp"
#include "vexac_Exporter/MaterialConversion.hpp"
#include "vexac_Exporter/MaterialFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace mesh_test {
namespace {

// Builds host materials, runs them through createMaterialData and compares the resulting XML with
// text assembled in the test. Plain cases come from a table and go through expectedDocument;
// textured ones use a fixture that appends a texture element to the same text. Conversions within
// one fixture test share a folder and a name registry, so a texture met again keeps its file name.
// The number and colour formatters are also called directly, which tells a formatting failure from
// one in the document's structure.
std::string utf8(const std::u16string& text) {
    return platform::utf16ToUtf8(text);
}

// The document with the given varying texts; the fixed elements are as the renderer expects them.
std::string expectedDocument(const std::string& nameElement, const std::string& opacity,
                             const std::string& diffuse, const std::string& emissive,
                             const std::string& specular, const std::string& diffuseTexture = "") {
    // The arguments are pasted in unchanged, so callers pass them already escaped and formatted.
    // The name comes as a whole element because an empty name gives a self-closing one, and the
    // texture element, if present, must be the last child of Material.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Material>" + nameElement +
           "<Type>Custom</Type><Opacity>" + opacity + "</Opacity><DiffuseColor>" + diffuse +
           "</DiffuseColor><EmissiveColor>" + emissive +
           "</EmissiveColor><EmissiveStrength>0</EmissiveStrength><TintColor>#FFFFFF</TintColor>"
           "<Roughness>0.40</Roughness><BumpAmount>0.10</BumpAmount><Metallic>0</Metallic><Specular>" +
           specular +
           "</Specular><IndexOfRefraction>1.52</IndexOfRefraction><IsSolidGlass>false</IsSolidGlass>"
           "<TextureWidth>1.00</TextureWidth><TextureHeight>1.00</TextureHeight>" +
           diffuseTexture + "</Material>";
}

// The label ends up in the generated test name, so it must be unique in the suite and made of
// letters and digits.
struct DocumentCase {
    std::string label;
    ModelerAPI::Data::Material material;
    std::string expected;
};

// Index 4 matches the one ByteForByte passes to the conversion. The document states opacity, the
// complement of the transparency given here: 0.25 is expected as 0.750000.
ModelerAPI::Data::Material material(std::string name, double transparency, ModelerAPI::Color surface,
                                    ModelerAPI::Color emission, double specular) {
    ModelerAPI::Data::Material m = makeMaterial(4, std::move(name));
    m.transparency = transparency;
    m.surfaceColor = surface;
    m.emissionColor = emission;
    m.specularReflection = specular;
    return m;
}

class MaterialDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(MaterialDocument, ByteForByte) {
    const DocumentCase& c = GetParam();
    const MaterialModel fixture({c.material});
    MeshUtil::TextureNameRegistry names;

    // No material in the table has a texture, so the folder need not exist and must not affect the
    // result.
    const MeshUtil::MaterialDataPtr record =
        MeshUtil::createMaterialData(fixture.read(1), 4, "/nonexistent", names);

    EXPECT_EQ(utf8(record->xml), c.expected);
    // The record keeps the host's name unescaped; entities such as the one for an ampersand belong
    // to the document only.
    EXPECT_EQ(record->name, c.material.name.ToU16String());
    EXPECT_EQ(record->texture, nullptr);
}

// Nothing is clamped: transparency 1.5 gives opacity 1 - 1.5 = -0.500000, and 1e-7 of opacity
// shows as 0.000000. Specular is written with up to 17 significant digits, hence
// 0.10000000000000001 for 0.1. In a name of three spaces only the first becomes a character
// reference. The non-ASCII name is given as UTF-8 bytes and must come out as the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Material, MaterialDocument,
    ::testing::Values(
        DocumentCase{"PlainMaterial", material("Brick", 0.25, {1.0, 0.5, 0.0}, {0, 0, 0}, 0.5),
                     expectedDocument("<Name>Brick</Name>", "0.750000", "#FF7F00", "#000000", "0.5")},
        DocumentCase{"EntitiesEscaped", material("Tex & <Maps> \"q\" 'a'", 0, {0, 0, 0}, {1, 1, 1}, 1),
                     expectedDocument("<Name>Tex &amp; &lt;Maps&gt; &quot;q&quot; &apos;a&apos;</Name>",
                                      "1.000000", "#000000", "#FFFFFF", "1")},
        DocumentCase{"EmptyNameIsEmptyElement", material("", 1, {0.999, 1.5, -0.1}, {0.2, 0.4, 0.6}, 0),
                     expectedDocument("<Name/>", "0.000000", "#FE7EE7", "#336699", "0")},
        DocumentCase{"SpacesOnlyNameKeepsFirstSpaceAsReference", material("   ", 0.1, {}, {}, 0.1),
                     expectedDocument("<Name>&#32;  </Name>", "0.900000", "#000000", "#000000",
                                      "0.10000000000000001")},
        DocumentCase{"NonAsciiNameAndOddNumbers",
                     material("Ziegel \xc3\xa4 \xe4\xb8\xad", 1.5, {}, {}, 1e-20),
                     expectedDocument("<Name>Ziegel \xc3\xa4 \xe4\xb8\xad</Name>", "-0.500000", "#000000",
                                      "#000000", "9.9999999999999995e-21")},
        DocumentCase{"LargeSpecularAndTinyOpacity", material("x", 1.0 - 1e-7, {}, {}, 123456789.125),
                     expectedDocument("<Name>x</Name>", "0.000000", "#000000", "#000000", "123456789.125")}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.label; });

struct ColourCase {
    std::string label;
    ModelerAPI::Color colour;
    std::u16string text;
};

class ColourFormat : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFormat, TruncatesAndKeepsTheLowEightBits) {
    // Each channel is multiplied by 255, cut towards zero and reduced to its low eight bits, with
    // no clamping to 0..1.
    EXPECT_EQ(MeshUtil::formatColor(GetParam().colour), GetParam().text);
}

// 0.5 * 255 = 127.5 is cut to 127, 7F. 1.5 gives 382, or 17E in hex, which keeps 7E; -0.1 gives
// -25, which wraps to 231, E7. The double 0.6 lies just below its decimal value, but its product
// with 255 rounds to 153, so the result is 99 and not 98. NaN, infinity and 1e10 * 255 do not fit
// a 32-bit int, and a plain cast to one would be undefined; 00 is expected for them.
INSTANTIATE_TEST_SUITE_P(Material, ColourFormat,
                         ::testing::Values(ColourCase{"HalfTruncates", {1.0, 0.5, 0.0}, u"#FF7F00"},
                                           ColourCase{"NearOneAndWrapAround", {0.999, 1.5, -0.1}, u"#FE7EE7"},
                                           ColourCase{"WholeMultiplesWrap", {-1.0, 2.0, 3.0}, u"#01FEFD"},
                                           ColourCase{"InexactProducts", {0.2, 0.4, 0.6}, u"#336699"},
                                           ColourCase{"BinaryFractions", {0.25, 0.75, 0.0625}, u"#3FBF0F"},
                                           ColourCase{"NotAnInteger",
                                                      {std::numeric_limits<double>::quiet_NaN(),
                                                       std::numeric_limits<double>::infinity(), 1e10},
                                                      u"#000000"}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.label; });

TEST(MaterialNumbers, FixedAndGeneralFormats) {
    EXPECT_EQ(MeshUtil::formatFixed6(0.75), "0.750000");
    // The sign of a negative zero survives; the texture rotation relies on the same text when the
    // angle is zero.
    EXPECT_EQ(MeshUtil::formatFixed6(-0.0), "-0.000000");
    EXPECT_EQ(MeshUtil::formatFixed6(0.0000005), "0.000000");
    // Six-digit output rounds to nearest, unlike the colours, which are cut: 1.5 millionths become
    // 2 millionths.
    EXPECT_EQ(MeshUtil::formatFixed6(0.0000015), "0.000002");
    EXPECT_EQ(MeshUtil::formatFixed6(1e7 / 3), "3333333.333333");
    // Seventeen significant digits are enough to read back the same double. Trailing zeros are
    // dropped, and the exponent form starts at 1e17 and below 0.0001.
    EXPECT_EQ(MeshUtil::formatGeneral17(0.1), "0.10000000000000001");
    EXPECT_EQ(MeshUtil::formatGeneral17(0.0), "0");
    EXPECT_EQ(MeshUtil::formatGeneral17(1.0), "1");
    EXPECT_EQ(MeshUtil::formatGeneral17(0.3), "0.29999999999999999");
    EXPECT_EQ(MeshUtil::formatGeneral17(1e17), "1e+17");
    EXPECT_EQ(MeshUtil::formatGeneral17(0.0001), "0.0001");
    EXPECT_EQ(MeshUtil::formatGeneral17(0.00001), "1.0000000000000001e-05");
}

class TexturedDocument : public ::testing::Test {
protected:
    // The ampersand and spaces in the folder name make the file path itself need escaping in the
    // document.
    TexturedDocument() : folder("tex & maps") {}

    // The sizes are deliberately unlike the 3 x 2 pixel count, so a mix-up of pixels and real size
    // shows. Mirroring is checked on the record only, as the expected document has no element for
    // it.
    ModelerAPI::Data::Material textured(double rotation) const {
        ModelerAPI::Data::Material m = makeMaterial(12, "Oak");
        m.surfaceColor = {0.5, 0.25, 0.125};
        m.specularReflection = 0.25;
        m.textureRotationAngle = rotation;
        ModelerAPI::Data::Texture texture = makeTexture("C:\\Maps\\Oak floor.tif", 3, 2, patternPixels(3, 2));
        texture.xSize = 1.5;
        texture.ySize = 2.25;
        texture.mirroredY = true;
        m.texture = texture;
        return m;
    }

    // Only the ampersand is replaced, so the expectation holds as long as the temporary path has
    // no other character that XML escapes. Width and height are the 1.5 and 2.25 set in
    // textured(), with six decimals.
    std::string textureElement(const std::string& rotation) const {
        const std::string path = folder.path().string() + "/Oak floor.png";
        std::string escaped;
        for (const char c : path) {
            escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
        }
        return "<DiffuseTexture><Filepath>" + escaped +
               "</Filepath><Brightness>1.0</Brightness><IsInverted>false</IsInverted>"
               "<UseExplicitTransformation>true</UseExplicitTransformation><Width>1.500000</Width>"
               "<Height>2.250000</Height><U_Offset>0.0</U_Offset><V_Offset>0.0</V_Offset><Rotation>" +
               rotation + "</Rotation></DiffuseTexture>";
    }

    TempFolder folder;
    MeshUtil::TextureNameRegistry names;
};

TEST_F(TexturedDocument, DiffuseTextureFollowsTheFixedElements) {
    struct RotationCase {
        double radians;
        std::string text;
    };
    // Radians become negated degrees: pi / 2 gives -90, -pi / 4 gives 45. Zero is negated too and
    // prints as -0.000000, and pi stays -180 instead of being turned into 180.
    for (const RotationCase& c :
         {RotationCase{std::numbers::pi / 2, "-90.000000"}, RotationCase{0.0, "-0.000000"},
          RotationCase{-std::numbers::pi / 4, "45.000000"}, RotationCase{std::numbers::pi, "-180.000000"}}) {
        const MaterialModel fixture({textured(c.radians)});

        const MeshUtil::MaterialDataPtr record =
            MeshUtil::createMaterialData(fixture.read(1), 12, folder.path(), names);

        EXPECT_EQ(utf8(record->xml), expectedDocument("<Name>Oak</Name>", "1.000000", "#7F3F1F", "#000000",
                                                      "0.25", textureElement(c.text)))
            << "rotation " << c.radians;
        // Fatal on purpose, because the lines below dereference the texture.
        ASSERT_NE(record->texture, nullptr);
        EXPECT_EQ(record->texture->fileName, u"Oak floor.png");
        EXPECT_EQ(utf8(record->texture->filePath), folder.path().string() + "/Oak floor.png");
        EXPECT_EQ(record->texture->width, 1.5);
        EXPECT_EQ(record->texture->height, 2.25);
        EXPECT_FALSE(record->texture->mirroredX);
        EXPECT_TRUE(record->texture->mirroredY);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Oak floor.png"));
    }
}

TEST_F(TexturedDocument, UnwritableTextureLeavesNoDiffuseTexture) {
    const MaterialModel fixture({textured(0.0)});

    // The missing subfolder is not created, so the PNG cannot be written. The conversion must then
    // drop both the texture element and the record's texture, so that neither names a file that
    // does not exist.
    const MeshUtil::MaterialDataPtr record =
        MeshUtil::createMaterialData(fixture.read(1), 12, folder.path() / "missing", names);

    EXPECT_EQ(utf8(record->xml),
              expectedDocument("<Name>Oak</Name>", "1.000000", "#7F3F1F", "#000000", "0.25"));
    EXPECT_EQ(record->texture, nullptr);
}

TEST_F(TexturedDocument, RecordFieldsInBothForms) {
    ModelerAPI::Data::Material m = textured(0.0);
    m.type = 17;
    m.attributeIndex = -5;
    const MaterialModel fixture({m});
    ModelerAPI::AttributeIndex attribute;
    const ModelerAPI::Material view = fixture.read(1, &attribute);

    // One call takes the bare index, the other the resolved attribute object. The literal must
    // equal the fixture's -5, a negative index that has to pass through unchanged.
    const MeshUtil::MaterialDataPtr package = MeshUtil::createMaterialData(view, -5, folder.path(), names);
    const MeshUtil::MaterialDataPtr live =
        MeshUtil::createMaterialData(view, attribute, folder.path(), names);

    for (const MeshUtil::MaterialDataPtr& record : {package, live}) {
        EXPECT_EQ(record->index, -5);
        EXPECT_EQ(record->attributeIndex, -5);
        EXPECT_EQ(record->type, 17);
        EXPECT_EQ(record->name, u"Oak");
        ASSERT_NE(record->texture, nullptr);
    }
    // Equality also depends on both calls sharing the folder and the registry, since the document
    // contains the texture's full path.
    EXPECT_EQ(live->xml, package->xml);
}

TEST_F(TexturedDocument, EmptyPixelMapGivesNoTextureInEitherForm) {
    ModelerAPI::Data::Material m = textured(0.0);
    // The texture has a name but no pixels, so the result must be the same as for a material
    // without a texture.
    m.texture = makeTexture("empty.jpg", 0, 0, {});
    const MaterialModel fixture({m});
    ModelerAPI::AttributeIndex attribute;
    const ModelerAPI::Material view = fixture.read(1, &attribute);

    EXPECT_EQ(MeshUtil::createMaterialData(view, 12, folder.path(), names)->texture, nullptr);
    EXPECT_EQ(MeshUtil::createMaterialData(view, attribute, folder.path(), names)->texture, nullptr);
    // Checks the disk as well as the records: no empty or partial PNG may be left behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace mesh_test
