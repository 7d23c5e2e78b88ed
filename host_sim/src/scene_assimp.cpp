// Scenes imported through assimp (OBJ, glTF, Collada, IFC, ...): every node with meshes becomes one
// element, lights become elements without geometry and cameras become camera elements. assimp hands
// scenes over with the y axis up; the host's world has z up, so everything is turned accordingly.

#include "ImportMemoryBudget.hpp"
#include "InputChecks.hpp"
#include "scene_internal.hpp"
#include "scene_polygons.hpp"
#include "sim/os/Utf8Path.hpp"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <new>
#include <numeric>
#include <stdexcept>

namespace sim {

namespace {

namespace Data = ModelerAPI::Data;
using Matrix = aiMatrix4x4t<double>;
using Matrix3 = aiMatrix3x3t<double>;
using ModelerAPI::Vector;
using ModelerAPI::Vertex;

// (x, y, z) with y up becomes (x, -z, y) with z up.
const Matrix yUpToZUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);

Matrix toDouble(const aiMatrix4x4& m) {
    return Matrix(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3,
                  m.d4);
}

Matrix worldTransform(const aiNode* node) {
    Matrix m;
    for (; node != nullptr; node = node->mParent) {
        m = toDouble(node->mTransformation) * m;
    }
    return yUpToZUp * m;
}

Vertex point(const Matrix& m, const aiVector3D& p) {
    const aiVector3t<double> v = m * aiVector3t<double>(p.x, p.y, p.z);
    return {v.x, v.y, v.z};
}

Vector direction(const Matrix3& m, const aiVector3D& d) {
    const aiVector3t<double> v = m * aiVector3t<double>(d.x, d.y, d.z);
    const double length = v.Length();
    return length > 0 ? Vector{v.x / length, v.y / length, v.z / length} : Vector{0, 0, 0};
}

// Normals follow the inverse transpose, so that non-uniform scaling keeps them perpendicular.
Matrix3 normalMatrix(const Matrix& world) {
    Matrix3 m(world);
    if (std::abs(m.Determinant()) < 1e-300) {
        return m;
    }
    return m.Inverse().Transpose();
}

std::string nodePath(const aiNode* node) {
    std::string path;
    for (; node != nullptr; node = node->mParent) {
        std::string step = node->mName.C_Str();
        if (node->mParent != nullptr) { // siblings may share a name: the child position keeps them apart
            const aiNode* parent = node->mParent;
            const auto position =
                std::find(parent->mChildren, parent->mChildren + parent->mNumChildren, node) -
                parent->mChildren;
            step += "[" + std::to_string(position) + "]";
        }
        path = path.empty() ? step : step + "/" + path;
    }
    return path;
}

API_ElemTypeID typeFromNodeName(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, API_ElemTypeID> hints[] = {
        {"window", ElemType::Window}, {"door", ElemType::Door},  {"wall", ElemType::Wall},
        {"column", ElemType::Column}, {"beam", ElemType::Beam},  {"roof", ElemType::Roof},
        {"slab", ElemType::Slab},     {"floor", ElemType::Slab}, {"lamp", ElemType::Lamp},
    };
    for (const auto& [hint, type] : hints) {
        if (lower.find(hint) != std::string::npos) {
            return type;
        }
    }
    return ElemType::Object;
}

Data::MeshBody convertMesh(const aiMesh& mesh, const Matrix& world, const Matrix3& normals) {
    Data::MeshBody body;
    body.vertices.reserve(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        body.vertices.push_back(point(world, mesh.mVertices[i]));
    }
    body.textureCoordinates.reserve(mesh.mNumVertices);
    if (mesh.HasTextureCoords(0)) {
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            const aiVector3D& uv = mesh.mTextureCoords[0][i];
            body.textureCoordinates.push_back(ModelerAPI::TextureCoordinate{uv.x, uv.y});
        }
    } else {
        // The host has a texture coordinate for every vertex: where the file gives none, its box mapping
        // in metres, on the plane the vertex normal faces most (x/y, x/z or y/z), as the box shorthand
        // of the scene format maps its faces.
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            const Vertex& p = body.vertices[i];
            const Vector n = mesh.HasNormals() ? direction(normals, mesh.mNormals[i]) : Vector{0, 0, 1};
            const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
            body.textureCoordinates.push_back(az >= ax && az >= ay ? ModelerAPI::TextureCoordinate{p.x, p.y}
                                              : ay >= ax           ? ModelerAPI::TextureCoordinate{p.x, p.z}
                                                                   : ModelerAPI::TextureCoordinate{p.y, p.z});
        }
    }
    body.polygons.reserve(mesh.mNumFaces);
    detail::FaceCorners corners; // of the face at hand, reused
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices < 3) { // points and lines have no surface
            continue;
        }
        corners.clear();
        for (unsigned k = 0; k < face.mNumIndices; ++k) {
            corners.push_back(body.vertices[face.mIndices[k]]);
        }
        // Without normals in the file, every corner takes the face's own.
        Vector flat{0, 0, 0};
        if (!mesh.HasNormals()) {
            aiVector3t<double> n;
            if (face.mNumIndices == 3) {
                const Vertex& a = corners[0];
                const Vertex& b = corners[1];
                const Vertex& c = corners[2];
                n = aiVector3t<double>(b.x - a.x, b.y - a.y, b.z - a.z) ^
                    aiVector3t<double>(c.x - a.x, c.y - a.y, c.z - a.z);
            } else {
                const Vector newell = detail::newellNormal(corners);
                n = aiVector3t<double>(newell.x, newell.y, newell.z);
            }
            const double length = n.Length();
            flat = length > 0 ? Vector{n.x / length, n.y / length, n.z / length} : Vector{0, 0, 0};
        }
        const auto convexOf = [&](const auto& positions) {
            Data::ConvexPolygon convex;
            convex.vertexIndices.reserve(positions.size());
            convex.normals.reserve(positions.size());
            for (const std::size_t k : positions) {
                const unsigned index = face.mIndices[k];
                convex.vertexIndices.push_back(static_cast<std::int32_t>(index + 1));
                convex.normals.push_back(mesh.HasNormals() ? direction(normals, mesh.mNormals[index]) : flat);
            }
            return convex;
        };
        Data::Polygon& polygon = body.polygons.emplace_back();
        polygon.materialPosition = static_cast<std::int32_t>(mesh.mMaterialIndex + 1);
        if (detail::isFlatAndConvex(corners)) {
            std::vector<std::size_t> all(corners.size());
            std::iota(all.begin(), all.end(), std::size_t{0});
            polygon.convexPolygons.push_back(convexOf(all));
        } else {
            for (const auto& triangle : detail::triangulateFace(corners)) {
                polygon.convexPolygons.push_back(convexOf(triangle));
            }
        }
    }
    return body;
}

