#include "vexac_Exporter/MaterialConversion.hpp"

#include "util/platform.hpp"
#include "vexac_Exporter/MaterialBatch.hpp"
#include "vexac_Exporter/MaterialFormat.hpp"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>
#include <utility>

namespace MeshUtil {

namespace pt = boost::property_tree;

namespace {

// The texture rotation the renderer expects: the host's angle in degrees, turned the other way. The
// operation order is kept so that 0 prints as -0.000000, as the renderer has always received it.
constexpr double halfTurn = -3.141592653589793;

std::string utf8(std::u16string_view text) {
    return platform::utf16ToUtf8(text);
}

} // namespace

void writeMaterialProperties(const ModelerAPI::Material& material, pt::ptree& tree) {
    // ptree's add appends even when the key exists, so filling the same tree twice would double
    // every element.
    tree.add("Name", utf8(material.GetName().ToU16String()));
    tree.add("Type", "Custom");
    // The host gives transparency, the document wants its complement: 0.25 becomes "0.750000".
    tree.add("Opacity", formatFixed6(1.0 - material.GetTransparency()));
    tree.add("DiffuseColor", utf8(formatColor(material.GetSurfaceColor())));
    tree.add("EmissiveColor", utf8(formatColor(material.GetEmissionColor())));
    tree.add("EmissiveStrength", "0");
    tree.add("TintColor", "#FFFFFF");
    tree.add("Roughness", "0.40");
    tree.add("BumpAmount", "0.10");
    tree.add("Metallic", "0");
    tree.add("Specular", formatGeneral17(material.GetSpecularReflection()));
    tree.add("IndexOfRefraction", "1.52");
    tree.add("IsSolidGlass", "false");
    tree.add("TextureWidth", "1.00");
    tree.add("TextureHeight", "1.00");
}

void writeTextureProperties(const ModelerAPI::Material& material, const ModelerAPI::Texture& texture,
                            pt::ptree& tree) {
    tree.add("Brightness", "1.0");
    tree.add("IsInverted", "false");
    tree.add("UseExplicitTransformation", "true");
    tree.add("Width", formatFixed6(texture.GetXSize()));
    tree.add("Height", formatFixed6(texture.GetYSize()));
    tree.add("U_Offset", "0.0");
    tree.add("V_Offset", "0.0");
    // The host angle is in radians: a quarter turn, 1.5708, divided by -pi and times 180 gives
    // "-90.000000".
    tree.add("Rotation", formatFixed6(material.GetTextureRotationAngle() / halfTurn * 180.0));
}

std::u16string materialDocument(const pt::ptree& materialTree) {
    pt::ptree root;
    root.add_child("Material", materialTree);
    std::ostringstream text;
    // The writer escapes characters such as & and < itself, so names go into the tree raw. The
    // tree's strings are UTF-8; the finished text is widened to UTF-16 afterwards, with its
    // declaration still saying utf-8.
    pt::write_xml(text, root, pt::xml_writer_settings<std::string>(' ', 0, "utf-8"));
    return platform::utf8ToUtf16(text.str());
}

// One material is a batch of one.
MaterialDataPtr createMaterialData(const ModelerAPI::Material& material, MaterialIndex index,
                                   const std::filesystem::path& textureFolder, TextureNameRegistry& names) {
    MaterialBatch batch(textureFolder, names);
    batch.add(material, index);
    return batch.convert().front();
}

} // namespace MeshUtil
