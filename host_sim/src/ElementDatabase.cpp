/*
 * Holds the simulated project's scene and applies edits to it. The model sits behind a shared
 * pointer to const data: an edit to it clones the whole model, changes the clone and swaps the
 * pointer under databaseMutex, so a snapshot taken earlier keeps its old contents. Cameras live in
 * a separate vector and are changed in place, which is why readers get them by copy. move, copy
 * and remove return an ElementChange describing the edit, and changeMaterial returns the GUIDs of
 * the materials it touched. A refused edit throws before the new state is published.
 */
#include "sim/ElementDatabase.hpp"

#include "InputChecks.hpp"

#include "sim/HostError.hpp"
#include "sim/TextUtil.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace sim {

namespace {

using ModelerAPI::Data::Element;
using ModelerAPI::Data::Model;

void translate(ModelerAPI::Vertex& point, const ModelerAPI::Vector& delta) {
    point.x += delta.x;
    point.y += delta.y;
    point.z += delta.z;
}

// The origin, the body vertices and the light positions all get the same offset, so their
// distances to one another stay as they were. A position left out here would stay behind when its
// element moves.
void translate(Element& element, const ModelerAPI::Vector& delta) {
    translate(element.localOrigin, delta);
    for (ModelerAPI::Data::MeshBody& body : element.bodies) {
        for (ModelerAPI::Vertex& vertex : body.vertices) {
            translate(vertex, delta);
        }
    }
    for (ModelerAPI::Data::Light& light : element.lights) {
        translate(light.position, delta);
    }
}

// Eye and target shift together, which keeps the viewing direction and distance. With eye (0, 0,
// 0), target (0, 5, 0) and delta (2, 0, 0) the camera ends at (2, 0, 0) looking at (2, 5, 0),
// still 5 units along y.
void translate(API_CameraType& camera, const ModelerAPI::Vector& delta) {
    camera.eyeX += delta.x;
    camera.eyeY += delta.y;
    camera.eyeZ += delta.z;
    camera.targetX += delta.x;
    camera.targetY += delta.y;
    camera.targetZ += delta.z;
}

// A move by a finite offset can still leave the finite range (1e308 + 1e308): refused like a scene with
// such coordinates.
template <typename Moved> void requireFinite(const Moved& moved, const GS::Guid& guid) {
    // An empty string means that no bad coordinate was found; otherwise the text names it for the
    // message. Callers pass a private copy that is already moved, so the throw leaves the stored
    // element as it was.
    if (const std::string what = detail::firstNonFinite(moved); !what.empty()) {
        throw HostError("moving " + guid.ConvertToString() + " that far makes " + what + " not finite");
    }
}

// Because this never returns, callers can go on to dereference their iterator after the end()
// check without an else branch.
[[noreturn]] void unknownElement(const GS::Guid& guid) {
    throw HostError("no element " + guid.ConvertToString() + " in the project");
}

// The whole word has to be consumed: for "12abc" parsing stops at the "a", so end is not the end
// of the word and it is refused. from_chars also reads "inf" and "nan" as numbers, hence the
// separate isfinite test. An empty word, or one out of range such as "1e999", comes back with an
// error code.
double number(const std::string& word, const char* what) {
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        throw std::invalid_argument(std::string(what) + ": not a number: " + word);
    }
    return value;
}

// A material type is the host's 32-bit integer.
double typeNumber(const std::string& word) {
    const double value = number(word, "type");
    // This check makes the later cast to std::int32_t in changeMaterial exact: "2.5" fails the
    // trunc comparison and "2147483648" is one above the maximum. A double holds each 32-bit
    // integer exactly, so nothing is lost on the way.
    if (value != std::trunc(value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw std::invalid_argument("type: not a 32-bit integer: " + word);
    }
    return value;
}

} // namespace

// ---------------------------------------------------------------- MaterialChange

