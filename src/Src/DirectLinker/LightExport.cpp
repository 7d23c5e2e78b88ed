/*
 * Turns the lights of a 3D model into one XML document and passes it to the renderer. sendLights
 * gets the model from the host, and buildLightDocument walks it twice: countLightInstances fills a
 * table of counts per base-element hash, then LightDocumentBuilder writes the lights. The first
 * walk has to finish before the second, because a light's parent group depends on elements that
 * may come later in the model. Groups are written last, since they depend on the hashes the lights
 * referred to. The builder may reset counts in the shared table while it writes.
 */
#include "DirectLinker/LightExport.hpp"

#include "DirectLinker/LightDocument.hpp"
#include "common_utils/analytics.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/platform.hpp"

#include "HostCalls.hpp"

#include <map>
#include <memory>
#include <set>

namespace renderlink {

namespace {

constexpr std::int32_t kShapeParameter = 17;
// Index 18 is read in two ways: classifySingleLight takes a string there as an IES light,
// areaLightSize reads a number there. IES lights go to the Spot writer, so their string is not
// read as a size.
constexpr std::int32_t kSizeXParameter = 18;
constexpr std::int32_t kSizeYParameter = 19;
constexpr std::int32_t kKindParameter = 1;
constexpr std::int32_t kFallOffParameter = 25;
constexpr std::int32_t kIesParameter = 18; // a string here names an IES profile

constexpr const char* kRootGroupParent = "rootgroup"; // a light's parent when it forms no group
constexpr const char* kRootGroupId = "rootGroup";     // the root group's own id

// The extra parameter `index`; nullopt when the host's list is shorter (the host throws on such a read).
std::optional<ModelerAPI::Parameter> extraParameter(const ModelerAPI::ParameterList& list,
                                                    std::int32_t index) {
    // Indices start at 1 and the count itself is valid: in a list of 17, index 17 is read and 18
    // gives nullopt.
    if (index < 1 || index > list.GetParameterCount()) {
        return std::nullopt;
    }
    try {
        ModelerAPI::Parameter parameter;
        list.GetParameter(index, &parameter);
        return parameter;
    } catch (const GS::GSException& e) {
        VEXA_LOG_WARN("Extra parameter {} could not be read: {}", index, e.what());
        return std::nullopt;
    }
}

bool stringParameterIs(const ModelerAPI::ParameterList& list, std::int32_t index, const char* text) {
    const std::optional<ModelerAPI::Parameter> parameter = extraParameter(list, index);
    return parameter && parameter->GetStringValue() == GS::UniString(text);
}

bool hasGeometry(const ModelerAPI::Element& element) {
    for (std::int32_t b = 1; b <= element.GetMeshBodyCount(); ++b) {
        ModelerAPI::MeshBody body;
        element.GetMeshBody(b, &body);
        if (body.GetPolygonCount() > 0) {
            return true;
        }
    }
    return false;
}

// IES lights are written as spots although their parameter 1 is "Area". Without a default label,
// compilers can warn when a new kind is not handled.
LightWriter writerOf(LightKind kind) {
    switch (kind) {
    case LightKind::PointLamp:
    case LightKind::GeneralLight:
        return LightWriter::Point;
    case LightKind::SpotLamp:
    case LightKind::SpotLight:
    case LightKind::IesLight:
        return LightWriter::Spot;
    case LightKind::AreaLight:
    case LightKind::WindowLight:
        return LightWriter::Area;
    }
    return LightWriter::Point;
}

// Rectangular area lights carry their size (parameters 18 and 19, metres).
std::optional<std::array<std::int32_t, 2>> areaLightSize(const ModelerAPI::Light& light) {
    ModelerAPI::ParameterList parameters;
    light.GetExtraParameters(&parameters);
    if (!stringParameterIs(parameters, kShapeParameter, "Rectangle")) {
        return std::nullopt;
    }
    const auto sizeX = extraParameter(parameters, kSizeXParameter);
    const auto sizeY = extraParameter(parameters, kSizeYParameter);
    // Both sides or none: if either cannot be read, the light is written without a size.
    if (!sizeX || !sizeY) {
        return std::nullopt;
    }
    return std::array<std::int32_t, 2>{lightSizeCentimetres(sizeX->GetRealValue()),
                                       lightSizeCentimetres(sizeY->GetRealValue())};
}

// Builds the document: lights in element order and, within an element, in light order.
class LightDocumentBuilder {
public:
    LightDocumentBuilder(LightInstanceTable& table, LightExport& out) : table(table), out(out) {}

