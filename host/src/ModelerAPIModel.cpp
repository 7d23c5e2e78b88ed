// Views over the model, its elements, lights and attributes.

#include "ModelerAPI.hpp"
#include "ModelerAPIChecks.hpp"
#include "ModelerAPILocalSystem.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace ModelerAPI {

using detail::bound;
using detail::position;

// ---------------------------------------------------------------- Texture

void Texture::Bind(const Data::Texture* texture) {
    data = texture;
}

GS::UniString Texture::GetName() const {
    return bound(data, "texture").name;
}

// Counts pixels, not bytes. This is the room a caller must provide for GetPixelMap.
std::int32_t Texture::GetPixelMapSize() const {
    return static_cast<std::int32_t>(bound(data, "texture").pixels.size());
}

// Copies the whole pixel map in one go; the buffer must hold GetPixelMapSize() pixels, as its size
// cannot be checked here. A null buffer copies nothing, but an unbound texture throws even then.
void Texture::GetPixelMap(ARGBPixel* pixels) const {
    const auto& texture = bound(data, "texture");
    if (pixels != nullptr && !texture.pixels.empty()) {
        std::memcpy(pixels, texture.pixels.data(), texture.pixels.size() * sizeof(ARGBPixel));
    }
}

std::int32_t Texture::GetPixelMapXSize() const {
    return bound(data, "texture").pixelXSize;
}
std::int32_t Texture::GetPixelMapYSize() const {
    return bound(data, "texture").pixelYSize;
}
double Texture::GetXSize() const {
    return bound(data, "texture").xSize;
}
double Texture::GetYSize() const {
    return bound(data, "texture").ySize;
}
bool Texture::IsMirroredInX() const {
    return bound(data, "texture").mirroredX;
}
bool Texture::IsMirroredInY() const {
    return bound(data, "texture").mirroredY;
}

// ---------------------------------------------------------------- Material

void Material::Bind(const Data::Material* material) {
    data = material;
}

GS::UniString Material::GetName() const {
    return bound(data, "material").name;
}
std::int32_t Material::GetType() const {
    return bound(data, "material").type;
}
double Material::GetTransparency() const {
    return bound(data, "material").transparency;
}
Color Material::GetSurfaceColor() const {
    return bound(data, "material").surfaceColor;
}
Color Material::GetEmissionColor() const {
    return bound(data, "material").emissionColor;
}
double Material::GetSpecularReflection() const {
    return bound(data, "material").specularReflection;
}
bool Material::HasTexture() const {
    // Ask this before GetTexture, which throws for a material without a texture.
    return bound(data, "material").texture.has_value();
}
double Material::GetTextureRotationAngle() const {
    return bound(data, "material").textureRotationAngle;
}

void Material::GetTexture(Texture* texture) const {
    const auto& material = bound(data, "material");
    if (!material.texture) {
        throw GS::GSException("ModelerAPI: the material has no texture");
    }
    // The pointer leads into the material's own optional, so the texture view is good only as long
    // as that material data stays in place.
    texture->Bind(&*material.texture);
}

// ---------------------------------------------------------------- Parameter, ParameterList

Data::Parameter::Type Parameter::GetType() const {
    return bound(data, "parameter").type;
}
GS::UniString Parameter::GetStringValue() const {
    return bound(data, "parameter").stringValue;
}
double Parameter::GetRealValue() const {
    return bound(data, "parameter").realValue;
}

void ParameterList::Bind(const std::vector<Data::Parameter>* parameters) {
    data = parameters;
}

// An unbound list counts as empty, while GetParameter on it throws. A loop from 1 to the count
// therefore never reaches the throwing call.
std::int32_t ParameterList::GetParameterCount() const {
    return data == nullptr ? 0 : static_cast<std::int32_t>(data->size());
}

void ParameterList::GetParameter(std::int32_t index, Parameter* parameter) const {
    const auto& parameters = bound(data, "parameter list");
    parameter->Bind(&parameters[position("parameter", index, parameters.size())]);
}

// ---------------------------------------------------------------- Light

void Light::Bind(const Data::Element* e, const Data::Light* light) {
    // The element supplies the origin and axes for requests in the local system; world requests
    // read only the light.
    element = e;
    data = light;
}

std::int32_t Light::GetType() const {
    return bound(data, "light").type;
}

Vertex Light::GetPosition(CoordinateSystem system) const {
    const auto& light = bound(data, "light");
    if (system == CoordinateSystem::World) {
        return light.position;
    }
    // A position depends on where the element stands: its origin is subtracted before the offset
    // is measured along the axes.
    return detail::toLocalPoint(bound(element, "light's element"), light.position);
}

// A direction is only turned, so the element's origin plays no part. With the local X axis at (0,
// 1, 0) and the local Y axis at (-1, 0, 0), the world direction (0, 1, 0) becomes (1, 0, 0).
Vector Light::GetDirection(CoordinateSystem system) const {
    const auto& light = bound(data, "light");
    if (system == CoordinateSystem::World) {
        return light.direction;
    }
    return detail::toLocalDirection(bound(element, "light's element"), light.direction);
}

