/*
 * Turns a material's XML text into a MaterialDocument. parseMaterialDocument loads the text into a
 * Boost property tree, then reads the properties below the root Material element one by one, so a
 * missing one leaves its default or empty value without affecting the others. Only unreadable XML
 * or a missing root sets the error and returns early.
 */
#include "MaterialDocument.hpp"

#include <charconv>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "DecimalText.hpp"

namespace standin {
namespace {

// What follows the number is not looked at ("0.5 " and "0.5m" read as 0.5). A value that is no finite
// number counts as not given.
std::optional<double> parseNumber(const std::string& text) {
    if (const auto number = leadingNumber(text)) {
        return number->value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::array<double, 3>> parseHexColor(std::string_view text) {
    // The length test comes first, so text[0] and the three digit pairs below lie within the view.
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::array<double, 3> color{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        unsigned value = 0;
        // For "#FF8000", channel 1 starts at offset 3, reads "80" and becomes 128 / 255, about
        // 0.502.
        const char* first = text.data() + 1 + channel * 2;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // from_chars stops at a non-hex character without an error once it has a digit, so "1G" is
        // caught only by the end test.
        if (error != std::errc{} || end != first + 2) {
            return std::nullopt;
        }
        color[channel] = value / 255.0;
    }
    return color;
}

std::string fileNameOf(std::string_view path) {
    const auto separator = path.find_last_of("\\/");
    // A path ending in a separator gives an empty name.
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

MaterialDocument parseMaterialDocument(std::string_view xml) {
    namespace pt = boost::property_tree;
    MaterialDocument document;
    pt::ptree tree;
    try {
        std::istringstream stream{std::string(xml)};
        pt::read_xml(stream, tree);
    } catch (const std::exception& error) {
        document.error = error.what();
        return document;
    }
    const auto material = tree.get_child_optional("Material");
    if (!material) {
        document.error = "the document has no Material element";
        return document;
    }
    document.name = material->get<std::string>("Name", "");
    if (const auto opacity = parseNumber(material->get<std::string>("Opacity", ""))) {
        document.opacity = *opacity;
    }
    document.diffuseColor = parseHexColor(material->get<std::string>("DiffuseColor", ""));
    if (const auto roughness = parseNumber(material->get<std::string>("Roughness", ""))) {
        document.roughness = *roughness;
    }
    if (const auto metallic = parseNumber(material->get<std::string>("Metallic", ""))) {
        document.metallic = *metallic;
    }
    // The dot descends one level: Filepath is looked up inside DiffuseTexture.
    document.texturePath = material->get<std::string>("DiffuseTexture.Filepath", "");
    document.textureFileName = fileNameOf(document.texturePath);
    return document;
}

} // namespace standin