    void addElement(const ModelerAPI::Element& element) {
        const std::int32_t lightCount = element.GetLightCount();
        const std::uint32_t hash = baseElementHash(element);
        const std::string guidText = element.GetElemGuid().ConvertToString();
        if (hasGeometry(element)) {
            // A lamp object: its spot lights, and its point lights until a spot light was written.
            bool spotWritten = false;
            for (std::int32_t i = 1; i <= lightCount; ++i) {
                ModelerAPI::Light light;
                element.GetLight(i, &light);
                // Lights in the order point, spot, point write numbers 1 and 2 and skip 3; in the
                // order spot, point only the spot is written. Other types are skipped.
                if (light.GetType() == ModelerAPI::Light::SpotLight) {
                    write(LightKind::SpotLamp, guidText, hash, i, light);
                    spotWritten = true;
                } else if (light.GetType() == ModelerAPI::Light::PointLight && !spotWritten) {
                    write(LightKind::PointLamp, guidText, hash, i, light);
                }
            }
            return;
        }
        if (lightCount >= 2) {
            return; // a light placed on its own has one light
        }
        ModelerAPI::Light light;
        element.GetLight(1, &light);
        const SingleLightChoice choice = classifySingleLight(light);
        if (!choice.knownKind) {
            // An unknown kind writes nothing and resets the count of its base element. If two such
            // single-light elements share hash 77, the count is 2; when the first is of unknown
            // kind, the second finds 0 and goes under the root group instead of group 77.
            table[hash] = 0;
            return;
        }
        if (choice.kind) {
            write(*choice.kind, guidText, hash, 1, light);
        }
    }

    void addGroups(const std::string& rootGroupName) {
        document.addRootGroup(rootGroupName);
        // Every group a light refers to is written, also when its count was reset afterwards.
        std::int32_t groupNumber = 1;
        // Numbers go only to groups that are written: three hashes with counts 2, 1 and 3, none of
        // them reset, give groups 1 and 2 for the first and the third.
        for (const std::uint32_t hash : table.hashes()) {
            if (table.count(hash) > 1 || referencedGroups.count(hash) != 0) {
                document.addLightGroup(hash, kRootGroupId, groupNumber++);
            }
        }
    }

    LightDocument document;

private:
    void write(LightKind kind, const std::string& guidText, std::uint32_t hash, std::int32_t index,
               const ModelerAPI::Light& light) {
        const LightWriter writer = writerOf(kind);
        LightSourceEntry entry;
        entry.lightId = guidText + lightIdSuffix(writer) + std::to_string(index);
        // The count is read as it stands now. A later element may reset it, so the hash is
        // recorded for addGroups.
        if (table.count(hash) >= 2) {
            entry.parentGroupId = std::to_string(hash);
            referencedGroups.insert(hash);
        } else {
            entry.parentGroupId = kRootGroupParent;
        }
        entry.writer = writer;
        // The counter runs through the whole document, while index is the light's place in its own
        // element: the third light of an element, if the first of its kind, has index 3 in its id
        // and 1 in its name.
        std::int32_t& counter = counters.try_emplace(kind, 1).first->second;
        entry.name = std::string(lightKindLabel(kind)) + "_" + std::to_string(counter);
        constexpr auto world = ModelerAPI::CoordinateSystem::World;
        entry.transform =
            lightTransform(light.GetUpVector(world), light.GetDirection(world), light.GetPosition(world));
        if (writer == LightWriter::Area) {
            entry.size = areaLightSize(light);
        }
        document.addLightSource(entry);
        ++counter;
        out.typeLabels.emplace_back(lightStatisticsLabel(kind));
        // A SpotLight adds a label but does not raise the count: one Omni and one Spot light give
        // two labels and a lightCount of 1.
        if (kind != LightKind::SpotLight) {
            ++out.lightCount;
        }
    }

