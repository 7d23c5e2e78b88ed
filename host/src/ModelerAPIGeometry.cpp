// Views over elements' geometry: mesh bodies, polygons and convex polygons.

#include "ModelerAPI.hpp"
#include "ModelerAPIChecks.hpp"
#include "ModelerAPILocalSystem.hpp"

#include <string>

namespace ModelerAPI {

namespace detail {

// The second text gives the legal range: index 5 into four entries reads "5 not in 1..4", and any
// index into an empty list reads "not in 1..0".
void throwBadIndex(const char* what, std::int32_t index, std::size_t count) {
    throw GS::GSException(std::string("ModelerAPI: ") + what + " index out of range",
                          std::to_string(index) + " not in 1.." + std::to_string(count));
}

void throwUnbound(const char* what) {
    throw GS::GSException(std::string("ModelerAPI: ") + what + " is not bound to model data");
}

void throwNoTextureCoordinate(std::int32_t vertexIndex) {
    throw GS::GSException("ModelerAPI: no texture coordinate", "vertex " + std::to_string(vertexIndex));
}

} // namespace detail

using detail::bound;
using detail::position;

namespace {

// Every polygon without a material reads this one: the host's "no material".
const Data::Material& noMaterial() {
    // Built on the first call and kept until the program ends, so a material view bound to it does
    // not depend on the life of any model.
    static const Data::Material empty;
    return empty;
}

} // namespace

// ---------------------------------------------------------------- ConvexPolygon

std::int32_t ConvexPolygon::GetVertexCount() const {
    return static_cast<std::int32_t>(bound(data, "convex polygon").vertexIndices.size());
}

std::int32_t ConvexPolygon::GetVertexIndex(std::int32_t pos) const {
    const auto& convex = bound(data, "convex polygon");
    // pos counts from 1. The stored vertex index is returned as it is, without a check against the
    // body's vertices.
    return convex.vertexIndices[position("convex polygon vertex", pos, convex.vertexIndices.size())];
}

// The position is checked against the number of normals, not of vertices, so a polygon with fewer
// normals throws instead of reading past the list. The element is needed only outside the world
// system; a world request works without one.
void ConvexPolygon::GetNormalVectorByVertex(std::int32_t pos, CoordinateSystem system, Vector* normal) const {
    const auto& convex = bound(data, "convex polygon");
    const Vector& world = convex.normals[position("convex polygon normal", pos, convex.normals.size())];
    if (system == CoordinateSystem::World) {
        *normal = world;
        return;
    }
    *normal = detail::toLocalDirection(bound(element, "convex polygon's element"), world);
}

// ---------------------------------------------------------------- Polygon

bool Polygon::IsInvisible() const {
    return bound(data, "polygon").invisible;
}

// Position 0 stands for "no material" and binds the shared empty one; any other position counts
// from 1 and throws when it is outside the model's list. The model must be bound even for position
// 0, because it is read before that test.
void Polygon::GetMaterial(Material* material) const {
    const auto& polygon = bound(data, "polygon");
    const auto& materials = bound(model, "polygon's model").materials;
    if (polygon.materialPosition == 0) {
        material->Bind(&noMaterial());
        return;
    }
    material->Bind(&materials[position("polygon material", polygon.materialPosition, materials.size())]);
}

// Unlike GetMaterial, this does not throw on a position outside the model's materials: the index
// is still handed out, only without a resolved attribute index. The -2 is the mode that
// Model::GetMaterial takes as "position in this model's list", so the result can be passed on to
// it.
void Polygon::GetMaterialIndex(AttributeIndex* index) const {
    const auto& polygon = bound(data, "polygon");
    AttributeIndex result(static_cast<std::int32_t>(AttributeType::Material), polygon.materialPosition, -2);
    const auto& materials = bound(model, "polygon's model").materials;
    if (polygon.materialPosition >= 1 &&
        static_cast<std::size_t>(polygon.materialPosition) <= materials.size()) {
        result.SetResolvedIndex(
            materials[static_cast<std::size_t>(polygon.materialPosition) - 1].attributeIndex);
    }
    *index = result;
}

std::int32_t Polygon::GetConvexPolygonCount() const {
    return static_cast<std::int32_t>(bound(data, "polygon").convexPolygons.size());
}

// The convex polygon gets a pointer into this polygon's list, and the element along with it for
// the conversion of normals.
void Polygon::GetConvexPolygon(std::int32_t index, ConvexPolygon* convex) const {
    const auto& polygon = bound(data, "polygon");
    convex->Bind(element,
                 &polygon.convexPolygons[position("convex polygon", index, polygon.convexPolygons.size())]);
}

// The polygon's own coordinate for a vertex wins over the body's shared one, so two polygons can
// map the same vertex differently. For vertex 7 the polygon's map is searched for key 7 first,
// then the body's entry 6 is read. The body must be bound only when the polygon has no entry of
// its own.
void Polygon::GetTextureCoordinate(std::int32_t vertexIndex, TextureCoordinate* uv) const {
    const auto& polygon = bound(data, "polygon");
    if (!polygon.textureCoordinates.empty()) {
        if (const auto it = polygon.textureCoordinates.find(vertexIndex);
            it != polygon.textureCoordinates.end()) {
            *uv = it->second;
            return;
        }
    }
    const auto& meshBody = bound(body, "polygon's body");
    const auto& perVertex = meshBody.textureCoordinates;
    // An index outside the list is treated like a vertex without a coordinate: both end in the
    // same exception below.
    if (vertexIndex >= 1 && static_cast<std::size_t>(vertexIndex) <= perVertex.size()) {
        if (const auto& coordinate = perVertex[static_cast<std::size_t>(vertexIndex) - 1]; coordinate) {
            *uv = *coordinate;
            return;
        }
    }
    detail::throwNoTextureCoordinate(vertexIndex);
}

// ---------------------------------------------------------------- MeshBody

void MeshBody::Bind(const Data::Model* m, const Data::Element* e, const Data::MeshBody* b) {
    // Null pointers are accepted here; the first read that needs one of them throws.
    model = m;
    element = e;
    data = b;
}

std::int32_t MeshBody::GetPolygonCount() const {
    return static_cast<std::int32_t>(bound(data, "mesh body").polygons.size());
}

std::int32_t MeshBody::GetVertexCount() const {
    return static_cast<std::int32_t>(bound(data, "mesh body").vertices.size());
}

// Hands down everything the polygon may need later: the model for materials, the element for local
// normals, and this body for shared texture coordinates.
void MeshBody::GetPolygon(std::int32_t index, Polygon* polygon) const {
    const auto& meshBody = bound(data, "mesh body");
    polygon->Bind(model, element, data,
                  &meshBody.polygons[position("polygon", index, meshBody.polygons.size())]);
}

void MeshBody::GetVertex(std::int32_t index, Vertex* vertex, CoordinateSystem system) const {
    const auto& meshBody = bound(data, "mesh body");
    const Vertex& world = meshBody.vertices[position("vertex", index, meshBody.vertices.size())];
    // World coordinates are the stored ones. For the local system the element's origin is
    // subtracted first: with the origin at (10, 0, 0) and unturned axes, (12, 3, 0) becomes (2, 3,
    // 0).
    if (system == CoordinateSystem::World) {
        *vertex = world;
        return;
    }
    *vertex = detail::toLocalPoint(bound(element, "mesh body's element"), world);
}

} // namespace ModelerAPI
