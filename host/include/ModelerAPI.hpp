#pragma once
// The host's 3D model as the add-on reads it: read-only views over plain data that the host fills in.
// Every index is 1-based. Coordinates are stored in the world system; the local system of an element
// has its origin at the element's origin and its axes along the element's axes, so a point's local
// coordinates are its offset from the origin measured along those axes, and a direction's (a normal, a
// light's direction) are its components along them. Directions are never shifted.

#include "GSRoot.hpp"
#include "HostExport.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/container/flat_map.hpp>

namespace ModelerAPI {

enum class CoordinateSystem : std::int32_t { ElemLocal = 0, World = 1 };

struct Vertex {
    double x = 0, y = 0, z = 0;
};
using Vector = Vertex;
struct TextureCoordinate {
    double u = 0, v = 0;
};
struct Color {
    double red = 0, green = 0, blue = 0;
};

// ---------------------------------------------------------------- plain data (filled by the host)
namespace Data {

struct ConvexPolygon {
    std::vector<std::int32_t> vertexIndices; // 1-based indices into the body's vertices
    std::vector<Vector> normals;             // one per vertex position, world system
};

struct Polygon {
    bool invisible = false;
    std::int32_t materialPosition = 0; // 1-based position in the model's material list; 0 = none
    std::vector<ConvexPolygon> convexPolygons;
    // Texture coordinates of this polygon's vertices by body vertex index; where absent the body's
    // per-vertex coordinate is used; where neither exists the query fails. A sorted array: a polygon has
    // a few, and a building hundreds of thousands of polygons.
    boost::container::flat_map<std::int32_t, TextureCoordinate> textureCoordinates;
};

struct MeshBody {
    std::vector<Vertex> vertices;                                     // world system
    std::vector<std::optional<TextureCoordinate>> textureCoordinates; // per vertex, or empty
    std::vector<Polygon> polygons;
};

struct Parameter {
    enum class Type : std::int32_t { Undefined = 0, Real = 1, String = 2 };
    Type type = Type::Undefined;
    double realValue = 0;
    GS::UniString stringValue;
};

struct Light {
    std::int32_t type = 0; // 9300 spot, 9400 point, others
    Vertex position;       // world system, metres
    Vector direction;
    Vector upVector;
    Color color;
    std::vector<Parameter> extraParameters; // 1-based by position
};

struct Element {
    GS::Guid guid;
    std::uint32_t genId = 0;
    bool invalid = false;
    std::int32_t typeCode = 0;
    std::string baseElemId; // identifies the element's library part / base element
    // The element's local system in the world system: its origin, and its axes as unit vectors at
    // right angles to each other (a right-handed frame; the identity for an element that is not turned).
    Vertex localOrigin;
    Vector localXAxis{1, 0, 0};
    Vector localYAxis{0, 1, 0};
    Vector localZAxis{0, 0, 1};
    std::vector<MeshBody> bodies;
    std::vector<Light> lights;
};

struct Texture {
    GS::UniString name;
    std::vector<std::uint32_t> pixels; // ARGB, one 32-bit value per pixel, stored as bytes A, R, G, B
    std::int32_t pixelXSize = 0, pixelYSize = 0;
    double xSize = 1, ySize = 1;
    bool mirroredX = false, mirroredY = false;
};

struct Material {
    std::int32_t attributeIndex = 0; // the host's attribute number
    GS::UniString name;
    std::int32_t type = 0;
    double transparency = 0;
    Color surfaceColor;
    Color emissionColor;
    double specularReflection = 0;
    double textureRotationAngle = 0; // radians
    std::optional<Texture> texture;
};

struct Model {
    std::vector<Element> elements;
    std::vector<Material> materials;
};

} // namespace Data

// ---------------------------------------------------------------- views (what the add-on uses)

enum class AttributeType : std::int32_t { Undefined = 0, Pen = 1, Material = 2 };

// Names a model attribute: by its position in the model's list (value -2: "by position"), or by the
// host's attribute index directly.
class AttributeIndex {
public:
    AttributeIndex() = default;
    AttributeIndex(std::int32_t type, std::int32_t position, std::int32_t mode)
        : attrType(type), position(position), mode(mode) {}

    std::int32_t GetType() const { return attrType; }
    std::int32_t GetPosition() const { return position; }
    // The host's attribute index, resolved when the attribute was read through this object.
    std::int32_t GetIndex() const { return resolvedIndex; }
    void SetResolvedIndex(std::int32_t index) { resolvedIndex = index; }
    std::int32_t GetMode() const { return mode; }

private:
    std::int32_t attrType = 0;
    std::int32_t position = 0;
    std::int32_t mode = -2;
    std::int32_t resolvedIndex = 0;
};

class VEXAHOST_API Texture {
public:
    using ARGBPixel = std::uint32_t;

    GS::UniString GetName() const;
    std::int32_t GetPixelMapSize() const;
    void GetPixelMap(ARGBPixel* pixels) const; // GetPixelMapSize pixels
    std::int32_t GetPixelMapXSize() const;
    std::int32_t GetPixelMapYSize() const;
    double GetXSize() const;
    double GetYSize() const;
    bool IsMirroredInX() const;
    bool IsMirroredInY() const;