    LightInstanceTable& table;
    LightExport& out;
    std::map<LightKind, std::int32_t> counters; // each kind numbers its lights from 1
    std::set<std::uint32_t> referencedGroups;
};

} // namespace

// Any access adds an unknown hash with count 0 and appends it to the order, so code that only
// wants to look uses count(). The returned reference stays valid when the map grows.
std::int32_t& LightInstanceTable::operator[](std::uint32_t hash) {
    const auto [entry, added] = counts.try_emplace(hash, 0);
    if (added) {
        order.push_back(hash);
    }
    return entry->second;
}

std::int32_t LightInstanceTable::count(std::uint32_t hash) const {
    const auto entry = counts.find(hash);
    return entry == counts.end() ? 0 : entry->second;
}

std::uint32_t baseElementHash(const ModelerAPI::Element& element) {
    ModelerAPI::BaseElemId id;
    GS::NonInterruptibleProcessControl control;
    element.GetBaseElemId(&id, control, true, true, true, true);
    return id.GenerateHashValue();
}

void countLightInstances(const ModelerAPI::Model& model, LightInstanceTable& table) {
    for (std::int32_t e = 1; e <= model.GetElementCount(); ++e) {
        ModelerAPI::Element element;
        model.GetElement(e, &element);
        const std::int32_t lightCount = element.GetLightCount();
        // The same condition as in buildLightDocument, so every element handed to the builder has
        // been counted here.
        if (element.IsInvalid() || lightCount <= 0) {
            continue;
        }
        const std::uint32_t hash = baseElementHash(element);
        ++table[hash];
        if (lightCount > 1) {
            std::int32_t spots = 0;
            std::int32_t points = 0;
            for (std::int32_t i = 1; i <= lightCount; ++i) {
                ModelerAPI::Light light;
                element.GetLight(i, &light);
                spots += light.GetType() == ModelerAPI::Light::SpotLight ? 1 : 0;
                points += light.GetType() == ModelerAPI::Light::PointLight ? 1 : 0;
            }
            // Two spots and no point bring the count to 2, which gives the lights their own group.
            // One spot and one point leave it at 1, under the root group, unless another element
            // shares the hash.
            if (spots < 1 || points < 1) {
                ++table[hash];
            }
        }
    }
}

SingleLightChoice classifySingleLight(const ModelerAPI::Light& light) {
    ModelerAPI::ParameterList parameters;
    light.GetExtraParameters(&parameters);
    if (stringParameterIs(parameters, kKindParameter, "Omni")) {
        return {true, LightKind::GeneralLight};
    }
    if (stringParameterIs(parameters, kKindParameter, "Spot")) {
        return {true, LightKind::SpotLight};
    }
    if (!stringParameterIs(parameters, kKindParameter, "Area")) {
        // Not the same as the last return below: here addElement also resets the count, there it
        // just writes nothing.
        return {false, std::nullopt};
    }
    const std::optional<ModelerAPI::Parameter> ies = extraParameter(parameters, kIesParameter);
    // Tested before the fall-off, so a string at 18 makes an IES light even when parameter 25 is
    // "Linear".
    if (ies && ies->GetType() == ModelerAPI::Data::Parameter::Type::String) {
        return {true, LightKind::IesLight};
    }
    if (stringParameterIs(parameters, kFallOffParameter, "InverseSquare")) {
        return {true, LightKind::AreaLight};
    }
    if (stringParameterIs(parameters, kFallOffParameter, "Linear")) {
        return {true, LightKind::WindowLight};
    }
    return {true, std::nullopt};
}

const char* lightKindLabel(LightKind kind) {
    switch (kind) {
    case LightKind::SpotLamp:
        return "Spot_lamp";
    case LightKind::PointLamp:
        return "Point_lamp";
    case LightKind::GeneralLight:
        return "General_light";
    case LightKind::SpotLight:
        return "Spot_light";
    case LightKind::IesLight:
        return "IES_light";
    case LightKind::AreaLight:
        return "Area_light";
    case LightKind::WindowLight:
        return "Window_light";
    }
    return "";
}

// Three kinds have a label of their own here: a SpotLight is named "Spot_light" in the document
// but counted as "Spot". The others reuse the name prefix.
const char* lightStatisticsLabel(LightKind kind) {
    switch (kind) {
    case LightKind::GeneralLight:
        return "Omni";
    case LightKind::SpotLight:
        return "Spot";
    case LightKind::IesLight:
        return "Area";
    default:
        return lightKindLabel(kind);
    }
}

std::optional<LightExport> buildLightDocument(const ModelerAPI::Model& model,
                                              const std::string& rootGroupName) {
    LightInstanceTable table;
    countLightInstances(model, table);
    // Only a model without elements gives nullopt. One with elements but no lights still gets a
    // document, holding just the root group.
    if (model.GetElementCount() == 0) {
        return std::nullopt;
    }
    LightExport out;
    out.modelHasLights = !table.empty();
    LightDocumentBuilder builder(table, out);
    for (std::int32_t e = 1; e <= model.GetElementCount(); ++e) {
        ModelerAPI::Element element;
        model.GetElement(e, &element);
        if (element.IsInvalid() || element.GetLightCount() <= 0) {
            continue;
        }
        builder.addElement(element);
    }
    // Must follow the last element, when referencedGroups is complete, and precede the printing.
    builder.addGroups(rootGroupName);
    out.xml = builder.document.print();
    return out;
}

void sendLights(const std::u16string& projectFile, const std::string& rootGroupName,
                renderer::Session session) {
    std::unique_ptr<Modeler::IAttributeReader> reader;
    Host::getAttributeReader(&reader);
    Modeler::SightPtr sight;
    if (Host::getCurrentSight(&sight) != NoError || sight == nullptr) {
        return;
    }
    ModelerAPI::Model model;
    if (EXPGetModel(*sight, &model, reader.get()) != NoError || model.Snapshot() == nullptr) {
        VEXA_LOG_ERROR("The host gave no 3D model; no light is sent.");
        return;
    }
    const std::optional<LightExport> lights = buildLightDocument(model, rootGroupName);
    if (!lights) {
        return;
    }
    analytics::track("S_sync_light", {{"value_number", lights->lightCount}});
    analytics::statistics_set_lights(lights->lightCount, lights->typeLabels);
    const std::u16string xml = platform::utf8ToUtf16(lights->xml);
    renderer::rendererLibrary().SendLightsDataXml(session, projectFile.c_str(), xml.c_str());
    // The flag says whether the model has lights, not whether any was written: if all are of
    // unknown kind, lightCount is 0 and no message appears.
    if (!lights->modelHasLights) {
        ui::ShowMessage(vexac::msg::noLight);
    }
}

} // namespace renderlink
