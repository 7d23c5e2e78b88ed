#pragma once
// The light document the renderer takes with SendLightsDataXml: one LightSource per exported light, the
// root LightGroup named after the project and one LightGroup per base element whose lights form a group
// of their own. Printed by TinyXML's printer with its defaults (four-space indentation, "\n", no XML
// declaration), UTF-8 throughout.

#include "ModelerAPI.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace renderlink {

// What a LightSource's type and LightID suffix say about how the renderer places the light.
enum class LightWriter { Point, Spot, Area };

// The renderer's placement of a light: rows -M(D x U), M(U), -M(D) and 100 x M(P), with the mirror
// M(v) = (-v.x, v.y, v.z); each number computed in double precision and rounded to single precision.
using LightTransform = std::array<float, 16>;
LightTransform lightTransform(const ModelerAPI::Vector& up, const ModelerAPI::Vector& direction,
                              const ModelerAPI::Vertex& position);
// The 16 numbers, "%.2f" each as the C locale writes them whatever the process locale, joined by commas
// ("-0.00" for a negative zero, as printf writes it).
std::string formatTransform(const LightTransform& transform);

// An area light's size in centimetres from metres: truncated, a product outside the 32-bit range counts
// as the least value, then limited to 10 .. 8,388,608.
std::int32_t lightSizeCentimetres(double metres);

struct LightSourceEntry {
    std::string lightId;       // element GUID text, writer's suffix, index
    std::string parentGroupId; // "rootgroup" or the decimal base-element hash
    LightWriter writer = LightWriter::Point;
    std::string name; // "Spot_lamp_1"
    LightTransform transform{};
    std::optional<std::array<std::int32_t, 2>> size; // SizeX, SizeY (rectangular area lights)
};

class LightDocument {
public:
    LightDocument();
    ~LightDocument();
    LightDocument(const LightDocument&) = delete;
    LightDocument& operator=(const LightDocument&) = delete;

    void addLightSource(const LightSourceEntry& light);
    // GroupID "rootGroup", an empty ParentGroupID, GroupName `name` (UTF-8).
    void addRootGroup(const std::string& name);
    // GroupID the hash in decimal, ParentGroupID `parentId`, GroupName "Group_{n}".
    void addLightGroup(std::uint32_t hash, const std::string& parentId, std::int32_t n);

    // The printed document, UTF-8.
    std::string print() const;

private:
    std::unique_ptr<TiXmlDocument> document;
    TiXmlElement* root = nullptr; // owned by the document
};

// The LightID suffix and the type text of a writer.
const char* lightIdSuffix(LightWriter writer);
const char* lightTypeText(LightWriter writer);

} // namespace renderlink