void convertNodes(const aiScene& scene, const aiNode* node, const std::string& fileName,
                  std::vector<Data::Element>& elements) {
    if (node->mNumMeshes > 0) {
        const Matrix world = worldTransform(node);
        const Matrix3 normals = normalMatrix(world);
        Data::Element element;
        element.guid = detail::nameBasedGuid("assimp:" + fileName + ":node:" + nodePath(node));
        element.genId = 1;
        element.typeCode = typeFromNodeName(node->mName.C_Str());
        // Nodes that place the same meshes are placements of one base element.
        element.baseElemId = fileName + ":meshes";
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            element.baseElemId += (i == 0 ? ":" : ",") + std::to_string(node->mMeshes[i]);
            Data::MeshBody body = convertMesh(*scene.mMeshes[node->mMeshes[i]], world, normals);
            if (!body.polygons.empty()) {
                element.bodies.push_back(std::move(body));
            }
        }
        element.localOrigin = point(world, aiVector3D(0, 0, 0));
        if (!element.bodies.empty()) {
            elements.push_back(std::move(element));
        }
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        convertNodes(scene, node->mChildren[i], fileName, elements);
    }
}

Data::Parameter realParameter(double value) {
    Data::Parameter p;
    p.type = Data::Parameter::Type::Real;
    p.realValue = value;
    return p;
}

Data::Parameter stringParameter(const char* value) {
    Data::Parameter p;
    p.type = Data::Parameter::Type::String;
    p.stringValue = GS::UniString(value);
    return p;
}

