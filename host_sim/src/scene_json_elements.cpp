// Elements of the JSON scene format: bodies with polygons and convex polygons, and the "box"
// shorthand. Lights are read in scene_json_lights.cpp.

#include "InputChecks.hpp"
#include "scene_json_reader.hpp"
#include "scene_polygons.hpp"

#include <array>
#include <cmath>
#include <iterator>
#include <set>

namespace sim::detail {

namespace {

namespace Data = ModelerAPI::Data;
using ModelerAPI::Vector;
using ModelerAPI::Vertex;

// Scales a vector to unit length. A zero vector comes back as zero instead of being divided by 0,
// so a polygon without area gets zero normals and not NaN ones.
Vector normalised(Vector v) {
    const double length = std::hypot(v.x, v.y, v.z);
    return length > 0 ? Vector{v.x / length, v.y / length, v.z / length} : Vector{0, 0, 0};
}

// The plane normal of a polygon by Newell's method over all its convex polygons (they share one plane);
// the zero vector when the polygon has no area.
Vector planeNormal(const std::vector<Vertex>& vertices, const std::vector<std::vector<std::int32_t>>& loops) {
    // The sum is scaled only once, at the end, so every loop adds to one common direction. A loop
    // with no area adds nothing and does not spoil the normal of the others.
    Vector sum{0, 0, 0};
    for (const auto& loop : loops) {
        addNewellNormal(sum, loop.size(), [&](std::size_t k) -> const Vertex& {
            // Scene indices count from 1 and the vector from 0. vertexIndices has already checked
            // the range, so there is no bounds check here.
            return vertices[static_cast<std::size_t>(loop[k] - 1)];
        });
    }
    return normalised(sum);
}

// Turns a material given by number or by name into a 1-based position. A number may also be 0, the
// value readBox uses for a face with no material: with 3 materials, 0 to 3 are accepted.
std::int32_t materialReference(const JsonNode& node, const MaterialCatalogue& materials) {
    if (node.isNumber()) {
        return static_cast<std::int32_t>(node.integer(0, static_cast<std::int64_t>(materials.count)));
    }
    const std::string name = node.string();
    const auto [first, last] = materials.positionsByName.equal_range(name);
    if (first == last) {
        node.fail("unknown material \"" + name + "\"");
    }
    // Materials may share a name as long as no element refers to it by that name. The catalogue is
    // a multimap so that such a reference can be refused here, quoting the first two positions,
    // instead of silently taking one of them.
    if (std::next(first) != last) {
        node.fail("material name \"" + name + "\" is ambiguous (positions " + std::to_string(first->second) +
                  " and " + std::to_string(std::next(first)->second) + "); refer to it by position");
    }
    return first->second;
}

// Reads one loop of 1-based vertex indices in the order given. With 8 vertices the range is 1 to
// 8. An empty list passes here and is refused by readPolygon.
std::vector<std::int32_t> vertexIndices(const JsonNode& node, std::size_t vertexCount) {
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < node.arraySize(); ++i) {
        indices.push_back(
            static_cast<std::int32_t>(node[i].integer(1, static_cast<std::int64_t>(vertexCount))));
    }
    return indices;
}

// Reads "normals" of a convex polygon: "auto" (or absent) leaves them for the plane normal.
std::optional<std::vector<Vector>> explicitNormals(const JsonNode& owner, std::size_t count) {
    const auto node = owner.find("normals");
    if (!node || (node->isString() && node->string() == "auto")) {
        return std::nullopt;
    }
    // Normals pair with the loop's vertices by position, so the counts must match. The vectors are
    // kept as written and are not scaled to unit length.
    if (node->arraySize() != count) {
        node->fail("expected " + std::to_string(count) + " normals (one per vertex) or \"auto\", found " +
                   std::to_string(node->arraySize()));
    }
    std::vector<Vector> normals;
    for (std::size_t i = 0; i < count; ++i) {
        normals.push_back((*node)[i].vec3());
    }
    return normals;
}

// Works in two passes: it first collects the loops and any explicit normals, then computes the
// plane normal from all loops and builds the convex polygons. `vertices` must already hold the
// whole body's list, since indices are checked against its size. The "uv" key is allowed here but
// read by readPolygonUvs.
Data::Polygon readPolygon(const JsonNode& node, const std::vector<Vertex>& vertices,
                          const MaterialCatalogue& materials) {
    node.expectObject({"invisible", "material", "convex", "vertices", "normals", "uv"});
    Data::Polygon polygon;
    polygon.invisible = node.boolean("invisible", false);
    if (const auto material = node.find("material")) {
        polygon.materialPosition = materialReference(*material, materials);
    }
    // Either a list of convex polygons, or the shorthand of one convex polygon given in place.
    std::vector<JsonNode> convexNodes;
    if (const auto convex = node.find("convex")) {
        if (node.has("vertices") || node.has("normals")) {
            node.fail("give either \"convex\" or \"vertices\" (one convex polygon), not both");
        }
        if (convex->arraySize() == 0) {
            convex->fail("a polygon needs at least one convex polygon");
        }
        // Entries of the list take only these two keys. Material, visibility and texture
        // coordinates belong to the whole polygon, so writing one of them here is an error.
        for (std::size_t i = 0; i < convex->arraySize(); ++i) {
            (*convex)[i].expectObject({"vertices", "normals"});
            convexNodes.push_back((*convex)[i]);
        }
    } else {
        // In the shorthand the polygon's own node stands in for its single convex polygon, so the
        // loop below reads both forms the same way.
        convexNodes.push_back(node);
    }
    std::vector<std::vector<std::int32_t>> loops;
    // Runs parallel to `loops`: entry c belongs to loop c, and an empty optional marks a loop that
    // takes the plane normal.
    std::vector<std::optional<std::vector<Vector>>> normals;
    for (const JsonNode& convex : convexNodes) {
        const JsonNode indices = convex.at("vertices");
        loops.push_back(vertexIndices(indices, vertices.size()));
        if (loops.back().empty()) {
            indices.fail("an empty convex polygon (no vertices)");
        }
        normals.push_back(explicitNormals(convex, loops.back().size()));
    }
    const Vector plane = planeNormal(vertices, loops);
    for (std::size_t c = 0; c < loops.size(); ++c) {
        Data::ConvexPolygon convex;
        convex.vertexIndices = loops[c];
        // Explicit and automatic normals can be mixed within one polygon. An automatic loop
        // repeats the plane normal once per vertex, so normals and indices have equal length
        // either way.
        convex.normals = normals[c] ? *normals[c] : std::vector<Vector>(loops[c].size(), plane);
        polygon.convexPolygons.push_back(std::move(convex));
    }
    return polygon;
}

// Fills the polygon's own texture coordinates, keyed by the body's 1-based vertex index. Vertices
// that are not listed get no entry.
void readPolygonUvs(const JsonNode& node, std::size_t vertexCount, Data::Polygon& polygon) {
    const auto uv = node.find("uv");
    if (!uv) {
        return;
    }
    if (!uv->value().is_object()) {
        uv->fail("expected an object {\"<vertex index>\": [u, v], ...}");
    }
    for (const auto& item : uv->value().items()) {
        // Looked up again through the node, so that a complaint about the value carries its own
        // JSON pointer.
        const JsonNode entry = *uv->find(item.key());
        std::size_t used = 0;
        long index = 0;
        try {
            index = std::stol(item.key(), &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The whole key must be a number: "3x" stops after one of its two characters and is
        // refused. Text that is no number, or one too large for a long, leaves `used` at 0. An
        // empty key also has length 0, but is caught because `index` is still 0.
        if (used != item.key().size() || index < 1 || static_cast<std::size_t>(index) > vertexCount) {
            entry.fail("key \"" + item.key() + "\" is not a vertex index 1.." + std::to_string(vertexCount));
        }
        polygon.textureCoordinates[static_cast<std::int32_t>(index)] = entry.vec2();
    }
}

// Vertices are read first because the "uv" count and each polygon index are checked against them.
// Without "polygons" the body has vertices only.
Data::MeshBody readExplicitBody(const JsonNode& node, const MaterialCatalogue& materials) {
    Data::MeshBody body;
    const JsonNode vertices = node.at("vertices");
    for (std::size_t i = 0; i < vertices.arraySize(); ++i) {
        body.vertices.push_back(vertices[i].vec3());
    }
    if (const auto uv = node.find("uv")) {
        if (uv->arraySize() != body.vertices.size()) {
            uv->fail("expected one texture coordinate (or null) per vertex: " +
                     std::to_string(body.vertices.size()) + ", found " + std::to_string(uv->arraySize()));
        }
        for (std::size_t i = 0; i < uv->arraySize(); ++i) {
            // A null keeps its slot as an empty optional, so coordinate i still belongs to vertex
            // i.
            const JsonNode entry = (*uv)[i];
            body.textureCoordinates.push_back(
                entry.isNull() ? std::nullopt : std::optional<ModelerAPI::TextureCoordinate>(entry.vec2()));
        }
    }
    if (const auto polygons = node.find("polygons")) {
        for (std::size_t i = 0; i < polygons->arraySize(); ++i) {
            const JsonNode polygonNode = (*polygons)[i];
            body.polygons.push_back(readPolygon(polygonNode, body.vertices, materials));
            readPolygonUvs(polygonNode, body.vertices.size(), body.polygons.back());
        }
    }
    return body;
}

// An axis-aligned box: eight corners and six outward-facing quads, each with flat normals and planar
// texture coordinates in metres along the face's two axes.
Data::MeshBody readBox(const JsonNode& node, const MaterialCatalogue& materials) {
    node.expectObject({"min", "max", "material", "faceMaterials", "invisibleFaces"});
    const Vertex lo = node.at("min").vec3();
    const Vertex hi = node.at("max").vec3();
    // Written as a negated "all below", so a flat box with equal bounds on an axis is refused too.
    if (!(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z)) {
        node.fail("\"min\" must be below \"max\" on every axis");
    }
    struct Face {
        const char* name;
        std::array<int, 4> corners; // bit 0: x, bit 1: y, bit 2: z (0 = min, 1 = max)
        Vector normal;
        int uAxis, vAxis;
    };
    // Corners run counter-clockwise seen from outside, in agreement with the normal: top goes 4,
    // 5, 7, 6, which is (min, min), (max, min), (max, max), (min, max) in x and y. A changed order
    // would turn the face against its stored normal.
    static constexpr std::array<Face, 6> faces{{
        {"bottom", {0, 2, 3, 1}, {0, 0, -1}, 0, 1},
        {"top", {4, 5, 7, 6}, {0, 0, 1}, 0, 1},
        {"south", {0, 1, 5, 4}, {0, -1, 0}, 0, 2},
        {"north", {2, 6, 7, 3}, {0, 1, 0}, 0, 2},
        {"west", {0, 4, 6, 2}, {-1, 0, 0}, 1, 2},
        {"east", {1, 3, 7, 5}, {1, 0, 0}, 1, 2},
    }};
    Data::MeshBody body;
    for (int corner = 0; corner < 8; ++corner) {
        // Corner 5 is binary 101, so it takes max x, min y and max z. The face table relies on
        // this numbering.
        body.vertices.push_back(
            {(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z});
    }
    // Resolved even when every face has its own material, so an unknown name is reported
    // regardless.
    const std::int32_t common = node.has("material") ? materialReference(node.at("material"), materials) : 0;
    const auto faceMaterials = node.find("faceMaterials");
    if (faceMaterials) {
        faceMaterials->expectObject({"bottom", "top", "south", "north", "west", "east"});
    }
    std::set<std::string> invisible;
    if (const auto list = node.find("invisibleFaces")) {
        for (std::size_t i = 0; i < list->arraySize(); ++i) {
            const std::string name = (*list)[i].string();
            bool known = false;
            for (const Face& face : faces) {
                known = known || name == face.name;
            }
            // The names are checked because a misspelt face would otherwise just stay visible.
            // Naming a face twice has no further effect.
            if (!known) {
                (*list)[i].fail("unknown face \"" + name + "\" (bottom, top, south, north, west, east)");
            }
            invisible.insert(name);
        }
    }
    for (const Face& face : faces) {
        Data::Polygon polygon;
        polygon.invisible = invisible.count(face.name) > 0;
        const auto own = faceMaterials ? faceMaterials->find(face.name) : std::nullopt;
        // A face's own entry wins over the common material, even when it is 0.
        polygon.materialPosition = own ? materialReference(*own, materials) : common;
        Data::ConvexPolygon convex;
        convex.vertexIndices.reserve(face.corners.size());
        convex.normals.reserve(face.corners.size());
        polygon.textureCoordinates.reserve(face.corners.size());
        for (int corner : face.corners) {
            const std::int32_t index = corner + 1;
            const Vertex& v = body.vertices[static_cast<std::size_t>(corner)];
            const double axis[3] = {v.x, v.y, v.z};
            convex.vertexIndices.push_back(index);
            convex.normals.push_back(face.normal);
            // Coordinates are the corner's own position, not an offset from the box's edge: a top
            // face from x = 2 to x = 5 has u from 2 to 5.
            polygon.textureCoordinates[index] = {axis[face.uAxis], axis[face.vAxis]};
        }
        polygon.convexPolygons.push_back(std::move(convex));
        body.polygons.push_back(std::move(polygon));
    }
    return body;
}

// The key "box" selects the shorthand and must then stand alone. Any other body must spell out its
// vertices.
Data::MeshBody readBody(const JsonNode& node, const MaterialCatalogue& materials) {
    if (node.has("box")) {
        node.expectObject({"box"});
        return readBox(node.at("box"), materials);
    }
    node.expectObject({"vertices", "uv", "polygons"});
    return readExplicitBody(node, materials);
}

Data::Element readElement(const JsonNode& node, const MaterialCatalogue& materials, const std::string& seed,
                          std::size_t position) {
    node.expectObject({"guid", "genId", "type", "invalid", "baseElemId", "origin", "bodies", "lights"});
    Data::Element element;
    if (const auto guid = node.find("guid")) {
        const auto parsed = parseGuidText(guid->string());
        if (!parsed) {
            guid->fail("malformed GUID " + jsonExcerpt(guid->value()));
        }
        if (parsed->IsNull()) {
            guid->fail("the null GUID names no element");
        }
        element.guid = *parsed;
    } else {
        // `position` counts from 0, so the fifth element of tower.json is named
        // "json:tower.json:element:4". Inserting an element earlier in the list, or renaming the
        // file, therefore changes this GUID.
        element.guid = nameBasedGuid("json:" + seed + ":element:" + std::to_string(position));
    }
    element.genId = static_cast<std::uint32_t>(node.integer("genId", 0, UINT32_MAX, 1));
    element.typeCode = ElemType::Object;
    if (const auto type = node.find("type")) {
        if (type->isNumber()) {
            // A numeric code is taken as it is, without checking that it has a known name. Only
            // names are looked up.
            element.typeCode = static_cast<std::int32_t>(type->integer(INT32_MIN, INT32_MAX));
        } else if (const auto code = elemTypeFromName(type->string())) {
            element.typeCode = *code;
        } else {
            type->fail("unknown element type \"" + type->string() +
                       "\" (wall, column, beam, window, door, object, lamp, slab, roof, mesh, or a code)");
        }
    }
    element.invalid = node.boolean("invalid", false);
    // By default every element is its own base element.
    element.baseElemId = node.string("baseElemId", guidText(element.guid));
    element.localOrigin = node.vec3("origin", {0, 0, 0});
    if (const auto bodies = node.find("bodies")) {
        for (std::size_t i = 0; i < bodies->arraySize(); ++i) {
            element.bodies.push_back(readBody((*bodies)[i], materials));
        }
    }
    if (const auto lights = node.find("lights")) {
        for (std::size_t i = 0; i < lights->arraySize(); ++i) {
            element.lights.push_back(readLight((*lights)[i]));
        }
    }
    return element;
}

} // namespace

// Appends one element, using the number already read as its position. The same count applies
// whether elements arrive during the parse or from readElements, so derived GUIDs agree.
void ElementList::read(const JsonNode& node) {
    elements.push_back(readElement(node, *materials, guidSeed, elements.size()));
    // The element is already in the list when a duplicate is found, so a list whose read has
    // failed must not be used further. The complaint points at the "guid" value, or at the whole
    // element when its GUID was derived.
    if (!guids.insert(elements.back().guid).second) {
        (node.has("guid") ? node.at("guid") : node)
            .fail("GUID " + guidText(elements.back().guid) + " is already used by another element");
    }
}

// Reads a complete list in one go; an absent list gives no elements.
std::vector<Data::Element> readElements(const std::optional<JsonNode>& list,
                                        const MaterialCatalogue& materials, const std::string& guidSeed) {
    // The list keeps only a pointer to the catalogue, which must outlive it. Here the caller's
    // reference does.
    ElementList elements(materials, guidSeed);
    if (list) {
        for (std::size_t i = 0; i < list->arraySize(); ++i) {
            elements.read((*list)[i]);
        }
    }
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // vector would be copied.
    return std::move(elements.elements);
}

} // namespace sim::detail
