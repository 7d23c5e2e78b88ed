#pragma once
// Light export: the light sources of the 3D model, as one light document, to the renderer.

#include "renderer/RendererLibrary.hpp"

#include "ModelerAPI.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace renderlink {

// Lights placed by one base element (library part), by its hash: an element with lights counts once,
// one with several lights twice unless it has both a spot and a point light. The hashes are kept in the
// order their first elements come in the model, which is the order of the groups in the document.
class LightInstanceTable {
public:
    std::int32_t& operator[](std::uint32_t hash);
    bool empty() const { return order.empty(); }
    const std::vector<std::uint32_t>& hashes() const { return order; }
    std::int32_t count(std::uint32_t hash) const;

private:
    std::unordered_map<std::uint32_t, std::int32_t> counts;
    std::vector<std::uint32_t> order;
};
void countLightInstances(const ModelerAPI::Model& model, LightInstanceTable& table);

// The hash of an element's base element.
std::uint32_t baseElementHash(const ModelerAPI::Element& element);

// How a light placed on its own (an element without geometry and with one light) is written, from its
// extra parameters: 1 "Omni", "Spot" or "Area"; for "Area" a string parameter 18 (an IES light) or 25
// "InverseSquare" / "Linear". A parameter the host's list does not reach matches nothing.
enum class LightKind { SpotLamp, PointLamp, GeneralLight, SpotLight, IesLight, AreaLight, WindowLight };
struct SingleLightChoice {
    bool knownKind = false;        // parameter 1 is "Omni", "Spot" or "Area"
    std::optional<LightKind> kind; // what is written; none for an area light of unknown fall-off
};
SingleLightChoice classifySingleLight(const ModelerAPI::Light& light);

// The kind's name prefix ("Spot_lamp") and its usage statistics label ("Spot_lamp", "Omni", ...).
const char* lightKindLabel(LightKind kind);
const char* lightStatisticsLabel(LightKind kind);

struct LightExport {
    std::string xml;                     // the light document, UTF-8
    std::int32_t lightCount = 0;         // for the usage statistics ("Spot_light" lights not counted)
    std::vector<std::string> typeLabels; // statistics labels of the lights written, in order
    bool modelHasLights = false;         // any element has a light
};

// The light document of the model, under a root group named `rootGroupName`; nullopt for a model
// without elements.
std::optional<LightExport> buildLightDocument(const ModelerAPI::Model& model,
                                              const std::string& rootGroupName);

// Exports the 3D model of the current 3D view, builds its light document and sends it with the project's
// path; reports "S_sync_light" and, for a model without lights, tells the user "no light" after sending.
// Nothing is sent without a 3D view or without elements.
void sendLights(const std::u16string& projectFile, const std::string& rootGroupName,
                renderer::Session session);

} // namespace renderlink