// A light as the host keeps a light placed on its own: an element without geometry whose single light
// says its kind in extra parameter 1 (area lights: 17 shape, 18 and 19 sizes, 25 fall-off).
std::optional<Data::Element> convertLight(const aiScene& scene, const aiLight& source, unsigned index,
                                          const std::string& fileName) {
    Data::Light light;
    std::vector<Data::Parameter> parameters(25);
    switch (source.mType) {
    case aiLightSource_POINT:
        light.type = detail::LightTypePoint;
        parameters[0] = stringParameter("Omni");
        break;
    case aiLightSource_SPOT:
        light.type = detail::LightTypeSpot;
        parameters[0] = stringParameter("Spot");
        break;
    case aiLightSource_AREA:
        light.type = detail::LightTypeArea;
        parameters[0] = stringParameter("Area");
        parameters[16] = stringParameter("Rectangle");
        parameters[17] = realParameter(source.mSize.x);
        parameters[18] = realParameter(source.mSize.y);
        break;
    default: // directional and ambient lights have no place in the host's model
        return std::nullopt;
    }
    parameters[24] = stringParameter(
        source.mAttenuationQuadratic == 0 && source.mAttenuationLinear > 0 ? "Linear" : "InverseSquare");
    light.extraParameters = std::move(parameters);

    const aiNode* node = scene.mRootNode->FindNode(source.mName);
    const Matrix world = node ? worldTransform(node) : yUpToZUp;
    const Matrix3 rotation(world);
    light.position = point(world, source.mPosition);
    light.direction = direction(rotation, source.mDirection);
    if (light.direction.x == 0 && light.direction.y == 0 && light.direction.z == 0) {
        light.direction = {0, 0, -1};
    }
    light.upVector = direction(rotation, source.mUp);
    if (light.upVector.x == 0 && light.upVector.y == 0 && light.upVector.z == 0) {
        light.upVector = std::abs(light.direction.z) > 0.9 ? Vector{0, 1, 0} : Vector{0, 0, 1};
    }
    // Light colours may carry intensity above 1; the host's colour is a hue in 0..1.
    const aiColor3D& c = source.mColorDiffuse;
    const double peak = std::max({1.0, double(c.r), double(c.g), double(c.b)});
    light.color = {c.r / peak, c.g / peak, c.b / peak};

    const std::string id =
        node ? nodePath(node) : std::string(source.mName.C_Str()) + "#" + std::to_string(index);
    Data::Element element;
    element.guid = detail::nameBasedGuid("assimp:" + fileName + ":light:" + id);
    element.genId = 1;
    element.typeCode = ElemType::Lamp;
    element.baseElemId = fileName + ":light:" + id;
    element.localOrigin = light.position;
    element.lights.push_back(std::move(light));
    return element;
}

// Roll: the angle about the viewing direction from the upright camera to the camera's up vector.
double rollAngle(const Vector& forward, const Vector& up) {
    const aiVector3t<double> f(forward.x, forward.y, forward.z);
    aiVector3t<double> upright = aiVector3t<double>(0, 0, 1) - f * f.z;
    aiVector3t<double> actual =
        aiVector3t<double>(up.x, up.y, up.z) - f * (f * aiVector3t<double>(up.x, up.y, up.z));
    if (upright.Length() < 1e-9 || actual.Length() < 1e-9) {
        return 0;
    }
    upright.Normalize();
    actual.Normalize();
    return std::atan2(f * (upright ^ actual), upright * actual);
}

