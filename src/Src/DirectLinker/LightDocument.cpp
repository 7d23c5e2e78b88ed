/*
 * Builds the XML text that describes lights and light groups to the renderer, and supplies the
 * values that go into it. Free functions turn geometry, sizes and light kinds into the forms the
 * document needs. LightDocument adds each entry directly under one "Root" element, so groups are
 * not nested in the tree: the hierarchy exists only through the parent ids. Entries appear in the
 * order they were added, and print can be called at any point.
 */
#include "DirectLinker/LightDocument.hpp"

#include <tinyxml.h>

#include <charconv>
#include <limits>
#include <string>

namespace renderlink {

namespace {

constexpr std::int32_t kMinimumSize = 10;
constexpr std::int32_t kMaximumSize = 8388608;

// The document owns its nodes: TinyXML copies what is inserted.
TiXmlElement* appendElement(TiXmlNode* parent, const char* name) {
    return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

void appendText(TiXmlElement* parent, const char* name, const std::string& text) {
    // The text must go into the child before the child is inserted: insertion clones it, so text
    // added to this local afterwards would not reach the document.
    TiXmlElement child(name);
    child.InsertEndChild(TiXmlText(text));
    parent->InsertEndChild(child);
}

} // namespace

LightTransform lightTransform(const ModelerAPI::Vector& up, const ModelerAPI::Vector& direction,
                              const ModelerAPI::Vertex& position) {
    const ModelerAPI::Vector& u = up;
    const ModelerAPI::Vector& d = direction;
    // The cross product of direction and up. With up (0, 0, 1) and direction (0, 1, 0) it is (1,
    // 0, 0). The up row and the position below are mirrored in x; the rows of c and d are mirrored
    // and then negated, which flips y and z instead. Nothing is normalised here, so the inputs'
    // lengths carry over.
    const ModelerAPI::Vector c{d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x};
    const auto f = [](double value) { return static_cast<float>(value); };
    return {f(c.x),
            f(-c.y),
            f(-c.z),
            0.0f, //
            f(-u.x),
            f(u.y),
            f(u.z),
            0.0f, //
            f(d.x),
            f(-d.y),
            f(-d.z),
            0.0f, //
            f(-100 * position.x),
            f(100 * position.y),
            f(100 * position.z),
            1.0f};
}

std::string formatTransform(const LightTransform& transform) {
    std::string text;
    // The renderer reads a decimal point: the process locale (a host running with decimal commas) must
    // not change the text. Fixed notation with two decimals writes the bytes "%.2f" writes in the C
    // locale, "-0.00" for a negative zero included.
    char number[64];
    for (std::size_t i = 0; i < transform.size(); ++i) {
        // The largest float needs 43 characters here (sign, 39 digits, point, two decimals), so 64
        // suffice. to_chars writes no NUL, hence the append up to written.ptr.
        const auto written = std::to_chars(number, number + sizeof number, static_cast<double>(transform[i]),
                                           std::chars_format::fixed, 2);
        if (i != 0) {
            text += ',';
        }
        text.append(number, written.ptr);
    }
    return text;
}

std::int32_t lightSizeCentimetres(double metres) {
    const double product = metres * 100;
    // Out of range (NaN included) counts as the least value, as the processor's conversion gives it.
    std::int32_t size = std::numeric_limits<std::int32_t>::min();
    // The cast truncates toward zero, so anything above -2147483649 still fits. 1.239 m gives 123;
    // 0.058 m gives 5, raised to 10; 100000 m is cut to 8388608; 30000000 m exceeds the range and
    // ends as 10.
    if (product > -2147483649.0 && product < 2147483648.0) {
        size = static_cast<std::int32_t>(product);
    }
    if (size < kMinimumSize) {
        return kMinimumSize;
    }
    return size > kMaximumSize ? kMaximumSize : size;
}

const char* lightIdSuffix(LightWriter writer) {
    switch (writer) {
    case LightWriter::Point:
        return "-PointLight";
    case LightWriter::Spot:
        return "-SpotLight";
    case LightWriter::Area:
        return "-StripLight";
    }
    return "";
}

const char* lightTypeText(LightWriter writer) {
    switch (writer) {
    case LightWriter::Point:
        return "0";
    case LightWriter::Spot:
        return "1";
    case LightWriter::Area:
        return "2";
    }
    return "";
}

// root points into the tree that document owns, so it stays valid only as long as document does.
LightDocument::LightDocument() : document(std::make_unique<TiXmlDocument>()) {
    root = appendElement(document.get(), "Root");
}

LightDocument::~LightDocument() = default;

void LightDocument::addLightSource(const LightSourceEntry& light) {
    TiXmlElement* source = appendElement(root, "LightSource");
    appendText(source, "UpdateMode", "1");
    appendText(source, "LightID", light.lightId);
    // The renderer reads a light's parent as "ParentGroupId", a group's as "ParentGroupID".
    appendText(source, "ParentGroupId", light.parentGroupId);
    appendText(source, "type", lightTypeText(light.writer));
    appendText(source, "LightName", light.name);
    appendText(source, "Transform", formatTransform(light.transform));
    // A light without a size gets neither size element, rather than zeros.
    if (light.size) {
        appendText(source, "SizeX", std::to_string((*light.size)[0]));
        appendText(source, "SizeY", std::to_string((*light.size)[1]));
    }
}

void LightDocument::addRootGroup(const std::string& name) {
    TiXmlElement* group = appendElement(root, "LightGroup");
    appendText(group, "GroupID", "rootGroup");
    appendText(group, "ParentGroupID", "");
    appendText(group, "GroupName", name);
}

void LightDocument::addLightGroup(std::uint32_t hash, const std::string& parentId, std::int32_t n) {
    TiXmlElement* group = appendElement(root, "LightGroup");
    // The hash is written as an unsigned decimal, so values above 2147483647 do not turn negative.
    appendText(group, "GroupID", std::to_string(hash));
    appendText(group, "ParentGroupID", parentId);
    appendText(group, "GroupName", "Group_" + std::to_string(n));
}

std::string LightDocument::print() const {
    // A new printer for each call keeps earlier output out of the result.
    TiXmlPrinter printer;
    document->Accept(&printer);
    return printer.Str();
}

} // namespace renderlink