MaterialChange MaterialChange::parse(const std::vector<std::string>& words) {
    // front() on an empty vector is undefined, so this has to come before the property is read.
    if (words.empty()) {
        throw std::invalid_argument("material: missing property");
    }
    const std::string& property = words.front();
    // count is the number of values after the property name, hence the + 1: "surface 1 0 0" is
    // four words for three values. Each branch calls this before it reads words[1] and beyond,
    // since operator[] does not check the index.
    const auto expect = [&](std::size_t count) {
        if (words.size() != count + 1) {
            throw std::invalid_argument("material " + property + ": expected " + std::to_string(count) +
                                        " value(s)");
        }
    };
    MaterialChange change;
    if (property == "surface" || property == "emission") {
        expect(3);
        change.property = property == "surface" ? Property::SurfaceColor : Property::EmissionColor;
        change.color = {number(words[1], "red"), number(words[2], "green"), number(words[3], "blue")};
    } else if (property == "transparency" || property == "specular" || property == "texture-rotation") {
        expect(1);
        change.property = property == "transparency" ? Property::Transparency
                          : property == "specular"   ? Property::Specular
                                                     : Property::TextureRotation;
        // The property word doubles as the label in the error text, so a bad value reads like
        // "specular: not a number: x".
        change.value = number(words[1], property.c_str());
    } else if (property == "type") {
        expect(1);
        change.property = Property::Type;
        // The type shares the double field value with the other numeric properties; it is turned
        // back into an integer only when the change is applied.
        change.value = typeNumber(words[1]);
    } else if (property == "name") {
        expect(1);
        change.property = Property::Name;
        change.text = words[1];
    } else if (property == "texture") {
        expect(1);
        // The word is required although it carries no data: NoTexture needs no value, and any
        // other word is refused rather than taken as a texture name.
        if (words[1] != "none") {
            throw std::invalid_argument("material texture: only \"none\" (remove the texture) is known");
        }
        change.property = Property::NoTexture;
    } else {
        throw std::invalid_argument("material: unknown property \"" + property +
                                    "\" (surface, emission, transparency, specular, type, name, "
                                    "texture-rotation, texture)");
    }
    return change;
}

// Which field is read depends on property, as in parse: color for the two colours, text for the
// name, value for the other numbers. The remaining fields hold nothing useful for that property.
std::string MaterialChange::describe() const {
    switch (property) {
    case Property::SurfaceColor:
        return "surface colour " + pointText(color.red, color.green, color.blue);
    case Property::EmissionColor:
        return "emission colour " + pointText(color.red, color.green, color.blue);
    case Property::Transparency:
        return "transparency " + numberText(value);
    case Property::Specular:
        return "specular reflection " + numberText(value);
    case Property::Type:
        return "type " + numberText(value);
    case Property::Name:
        return "name " + quote(text);
    case Property::TextureRotation:
        return "texture rotation " + numberText(value);
    case Property::NoTexture:
        return "texture removed";
    }
    // Reached only if property holds a value outside the enumeration. With no default label in the
    // switch, compilers can warn when a new property has no case here.
    return {};
}

// ---------------------------------------------------------------- ElementDatabase

ElementDatabase::ElementDatabase(Model initial, std::vector<CameraElement> cameras)
    : model(std::make_shared<const Model>(std::move(initial))), cameraElements(std::move(cameras)) {
    // This index covers model elements only; cameras are looked up in their own vector. copy and
    // remove have to keep it in step with model->elements, or typeOf gives wrong answers.
    for (const Element& element : model->elements) {
        modelElementTypes.emplace(element.guid, element.typeCode);
    }
    // Called without the lock, as no other thread can reach the object during construction. With
    // elements at 3 and 7 and a camera at 5 this gives 7, so the first edit gets 8; an empty scene
    // starts at 0 and its first edit gets 1.
    lastGenId = highestGenIdLocked();
}

// The lock covers just the copying of the pointer. The caller can then read the model for as long
// as it likes without blocking edits, since a published model is not modified again.
std::shared_ptr<const Model> ElementDatabase::snapshot() const {
    std::lock_guard lock(databaseMutex);
    return model;
}

