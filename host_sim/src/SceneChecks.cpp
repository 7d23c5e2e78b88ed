// Checks of a loaded model: finite numbers everywhere, and an import that fits in memory.

#include "InputChecks.hpp"
#include "sim/TextUtil.hpp"
#include "sim/os/Utf8Path.hpp"

#include <assimp/scene.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sim::detail {

namespace {

namespace Data = ModelerAPI::Data;

// isfinite turns down NaN as well as both infinities. Normals go through this overload too.
bool finite(const ModelerAPI::Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const ModelerAPI::TextureCoordinate& uv) {
    return std::isfinite(uv.u) && std::isfinite(uv.v);
}

bool finite(const ModelerAPI::Color& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue);
}

std::string text(const ModelerAPI::Vertex& v) {
    return pointText(v.x, v.y, v.z);
}

std::string text(const ModelerAPI::TextureCoordinate& uv) {
    return "(" + numberText(uv.u) + ", " + numberText(uv.v) + ")";
}

// Takes a position counted from 0 and writes it counted from 1: body 0 reads " of body 1".
std::string bodyPlace(std::size_t body) {
    return " of body " + std::to_string(body + 1);
}

// Answers a description of the first bad value, or an empty string when the body holds none; the
// callers test for empty. Vertices are looked at first, then texture coordinates, then polygons.
std::string firstNonFiniteBody(const Data::MeshBody& body, std::size_t b) {
    for (std::size_t i = 0; i < body.vertices.size(); ++i) {
        if (!finite(body.vertices[i])) {
            return "vertex " + std::to_string(i + 1) + bodyPlace(b) + " " + text(body.vertices[i]);
        }
    }
    for (std::size_t i = 0; i < body.textureCoordinates.size(); ++i) {
        // An entry without a value is a vertex that has no texture coordinate, which is allowed;
        // it must be skipped before it is dereferenced.
        if (body.textureCoordinates[i] && !finite(*body.textureCoordinates[i])) {
            return "texture coordinate " + std::to_string(i + 1) + bodyPlace(b) + " " +
                   text(*body.textureCoordinates[i]);
        }
    }
    for (std::size_t p = 0; p < body.polygons.size(); ++p) {
        const Data::Polygon& polygon = body.polygons[p];
        // The place is written only for what is reported: a building has hundreds of thousands of polygons.
        const auto place = [&] { return " of polygon " + std::to_string(p + 1) + bodyPlace(b); };
        for (const Data::ConvexPolygon& convex : polygon.convexPolygons) {
            for (const ModelerAPI::Vector& normal : convex.normals) {
                if (!finite(normal)) {
                    return "a normal" + place() + " " + text(normal);
                }
            }
        }
        // The index is the key stored in the polygon and is printed unchanged, while the polygon
        // and body numbers around it get 1 added.
        for (const auto& [index, uv] : polygon.textureCoordinates) {
            if (!finite(uv)) {
                return "the texture coordinate of vertex " + std::to_string(index) + place() + " " + text(uv);
            }
        }
    }
    return {};
}

// Same contract as firstNonFiniteBody: an empty string means that everything checked is finite.
std::string firstNonFiniteLight(const Data::Light& light, std::size_t l) {
    const std::string place = " of light " + std::to_string(l + 1);
    const std::pair<const char*, const ModelerAPI::Vertex*> vectors[] = {{"the position", &light.position},
                                                                         {"the direction", &light.direction},
                                                                         {"the up vector", &light.upVector}};
    for (const auto& [name, v] : vectors) {
        if (!finite(*v)) {
            return name + place + " " + text(*v);
        }
    }
    if (!finite(light.color)) {
        return "the colour" + place;
    }
    for (std::size_t i = 0; i < light.extraParameters.size(); ++i) {
        const Data::Parameter& parameter = light.extraParameters[i];
        // Only parameters of type Real are judged by realValue; for the other types that field is
        // not looked at.
        if (parameter.type == Data::Parameter::Type::Real && !std::isfinite(parameter.realValue)) {
            return "parameter " + std::to_string(i + 1) + place + " " + numberText(parameter.realValue);
        }
    }
    return {};
}

// Bytes the host's model takes per vertex and per polygon of n corners (a polygon of one convex
// polygon, as imports give), allocation overhead included.
constexpr std::uint64_t kAllocationOverhead = 16;
// One position and one optional texture coordinate for each vertex, matching the two per-vertex
// arrays that convertMesh fills.
constexpr std::uint64_t bytesPerVertex =
    sizeof(ModelerAPI::Vertex) + sizeof(std::optional<ModelerAPI::TextureCoordinate>);
// A fixed part for the polygon and its convex polygon, plus an index and a normal for each corner.
// A quad thus counts four indices and four normals. The count comes in as 64 bits so that the
// product is not taken in 32.
std::uint64_t bytesPerPolygon(std::uint64_t corners) {
    return sizeof(Data::Polygon) + sizeof(Data::ConvexPolygon) + 3 * kAllocationOverhead +
           corners * (sizeof(std::int32_t) + sizeof(ModelerAPI::Vector));
}

} // namespace

// Checks the origin, then bodies, then lights, and stops at the first finding, so later bad values
// go unmentioned.
std::string firstNonFinite(const Data::Element& element) {
    if (!finite(element.localOrigin)) {
        return "the origin " + text(element.localOrigin);
    }
    for (std::size_t b = 0; b < element.bodies.size(); ++b) {
        if (std::string what = firstNonFiniteBody(element.bodies[b], b); !what.empty()) {
            return what;
        }
    }
    for (std::size_t l = 0; l < element.lights.size(); ++l) {
        if (std::string what = firstNonFiniteLight(element.lights[l], l); !what.empty()) {
            return what;
        }
    }
    return {};
}