Vector Light::GetUpVector(CoordinateSystem system) const {
    const auto& light = bound(data, "light");
    if (system == CoordinateSystem::World) {
        return light.upVector;
    }
    return detail::toLocalDirection(bound(element, "light's element"), light.upVector);
}
Color Light::GetColor() const {
    return bound(data, "light").color;
}

void Light::GetExtraParameters(ParameterList* parameters) const {
    // Binds the list to the light's own parameters, so an empty list there gives a count of 0.
    parameters->Bind(&bound(data, "light").extraParameters);
}

// ---------------------------------------------------------------- BaseElemId

std::uint32_t BaseElemId::GenerateHashValue() const {
    // FNV-1a, 32 bits: stable across runs and platforms.
    std::uint32_t hash = 2166136261u;
    // Each byte is mixed in before the multiplication, and the unsigned product wraps at 32 bits
    // by definition. An empty id returns the start value.
    for (const char c : text) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed: 0xC3
        // would otherwise flip the upper 24 bits as well.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// ---------------------------------------------------------------- Element

void Element::Bind(const Data::Model* m, const Data::Element* e) {
    // The model is not read by this view itself; it is kept to be passed on to the mesh bodies,
    // whose polygons look up their materials in it.
    model = m;
    data = e;
}

bool Element::IsInvalid() const {
    return bound(data, "element").invalid;
}
GS::Guid Element::GetElemGuid() const {
    return bound(data, "element").guid;
}
std::uint32_t Element::GetGenId() const {
    return bound(data, "element").genId;
}
std::int32_t Element::GetType() const {
    return bound(data, "element").typeCode;
}

std::int32_t Element::GetMeshBodyCount() const {
    return static_cast<std::int32_t>(bound(data, "element").bodies.size());
}

// Passes the model and the element down with the body, so that polygons reached through it can
// resolve materials and local coordinates.
void Element::GetMeshBody(std::int32_t index, MeshBody* body) const {
    const auto& element = bound(data, "element");
    body->Bind(model, data, &element.bodies[position("mesh body", index, element.bodies.size())]);
}

std::int32_t Element::GetLightCount() const {
    return static_cast<std::int32_t>(bound(data, "element").lights.size());
}

// A light needs the element for its local system but no model, as it refers to no material.
void Element::GetLight(std::int32_t index, Light* light) const {
    const auto& element = bound(data, "element");
    light->Bind(data, &element.lights[position("light", index, element.lights.size())]);
}

// The process control and the four flags have no influence: the id stored with the element is
// handed over at once.
void Element::GetBaseElemId(BaseElemId* id, GS::NonInterruptibleProcessControl&, bool, bool, bool,
                            bool) const {
    id->Set(bound(data, "element").baseElemId);
}

// ---------------------------------------------------------------- Model

std::int32_t Model::GetElementCount() const {
    // A model without data reports no elements, whereas GetElement on it throws.
    return data ? static_cast<std::int32_t>(data->elements.size()) : 0;
}

// The element view receives plain pointers into the model's data and does not keep that data
// alive, so the data must outlast the view and whatever is bound from it.
void Model::GetElement(std::int32_t index, Element* element) const {
    const auto& model = bound(data.get(), "model");
    element->Bind(&model, &model.elements[position("element", index, model.elements.size())]);
}

std::int32_t Model::GetMaterialCount() const {
    return data ? static_cast<std::int32_t>(data->materials.size()) : 0;
}

// The index is read in one of two ways, chosen by its mode. With materials whose attribute indices
// are 12 and 40, mode -2 with position 2 picks the second one; in any other mode the position is
// compared with the attribute indices, so 40 picks the same material. An index of another
// attribute type throws before either lookup.
void Model::GetMaterial(AttributeIndex& index, Material* material) const {
    const auto& model = bound(data.get(), "model");
    if (index.GetType() != static_cast<std::int32_t>(AttributeType::Material)) {
        throw GS::GSException("ModelerAPI: not a material index", "type " + std::to_string(index.GetType()));
    }
    const Data::Material* found = nullptr;
    if (index.GetMode() == -2) {
        found = &model.materials[position("material", index.GetPosition(), model.materials.size())];
    } else {
        // A linear search: if two materials share an attribute index, the first in the list is
        // taken.
        const auto it =
            std::find_if(model.materials.begin(), model.materials.end(),
                         [&](const Data::Material& m) { return m.attributeIndex == index.GetPosition(); });
        if (it == model.materials.end()) {
            throw GS::GSException("ModelerAPI: no material with that attribute index",
                                  std::to_string(index.GetPosition()));
        }
        found = &*it;
    }
    material->Bind(found);
    // Writes the attribute index back into the caller's object, which is why the parameter is not
    // const. It is reached only after a successful lookup; on an exception the index stays
    // unchanged.
    index.SetResolvedIndex(found->attributeIndex);
}

} // namespace ModelerAPI