std::vector<CameraElement> ElementDatabase::cameras() const {
    std::lock_guard lock(databaseMutex);
    return cameraElements;
}

// Model elements come first in scene order, then the cameras if cameras are asked for. A type with
// no elements yields an empty list and NoError, and whatever the caller had in the list is
// dropped.
GSErrCode ElementDatabase::elementList(API_ElemTypeID type, std::vector<API_Guid>* list) const {
    if (list == nullptr) {
        return APIERR_GENERAL;
    }
    std::lock_guard lock(databaseMutex);
    list->clear();
    for (const Element& element : model->elements) {
        if (element.typeCode == type) {
            list->push_back(GSGuid2APIGuid(element.guid));
        }
    }
    if (type == API_CameraID) {
        for (const CameraElement& camera : cameraElements) {
            list->push_back(GSGuid2APIGuid(camera.guid));
        }
    }
    return NoError;
}

// The caller fills in header.guid, and the type and camera record are written back. Cameras are
// searched before model elements. On an error return the caller's structure is left untouched.
GSErrCode ElementDatabase::readElement(API_Element* element) const {
    if (element == nullptr) {
        return APIERR_GENERAL;
    }
    const GS::Guid guid = APIGuid2GSGuid(element->header.guid);
    std::lock_guard lock(databaseMutex);
    for (const CameraElement& camera : cameraElements) {
        if (camera.guid == guid) {
            // Such a camera still appears in elementList and typeOf; only reading its record
            // fails.
            if (camera.unreadable) {
                return APIERR_GENERAL;
            }
            element->header.typeID = API_CameraID;
            element->camera = camera.record;
            return NoError;
        }
    }
    for (const Element& modelElement : model->elements) {
        if (modelElement.guid == guid) {
            element->header.typeID = modelElement.typeCode;
            // Clears what an earlier read of a camera may have left in a reused structure.
            element->camera = API_CameraType{};
            return NoError;
        }
    }
    return APIERR_GENERAL;
}

// Model elements are found through the index instead of a scan; only the cameras are walked one by
// one. An empty result means that neither holds the GUID.
std::optional<API_ElemTypeID> ElementDatabase::typeOf(const GS::Guid& guid) const {
    std::lock_guard lock(databaseMutex);
    if (const auto found = modelElementTypes.find(guid); found != modelElementTypes.end()) {
        return found->second;
    }
    for (const CameraElement& camera : cameraElements) {
        if (camera.guid == guid) {
            return API_CameraID;
        }
    }
    return std::nullopt;
}

std::uint32_t ElementDatabase::highestGenId() const {
    std::lock_guard lock(databaseMutex);
    return highestGenIdLocked();
}

// Needs databaseMutex held by the caller, except during construction. The result covers what is in
// the scene now, so it can fall below lastGenId once the newest element is removed; new ids
// therefore come from lastGenId, not from here.
std::uint32_t ElementDatabase::highestGenIdLocked() const {
    std::uint32_t highest = 0;
    for (const Element& element : model->elements) {
        highest = std::max(highest, element.genId);
    }
    for (const CameraElement& camera : cameraElements) {
        highest = std::max(highest, camera.genId);
    }
    return highest;
}

// The host's modification stamp: one more than any it handed out before, in the scene or by an edit, so it
// never goes back when the element holding the highest one is deleted.
std::uint32_t ElementDatabase::nextGenIdLocked() const {
    // Adding one to the largest unsigned value would wrap to 0 and break the rising order.
    // lastGenId itself is not advanced here: callers store the new id only after their checks
    // pass, so a refused edit uses none up.
    if (lastGenId == std::numeric_limits<std::uint32_t>::max()) {
        throw HostError("the project has used up its generation ids");
    }
    return lastGenId + 1;
}