    void Bind(const Data::Texture* texture);

private:
    const Data::Texture* data = nullptr;
};

class VEXAHOST_API Material {
public:
    GS::UniString GetName() const;
    std::int32_t GetType() const;
    double GetTransparency() const;
    Color GetSurfaceColor() const;
    Color GetEmissionColor() const;
    double GetSpecularReflection() const;
    bool HasTexture() const;
    void GetTexture(Texture* texture) const;
    double GetTextureRotationAngle() const;

    void Bind(const Data::Material* material);

private:
    const Data::Material* data = nullptr;
};

class VEXAHOST_API ConvexPolygon {
public:
    std::int32_t GetVertexCount() const;
    std::int32_t GetVertexIndex(std::int32_t position) const; // body vertex index
    void GetNormalVectorByVertex(std::int32_t position, CoordinateSystem system, Vector* normal) const;

    void Bind(const Data::Element* e, const Data::ConvexPolygon* convex) {
        element = e;
        data = convex;
    }

private:
    const Data::Element* element = nullptr;
    const Data::ConvexPolygon* data = nullptr;
};

class VEXAHOST_API Polygon {
public:
    bool IsInvisible() const;
    void GetMaterial(Material* material) const;
    void GetMaterialIndex(AttributeIndex* index) const;
    std::int32_t GetConvexPolygonCount() const;
    void GetConvexPolygon(std::int32_t index, ConvexPolygon* convex) const;
    // Throws GS::GSException when the host has no texture coordinate for the vertex.
    void GetTextureCoordinate(std::int32_t vertexIndex, TextureCoordinate* uv) const;

    void Bind(const Data::Model* m, const Data::Element* e, const Data::MeshBody* b, const Data::Polygon* p) {
        model = m;
        element = e;
        body = b;
        data = p;
    }

private:
    const Data::Model* model = nullptr;
    const Data::Element* element = nullptr;
    const Data::MeshBody* body = nullptr;
    const Data::Polygon* data = nullptr;
};

class VEXAHOST_API MeshBody {
public:
    std::int32_t GetPolygonCount() const;
    std::int32_t GetVertexCount() const;
    void GetPolygon(std::int32_t index, Polygon* polygon) const;
    void GetVertex(std::int32_t index, Vertex* vertex, CoordinateSystem system) const;

    void Bind(const Data::Model* model, const Data::Element* element, const Data::MeshBody* body);

private:
    const Data::Model* model = nullptr;
    const Data::Element* element = nullptr;
    const Data::MeshBody* data = nullptr;
};

class VEXAHOST_API Parameter {
public:
    Data::Parameter::Type GetType() const;
    GS::UniString GetStringValue() const;
    double GetRealValue() const;

    void Bind(const Data::Parameter* p) { data = p; }

private:
    const Data::Parameter* data = nullptr;
};

class VEXAHOST_API ParameterList {
public:
    std::int32_t GetParameterCount() const;
    // Throws GS::GSException for an index outside 1..count.
    void GetParameter(std::int32_t index, Parameter* parameter) const;

    void Bind(const std::vector<Data::Parameter>* parameters);

private:
    const std::vector<Data::Parameter>* data = nullptr;
};

class VEXAHOST_API Light {
public:
    enum Type : std::int32_t { SpotLight = 9300, PointLight = 9400 };

    std::int32_t GetType() const;
    Vertex GetPosition(CoordinateSystem system) const;
    Vector GetDirection(CoordinateSystem system) const;
    Vector GetUpVector(CoordinateSystem system) const;
    Color GetColor() const;
    void GetExtraParameters(ParameterList* parameters) const;

    void Bind(const Data::Element* element, const Data::Light* light);

private:
    const Data::Element* element = nullptr;
    const Data::Light* data = nullptr;
};

class VEXAHOST_API BaseElemId {
public:
    std::uint32_t GenerateHashValue() const;
    const std::string& GetText() const { return text; }
    void Set(std::string t) { text = std::move(t); }

private:
    std::string text;
};

class VEXAHOST_API Element {
public:
    bool IsInvalid() const;
    GS::Guid GetElemGuid() const;
    std::uint32_t GetGenId() const;
    std::int32_t GetType() const;
    std::int32_t GetMeshBodyCount() const;
    void GetMeshBody(std::int32_t index, MeshBody* body) const;
    std::int32_t GetLightCount() const;
    void GetLight(std::int32_t index, Light* light) const;
    void GetBaseElemId(BaseElemId* id, GS::NonInterruptibleProcessControl& control, bool a, bool b, bool c,
                       bool d) const;

    void Bind(const Data::Model* model, const Data::Element* element);

private:
    const Data::Model* model = nullptr;
    const Data::Element* data = nullptr;
};

// The exported 3D model. Holds the host's snapshot; views read from it are valid while the model lives.
class VEXAHOST_API Model {
public:
    std::int32_t GetElementCount() const;
    void GetElement(std::int32_t index, Element* element) const;
    std::int32_t GetMaterialCount() const;
    // Reads the material named by `index` (type 2); a positional index (mode -2) is resolved and
    // its GetIndex answers the host's attribute index afterwards.
    void GetMaterial(AttributeIndex& index, Material* material) const;

    // Host side: sets the snapshot.
    void Attach(std::shared_ptr<const Data::Model> snapshot) { data = std::move(snapshot); }
    const std::shared_ptr<const Data::Model>& Snapshot() const { return data; }

private:
    std::shared_ptr<const Data::Model> data;
};

} // namespace ModelerAPI