// The camera's position in its node. assimp's glTF 2 importer (before 5.3) copies the node's translation
// there, which the node's transform then applies a second time.
aiVector3D cameraPosition(const aiCamera& source, const aiNode* node, const std::string& fileName) {
    std::string extension = os::utf8Of(os::pathFromUtf8(fileName).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool gltf = extension == ".gltf" || extension == ".glb";
    if (gltf && node != nullptr) {
        const aiMatrix4x4& local = node->mTransformation;
        if (source.mPosition == aiVector3D(local.a4, local.b4, local.c4)) {
            return aiVector3D(0, 0, 0);
        }
    }
    return source.mPosition;
}

CameraElement convertCamera(const aiScene& scene, const aiCamera& source, unsigned index,
                            const std::string& fileName) {
    const aiNode* node = scene.mRootNode->FindNode(source.mName);
    const Matrix world = node ? worldTransform(node) : yUpToZUp;
    const Matrix3 rotation(world);
    const Vertex eye = point(world, cameraPosition(source, node, fileName));
    Vector forward = direction(rotation, source.mLookAt);
    if (forward.x == 0 && forward.y == 0 && forward.z == 0) {
        forward = {0, 1, 0};
    }
    const Vector up = direction(rotation, source.mUp);
    CameraElement camera;
    const std::string id =
        node ? nodePath(node) : std::string(source.mName.C_Str()) + "#" + std::to_string(index);
    camera.guid = detail::nameBasedGuid("assimp:" + fileName + ":camera:" + id);
    camera.record.eyeX = eye.x;
    camera.record.eyeY = eye.y;
    camera.record.eyeZ = eye.z;
    camera.record.targetX = eye.x + forward.x;
    camera.record.targetY = eye.y + forward.y;
    camera.record.targetZ = eye.z + forward.z;
    camera.record.rollAngle = rollAngle(forward, up);
    // assimp's importers (Collada, FBX, glTF) store the whole horizontal angle here, although its
    // documentation speaks of half the angle; the host's view cone is the whole angle too.
    camera.record.viewCone =
        source.mHorizontalFOV > 0 ? double(source.mHorizontalFOV) : detail::DefaultFieldOfView;
    return camera;
}

} // namespace

Scene importAssimpScene(const std::filesystem::path& file) {
    detail::requireImportableFile(file);
    Assimp::Importer importer;
    const aiScene* imported = nullptr;
    {
        // assimp allocates what a file's header claims before it reads the data: a header claiming
        // billions of vertices would take the machine's memory. Its reading gets the loader's limit.
        const std::uint64_t limit = detail::sceneMemoryLimit();
        const detail::ImportMemoryBudget budget(limit);
        try {
            // assimp takes the file name in UTF-8 (on Windows it widens it itself).
            imported = importer.ReadFile(os::utf8Of(file),
                                         aiProcess_GenSmoothNormals | aiProcess_ValidateDataStructure);
        } catch (const std::bad_alloc&) {
            imported = nullptr;
        }
        if (budget.exceeded()) {
            throw std::runtime_error(os::utf8Of(file) + ": reading it would take more than " +
                                     std::to_string(limit >> 20) +
                                     " MB in the host's memory (the loader's limit); not loaded");
        }
    }
    if (imported == nullptr || imported->mRootNode == nullptr) {
        throw std::runtime_error(os::utf8Of(file) + ": cannot import: " + importer.GetErrorString());
    }
    detail::checkImportSize(*imported, file);
    const std::string fileName = os::utf8Of(file.filename());
    Scene scene;
    scene.model.materials = detail::importAssimpMaterials(*imported, file);
    convertNodes(*imported, imported->mRootNode, fileName, scene.model.elements);
    for (unsigned i = 0; i < imported->mNumLights; ++i) {
        if (auto element = convertLight(*imported, *imported->mLights[i], i, fileName)) {
            scene.model.elements.push_back(std::move(*element));
        }
    }
    for (unsigned i = 0; i < imported->mNumCameras; ++i) {
        scene.cameras.push_back(convertCamera(*imported, *imported->mCameras[i], i, fileName));
    }
    if (scene.cameras.empty()) {
        scene.viewCamera = detail::framingCamera(scene.model);
    } else {
        const API_CameraType& first = scene.cameras.front().record;
        scene.viewCamera =
            Modeler::Camera({first.eyeX, first.eyeY, first.eyeZ},
                            {first.targetX, first.targetY, first.targetZ}, first.rollAngle, first.viewCone);
    }
    // An imported model opens in the 3D window as a project saved at the model file's own path, as a
    // user who opens a building's file expects: the renderer commands need a saved project.
    scene.project = ProjectState{};
    scene.project.untitled = false;
    // In UTF-8 with forward slashes on every system, as the scene files and the scenarios spell paths.
    scene.project.filePath = os::genericUtf8Of(std::filesystem::absolute(file).lexically_normal());
    scene.window = APIWind_3DModelID;
    detail::checkFiniteScene(scene, file);
    return scene;
}

} // namespace sim