ElementChange ElementDatabase::move(const GS::Guid& guid, const ModelerAPI::Vector& delta) {
    std::lock_guard lock(databaseMutex);
    // Taken first, so that running out of ids throws before anything has been changed.
    const std::uint32_t genId = nextGenIdLocked();
    for (CameraElement& camera : cameraElements) {
        if (camera.guid == guid) {
            // The offset is applied to a copy, because requireFinite may throw and the stored
            // record must then still hold the old position.
            API_CameraType moved = camera.record;
            translate(moved, delta);
            requireFinite(moved, guid);
            camera.record = moved;
            camera.genId = lastGenId = genId;
            return {APINotifyElement_Change, guid, API_CameraID, genId};
        }
    }
    // Published models are const and may be in use through snapshot(), so the edit works on a full
    // clone. If a later check throws, the clone is simply dropped.
    auto next = std::make_shared<Model>(*model);
    const auto it = std::find_if(next->elements.begin(), next->elements.end(),
                                 [&](const Element& element) { return element.guid == guid; });
    if (it == next->elements.end()) {
        unknownElement(guid);
    }
    translate(*it, delta);
    requireFinite(*it, guid);
    it->genId = lastGenId = genId;
    const ElementChange change{APINotifyElement_Change, guid, it->typeCode, genId};
    // Publishing comes last, once the element has been moved, checked and stamped. Readers see
    // either the old model or the finished one.
    model = std::move(next);
    return change;
}

// The result is reported as New under the new GUID, not as Copy; EventHub::fireElementBatch routes
// New to the new-element handler.
ElementChange ElementDatabase::copy(const GS::Guid& guid, const ModelerAPI::Vector& delta,
                                    const GS::Guid& newGuid) {
    std::lock_guard lock(databaseMutex);
    // Looks through both model elements and cameras, because a GUID has to be unique across the
    // two: the lookups here stop at the first match, so a second holder could not be reached.
    const auto taken = [&](const GS::Guid& g) {
        return std::any_of(model->elements.begin(), model->elements.end(),
                           [&](const Element& e) { return e.guid == g; }) ||
               std::any_of(cameraElements.begin(), cameraElements.end(),
                           [&](const CameraElement& c) { return c.guid == g; });
    };
    if (newGuid.IsNull() || taken(newGuid)) {
        throw HostError("the GUID " + newGuid.ConvertToString() + " is already used");
    }
    const std::uint32_t genId = nextGenIdLocked();
    for (const CameraElement& camera : cameraElements) {
        if (camera.guid == guid) {
            // camera refers into the vector that push_back below may reallocate. Working on a copy
            // and returning straight after the push keeps that reference from being used once it
            // is stale.
            CameraElement added = camera;
            added.guid = newGuid;
            added.genId = genId;
            translate(added.record, delta);
            requireFinite(added.record, guid);
            cameraElements.push_back(added);
            lastGenId = genId;
            return {APINotifyElement_New, newGuid, API_CameraID, genId};
        }
    }
    const auto it = std::find_if(model->elements.begin(), model->elements.end(),
                                 [&](const Element& element) { return element.guid == guid; });
    if (it == model->elements.end()) {
        unknownElement(guid);
    }
    Element added = *it;
    added.guid = newGuid;
    added.genId = genId;
    translate(added, delta);
    requireFinite(added, guid);
    // Built before added is moved into the new model, because its type code is read here.
    const ElementChange change{APINotifyElement_New, newGuid, added.typeCode, genId};
    modelElementTypes[newGuid] = added.typeCode;
    auto next = std::make_shared<Model>(*model);
    next->elements.push_back(std::move(added));
    model = std::move(next);
    lastGenId = genId;
    return change;
}

