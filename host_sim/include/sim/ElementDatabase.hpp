#pragma once
// The simulated host's element database: the elements of the 3D model (with their type codes and
// generation ids), the materials, and the camera elements. The 3D model is kept as an immutable
// snapshot; every edit builds a new one, so models the add-on exported earlier (possibly on worker
// threads) stay valid while they live.

#include "HostAPI.hpp"
#include "ModelerAPI.hpp"
#include "sim/Scene.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One element event the host owes the add-on after an edit.
struct ElementChange {
    API_ElementDBEventID code = APINotifyElement_Change; // New, Change or Delete
    GS::Guid guid;
    API_ElemTypeID type = 0;
    std::uint32_t genId = 0;
};

struct MaterialChange {
    enum class Property {
        SurfaceColor,
        EmissionColor,
        Transparency,
        Specular,
        Type,
        Name,
        TextureRotation,
        NoTexture
    };
    Property property = Property::SurfaceColor;
    ModelerAPI::Color color;
    double value = 0;
    std::string text;

    // From the words of a scenario line: "surface R G B", "emission R G B", "transparency T",
    // "specular S", "type N", "name TEXT", "texture-rotation RADIANS", "texture none".
    // Throws std::invalid_argument with a readable message.
    static MaterialChange parse(const std::vector<std::string>& words);
    std::string describe() const;
};

class ElementDatabase {
public:
    ElementDatabase(ModelerAPI::Data::Model model, std::vector<CameraElement> cameras);

    std::shared_ptr<const ModelerAPI::Data::Model> snapshot() const;
    std::vector<CameraElement> cameras() const;

    // The table calls: GUIDs of the elements of a type (model elements and camera elements) in database
    // order; one element's record (header, and the camera record of camera elements).
    GSErrCode elementList(API_ElemTypeID type, std::vector<API_Guid>* list) const;
    GSErrCode readElement(API_Element* element) const;

    std::optional<API_ElemTypeID> typeOf(const GS::Guid& guid) const;
    std::uint32_t highestGenId() const;

    // Edits; each returns the event the host reports. Moving or adding gives the element a generation id
    // above every one handed out before (in the scene or by an edit, deleted elements included): the ids
    // only grow, also across a project closed and opened again. Throw HostError for an unknown GUID.
    ElementChange move(const GS::Guid& guid, const ModelerAPI::Vector& delta);
    ElementChange copy(const GS::Guid& guid, const ModelerAPI::Vector& delta, const GS::Guid& newGuid);
    ElementChange remove(const GS::Guid& guid);
    // Changes every material of that name (or "@N": attribute index N); returns their attribute GUIDs.
    std::vector<API_Guid> changeMaterial(const std::string& nameOrIndex, const MaterialChange& change);

    // The GUID the host gives the material attribute with that index.
    static API_Guid materialGuid(std::int32_t attributeIndex);

private:
    std::uint32_t highestGenIdLocked() const;
    std::uint32_t nextGenIdLocked() const;

    mutable std::mutex databaseMutex; // guards model, cameraElements and lastGenId (workers export the model)
    std::shared_ptr<const ModelerAPI::Data::Model> model;
    std::vector<CameraElement> cameraElements;
    std::uint32_t lastGenId = 0; // the highest generation id handed out so far
    // The model elements' types by GUID: answers typeOf without a walk over the model, which large
    // models (observers attached to every element) would make quadratic.
    std::map<GS::Guid, API_ElemTypeID> modelElementTypes;
};

} // namespace sim