// Eye and target are reported with their coordinates, the angles only by name. Empty again means
// finite.
std::string firstNonFinite(const API_CameraType& camera) {
    if (!std::isfinite(camera.eyeX) || !std::isfinite(camera.eyeY) || !std::isfinite(camera.eyeZ)) {
        return "the eye " + pointText(camera.eyeX, camera.eyeY, camera.eyeZ);
    }
    if (!std::isfinite(camera.targetX) || !std::isfinite(camera.targetY) || !std::isfinite(camera.targetZ)) {
        return "the target " + pointText(camera.targetX, camera.targetY, camera.targetZ);
    }
    if (!std::isfinite(camera.rollAngle) || !std::isfinite(camera.viewCone)) {
        return "the roll or view cone";
    }
    return {};
}

void checkFiniteScene(const Scene& scene, const std::filesystem::path& file) {
    // Throws on every call, so none of the loops below goes on after a finding.
    const auto refuse = [&](const std::string& whose, const std::string& what) {
        throw std::runtime_error(os::utf8Of(file) + ": " + whose + ": " + what + " is not finite");
    };
    for (std::size_t e = 0; e < scene.model.elements.size(); ++e) {
        const Data::Element& element = scene.model.elements[e];
        if (std::string what = firstNonFinite(element); !what.empty()) {
            refuse("element " + std::to_string(e + 1) + " (" + element.baseElemId + ")", what);
        }
    }
    for (std::size_t c = 0; c < scene.cameras.size(); ++c) {
        if (std::string what = firstNonFinite(scene.cameras[c].record); !what.empty()) {
            refuse("camera " + std::to_string(c + 1), what);
        }
    }
    // The view camera is checked apart from the camera elements because it need not come from one:
    // an import without cameras gets a framing camera computed from the model.
    const Modeler::Camera& view = scene.viewCamera;
    if (!finite(view.GetViewPoint()) || !finite(view.GetTargetPoint()) ||
        !std::isfinite(view.GetRollAngle()) || !std::isfinite(view.GetFieldOfView())) {
        refuse("the 3D view's camera", "a value");
    }
    for (std::size_t m = 0; m < scene.model.materials.size(); ++m) {
        const Data::Material& material = scene.model.materials[m];
        const bool numbers = std::isfinite(material.transparency) &&
                             std::isfinite(material.specularReflection) &&
                             std::isfinite(material.textureRotationAngle) && finite(material.surfaceColor) &&
                             finite(material.emissionColor);
        // A material without a texture passes; its sizes are read only when there is one.
        const bool texture = !material.texture || (std::isfinite(material.texture->xSize) &&
                                                   std::isfinite(material.texture->ySize));
        if (!numbers || !texture) {
            refuse("material " + std::to_string(m + 1) + " (" + material.name.ToUtf8() + ")", "a value");
        }
    }
}

// Runs before the importer opens the file, so an oversized file is refused by its size on disk
// alone. checkImportSize does the finer count once the contents are known.
void requireImportableFile(const std::filesystem::path& file) {
    requireRegularFile(file, "scene file");
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The file may take an eighth of the memory limit: with a limit of 4096 MB, files up to and
    // including 512 MB pass.
    const std::uint64_t limit = sceneMemoryLimit() / 8;
    // A size that cannot be read is no reason to refuse here; the importer then meets the file
    // itself.
    if (!error && size > limit) {
        throw std::runtime_error(os::utf8Of(file) + ": " + std::to_string(size >> 20) +
                                 " MB, more than the loader takes for an import (" +
                                 std::to_string(limit >> 20) + " MB); not loaded");
    }
}

// Estimates the host's memory from the imported scene before anything is converted, and throws
// when it exceeds the limit. It must run before convertNodes, which makes a full copy of a mesh
// for each node that places it.
void checkImportSize(const aiScene& scene, const std::filesystem::path& file) {
    // Per mesh, what its conversion takes; then every placement of it by a node counts.
    std::vector<std::uint64_t> meshBytes(scene.mNumMeshes, 0);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        // The vertex count is widened first so that the product is taken in 64 bits.
        std::uint64_t bytes = sizeof(Data::MeshBody) + std::uint64_t{mesh.mNumVertices} * bytesPerVertex;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            // Points and lines are counted as well, although the conversion drops them, so for
            // such faces the estimate is on the high side.
            bytes += bytesPerPolygon(mesh.mFaces[f].mNumIndices);
        }
        meshBytes[m] = bytes;
    }
    const std::uint64_t limit = sceneMemoryLimit();
    std::uint64_t total = 0;
    // Walks the node tree with its own stack instead of recursion, so a deep tree does not use up
    // the call stack here. The visiting order does not matter for a sum.
    std::vector<const aiNode*> pending{scene.mRootNode};
    while (!pending.empty()) {
        const aiNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr) {
            continue;
        }
        // Every node counts as an element, even one without meshes that will not become one.
        total += sizeof(Data::Element);
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] < scene.mNumMeshes) {
                // Shared meshes count once per placement: a mesh of 10 MB placed by 500 nodes adds
                // 5000 MB, however small the file is.
                total += meshBytes[node->mMeshes[i]];
            }
        }
        // Tested after each node, so the walk ends soon after the limit is passed and the total
        // stays far from overflowing.
        if (total > limit) {
            throw std::runtime_error(os::utf8Of(file) + ": the model would take more than " +
                                     std::to_string(limit >> 20) +
                                     " MB in the host's memory (the loader's limit); not loaded");
        }
        pending.insert(pending.end(), node->mChildren, node->mChildren + node->mNumChildren);
    }
}

} // namespace sim::detail