// Removal hands out no new generation id; the change reports the one the element had last.
ElementChange ElementDatabase::remove(const GS::Guid& guid) {
    std::lock_guard lock(databaseMutex);
    for (auto it = cameraElements.begin(); it != cameraElements.end(); ++it) {
        if (it->guid == guid) {
            // The id is read before erase, which invalidates the iterator.
            const ElementChange change{APINotifyElement_Delete, guid, API_CameraID, it->genId};
            cameraElements.erase(it);
            return change;
        }
    }
    const auto it = std::find_if(model->elements.begin(), model->elements.end(),
                                 [&](const Element& element) { return element.guid == guid; });
    if (it == model->elements.end()) {
        unknownElement(guid);
    }
    const ElementChange change{APINotifyElement_Delete, guid, it->typeCode, it->genId};
    auto next = std::make_shared<Model>(*model);
    // The iterator belongs to the old model, so its position is carried over as an offset: for the
    // third element it is 2, and begin() + 2 in the clone is the same element because cloning
    // keeps the order.
    next->elements.erase(next->elements.begin() + (it - model->elements.begin()));
    // This may free the old model if no snapshot holds it, after which the iterator must not be
    // used; the change was built above for that reason.
    model = std::move(next);
    modelElementTypes.erase(guid);
    return change;
}

std::vector<API_Guid> ElementDatabase::changeMaterial(const std::string& nameOrIndex,
                                                      const MaterialChange& change) {
    std::optional<std::int32_t> index;
    // "@12" selects the material with attribute index 12. A lone "@", a text with trailing
    // characters such as "@12a" or a number too large for 32 bits leaves index empty and is looked
    // up as a name.
    if (nameOrIndex.size() > 1 && nameOrIndex.front() == '@') {
        std::int32_t value = 0;
        const auto [end, ec] =
            std::from_chars(nameOrIndex.data() + 1, nameOrIndex.data() + nameOrIndex.size(), value);
        if (ec == std::errc() && end == nameOrIndex.data() + nameOrIndex.size()) {
            index = value;
        }
    }
    std::lock_guard lock(databaseMutex);
    auto next = std::make_shared<Model>(*model);
    std::vector<API_Guid> changed;
    for (ModelerAPI::Data::Material& material : next->materials) {
        // The loop does not stop at the first hit, so materials sharing a name are all changed.
        // Each is compared by its own name before it is altered, which means a rename cannot
        // affect the other matches.
        if (index ? material.attributeIndex != *index : material.name.ToUtf8() != nameOrIndex) {
            continue;
        }
        switch (change.property) {
        case MaterialChange::Property::SurfaceColor:
            material.surfaceColor = change.color;
            break;
        case MaterialChange::Property::EmissionColor:
            material.emissionColor = change.color;
            break;
        case MaterialChange::Property::Transparency:
            material.transparency = change.value;
            break;
        case MaterialChange::Property::Specular:
            material.specularReflection = change.value;
            break;
        case MaterialChange::Property::Type:
            material.type = std::int32_t(change.value);
            break;
        case MaterialChange::Property::Name:
            material.name = GS::UniString(change.text);
            break;
        case MaterialChange::Property::TextureRotation:
            material.textureRotationAngle = change.value;
            break;
        case MaterialChange::Property::NoTexture:
            material.texture.reset();
            break;
        }
        changed.push_back(materialGuid(material.attributeIndex));
    }
    // Nothing matched, so the clone is discarded and the current model stays published.
    if (changed.empty()) {
        throw HostError("no material " + quote(nameOrIndex) + " in the project");
    }
    model = std::move(next);
    return changed;
}

// The index becomes the last twelve hex digits, so a given material has the same GUID on each
// call: index 26 ends in 00000000001A. The cast makes a negative index print as its 32-bit
// pattern, so -1 ends in 0000FFFFFFFF. The text is 36 characters plus the terminator and fits the
// buffer.
API_Guid ElementDatabase::materialGuid(std::int32_t attributeIndex) {
    char text[40];
    std::snprintf(text, sizeof text, "3A7E0000-0000-4000-8000-%012X", static_cast<unsigned>(attributeIndex));
    return GSGuid2APIGuid(GS::Guid(std::string_view(text)));
}

} // namespace sim
